// Code_Phase2: name resolution. Binding is final: a name compiled as a variable stays one
// even when a constant of that name is defined later.
#include "Files/Language/Code_Phase2.h"
#include "Files/Language/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Only a name directly followed by '(' comes here, so the lookup is by Code_Function_Find's order:
// scripts, extensions, then built-ins. A miss records a compile error, and that stops
// Code_Phase2_Resolve after this token.
void Code_Phase2_Function(const CCode* code, const CodeToken& token, ResolvedToken* out) {
    int32_t id = -1;
    std::string name(token.text);
    if (Code_Function_Find(name.c_str(), &id)) {
        out->kind = RESOLVED_FUNCTION;
        out->id = id;
        return;
    }
    out->kind = RESOLVED_FUNCTION_FAILED;
    std::string message = "Unknown function or script: " + name;
    Code_Error_CompileMessage(code->m_text, !code->m_expression, token.position, message.c_str());
}

// A constant token: its value goes to the list's values.
void Code_Phase2_Constant(ResolvedTokenList* list, const ScriptValue& value, ResolvedToken* out) {
    // The id is the value's index in list->values. Every constant token gets its own slot, so the
    // same number written twice is stored twice.
    out->kind = RESOLVED_CONSTANT;
    out->id = int32_t(list->values.size());
    list->values.push_back(value);
}

// Plain names already bound in this compilation (constants and variables do not change
// while it runs, and the lookups behind them search lists). The keys view the code's text.
struct NameBinding {
    int32_t kind = RESOLVED_VARIABLE;
    int32_t id = 0;
    ScriptValue value{};
};
using NameCache = std::unordered_map<std::string_view, NameBinding>;

// A name is looked up once per compilation, as a constant first and a variable otherwise; later
// uses reuse the cached binding. Each constant use pushes its own copy of the value, so
// list->values owns every slot, while the cached value is freed at the end of Code_Phase2_Resolve.
void Code_Phase2_Name(const CodeToken& token, ResolvedToken* out, NameCache& cache, ResolvedTokenList* list) {
    auto [known, fresh] = cache.try_emplace(token.text);
    NameBinding& entry = known->second;
    if (fresh) {
        std::string name(token.text);
        if (Code_Constant_Find(name.c_str(), &entry.value)) {
            entry.kind = RESOLVED_CONSTANT;
        } else {
            // A variable binding keeps an empty value, so the cleanup at the end of
            // Code_Phase2_Resolve has nothing of its to release.
            Code_FreeValue(&entry.value);
            entry.value = ScriptValue{};
            entry.id = Code_Variable_Id(name.c_str());
        }
    }
    if (entry.kind == RESOLVED_CONSTANT) {
        ScriptValue copy{};
        Code_CopyValue(&copy, &entry.value);
        Code_Phase2_Constant(list, copy, out);
        return;
    }
    out->kind = entry.kind;
    out->id = entry.id;
}

// Digit by digit in double precision: $ff is 255, .5 is 0.5, a lone $ is 0.
void Code_Phase2_Number(const CodeToken& token, ResolvedToken* out, ResolvedTokenList* list) {
    // For hex, "$1A" gives 1 * 16 + 10 = 26. For a fraction, "2.25" gives 2, then 0.2, then 0.25
    // added as 2.25. A hex token never holds a point, because the lexer stops it at the first
    // non-hex character.
    double v = 0, scale = 1;
    bool hex = false, fraction = false;
    for (char c : token.text) {
        if (c == '$') hex = true;
        else if (c == '.') fraction = true;
        else if (hex) {
            int digit = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - '0';
            v = v * 16 + digit;
        } else if (fraction) {
            scale /= 10;
            v += (c - '0') * scale;
        } else {
            v = v * 10 + (c - '0');
        }
    }
    ScriptValue value{};
    value.kind = VALUE_REAL;
    value.real = v;
    Code_Phase2_Constant(list, value, out);
}

void Code_Phase2_String(const CodeToken& token, ResolvedToken* out, ResolvedTokenList* list) {
    ScriptValue value{};
    value.kind = VALUE_STRING;
    // The token's text is a view with no terminator, so its bytes are copied into a new
    // NUL-terminated block that the value owns.
    char* copy = (char*)MM_ALLOC(token.text.size() + 1, false);
    std::memcpy(copy, token.text.data(), token.text.size());
    copy[token.text.size()] = '\0';
    value.str = copy;
    Code_Phase2_Constant(list, value, out);
}

} // namespace

// The list is emptied first, then one resolved token is added per input token, the end token
// included. The loop stops at the first compile error and leaves the list as far as it got.
bool Code_Phase2_Resolve(const CCode* code, const CodeTokenList* tokens, ResolvedTokenList* list) {
    Code_Error_ClearCompilePending();
    Code_Phase2_FreeResolved(list);
    const std::vector<CodeToken>& in = tokens->tokens;
    list->tokens.reserve(in.size());
    NameCache cache;
    for (size_t i = 0; i < in.size() && !Code_Error_CompilePending; ++i) {
        const CodeToken& token = in[i];
        ResolvedToken out{token.kind, 0, token.position};
        switch (token.kind) {
        case TOKEN_NAME:
            // The test is on the next token, not the next byte, so "foo (" with a blank in between
            // is still a call.
            if (i + 1 < in.size() && in[i + 1].kind == TOKEN_OPEN) Code_Phase2_Function(code, token, &out);
            else Code_Phase2_Name(token, &out, cache, list);
            break;
        case TOKEN_NUMBER: Code_Phase2_Number(token, &out, list); break;
        case TOKEN_STRING: Code_Phase2_String(token, &out, list); break;
        default: break;
        }
        list->tokens.push_back(out);
    }
    // The cache's keys only view the code's text, so its constant values are the only thing it
    // owns to release.
    for (auto& entry : cache) Code_FreeValue(&entry.second.value);
    return !Code_Error_CompilePending;
}

// The list is left empty with its memory released. Code_Phase2_Resolve calls this first and the
// destructor calls it again, which frees nothing twice because the lists are already cleared.
void Code_Phase2_FreeResolved(ResolvedTokenList* list) {
    for (ScriptValue& v : list->values) Code_FreeValue(&v);
    list->values.clear();
    list->values.shrink_to_fit();
    list->tokens.clear();
    list->tokens.shrink_to_fit();
}

ResolvedTokenList::~ResolvedTokenList() {
    Code_Phase2_FreeResolved(this);
}
