// Function_String: the string built-ins and their UTF-8 helpers.
#include "Files/Function/Function_String.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {
// Error texts quote at most this many bytes of a script's text (cut on a code point).
constexpr size_t kQuotedTextMax = 1024;

// Numbers are read and written in the C locale, whatever the process locale is.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

struct CLocaleScope {
    locale_t previous = uselocale(CLocale());
    CLocaleScope() = default;
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
    ~CLocaleScope() { uselocale(previous); }
};

// A new block holding n bytes of text and a terminator.
char* NewText(const char* bytes, size_t n) {
    char* block = (char*)Code_AllocMemory(Code_TextBlockSize(n + 1));
    if (n) std::memcpy(block, bytes, n);
    block[n] = '\0';
    return block;
}

// The string built-ins give no string without text: the result owns block, and null gives
// the empty text.
void SetText(ScriptValue* result, char* block) { Code_SetString(result, block ? block : NewText("", 0)); }
void SetEmpty(ScriptValue* result) { SetText(result, nullptr); }

// n code points further on, stopping at the terminator.
const char* Skip(const char* s, int64_t n) {
    while (n-- > 0 && *s) Utf8_Decode(&s);
    return s;
}

// The first occurrence of needle (nlen code points) in text, compared code point by code
// point; *index is its code-point position.
const char* FindCodePoints(const char* needle, int nlen, const char* text, int32_t* index) {
    int32_t i = 0;
    for (const char* p = text; *p; ++i) {
        if (Utf8_CompareN(p, needle, nlen) == 0) {
            *index = i;
            return p;
        }
        Utf8_Decode(&p);
    }
    return nullptr;
}

// A text built by appends in a memory-manager block.
struct TextBuilder {
    char* data = nullptr;
    size_t length = 0;
    size_t capacity = 0;

    TextBuilder() = default;
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;
    ~TextBuilder() { MemoryManager_Free(data); }

    void Append(const char* bytes, size_t n) {
        if (n == 0) return;
        if (length + n + 1 > capacity) {
            size_t grown = std::max({length + n + 1, capacity * 2, size_t(32)});
            data = (char*)MM_REALLOC(data, MemoryManager_ArraySize(grown, 1));
            capacity = MemoryManager_GetSize(data);
        }
        std::memcpy(data + length, bytes, n);
        length += n;
    }
    void Append(const char* text) {
        if (text) Append(text, std::strlen(text));
    }
    // The text (null when nothing was appended); the builder is empty afterwards.
    char* Take() {
        if (!data) return nullptr;
        data[length] = '\0';
        char* text = data;
        data = nullptr;
        length = capacity = 0;
        return text;
    }
};

// The code points of text that keep() accepts, each written as its byte (all are below 128).
template <typename Keep>
char* FilterAscii(const char* text, Keep keep) {
    if (!text) return nullptr;
    char* out = (char*)Code_AllocMemory(MemoryManager_ArraySize(std::strlen(text) + 1, 1));
    char* w = out;
    for (const char* p = text; *p;) {
        uint16_t c = Utf8_Decode(&p);
        if (c < 128 && keep(c)) *w++ = char(c);
    }
    *w = '\0';
    return out;
}

bool IsLetter(uint16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// A copy of text with the one-byte code points from..to moved by delta; the bytes of every
// other code point are copied as they are.
char* MapAsciiRange(const char* text, char from, char to, int delta) {
    size_t n = std::strlen(text);
    char* out = NewText(text, n);
    for (char* p = out; *p;) {
        const char* start = p;
        const char* cursor = p;
        Utf8_Decode(&cursor);
        if (cursor - start == 1 && *p >= from && *p <= to) *p = char(*p + delta);
        p += cursor - start;
    }
    return out;
}

// The first bytes of text, cut at a code-point boundary, for quoting in a message.
int QuotedLength(const char* text, bool* cut) {
    size_t n = std::strlen(text);
    *cut = n > kQuotedTextMax;
    if (!*cut) return int(n);
    n = kQuotedTextMax;
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n; // text[n] is the first byte left out
    return int(n);
}
} // namespace

// ---- Helpers ---------------------------------------------------------------------------------

int32_t Utf8_FirstCodePoint(const char* text) {
    if (!text || !*text) return 0;
    return Utf8_Decode(&text);
}

int32_t Utf8_Find(const char* needle, const char* text) {
    if (!needle || !*needle || !text || !*text) return -1;
    int32_t index = -1;
    FindCodePoints(needle, Utf8_Length(needle), text, &index);
    return index;
}

void Utf8_Substring(char** out, const char* text, int32_t start, int32_t count) {
    MemoryManager_Free(*out);
    *out = nullptr;
    if (!text) return;
    if (start < 0) start = 0;
    if (start >= Utf8_Length(text)) return;
    const char* b = Skip(text, start);
    const char* e = Skip(b, std::max(count, 0));
    *out = NewText(b, size_t(e - b));
}

