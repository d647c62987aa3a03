// Support_DS_Text: the text forms of the data structures. Stacks, queues, lists, priority
// queues and grids are binary records spelled as hexadecimal; the map has a list of entries
// of its own (T:KEY:VALUE joined by commas).
//
// A record comes from outside (files, the network): every count is checked against the bytes
// that are left before anything is made of it, array nesting is bounded, and a record that
// fails a check leaves the structure as it was, as a wrong marker does.
#include "Files/Code/Code_Array.h"
#include "Files/Support/Support_Grid.h"
#include "Files/Support/Support_Map.h"
#include "Files/Support/Support_Stream.h"

#include <cstring>
#include <vector>

namespace {
constexpr int32_t kMarkerStack = 101;
constexpr int32_t kMarkerQueue = 201;
constexpr int32_t kMarkerList = 301;
constexpr int32_t kMarkerPriority = 501;
constexpr int32_t kMarkerGrid = 601;
// Arrays inside arrays deeper than this are refused.
constexpr int kMaxArrayDepth = 64;
// Columns of a grid read with no cells at all (no bytes bound them).
constexpr int32_t kMaxEmptyGridWidth = 65536;
// Every value of a record takes at least its 4-byte kind.
constexpr int64_t kMinValueBytes = 4;

// value -> kind, then the real, the length-prefixed text or the rows of an array.
void WriteValue(MemoryStream& s, const ScriptValue* v) {
    uint32_t kind = Value_Kind(v);
    s.WriteInt32(int32_t(kind));
    switch (kind) {
    case VALUE_REAL: s.WriteReal(v->real); break;
    case VALUE_STRING: s.WriteString(v->str); break;
    case VALUE_ARRAY: {
        const ArrayRef* a = v->arr;
        int32_t rows = a ? a->rowCount : 0;
        s.WriteInt32(rows);
        for (int32_t r = 0; r < rows; ++r) {
            s.WriteInt32(a->rows[r].length);
            for (int32_t i = 0; i < a->rows[r].length; ++i) WriteValue(s, &a->rows[r].items[i]);
        }
        break;
    }
    default: break;
    }
}

char* Finish(MemoryStream& s) {
    char* text = nullptr;
    s.ToHex(&text);
    return text;
}

int64_t Left(const MemoryStream& s) {
    int64_t n = int64_t(s.GetSize()) - s.GetPosition();
    return n > 0 ? n : 0;
}

// A count read from the record: not negative, and no more values than the bytes left can hold.
bool CountFits(const MemoryStream& s, int64_t n, int64_t perItem = kMinValueBytes) {
    return n >= 0 && n <= Left(s) / perItem;
}

bool ReadValue(MemoryStream& s, ScriptValue* out, int depth);

// Rows of an array: row count, then for each row its entry count and entries. The array is
// owned by out.
bool ReadArray(MemoryStream& s, ScriptValue* out, int depth) {
    if (depth >= kMaxArrayDepth) return false;
    int32_t rows = s.ReadInt32();
    if (!CountFits(s, rows)) return false;
    out->kind = VALUE_ARRAY;
    out->arr = Code_NewArrayRef(out);
    ArrayRef* a = out->arr;
    if (rows > 0) {
        a->rows = (ArrayRow*)MM_ALLOC(MemoryManager_ArraySize(size_t(rows), sizeof(ArrayRow)), true);
        a->rowCount = rows;
    }
    for (int32_t r = 0; r < rows; ++r) {
        int32_t n = s.ReadInt32();
        if (!CountFits(s, n)) return false;
        if (n > 0) a->rows[r].items = (ScriptValue*)MM_ALLOC(MemoryManager_ArraySize(size_t(n), sizeof(ScriptValue)), true);
        a->rows[r].length = n;
        for (int32_t i = 0; i < n; ++i)
            if (!ReadValue(s, &a->rows[r].items[i], depth + 1)) return false;
    }
    return true;
}

// One value; out is the real 0 on entry. False when the record is refused (out may hold a
// partly read array, which the caller releases).
bool ReadValue(MemoryStream& s, ScriptValue* out, int depth) {
    switch (s.ReadInt32()) {
    case VALUE_REAL: out->real = s.ReadReal(); return true;
    case VALUE_STRING:
        out->kind = VALUE_STRING;
        s.ReadString(&out->str);
        return true;
    case VALUE_ARRAY: return ReadArray(s, out, depth);
    default: return true; // any other kind: the real 0
    }
}

// n values into a new vector; false (nothing kept) when any is refused.
bool ReadValues(MemoryStream& s, int64_t n, std::vector<ScriptValue>& out) {
    out.assign(size_t(n), ScriptValue{});
    for (ScriptValue& v : out) {
        if (!ReadValue(s, &v, 0)) {
            for (ScriptValue& x : out) DS_Release(&x);
            out.clear();
            return false;
        }
    }
    return true;
}

// The stream of a text, positioned after its marker; false when there is no text or the
// marker is not the kind's.
bool Open(MemoryStream& s, const char* text, int32_t marker) {
    if (!text) return false;
    s.FromHex(text);
    return s.ReadInt32() == marker;
}

// A value read into a scratch place moves into its slot; an array it made names the slot as
// its owner.
void Move(ScriptValue* slot, ScriptValue* read) {
    *slot = *read;
    if (Value_Kind(slot) == VALUE_ARRAY && slot->arr && slot->arr->owner == read) slot->arr->owner = slot;
    *read = ScriptValue{};
}

// The slots of an array replaced by the values read: old slots up to the old capacity are
// released, the capacity becomes the count read.
void Install(ScriptValue** slots, int32_t* capacity, std::vector<ScriptValue>& values) {
    for (int32_t i = 0; i < *capacity; ++i) DS_Release(&(*slots)[i]);
    int32_t n = int32_t(values.size());
    if (n > 0 && MemoryManager_GetSize(*slots) < size_t(n) * sizeof(ScriptValue))
        *slots = (ScriptValue*)MM_REALLOC(*slots, MemoryManager_ArraySize(size_t(n), sizeof(ScriptValue)));
    for (int32_t i = 0; i < n; ++i) Move(&(*slots)[i], &values[size_t(i)]);
    *capacity = n;
}

// The stack's and the list's form: marker, count, the values.
char* WriteCounted(int32_t marker, int32_t count, const ScriptValue* slots) {
    MemoryStream s;
    s.WriteInt32(marker);
    s.WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) WriteValue(s, &slots[i]);
    return Finish(s);
}

