// Code_Value: copy, release and text of script values; UTF-8; CharBuffer; mixed arithmetic.
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

void Code_FreeValue(ScriptValue* v) {
    switch (Value_Kind(v)) {
    case VALUE_STRING:
        if (v->str) {
            MemoryManager_Free(v->str);
            v->str = nullptr;
        }
        break;
    case VALUE_ARRAY:
        if (v->arr) Code_ReleaseArrayRef(v->arr, v);
        v->ptr = nullptr;
        v->kind = VALUE_REAL;
        break;
    default:
        break;
    }
}

void Code_CopyValue(ScriptValue* dst, const ScriptValue* src) {
    if (dst == src) return;
    // A text block dst still holds: reused for a string, released for anything else. An
    // array dst should have been freed; its pointer is never taken for a text block.
    char* block = Value_Kind(dst) == VALUE_STRING ? dst->str : nullptr;
    dst->kind = src->kind;
    switch (Value_Kind(src)) {
    case VALUE_REAL:
        MemoryManager_Free(block);
        dst->ptr = nullptr;
        dst->real = src->real;
        break;
    case VALUE_STRING:
        if (src->str) {
            size_t n = std::strlen(src->str) + 1;
            if (!block || MemoryManager_GetSize(block) < n) {
                MemoryManager_Free(block);
                block = (char*)Code_AllocMemory(Code_TextBlockSize(n)); // written below
            }
            std::memcpy(block, src->str, n);
            dst->str = block;
        } else {
            MemoryManager_Free(block);
            dst->str = nullptr;
        }
        dst->real = 0;
        break;
    case VALUE_ARRAY:
        MemoryManager_Free(block);
        dst->arr = src->arr;
        if (dst->arr) ++dst->arr->refCount;
        break; // the real field stays dst's own
    default:
        if (block) { // only the kind word is copied; a text block must not dangle behind it
            MemoryManager_Free(block);
            dst->ptr = nullptr;
        }
        break;
    }
}

void Code_AppendText(char** pos, char** buffer, int* capacity, const char* text) {
    if (!text) return;
    size_t length = std::strlen(text);
    size_t used = *buffer ? size_t(*pos - *buffer) : 0;
    if (used + length + 1 > size_t(*capacity)) {
        // Twice the old capacity, or more when the text needs it: the text always fits.
        size_t grown = std::max(used + length + 1, size_t(*capacity) * 2);
        uint32_t bytes = MemoryManager_ArraySize(grown, 1);
        if (bytes > INT_MAX) MemoryManager_OutOfMemory();
        // The text may be a part of the buffer itself, which the growth moves.
        bool inside = *buffer && text >= *buffer && text < *buffer + *capacity;
        size_t offset = inside ? size_t(text - *buffer) : 0;
        *buffer = (char*)MM_REALLOC(*buffer, bytes);
        if (inside) text = *buffer + offset;
        *capacity = (int)bytes;
        *pos = *buffer + used;
    }
    std::memmove(*pos, text, length + 1);
    *pos += length;
}

namespace {
// "00" to "99", two digits written at a time.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Writes u's decimal digits ending just before end; gives where they start.
char* DigitsBefore(char* end, uint64_t u) {
    while (u >= 100) {
        const char* pair = kDigitPairs + 2 * (u % 100);
        u /= 100;
        *--end = pair[1];
        *--end = pair[0];
    }
    if (u >= 10) {
        *--end = kDigitPairs[2 * u + 1];
        *--end = kDigitPairs[2 * u];
    } else {
        *--end = char('0' + u);
    }
    return end;
}

// "%.2f" in the C locale, whatever locale the process has (a toolkit may set the user's).
int PrintTwoPlaces(char* text, size_t size, double x) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    locale_t previous = c ? uselocale(c) : locale_t(0);
    int n = std::snprintf(text, size, "%.2f", x);
    if (c) uselocale(previous);
    return n;
}
} // namespace

