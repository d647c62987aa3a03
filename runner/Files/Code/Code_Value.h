// Code_Value: the script value (real, string or array), its copy and release, its text, the
// UTF-8 primitives, the growing text buffer of compiled game code and the mixed-operand
// arithmetic that compiled game code calls.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

struct ArrayRef;

// The kind is the low 24 bits of the kind word; the top 8 bits are flags that copies carry.
enum : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
};
constexpr uint32_t VALUE_KIND_MASK = 0x00FFFFFFu;
// Set by the JSON decoder on a real that holds the id of a nested ds_map / ds_list.
constexpr uint32_t VALUE_FLAG_MAP = 0x80000000u;
constexpr uint32_t VALUE_FLAG_LIST = 0x40000000u;

// Every variable, argument, result, array element and stack item. All zero is the real 0.
// A string value owns its text block (memory manager, UTF-8, zero-terminated) or has none;
// an array value holds one reference to its shared ArrayRef (or none). Only Code_FreeValue
// releases the pointer. The real field is kept alongside the pointer: a string has real 0
// after a copy, and an array's real field survives its release.
struct ScriptValue {
    uint32_t kind;
    union {
        char* str;
        ArrayRef* arr;
        void* ptr;
    };
    double real;
};
static_assert(sizeof(ScriptValue) == 24);
static_assert(offsetof(ScriptValue, ptr) == 8 && offsetof(ScriptValue, real) == 16);

inline uint32_t Value_Kind(const ScriptValue* v) {
    return v->kind & VALUE_KIND_MASK;
}