bool ReadCounted(const char* text, int32_t marker, ScriptValue** slots, int32_t* capacity, int32_t* count) {
    MemoryStream s;
    if (!Open(s, text, marker)) return false;
    int32_t n = s.ReadInt32();
    std::vector<ScriptValue> values;
    if (!CountFits(s, n) || !ReadValues(s, n, values)) return false;
    Install(slots, capacity, values);
    *count = n;
    return true;
}

// ---- Map entries ---------------------------------------------------------------------------------

const char kHex[] = "0123456789ABCDEF";

void AppendHex(std::vector<char>& out, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
}

// A string as its bytes; anything else as the number's bytes from the most significant down,
// stopping after the last one that is not zero.
void AppendMapValue(std::vector<char>& out, const ScriptValue* v) {
    if (v->kind == VALUE_STRING) {
        if (v->str) AppendHex(out, (const uint8_t*)v->str, std::strlen(v->str));
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, &v->real, 8);
    uint8_t be[8];
    int used = 0;
    for (int i = 0; i < 8; ++i) {
        be[i] = uint8_t(bits >> (56 - 8 * i));
        if (be[i]) used = i + 1;
    }
    AppendHex(out, be, size_t(used));
}

int UpperDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Stop(char c) {
    return c == 0 || c == ':' || c == ',';
}

// One key or value from *p up to the next ':' or ',' or the end; *p is left on that stop.
// Pairs that are not two upper-case digits read as the digits they have (others count 0).
void ReadMapValue(const char** p, bool isString, ScriptValue* out) {
    const char* s = *p;
    const char* e = s;
    while (!Stop(*e)) ++e;
    size_t pairs = size_t(e - s) / 2;
    auto byteAt = [&](size_t k) {
        int hi = UpperDigit(s[2 * k]), lo = UpperDigit(s[2 * k + 1]);
        return uint8_t(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    };
    if (isString) {
        out->kind = VALUE_STRING;
        if (pairs > 0) {
            out->str = (char*)MM_ALLOC(pairs + 1, true);
            for (size_t k = 0; k < pairs; ++k) out->str[k] = char(byteAt(k));
        }
    } else {
        uint64_t bits = 0;
        for (size_t k = 0; k < pairs && k < 8; ++k) bits |= uint64_t(byteAt(k)) << (56 - 8 * k);
        std::memcpy(&out->real, &bits, 8);
    }
    *p = e;
}
} // namespace

// ---- Stream forms --------------------------------------------------------------------------------

char* CDS_Stack::Write() const {
    return WriteCounted(kMarkerStack, count, slots);
}

bool CDS_Stack::Read(const char* text) {
    return ReadCounted(text, kMarkerStack, &slots, &capacity, &count);
}