void Utf8_DeleteRange(char* text, int32_t index, int32_t count) {
    if (!text) return;
    int64_t b = int64_t(index) - 1;
    int64_t length = Utf8_Length(text);
    if (b < 0 || b >= length || count < 1) return;
    char* start = (char*)Skip(text, b);
    const char* end = Skip(start, std::min<int64_t>(count, length - b));
    std::memmove(start, end, std::strlen(end) + 1);
}

void Math_StringReplace(char** out, const char* text, const char* needle, const char* replacement, bool all) {
    MemoryManager_Free(*out);
    *out = nullptr;
    if (!text) return;
    TextBuilder result;
    const char* rest = text;
    int nlen = needle && *needle ? Utf8_Length(needle) : 0;
    while (*rest) {
        int32_t k = 0;
        const char* found = nlen ? FindCodePoints(needle, nlen, rest, &k) : nullptr;
        if (!found) break;
        result.Append(rest, size_t(found - rest));
        result.Append(replacement);
        rest = Skip(found, nlen);
        if (!all) break;
    }
    result.Append(rest);
    *out = result.Take();
    if (!*out) *out = NewText("", 0);
}

char* Math_StripNonAscii(const char* text) {
    if (!text || !*text) return nullptr;
    return FilterAscii(text, [](uint16_t) { return true; });
}

double Math_TextToReal(const char* text) {
    char* ascii = Math_StripNonAscii(text);
    if (!ascii) return 0;
    // Blanks and control characters at either end go; then the leading number is read:
    // an optional sign, digits with an optional '.', and an optional exponent.
    char* b = ascii;
    char* e = ascii + std::strlen(ascii);
    while (b < e && uint8_t(*b) <= 32) ++b;
    while (e > b && uint8_t(e[-1]) <= 32) --e;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    char* p = b;
    if (p < e && (*p == '+' || *p == '-')) ++p;
    bool any = false;
    for (; p < e && digit(*p); ++p) any = true;
    if (p < e && *p == '.')
        for (++p; p < e && digit(*p); ++p) any = true;
    double value = 0;
    if (any) {
        char* end = p;
        if (p < e && (*p == 'e' || *p == 'E')) {
            char* q = p + 1;
            if (q < e && (*q == '+' || *q == '-')) ++q;
            if (q < e && digit(*q)) {
                while (q < e && digit(*q)) ++q;
                end = q;
            }
        }
        *end = '\0'; // only the number itself reaches the conversion (no hex, no "inf")
        value = strtod_l(b, nullptr, CLocale());
    }
    MemoryManager_Free(ascii);
    return value;
}

// ---- Numbers and text ------------------------------------------------------------------------

void F_Real(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Code_SetReal(result, 0);
    if (argumentCount < 1 || !arguments) return;
    if (Code_ArgIsReal(arguments[0]))
        Code_SetReal(result, arguments[0].real);
    else
        Code_SetReal(result, Math_TextToReal(Code_ArgText(arguments[0])));
}

void F_String(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (argumentCount < 1 || !arguments) {
        SetEmpty(result);
        return;
    }
    if (arguments[0].kind == VALUE_REAL) { // the common case: a number's text straight into its block
        char text[kRealTextSize];
        int n = Code_RealToText(arguments[0].real, text);
        SetText(result, NewText(text, size_t(n)));
        return;
    }
    // Rendered in a kept scratch block, so the result is one block of the text's own size.
    static char* scratch = nullptr;
    static int capacity = 0;
    if (!scratch) {
        capacity = 256;
        scratch = (char*)MM_ALLOC(capacity, false);
    }
    char* pos = scratch;
    *pos = '\0';
    Code_ValueToText(&pos, &scratch, &capacity, &arguments[0]);
    SetText(result, NewText(scratch, size_t(pos - scratch)));
    if (capacity > 4096) { // an array's long text is not kept for the next call
        MemoryManager_Free(scratch);
        scratch = nullptr;
        capacity = 0;
    }
}

// string_format(x, tot, dec): x in fixed point with dec decimals, right-aligned in a field of
// tot - dec characters (left-aligned for a negative width); at most 255 bytes. A negative
// dec counts as 0, and widths and decimals beyond 1000 as 1000: such results pass 255 bytes.
void F_StringFormat(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (argumentCount < 3 || !arguments) {
        SetEmpty(result);
        return;
    }
    if (Code_ArgIsString(arguments[0])) {
        const char* text = Code_ArgText(arguments[0]);
        SetText(result, NewText(text ? text : "", text ? std::strlen(text) : 0));
        return;
    }
    auto limited = [](double x) { return std::clamp<int64_t>(Code_TruncToInt(x), -1000, 1000); };
    int64_t tot = limited(arguments[1].real), dec = limited(arguments[2].real);
    int width = int(std::clamp<int64_t>(tot - dec, -1000, 1000));
    int decimals = int(std::max<int64_t>(dec, 0));
    char text[256];
    {
        CLocaleScope c;
        int n = std::snprintf(text, sizeof text, "%*.*f", width, decimals, arguments[0].real);
        if (n < 0) text[0] = '\0';
    }
    SetText(result, NewText(text, std::strlen(text)));
}