// The conversions of a real to a 32-bit integer. NaN and values outside the int32 range give
// -2147483648 in each, as the processor's own conversion does.
// Rounds the double itself: nearest, halves to the even neighbour.
inline int32_t Code_RoundDouble(double x) {
    double r = std::nearbyint(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
    return (int32_t)r;
}
// Narrows to single precision first, then rounds as Code_RoundDouble (what a value stored
// in a single-precision field rounds to): 2.5000001 narrows to 2.5 and gives 2, where
// Code_RoundDouble gives 3.
inline int32_t Code_RoundSingle(double x) {
    return Code_RoundDouble(double(float(x)));
}
// Truncates toward zero.
inline int32_t Code_TruncToInt(double x) {
    // The whole part is in range exactly when x lies strictly between these two; the
    // conversion truncates by itself, so no rounding call is needed.
    return x > -2147483649.0 && x < 2147483648.0 ? int32_t(x) : INT32_MIN;
}

// Releases what v holds (low 24 bits decide). A string loses its text but stays a string
// (pointer null); an array drops its reference (freeing the array at 0) and v becomes a
// real whose real field is what it was.
void Code_FreeValue(ScriptValue* v);
// dst = src. dst should be empty or freed; a string text block dst still holds is reused
// when it is large enough (so assigning strings into one slot does not reallocate), and
// released when the new value is no string. The whole kind word, flags included, is copied.
void Code_CopyValue(ScriptValue* dst, const ScriptValue* src);

// Appends v's text at *pos in the growing block *buffer of *capacity bytes (a memory-manager
// block, or null with capacity 0); *pos advances to the new terminator. Reals: "NaN", "%d"
// when the value equals its rounding, else "%.2f". Arrays: "{ " elements " }", ',' between
// elements of one row and nothing between rows. Flagged or unknown kind words add nothing.
void Code_ValueToText(char** pos, char** buffer, int* capacity, const ScriptValue* v);
// A real's text as Code_ValueToText writes it ("NaN", whole numbers, else two decimals with a
// '.'), in the C locale whatever the process's; gives its length. text holds kRealTextSize.
constexpr size_t kRealTextSize = 400; // the longest "%.2f" of a double is 312 characters
int Code_RealToText(double x, char* text);
void Code_AppendText(char** pos, char** buffer, int* capacity, const char* text);

// The block size to ask for a text of n bytes (its terminator included): n rounded up to the
// room the system heap's chunk for it holds anyway (chunks grow in steps of 16 bytes and keep
// 8 of them, the manager's header takes 16), so the block costs no more memory and a text
// that later grows by a few bytes often fits where it is.
inline uint32_t Code_TextBlockSize(size_t n) {
    constexpr size_t kHeader = 16, kChunkOwn = 8, kStep = 16, kSmallestChunk = 32;
    size_t chunk = (n + kHeader + kChunkOwn + kStep - 1) & ~(kStep - 1);
    if (chunk < kSmallestChunk) chunk = kSmallestChunk;
    size_t room = chunk - kHeader - kChunkOwn;
    return room > UINT32_MAX ? UINT32_MAX : uint32_t(room); // too large: the manager refuses it
}

// A new block holding a then b; a null side gives a copy of the other; both null give null.
char* VM_ConcatStrings(const char* a, const char* b);
// A new block holding a copy of s; null gives null.
char* VM_DuplicateString(const char* s);

// UTF-8 with 16-bit code points (sequences of 1 to 3 bytes; a lead byte with bits 7 and 5
// set always starts a 3-byte sequence; continuation bytes are not checked). A sequence cut
// short by the terminator decodes the bytes present and leaves the cursor on the terminator.
uint16_t Utf8_Decode(const char** cursor);
void Utf8_Encode(char** cursor, uint16_t codePoint);
// Code points before the terminator.
int Utf8_Length(const char* s);
// Compares at most n code points: 0 when they match, else the first differing code point of
// a minus that of b (an ended string contributes 0).
int Utf8_CompareN(const char* a, const char* b, int n);

float Math_FloorFloat(float x);

// The growing text buffer compiled game code builds strings in. data is a memory-manager
// block (not zero-filled) or null; length excludes the terminator.
struct CharBuffer {
    char* data = nullptr;
    int capacity = 0;
    int length = 0;

    CharBuffer() = default;
    CharBuffer(const CharBuffer&) = delete;
    CharBuffer& operator=(const CharBuffer&) = delete;
    ~CharBuffer();
    // Appends text (null does nothing); grows by half again when it does not fit.
    CharBuffer& Append(const char* text);
};

// Mixed-operand arithmetic for compiled game code; each writes a fresh value into out
// (releasing what out held; out may be v). A plain real written over a plain real is done
// inline; the General forms take every case.
void Code_ValueMinusIntGeneral(ScriptValue* out, const ScriptValue* v, int n);
void Code_RealMinusValueGeneral(ScriptValue* out, double d, const ScriptValue* v);
void Code_ValuePlusIntGeneral(ScriptValue* out, const ScriptValue* v, int n);
void Code_ValuePlusRealGeneral(ScriptValue* out, const ScriptValue* v, double x);
void Code_RealPlusValueGeneral(ScriptValue* out, double d, const ScriptValue* v);
// Whether v and out are plain reals, so out takes a new real without being released.
inline bool Code_PlainReals(const ScriptValue* out, const ScriptValue* v) {
    return v->kind == VALUE_REAL && out->kind == VALUE_REAL;
}
inline void Code_ValueMinusInt(ScriptValue* out, const ScriptValue* v, int n) {
    if (!Code_PlainReals(out, v)) return Code_ValueMinusIntGeneral(out, v, n);
    out->ptr = nullptr;
    out->real = v->real - n;
}
inline void Code_RealMinusValue(ScriptValue* out, double d, const ScriptValue* v) {
    if (!Code_PlainReals(out, v)) return Code_RealMinusValueGeneral(out, d, v);
    out->ptr = nullptr;
    out->real = d - v->real;
}
inline void Code_ValuePlusInt(ScriptValue* out, const ScriptValue* v, int n) {
    if (!Code_PlainReals(out, v)) return Code_ValuePlusIntGeneral(out, v, n);
    out->ptr = nullptr;
    out->real = v->real + n;
}
inline void Code_ValuePlusReal(ScriptValue* out, const ScriptValue* v, double x) {
    if (!Code_PlainReals(out, v)) return Code_ValuePlusRealGeneral(out, v, x);
    out->ptr = nullptr;
    out->real = v->real + x;
}
inline void Code_RealPlusValue(ScriptValue* out, double d, const ScriptValue* v) {
    if (!Code_PlainReals(out, v)) return Code_RealPlusValueGeneral(out, d, v);
    out->ptr = nullptr;
    out->real = d + v->real;
}
// A non-real is a script error "invalid type for /=" and comes back unchanged.
void Code_ValueDivideReal(ScriptValue* out, const ScriptValue* v, double x);

// Two reals are equal when Math_Abs of their difference is below it; 0.00001 at start, set only
// by math_set_epsilon (0 up to, not including, 1). Read by the bytecode and compiled code.
extern double Math_Epsilon;

// The largest text, in bytes, that string repetition makes; a larger one is refused with a
// non-fatal error (a length times a count could otherwise pass what memory can hold).
constexpr int64_t STRING_REPEAT_MAX_BYTES = int64_t(1) << 28;

// A new block holding count copies of text; null when text is null or empty or count is
// below 1, and when the result would pass STRING_REPEAT_MAX_BYTES (*tooLarge is then set).
char* Math_StringRepeat(const char* text, int64_t count, bool* tooLarge);