char* CDS_Queue::Write() const {
    MemoryStream s;
    s.WriteInt32(kMarkerQueue);
    s.WriteInt32(tail);
    s.WriteInt32(head);
    s.WriteInt32(slotCount);
    for (int32_t i = 0; i < slotCount; ++i) WriteValue(s, &slots[i]);
    return Finish(s);
}

bool CDS_Queue::Read(const char* text) {
    MemoryStream s;
    if (!Open(s, text, kMarkerQueue)) return false;
    int32_t t = s.ReadInt32(), h = s.ReadInt32(), n = s.ReadInt32();
    // The live part must lie inside the slots read.
    if (h < 0 || t < h || t > n) return false;
    std::vector<ScriptValue> values;
    if (!CountFits(s, n) || !ReadValues(s, n, values)) return false;
    Install(&slots, &slotCount, values);
    tail = t;
    head = h;
    return true;
}

char* CDS_List::Write() const {
    return WriteCounted(kMarkerList, count, slots);
}

bool CDS_List::Read(const char* text) {
    return ReadCounted(text, kMarkerList, &slots, &capacity, &count);
}

char* CDS_Priority::Write() const {
    MemoryStream s;
    s.WriteInt32(kMarkerPriority);
    s.WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) WriteValue(s, &priorities[i]);
    for (int32_t i = 0; i < count; ++i) WriteValue(s, &values[i]);
    return Finish(s);
}

bool CDS_Priority::Read(const char* text) {
    MemoryStream s;
    if (!Open(s, text, kMarkerPriority)) return false;
    int32_t n = s.ReadInt32();
    std::vector<ScriptValue> prios, vals;
    if (!CountFits(s, n, 2 * kMinValueBytes) || !ReadValues(s, n, prios)) return false;
    if (!ReadValues(s, n, vals)) {
        for (ScriptValue& v : prios) DS_Release(&v);
        return false;
    }
    Install(&priorities, &priorityCapacity, prios);
    Install(&values, &valueCapacity, vals);
    count = n;
    return true;
}

char* CDS_Grid::Write() const {
    MemoryStream s;
    s.WriteInt32(kMarkerGrid);
    s.WriteInt32(width);
    s.WriteInt32(height);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) WriteValue(s, Cell(x, y));
    return Finish(s);
}

bool CDS_Grid::Read(const char* text) {
    MemoryStream s;
    if (!Open(s, text, kMarkerGrid)) return false;
    int32_t w = s.ReadInt32(), h = s.ReadInt32();
    if (w < 0 || h < 0) return false;
    int64_t n = int64_t(w) * h;
    // A grid without cells still has a record per column: their number is bounded too.
    if (n == 0 && w > kMaxEmptyGridWidth) return false;
    std::vector<ScriptValue> values;
    if (!CountFits(s, n) || !ReadValues(s, n, values)) return false;
    // Fresh cells of the new size, then the values column by column.
    for (int32_t x = 0; x < columnCount; ++x)
        for (int32_t y = 0; y < columns[x].count; ++y) DS_Release(Cell(x, y));
    Resize(w, h);
    size_t k = 0;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) Move(Cell(x, y), &values[k++]);
    return true;
}

// ---- Map form ------------------------------------------------------------------------------------

char* CDS_Map::Write() const {
    std::vector<char> out;
    for (DS_MapNode* n = First(); n; n = Next(n)) {
        if (!out.empty()) out.push_back(',');
        int t = (n->pair.key.kind == VALUE_STRING ? 1 : 0) + (n->pair.value.kind == VALUE_STRING ? 2 : 0);
        out.push_back(char('0' + t));
        out.push_back(':');
        AppendMapValue(out, &n->pair.key);
        out.push_back(':');
        AppendMapValue(out, &n->pair.value);
    }
    auto* text = (char*)MM_ALLOC(out.size() + 1, false);
    if (!out.empty()) std::memcpy(text, out.data(), out.size());
    text[out.size()] = 0;
    return text;
}

void CDS_Map::Read(const char* text) {
    ReleasePairs();
    if (!text || !*text) return;
    const char* p = text;
    while (*p) {
        int t = *p - '0';
        ++p;
        if (*p == ':') ++p;
        ScriptValue key{}, value{};
        ReadMapValue(&p, t & 1, &key);
        if (*p == ':') ++p;
        ReadMapValue(&p, t & 2, &value);
        Append(&key, &value);
        DS_Release(&key);
        DS_Release(&value);
        if (!*p) break;
        ++p; // the comma (or a stray stop)
    }
}