int Code_RealToText(double x, char* text) {
    if (std::isnan(x)) {
        std::memcpy(text, "NaN", 4);
        return 3;
    }
    char digits[32];
    char* const end = digits + sizeof digits;
    char* p;
    bool negative;
    // A whole number in the 32-bit range (the truncation equals x; -0 gives "0").
    if (int32_t i; x >= -2147483648.0 && x <= 2147483647.0 && (double)(i = int32_t(x)) == x) {
        negative = i < 0;
        p = DigitsBefore(end, negative ? uint64_t(-int64_t(i)) : uint64_t(i));
    } else {
        // x to the nearest hundredth, as "%.2f" rounds the exact binary value: the fused
        // multiply-add gives x * 100 - r with one rounding, so r is the nearest whole number
        // unless x lies within a hair of a half-way point, which the general path settles (as
        // it does numbers too large for the short path).
        if (!(std::fabs(x) < 1e15)) return PrintTwoPlaces(text, kRealTextSize, x);
        double r = std::nearbyint(x * 100.0);
        if (std::fabs(std::fma(x, 100.0, -r)) > 0.499) return PrintTwoPlaces(text, kRealTextSize, x);
        uint64_t hundredths = uint64_t(std::fabs(r));
        p = end;
        *--p = char('0' + hundredths % 10);
        *--p = char('0' + hundredths / 10 % 10);
        *--p = '.';
        p = DigitsBefore(p, hundredths / 100);
        negative = std::signbit(x);
    }
    if (negative) *--p = '-';
    int n = int(end - p);
    std::memcpy(text, p, size_t(n));
    text[n] = '\0';
    return n;
}

void Code_ValueToText(char** pos, char** buffer, int* capacity, const ScriptValue* v) {
    switch (v->kind) { // the whole word: a flagged value is none of the kinds
    case VALUE_REAL: {
        char text[kRealTextSize];
        Code_RealToText(v->real, text);
        Code_AppendText(pos, buffer, capacity, text);
        return;
    }
    case VALUE_STRING:
        Code_AppendText(pos, buffer, capacity, v->str);
        return;
    case VALUE_ARRAY: {
        Code_AppendText(pos, buffer, capacity, "{ ");
        if (const ArrayRef* ref = v->arr) {
            for (int32_t r = 0; r < ref->rowCount; ++r) {
                const ArrayRow& row = ref->rows[r];
                for (int32_t c = 0; c < row.length; ++c) {
                    if (c > 0) Code_AppendText(pos, buffer, capacity, ",");
                    Code_ValueToText(pos, buffer, capacity, &row.items[c]);
                }
            }
        }
        Code_AppendText(pos, buffer, capacity, " }");
        return;
    }
    default:
        return;
    }
}

char* VM_ConcatStrings(const char* a, const char* b) {
    if (!a) return VM_DuplicateString(b);
    if (!b) return VM_DuplicateString(a);
    size_t la = std::strlen(a), lb = std::strlen(b);
    char* s = (char*)Code_AllocMemory(Code_TextBlockSize(la + lb + 1)); // the text written below
    std::memcpy(s, a, la);
    std::memcpy(s + la, b, lb + 1);
    return s;
}

char* VM_DuplicateString(const char* s) {
    if (!s) return nullptr;
    return MM_STRDUP(s);
}

// ---- UTF-8 -------------------------------------------------------------------------------

uint16_t Utf8_Decode(const char** cursor) {
    const uint8_t* p = (const uint8_t*)*cursor;
    uint32_t lead = p[0];
    if (lead < 0x80) {
        *cursor += 1;
        return (uint16_t)lead;
    }
    if (lead & 0x20) {
        uint32_t c = (lead & 0x0F) << 12;
        if (p[1] == 0) { // cut short: stop on the terminator
            *cursor += 1;
            return (uint16_t)c;
        }
        c |= (p[1] & 0x3Fu) << 6;
        if (p[2] == 0) {
            *cursor += 2;
            return (uint16_t)c;
        }
        *cursor += 3;
        return (uint16_t)(c | (p[2] & 0x3Fu));
    }
    uint32_t c = (lead & 0x1F) << 6;
    if (p[1] == 0) {
        *cursor += 1;
        return (uint16_t)c;
    }
    *cursor += 2;
    return (uint16_t)(c | (p[1] & 0x3Fu));
}

void Utf8_Encode(char** cursor, uint16_t c) {
    uint8_t* p = (uint8_t*)*cursor;
    if (c < 0x80) {
        p[0] = (uint8_t)c;
        *cursor += 1;
    } else if (c < 0x800) {
        p[0] = (uint8_t)(0xC0 | ((c >> 6) & 0x1F));
        p[1] = (uint8_t)(0x80 | (c & 0x3F));
        *cursor += 2;
    } else {
        p[0] = (uint8_t)(0xE0 | ((c >> 12) & 0x0F));
        p[1] = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
        p[2] = (uint8_t)(0x80 | (c & 0x3F));
        *cursor += 3;
    }
}

int Utf8_Length(const char* s) {
    int n = 0;
    while (*s) {
        Utf8_Decode(&s);
        ++n;
    }
    return n;
}