void F_Chr(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (argumentCount < 1 || !arguments) {
        SetEmpty(result);
        return;
    }
    int32_t c = Code_TruncToInt(arguments[0].real);
    char bytes[3];
    size_t n;
    if (c <= 127) {
        bytes[0] = char(c & 0x7F);
        n = 1;
    } else if (c <= 2047) {
        bytes[0] = char(0xC0 + ((c >> 6) & 0x1F));
        bytes[1] = char(0x80 + (c & 0x3F));
        n = 2;
    } else { // the bits above the sixteenth are dropped
        bytes[0] = char(0xE0 + ((c >> 12) & 0xF));
        bytes[1] = char(0x80 + ((c >> 6) & 0x3F));
        bytes[2] = char(0x80 + (c & 0x3F));
        n = 3;
    }
    SetText(result, NewText(bytes, bytes[0] ? n : 0)); // a zero byte ends the text
}

void F_AnsiChar(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (argumentCount < 1 || !arguments) {
        SetEmpty(result);
        return;
    }
    char byte = char(Code_RoundDouble(arguments[0].real) & 0xFF);
    SetText(result, NewText(&byte, byte ? 1 : 0));
}

void F_Ord(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Code_SetReal(result, argumentCount >= 1 && arguments ? Utf8_FirstCodePoint(Code_ArgText(arguments[0])) : 0);
}

// ---- Lengths and positions -------------------------------------------------------------------

void F_StringLength(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    const char* text = argumentCount >= 1 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    Code_SetReal(result, text ? Utf8_Length(text) : 0);
}

void F_StringByteLength(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount,
                        ScriptValue* arguments) {
    const char* text = argumentCount >= 1 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    Code_SetReal(result, text ? double(std::strlen(text)) : 0);
}

// string_pos(substr, str)
void F_StringPos(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Code_SetReal(result, 0);
    if (argumentCount < 2 || !arguments) return;
    Code_SetReal(result, Utf8_Find(Code_ArgText(arguments[0]), Code_ArgText(arguments[1])) + 1);
}

// string_count(substr, str): overlapping occurrences count, byte by byte.
void F_StringCount(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Code_SetReal(result, 0);
    if (argumentCount < 2 || !arguments) return;
    const char* needle = Code_ArgText(arguments[0]);
    const char* text = Code_ArgText(arguments[1]);
    if (!needle || !*needle || !text || !*text) return;
    int32_t count = 0;
    for (const char* p = text; (p = std::strstr(p, needle)) != nullptr; ++p) ++count;
    Code_SetReal(result, count);
}

// ---- Pieces ----------------------------------------------------------------------------------

// string_copy(str, index, count)
void F_StringCopy(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (argumentCount != 3 || !arguments || !Code_ArgIsString(arguments[0]) || !Code_ArgIsReal(arguments[1]) ||
        !Code_ArgIsReal(arguments[2])) {
        SetEmpty(result);
        return;
    }
    const char* text = arguments[0].str ? arguments[0].str : "";
    int32_t index = Code_RoundDouble(arguments[1].real);
    int32_t count = Code_RoundDouble(arguments[2].real);
    int64_t s0 = int64_t(std::max(index, 1)) - 1;
    int64_t n = std::max(count, 0);
    int64_t length = Utf8_Length(text);
    if (s0 + n > length) n = length - s0;
    if (n < 0) { // the start lies more than one code point past the end
        bool cut;
        int quoted = QuotedLength(text, &cut);
        char message[kQuotedTextMax + 128];
        std::snprintf(message, sizeof message, "string_copy(%.*s%s, %d, %d): Index is out of bounds", quoted, text,
                      cut ? "..." : "", index, count);
        Code_Error_ShowRuntime(message, false);
        SetEmpty(result);
        return;
    }
    char* piece = nullptr;
    Utf8_Substring(&piece, text, int32_t(s0), int32_t(n));
    SetText(result, piece);
}

// string_char_at(str, index)
void F_StringCharAt(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (argumentCount != 2 || !arguments || !Code_ArgIsString(arguments[0]) || !Code_ArgIsReal(arguments[1])) {
        SetEmpty(result);
        return;
    }
    const char* text = arguments[0].str ? arguments[0].str : "";
    int64_t n = std::max<int64_t>(int64_t(Code_RoundDouble(arguments[1].real)) - 1, 0);
    char* piece = nullptr;
    if (n < Utf8_Length(text)) Utf8_Substring(&piece, text, int32_t(n), 1);
    SetText(result, piece);
}

