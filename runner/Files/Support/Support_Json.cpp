// Support_Json: the JSON printer of maps and lists, and the conversion of json-c's parse tree
// into new maps and lists.
#include "Files/Support/Support_Json.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Map.h"

#include <json-c/json.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {
// Nesting deeper than this (only reachable through copied marks) is written as null.
constexpr int kMaxWriteDepth = 200;

void AppendEscaped(std::string& out, const char* text) {
    static const char hex[] = "0123456789abcdef";
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        switch (*p) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        default:
            if (*p < 0x20) {
                out += "\\u00";
                out += hex[*p >> 4];
                out += hex[*p & 15];
            } else {
                out += char(*p);
            }
        }
    }
}

// A double in fixed notation with six decimals, whatever the process locale.
void AppendFixed(std::string& out, double x, int decimals) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

std::string MemberName(const ScriptValue* key) {
    if (key->kind == VALUE_STRING) return key->str ? key->str : "";
    return std::to_string(Code_TruncToInt(key->real));
}

class Printer {
public:
    std::string out;

    void Map(const CDS_Map* m) {
        if (!Enter(m)) {
            out += "null";
            return;
        }
        // A name that occurs twice keeps the place of its first member and the later value.
        std::vector<std::pair<std::string, const ScriptValue*>> members;
        std::unordered_map<std::string, size_t> index;
        for (DS_MapNode* n = m->First(); n; n = m->Next(n)) {
            std::string name = MemberName(&n->pair.key);
            auto [it, added] = index.emplace(name, members.size());
            if (added) members.emplace_back(std::move(name), &n->pair.value);
            else members[it->second].second = &n->pair.value;
        }
        out += '{';
        for (size_t i = 0; i < members.size(); ++i) {
            if (i) out += ',';
            out += " \"";
            AppendEscaped(out, members[i].first.c_str());
            out += "\": ";
            Value(members[i].second);
        }
        out += " }";
        Leave();
    }

    void List(const CDS_List* l) {
        if (!Enter(l)) {
            out += "null";
            return;
        }
        out += '[';
        for (int32_t i = 0; i < l->count; ++i) {
            out += i ? ", " : " ";
            Value(&l->slots[i]);
        }
        out += " ]";
        Leave();
    }

    void Value(const ScriptValue* v) {
        if (v->kind & VALUE_FLAG_MAP) {
            if (const CDS_Map* m = DS_Maps.Get(Code_TruncToInt(v->real))) Map(m);
            else out += "null";
        } else if (v->kind & VALUE_FLAG_LIST) {
            if (const CDS_List* l = DS_Lists.Get(Code_TruncToInt(v->real))) List(l);
            else out += "null";
        } else if (v->kind == VALUE_REAL) {
            AppendFixed(out, v->real, 6);
        } else if (v->kind == VALUE_STRING) {
            out += '"';
            if (v->str) AppendEscaped(out, v->str);
            out += '"';
        } else {
            out += "null";
        }
    }

private:
    // The structures being written, outermost first: one met again is a cycle.
    std::vector<const CDS_Base*> m_path;

    bool Enter(const CDS_Base* s) {
        if (m_path.size() >= size_t(kMaxWriteDepth)) return false;
        for (const CDS_Base* p : m_path)
            if (p == s) return false;
        m_path.push_back(s);
        return true;
    }
    void Leave() { m_path.pop_back(); }
};

int32_t MapFromObject(json_object* obj);
int32_t ListFromArray(json_object* arr);

void ScalarToValue(json_object* j, ScriptValue* out) {
    switch (json_object_get_type(j)) {
    case json_type_boolean: out->real = json_object_get_boolean(j) ? 1 : 0; break;
    case json_type_double:
    case json_type_int: out->real = json_object_get_double(j); break;
    case json_type_string:
        // json-c's own text: the structure it goes into copies it.
        out->kind = VALUE_STRING;
        out->str = const_cast<char*>(json_object_get_string(j));
        break;
    default: break;
    }
}