int Utf8_CompareN(const char* a, const char* b, int n) {
    int matched = 0;
    while (matched < n && *a && *b) {
        int ca = Utf8_Decode(&a), cb = Utf8_Decode(&b);
        if (ca != cb) return ca - cb;
        ++matched;
    }
    if (matched >= n) return 0;
    int ca = *a ? Utf8_Decode(&a) : 0;
    int cb = *b ? Utf8_Decode(&b) : 0;
    return ca - cb;
}

float Math_FloorFloat(float x) {
    return std::floor(x);
}

// ---- CharBuffer --------------------------------------------------------------------------

CharBuffer::~CharBuffer() {
    Code_FreeMemory(data);
}

CharBuffer& CharBuffer::Append(const char* text) {
    if (!text) return *this;
    int64_t l = (int64_t)std::strlen(text);
    if ((int64_t)capacity - length - 1 < l + 1) {
        int64_t grown = (capacity ? capacity : l + 1) * 3 / 2;
        if (grown < length + l + 1) grown = (length + l + 1) * 3 / 2;
        if (grown > INT_MAX) MemoryManager_OutOfMemory();
        char* block = (char*)Code_AllocMemory((uint32_t)grown);
        if (data) std::memcpy(block, data, (size_t)capacity);
        if (data && text >= data && text < data + capacity) text = block + (text - data); // appending itself
        Code_FreeMemory(data);
        data = block;
        capacity = (int)grown;
    }
    std::memmove(data + length, text, (size_t)l + 1);
    length += (int)l;
    return *this;
}

// ---- Mixed-operand arithmetic ------------------------------------------------------------
namespace {
// out = a fresh real x, releasing what out held.
void SetReal(ScriptValue* out, double x) {
    Code_FreeValue(out);
    Code_SetReal(out, x);
}

// out = v with its real changed to x (the kind word, flags included, is v's).
void SetRealLike(ScriptValue* out, const ScriptValue* v, double x) {
    uint32_t kind = v->kind;
    SetReal(out, x);
    out->kind = kind;
}

// out = a copy of v; nothing to do when out is v (ownership of an array stays as it is).
void SetCopy(ScriptValue* out, const ScriptValue* v) {
    if (out == v) return;
    Code_FreeValue(out);
    Code_CopyValue(out, v);
}
} // namespace

void Code_ValueMinusIntGeneral(ScriptValue* out, const ScriptValue* v, int n) {
    if (v->kind == VALUE_REAL)
        SetReal(out, v->real - n);
    else
        SetCopy(out, v);
}

void Code_RealMinusValueGeneral(ScriptValue* out, double d, const ScriptValue* v) {
    SetReal(out, v->kind == VALUE_REAL ? d - v->real : d);
}

void Code_ValuePlusIntGeneral(ScriptValue* out, const ScriptValue* v, int n) {
    if (v->kind == VALUE_REAL)
        SetReal(out, v->real + n);
    else
        SetCopy(out, v);
}

void Code_ValuePlusRealGeneral(ScriptValue* out, const ScriptValue* v, double x) {
    if (v->kind == VALUE_REAL)
        SetReal(out, v->real + x);
    else
        SetCopy(out, v);
}

void Code_RealPlusValueGeneral(ScriptValue* out, double d, const ScriptValue* v) {
    SetReal(out, Value_Kind(v) == VALUE_REAL ? d + v->real : d);
}

void Code_ValueDivideReal(ScriptValue* out, const ScriptValue* v, double x) {
    if (Value_Kind(v) == VALUE_REAL) {
        SetRealLike(out, v, v->real / x); // a flagged real still divides and keeps its flags
        return;
    }
    VM_ScriptError("invalid type for /=");
    SetCopy(out, v);
}

double Math_Epsilon = 0.00001;

char* Math_StringRepeat(const char* text, int64_t count, bool* tooLarge) {
    *tooLarge = false;
    if (!text || !*text || count < 1) return nullptr;
    int64_t length = int64_t(std::strlen(text));
    if (count > STRING_REPEAT_MAX_BYTES / length) {
        *tooLarge = true;
        return nullptr;
    }
    size_t total = size_t(length * count);
    char* out = (char*)Code_AllocMemory(MemoryManager_ArraySize(total + 1, 1));
    std::memcpy(out, text, size_t(length));
    // Double what is there until the whole is written.
    for (size_t done = size_t(length); done < total;) {
        size_t n = std::min(done, total - done);
        std::memcpy(out + done, out, n);
        done += n;
    }
    out[total] = '\0';
    return out;
}