// string_byte_at(str, pos): the byte as a signed 8-bit number.
void F_StringByteAt(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    Code_SetReal(result, 0);
    if (argumentCount != 2 || !arguments || !Code_ArgIsString(arguments[0]) || !Code_ArgIsReal(arguments[1])) return;
    const char* text = arguments[0].str;
    if (!text || !*text) return;
    int64_t last = int64_t(std::strlen(text)) - 1;
    int64_t n = std::clamp<int64_t>(int64_t(Code_RoundDouble(arguments[1].real)) - 1, 0, last);
    Code_SetReal(result, int8_t(text[n]));
}

// string_set_byte_at(str, pos, byte)
void F_StringSetByteAt(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    const char* text = argumentCount >= 1 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    size_t length = text ? std::strlen(text) : 0;
    char* copy = NewText(text ? text : "", length);
    SetText(result, copy);
    if (argumentCount != 3 || !arguments || !Code_ArgIsString(arguments[0]) || !Code_ArgIsReal(arguments[1]) || !Code_ArgIsReal(arguments[2])) return;
    int64_t n = int64_t(Code_RoundDouble(arguments[1].real)) - 1;
    if (n < 0 || n >= int64_t(length)) {
        Code_Error_ShowRuntime("string_set_byte_at : index beyond end of string", false);
        return;
    }
    copy[n] = char(Code_TruncToInt(arguments[2].real) & 0xFF);
}

// string_delete(str, index, count)
void F_StringDelete(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    const char* text = argumentCount >= 3 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    if (!text) {
        SetEmpty(result);
        return;
    }
    char* copy = NewText(text, std::strlen(text));
    Utf8_DeleteRange(copy, Code_RoundDouble(arguments[1].real), Code_RoundDouble(arguments[2].real));
    SetText(result, copy);
}

// string_insert(substr, str, index)
void F_StringInsert(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    const char* piece = argumentCount >= 3 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    const char* text = argumentCount >= 3 && arguments ? Code_ArgText(arguments[1]) : nullptr;
    if (!piece || !text) {
        SetEmpty(result);
        return;
    }
    int64_t p = std::clamp<int64_t>(int64_t(Code_RoundDouble(arguments[2].real)) - 1, 0, Utf8_Length(text));
    const char* at = Skip(text, p);
    TextBuilder out;
    out.Append(text, size_t(at - text));
    out.Append(piece);
    out.Append(at);
    SetText(result, out.Take());
}

// ---- Case, filters, repetition, replacement --------------------------------------------------

void F_StringLower(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    const char* text = argumentCount >= 1 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    SetText(result, text ? MapAsciiRange(text, 'A', 'Z', 'a' - 'A') : nullptr);
}

void F_StringUpper(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    const char* text = argumentCount >= 1 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    SetText(result, text ? MapAsciiRange(text, 'a', 'z', 'A' - 'a') : nullptr);
}

void F_StringLetters(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    const char* text = argumentCount >= 1 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    SetText(result, FilterAscii(text, IsLetter));
}

void F_StringDigits(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    const char* text = argumentCount == 1 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    SetText(result, FilterAscii(text, IsDigit));
}

void F_StringLettersDigits(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount,
                           ScriptValue* arguments) {
    const char* text = argumentCount >= 1 && arguments ? Code_ArgText(arguments[0]) : nullptr;
    SetText(result, FilterAscii(text, [](uint16_t c) { return IsLetter(c) || IsDigit(c); }));
}

// string_repeat(str, count)
void F_StringRepeat(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    if (argumentCount < 2 || !arguments) {
        SetEmpty(result);
        return;
    }
    bool tooLarge;
    char* text = Math_StringRepeat(Code_ArgText(arguments[0]), Code_RoundDouble(arguments[1].real), &tooLarge);
    if (tooLarge) Code_Error_ShowRuntime("string_repeat : result too large", false);
    SetText(result, text);
}

// string_replace(str, substr, newstr)
void F_StringReplace(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {
    char* text = nullptr;
    if (argumentCount >= 3 && arguments)
        Math_StringReplace(&text, Code_ArgText(arguments[0]), Code_ArgText(arguments[1]), Code_ArgText(arguments[2]), false);
    SetText(result, text);
}

void F_StringReplaceAll(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount,
                        ScriptValue* arguments) {
    char* text = nullptr;
    if (argumentCount >= 3 && arguments)
        Math_StringReplace(&text, Code_ArgText(arguments[0]), Code_ArgText(arguments[1]), Code_ArgText(arguments[2]), true);
    SetText(result, text);
}