// A nested object or array becomes its own structure, owned by the one being filled; a text
// stays json-c's (out is only read, by the Add that copies it).
void NestedToValue(json_object* j, uint64_t owner, ScriptValue* out) {
    if (json_object_is_type(j, json_type_object)) {
        int32_t id = MapFromObject(j);
        DS_Maps.Get(id)->owner = owner;
        out->kind = VALUE_REAL | VALUE_FLAG_MAP;
        out->real = id;
    } else if (json_object_is_type(j, json_type_array)) {
        int32_t id = ListFromArray(j);
        DS_Lists.Get(id)->owner = owner;
        out->kind = VALUE_REAL | VALUE_FLAG_LIST;
        out->real = id;
    } else {
        ScalarToValue(j, out);
    }
}

// The structure is made and filled first and takes its id last, so nested structures take
// lower ids than the one holding them.
int32_t MapFromObject(json_object* obj) {
    auto* m = new CDS_Map();
    m->Expect(json_object_object_length(obj));
    json_object_object_foreach(obj, name, member) {
        if (!member) continue; // null members add nothing
        ScriptValue key{}, value{};
        key.kind = VALUE_STRING;
        key.str = name; // json-c's; Add copies it
        NestedToValue(member, m->serial, &value);
        m->Add(&key, &value);
    }
    return DS_Maps.Store(m);
}

int32_t ListFromArray(json_object* arr) {
    auto* l = new CDS_List();
    size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(arr, i);
        ScriptValue value{}; // null is the real 0
        if (e) NestedToValue(e, l->serial, &value);
        l->Add(&value);
    }
    return DS_Lists.Store(l);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// { "default" : <inner> }
std::string Wrapped(std::string_view inner, bool quoted) {
    std::string s = "{ \"default\" : ";
    if (quoted) s += '"';
    s += inner;
    if (quoted) s += '"';
    s += " }";
    return s;
}

// The parsed object, or null when the text does not parse to one.
json_object* ParseObject(const std::string& text) {
    enum json_tokener_error err = json_tokener_success;
    json_object* j = json_tokener_parse_verbose(text.c_str(), &err);
    if (j && !json_object_is_type(j, json_type_object)) {
        json_object_put(j);
        j = nullptr;
    }
    return j;
}

} // namespace

std::string Json_EncodeMap(const CDS_Map* map) {
    Printer p;
    p.Map(map);
    return std::move(p.out);
}

int32_t Json_DecodeText(const char* text) {
    std::string_view arg = text ? text : "";
    size_t b = 0, e = arg.size();
    while (b < e && IsBlank(arg[b])) ++b;
    while (e > b && IsBlank(arg[e - 1])) --e;
    std::string_view core = arg.substr(b, e - b);
    std::string parsed;
    if (core.size() >= 2 && core.front() == '{' && core.back() == '}') parsed = std::string(arg);
    else if (core.size() >= 2 && core.front() == '[' && core.back() == ']') parsed = Wrapped(arg, false);
    else parsed = Wrapped(arg, true);
    json_object* j = ParseObject(parsed);
    if (!j) j = ParseObject(Wrapped(arg, true));
    if (!j) return -1;
    int32_t id = MapFromObject(j);
    json_object_put(j);
    return id;
}

void F_JsonEncode(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return;
    }
    const CDS_Map* m = DS_Maps.Get(Code_TruncToInt(arguments[0].real));
    Code_SetStringCopy(result, m ? Json_EncodeMap(m).c_str() : "");
}

void F_JsonDecode(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return;
    }
    const ScriptValue& a = arguments[0];
    if (Code_ArgIsReal(a)) {
        std::string number;
        AppendFixed(number, a.real, 2);
        Code_SetReal(result, Json_DecodeText(Wrapped(number, true).c_str()));
    } else {
        Code_SetReal(result, Json_DecodeText(Code_ArgText(a)));
    }
}
