// Code_Value: copy, release and text of values, UTF-8, CharBuffer and mixed arithmetic.
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include "dialogs/Dialogs.h"
#include "Test_Helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The kind stays zero from the value-initialization, and the tests below treat such a value as a
// plain real with no heap storage.
ScriptValue Real(double x) {
    ScriptValue v{};
    v.real = x;
    return v;
}

// The text is a fresh heap copy owned by the value, so every value made here must later go through
// Code_FreeValue.
ScriptValue String(const char* s) {
    ScriptValue v{};
    v.kind = VALUE_STRING;
    v.str = MM_STRDUP(s);
    return v;
}

// An array owned by the value, one row per inner list of reals (an empty row needs a later
// row to exist).
// The array's owner is the value the caller keeps, so it is made in place.
void MakeArray(ScriptValue* a, const std::vector<std::vector<double>>& rows) {
    *a = ScriptValue{};
    // Each element goes to index row * ARRAY_ROW_STRIDE + column, so row 2, column 0 lands at 2 *
    // ARRAY_ROW_STRIDE. An empty row sets no index and leaves only a gap.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            ScriptValue x = Real(rows[r][c]);
            Code_SetArrayElement(a, &x, int32_t(r) * ARRAY_ROW_STRIDE + int32_t(c));
        }
    }
}

// Code_ValueToText takes pointers to the write position, the buffer and its capacity because it
// may reallocate the buffer and move all three.
std::string Text(const ScriptValue& v) {
    // Four bytes is smaller than most outputs below, so formatting has to go through the growth
    // path rather than writing into spare room.
    int capacity = 4;
    char* buffer = (char*)MM_ALLOC(capacity, false);
    char* pos = buffer;
    *pos = 0;
    Code_ValueToText(&pos, &buffer, &capacity, &v);
    std::string s = buffer;
    // After formatting, the write position must sit on the terminator, meaning the reported length
    // matches strlen.
    EXPECT_EQ(pos, buffer + s.size());
    MemoryManager_Free(buffer);
    return s;
}

} // namespace

// Zero-initialization must give kind 0, a null pointer and 0.0. Tests such as FreeValue and
// CopyKinds depend on that starting state.
TEST(Code_Value, LayoutIs24Bytes) {
    EXPECT_EQ(sizeof(ScriptValue), 24u);
    ScriptValue zero{};
    EXPECT_EQ(zero.kind, 0u);
    EXPECT_EQ(zero.ptr, nullptr);
    EXPECT_EQ(zero.real, 0.0);
}

TEST(Code_Value, RealToInt) {
    struct Case {
        double in;
        int32_t out;
    };
    // Ties round to even (0.5 to 0, 1.5 and 2.5 to 2, -1.5 to -2). Anything outside the int32
    // range, NaN and both infinities give INT32_MIN, while -2147483648.0 fits exactly.
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {2.4999, 2},
        {2147483647.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {1e10, INT32_MIN},
        {NAN, INT32_MIN},
        {INFINITY, INT32_MIN},
        {-INFINITY, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code_RoundDouble(c.in), c.out) << c.in;
}

TEST(Code_Value, RealsToText) {
    struct Case {
        double in;
        const char* text;
    };
    // A value that rounds back to itself within int32 prints as an integer, and -0.0 prints "0".
    // Everything else gets two decimals, so 2147483648.0 is whole but out of range and gets ".00".
    // 1.005 is stored slightly below the tie, so it gives "1.00".
    const Case cases[] = {
        {3, "3"},
        {2.5, "2.50"},
        {-0.5, "-0.50"},
        {1e10, "10000000000.00"},
        {NAN, "NaN"},
        {0.1 + 0.2, "0.30"},
        {-3, "-3"},
        {0, "0"},
        {-0.0, "0"},
        {2147483647.0, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648.00"},
        {1.005, "1.00"},
        {123.456, "123.46"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Real(c.in)), c.text) << c.in;
}

// The short path for whole numbers and hundredths must give the general formatter's bytes,
// including at ties and a hair either side of them, and at the ends of its range.
TEST(Code_Value, RealTextMatchesTheGeneralFormat) {
    // This applies the same rule as above through snprintf: %d when int32 rounding returns x
    // exactly, %.2f otherwise. The 400 bytes hold %.2f of 1e300, which is 301 digits plus ".00".
    auto expected = [](double x) {
        char t[400];
        int32_t i = Code_RoundDouble(x);
        if ((double)i == x) std::snprintf(t, sizeof t, "%d", i);
        else std::snprintf(t, sizeof t, "%.2f", x);
        return std::string(t);
    };
    std::vector<double> xs = {0.125, 0.375, -0.125, 2.675, 1.115, -1.005, 0.005, -0.005, 0.004999999999,
                              -0.001, 0.995, 9.995, 99.995, 1e15 - 0.25, -(1e15 - 0.25), 1e15 + 0.5,
                              999999999999999.9, 4503599627370495.5, 1e300, -1e300, INFINITY, -INFINITY,
                              2147483647.5, -2147483648.5, 0.015, 1.0 / 3, -2.0 / 3,
                              // whole numbers: every digit count, and the 32-bit range's ends and beyond
                              0.0, -0.0, 2147483647, -2147483647, -2147483648.0, 2147483648.0, -2147483649.0, 1e10};
    // Powers of ten from 1 to 1e9, with their neighbours and negatives, cover every digit count of
    // whole numbers.
    for (double p = 1; p <= 1e9; p *= 10)
        for (double x : {p - 1, p, p + 1, 5 * p, -p, -(p - 1)}) xs.push_back(x);
    uint64_t seed = 12345;
    // A 64-bit linear congruential generator with a fixed seed keeps the 200000 samples identical
    // on every run.
    auto next = [&seed] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int n = 0; n < 200000; ++n) {
        // next() >> 59 is 0..31, so the exponent is one of the even numbers from -10 to 52.
        double scale = std::ldexp(1.0, int(next() >> 59) * 2 - 10); // 2^-10 .. 2^52
        // The top 53 bits divided by 2^53 lie in [0, 1). Subtracting 0.5 centres them on zero
        // before scaling.
        double x = (double(next() >> 11) / double(1ULL << 53) - 0.5) * scale;
        xs.push_back(x);
        xs.push_back(std::nearbyint(x * 100) / 100 + 0.005); // near a half-way point
    }
    // A single buffer of kRealTextSize is reused for every sample, so it must hold the longest
    // output, such as 1e300.
    char text[kRealTextSize];
    int wrong = 0;
    for (double x : xs) {
        // Both the written text and the returned length are compared, since a wrong count would
        // misplace later appends.
        int n = Code_RealToText(x, text);
        std::string want = expected(x);
        if (want != text || size_t(n) != want.size()) {
            // Only the first nine mismatches are reported to keep the log short, but every
            // mismatch is counted.
            if (++wrong < 10) ADD_FAILURE() << x << ": " << text << " for " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A toolkit may set the user's locale; a script's numbers still read with a '.'.
TEST(Code_Value, RealTextIgnoresTheProcessLocale) {
    // The name is copied into a std::string because setlocale may overwrite the string it returned
    // on a later call.
    std::string before = setlocale(LC_NUMERIC, nullptr);
    // Two spellings of the German locale are tried. Where neither is installed, the test is
    // skipped rather than failed.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && !setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no locale with a decimal comma here";
    char text[kRealTextSize];
    Code_RealToText(2.5, text);
    std::string shortPath = text;
    Code_RealToText(1e300, text); // the general path
    std::string longPath = text;
    // The locale is restored before the checks, so the tests that follow run under the original
    // numeric locale whatever the outcome.
    setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(shortPath, "2.50");
    EXPECT_EQ(longPath.find(','), std::string::npos);
    EXPECT_NE(longPath.find('.'), std::string::npos);
}

TEST(Code_Value, OtherValuesToText) {
    // UTF-8 bytes pass through unchanged.
    ScriptValue s = String("héllo");
    EXPECT_EQ(Text(s), "héllo");
    Code_FreeValue(&s);
    // After freeing, the kind is still a string but the pointer is null, and that yields no text.
    EXPECT_EQ(Text(s), ""); // a string without text adds nothing

    ScriptValue flagged = Real(5);
    // A flag bit suppresses output even over a real, and likewise over a string on the next line.
    flagged.kind |= VALUE_FLAG_MAP;
    EXPECT_EQ(Text(flagged), "");
    flagged.kind = VALUE_FLAG_LIST | VALUE_STRING;
    EXPECT_EQ(Text(flagged), "");
    ScriptValue odd = Real(1);
    // A kind word that matches none of the handled kinds also produces nothing.
    odd.kind = 3;
    EXPECT_EQ(Text(odd), "");

    ScriptValue nullArray{};
    // An array value with no array still prints its braces and two spaces.
    nullArray.kind = VALUE_ARRAY;
    EXPECT_EQ(Text(nullArray), "{  }");

    ScriptValue a;
    MakeArray(&a, {{1, 2.5, 3}});
    // Elements are joined by commas with no spaces, and each one is formatted as a real is above.
    EXPECT_EQ(Text(a), "{ 1,2.50,3 }");
    Code_FreeValue(&a);

    ScriptValue rows;
    MakeArray(&rows, {{1, 2}, {}, {3}});
    // The empty row adds nothing, and no separator is written between rows, so 2 and 3 run
    // together.
    EXPECT_EQ(Text(rows), "{ 1,23 }"); // nothing between rows
    Code_FreeValue(&rows);

    // Nested: { { 1,2 },"x" }
    ScriptValue outer{};
    ScriptValue inner;
    MakeArray(&inner, {{1, 2}});
    ScriptValue x = String("x");
    // outer starts zero-initialized and becomes an array once an element is set. Each of the three
    // values is then released through its own holder.
    Code_SetArrayElement(&outer, &inner, 0);
    Code_SetArrayElement(&outer, &x, 1);
    EXPECT_EQ(Text(outer), "{ { 1,2 },x }");
    Code_FreeValue(&outer);
    Code_FreeValue(&inner);
    Code_FreeValue(&x);
}

TEST(Code_Value, AppendTextGrowth) {
    struct Case {
        int capacity;
        const char* first;
        const char* second;
        int grownCapacity;
    };
    // Growth rule, traced: 8 bytes holding "abcdef" need 9 for "gh", so capacity doubles to 16.
    // Holding "abc", 4 bytes need 3+10+1 = 14 for "0123456789", which is more than 8, so capacity
    // becomes exactly 14. From nothing, "xyz" ends at its exact need of 4.
    const Case cases[] = {
        {16, "abc", "def", 16},       // fits
        {8, "abcdef", "gh", 16},      // twice the old capacity
        {4, "abc", "0123456789", 14}, // the text needs more than twice
        {0, "", "xyz", 4},            // no buffer yet
    };
    for (const Case& c : cases) {
        int capacity = c.capacity;
        // A zero capacity starts with a null buffer, so the append must allocate on its own.
        char* buffer = capacity ? (char*)MM_ALLOC(capacity, true) : nullptr;
        char* pos = buffer;
        Code_AppendText(&pos, &buffer, &capacity, c.first);
        Code_AppendText(&pos, &buffer, &capacity, c.second);
        std::string all = std::string(c.first) + c.second;
        EXPECT_EQ(capacity, c.grownCapacity) << c.first << c.second;
        EXPECT_STREQ(buffer, all.c_str());
        EXPECT_EQ(pos, buffer + all.size());
        // The heap block may be larger than the recorded capacity but never smaller.
        EXPECT_GE(MemoryManager_GetSize(buffer), uint32_t(capacity));
        // Appending null adds nothing and leaves the buffer and its position as they were.
        Code_AppendText(&pos, &buffer, &capacity, nullptr);
        EXPECT_STREQ(buffer, all.c_str());
        MemoryManager_Free(buffer);
    }
}

// Freeing releases the storage and nulls the pointer. A string keeps its kind and real field, an
// array turns into VALUE_REAL keeping its real, and a plain real is left alone.
TEST(Code_Value, FreeValue) {
    ScriptValue s = String("abc");
    s.real = 4;
    Code_FreeValue(&s);
    EXPECT_EQ(s.kind, VALUE_STRING);
    EXPECT_EQ(s.str, nullptr);
    EXPECT_EQ(s.real, 4);

    ScriptValue a;
    MakeArray(&a, {{1}});
    a.real = 7.5;
    Code_FreeValue(&a);
    EXPECT_EQ(a.kind, VALUE_REAL);
    EXPECT_EQ(a.ptr, nullptr);
    EXPECT_EQ(a.real, 7.5); // a freed array keeps its real field

    ScriptValue r = Real(2);
    Code_FreeValue(&r);
    EXPECT_EQ(r.kind, VALUE_REAL);
    EXPECT_EQ(r.real, 2);
}

TEST(Code_Value, CopyReusesALargeEnoughBlock) {
    ScriptValue dst = String("a string of some forty bytes, more or less");
    char* block = dst.str;
    uint32_t size = MemoryManager_GetSize(block);
    ScriptValue src = String("short");
    uint64_t allocations = MemoryManager_AllocationCount();
    // The 40-odd byte block has room for "short", so the copy reuses it: no new allocation, the
    // same pointer and the same block size.
    Code_CopyValue(&dst, &src);
    EXPECT_EQ(MemoryManager_AllocationCount(), allocations);
    EXPECT_EQ(dst.str, block);
    EXPECT_EQ(MemoryManager_GetSize(dst.str), size);
    EXPECT_STREQ(dst.str, "short");
    // Copying a string leaves real at 0. CopyKinds shows this even when the source's real is 9.
    EXPECT_EQ(dst.real, 0);
    // And the block is not shared: changing the copy leaves the source.
    dst.str[0] = 'S';
    EXPECT_STREQ(src.str, "short");
    Code_FreeValue(&dst);
    Code_FreeValue(&src);
}

TEST(Code_Value, RepeatedStringAssignmentAllocatesOnce) {
    ScriptValue slot{};
    ScriptValue src = String("twenty bytes of text");
    // Fixing the length at 20 makes every copy need the same room, so only the first copy into the
    // empty slot allocates and the other 999 reuse that block.
    ASSERT_EQ(std::strlen(src.str), 20u);
    uint64_t before = MemoryManager_AllocationCount();
    for (int i = 0; i < 1000; ++i)
        Code_CopyValue(&slot, &src);
    EXPECT_EQ(MemoryManager_AllocationCount(), before + 1);
    Code_FreeValue(&slot);
    Code_FreeValue(&src);
}

TEST(Code_Value, CopyGrowsASmallBlock) {
    ScriptValue dst = String("ab");
    ScriptValue src = String("a longer text");
    Code_CopyValue(&dst, &src);
    EXPECT_STREQ(dst.str, "a longer text");
    // 13 characters plus the terminator is 14, and the grown block has the size Code_TextBlockSize
    // gives for 14.
    EXPECT_EQ(MemoryManager_GetSize(dst.str), Code_TextBlockSize(14)); // the room of its heap chunk
    Code_FreeValue(&dst);
    Code_FreeValue(&src);
}

TEST(Code_Value, CopyKinds) {
    int64_t before = MemoryManager_Total();
    // A real carries its flags and clears the pointer.
    ScriptValue flagged = Real(12);
    // The kind is the flag bit alone, over a real's zero kind.
    flagged.kind = VALUE_FLAG_MAP;
    ScriptValue dst{};
    Code_CopyValue(&dst, &flagged);
    EXPECT_EQ(dst.kind, VALUE_FLAG_MAP);
    EXPECT_EQ(dst.real, 12);
    EXPECT_EQ(dst.ptr, nullptr);

    // A string without text frees dst's block.
    ScriptValue holder = String("text");
    ScriptValue noText{};
    noText.kind = VALUE_STRING | VALUE_FLAG_LIST;
    noText.real = 9;
    // A textless string source frees holder's block and copies its kind with a null pointer and a
    // zero real.
    Code_CopyValue(&holder, &noText);
    EXPECT_EQ(holder.kind, VALUE_STRING | VALUE_FLAG_LIST);
    EXPECT_EQ(holder.str, nullptr);
    EXPECT_EQ(holder.real, 0);

    // A real into a value that still holds text releases the text.
    ScriptValue text = String("text");
    ScriptValue three = Real(3);
    Code_CopyValue(&text, &three);
    EXPECT_EQ(text.kind, VALUE_REAL);
    EXPECT_EQ(text.real, 3);
    // Both "text" blocks were released by the copies, and nothing else here allocates, so the
    // total is back at the baseline.
    EXPECT_EQ(MemoryManager_Total(), before);

    // An array is shared; dst keeps its real field.
    ScriptValue a;
    MakeArray(&a, {{1, 2}});
    ScriptValue b = Real(6);
    // Copying an array shares it: the same pointer, a reference count of 2, and the owner still a.
    // b keeps its real of 6, and freeing b drops the count back to 1.
    Code_CopyValue(&b, &a);
    EXPECT_EQ(b.kind, VALUE_ARRAY);
    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(a.arr->refCount, 2);
    EXPECT_EQ(a.arr->owner, &a);
    EXPECT_EQ(b.real, 6);
    Code_FreeValue(&b);
    EXPECT_EQ(a.arr->refCount, 1);
    Code_FreeValue(&a);

    // Another kind: only the kind word.
    ScriptValue odd{};
    odd.kind = 7;
    odd.real = 1;
    ScriptValue into = Real(2);
    // For an unhandled kind, only the kind word moves, so into keeps its real of 2.
    Code_CopyValue(&into, &odd);
    EXPECT_EQ(into.kind, 7u);
    EXPECT_EQ(into.real, 2);
    EXPECT_EQ(MemoryManager_Total(), before);
}

TEST(Code_Value, ConcatAndDuplicate) {
    // Two nulls give null. A single null counts as empty, and the result is always a new block
    // sized between strlen+1 and Code_TextBlockSize of that.
    EXPECT_EQ(VM_ConcatStrings(nullptr, nullptr), nullptr);
    struct Case {
        const char* a;
        const char* b;
        const char* out;
    };
    const Case cases[] = {{nullptr, "x", "x"}, {"y", nullptr, "y"}, {"ab", "cd", "abcd"}, {"", "", ""}};
    for (const Case& c : cases) {
        char* s = VM_ConcatStrings(c.a, c.b);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.out);
        EXPECT_NE(s, c.a);
        EXPECT_NE(s, c.b);
        EXPECT_GE(MemoryManager_GetSize(s), std::strlen(c.out) + 1);
        EXPECT_LE(MemoryManager_GetSize(s), Code_TextBlockSize(std::strlen(c.out) + 1));
        MemoryManager_Free(s);
    }
    EXPECT_EQ(VM_DuplicateString(nullptr), nullptr);
    char* empty = VM_DuplicateString("");
    // A duplicate of "" takes exactly one byte, just the terminator.
    EXPECT_EQ(MemoryManager_GetSize(empty), 1u);
    EXPECT_EQ(empty[0], 0);
    MemoryManager_Free(empty);
}

TEST(Code_Value, Utf8DecodeAndLength) {
    struct Case {
        const char* text;
        int length;
        std::vector<uint16_t> codes;
    };
    // Traced: a lone E2 gives 0x2 << 12 = 0x2000, and E2 82 adds 0x02 << 6, giving 0x2080. A lone
    // C3 gives 0x03 << 6 = 0xC0. BF takes 0xF << 12 = 0xF000. Missing bytes add nothing, and
    // decoding stops at the terminator.
    const Case cases[] = {
        {"", 0, {}},
        {"abc", 3, {'a', 'b', 'c'}},
        {"\xC3\xA9", 1, {0xE9}},
        {"\xE2\x82\xAC", 1, {0x20AC}},
        {"a\xE2\x82\xAC"
         "b",
         3,
         {'a', 0x20AC, 'b'}},
        {"\xBF\x80\x80", 1, {0xF000}}, // a stray 0xA0-0xBF byte leads three bytes
        // Cut short by the terminator: the bytes present, then the end.
        {"\xE2", 1, {0x2000}},
        {"\xE2\x82", 1, {0x2080}},
        {"a\xC3", 2, {'a', 0xC0}},
        // A four-byte sequence: three bytes, then a continuation byte taken as a two-byte lead
        // whose second byte is the terminator.
        {"\xF0\x9F\x98\x80", 2, {0x01F << 6 | 0x18, 0}},
    };
    for (const Case& c : cases) {
        // The length counts decode steps, not bytes, so the four-byte sequence counts as 2.
        EXPECT_EQ(Utf8_Length(c.text), c.length) << c.text;
        const char* p = c.text;
        const char* end = c.text + std::strlen(c.text);
        for (size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(Utf8_Decode(&p), c.codes[i]) << c.text << " #" << i;
            // Even on cut-short sequences, the read pointer never moves past the terminator.
            EXPECT_LE(p, end) << c.text;
        }
        EXPECT_LE(p, end) << c.text;
    }
    // The four-byte case in full: F0 9F 98 -> (0 << 12) | (0x1F << 6) | 0x18, then 0x80 alone.
    const char* four = "\xF0\x9F\x98\x80";
    const char* p = four;
    EXPECT_EQ(Utf8_Decode(&p), (0x0 << 12) | (0x1F << 6) | 0x18);
    EXPECT_EQ(Utf8_Decode(&p), 0);
    // The second decode consumes only 0x80 and stops on the terminator instead of stepping past
    // it.
    EXPECT_EQ(p, four + 4);
    EXPECT_EQ(*p, 0);
}

TEST(Code_Value, Utf8EncodeRoundTrip) {
    const uint16_t codes[] = {0x41, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFF};
    // Codes up to 0x7F take one byte, up to 0x7FF take two, and the rest up to 0xFFFF take three.
    // Decoding each one must return the code and stop exactly where the write ended.
    const int sizes[] = {1, 1, 2, 2, 2, 3, 3, 3};
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        char buffer[8] = {};
        char* w = buffer;
        Utf8_Encode(&w, codes[i]);
        EXPECT_EQ(w - buffer, sizes[i]) << codes[i];
        const char* r = buffer;
        EXPECT_EQ(Utf8_Decode(&r), codes[i]);
        EXPECT_EQ(r, w);
    }
    char euro[4] = {};
    char* w = euro;
    Utf8_Encode(&w, 0x20AC);
    EXPECT_STREQ(euro, "\xE2\x82\xAC");
}

TEST(Code_Value, Utf8CompareN) {
    struct Case {
        const char* a;
        const char* b;
        int n;
        int result;
    };
    // At most n characters are compared, and the result is the difference of the first codes that
    // differ. A string that ends early contributes 0, so "ab" against "abc" gives -'c'. With n = 0
    // the result is 0. é against e gives 0xE9 - 0x65, and the cut-short pair gives 0x2000 - 0x2080
    // = -0x80.
    const Case cases[] = {
        {"abc", "abd", 2, 0},
        {"abc", "abd", 3, -1},
        {"abc", "abc", 10, 0},
        {"ab", "abc", 5, -'c'},
        {"abc", "ab", 5, 'c'},
        {"", "", 3, 0},
        {"x", "y", 0, 0},
        {"\xC3\xA9", "e", 1, 0xE9 - 'e'},
        {"\xE2\x82\xAC"
         "a",
         "\xE2\x82\xAC"
         "b",
         2, -1},
        {"\xE2", "\xE2\x82", 2, 0x2000 - 0x2080}, // cut short on both sides: stops at the ends
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8_CompareN(c.a, c.b, c.n), c.result) << c.a << " / " << c.b << " " << c.n;
}

// Rounding is toward minus infinity, and negative zero stays negative zero.
TEST(Code_Value, FloorFloat) {
    EXPECT_EQ(Math_FloorFloat(-1.5f), -2.0f);
    EXPECT_EQ(Math_FloorFloat(2.99f), 2.0f);
    EXPECT_EQ(Math_FloorFloat(-0.0f), -0.0f);
}

TEST(Code_Value, CharBufferGrowth) {
    CharBuffer b;
    b.Append("abc");
    // The first append needs 4 bytes and gets 4 * 3 / 2 = 6. The next needs 8 and gets 9, one and
    // a half times 6, which already covers the need.
    EXPECT_EQ(b.capacity, 6);
    EXPECT_EQ(b.length, 3);
    b.Append("defg");
    EXPECT_EQ(b.capacity, 9);
    EXPECT_EQ(b.length, 7);
    EXPECT_STREQ(b.data, "abcdefg");
    b.Append(nullptr);
    EXPECT_EQ(b.length, 7);
    // A long text grows to one and a half times the need.
    b.Append("0123456789012345678901234567890123456789");
    EXPECT_EQ(b.length, 47);
    // 13 would be too small for the 48 bytes needed, so the capacity becomes 48 * 3 / 2 = 72.
    EXPECT_EQ(b.capacity, (47 + 1) * 3 / 2);
    EXPECT_EQ(std::string(b.data), "abcdefg0123456789012345678901234567890123456789");
}

TEST(Code_Value, CharBufferAppendsAreAmortised) {
    CharBuffer b;
    uint64_t before = MemoryManager_AllocationCount();
    for (int i = 0; i < 10000; ++i)
        b.Append("x");
    EXPECT_EQ(b.length, 10000);
    // Growing by half each time, 10000 one-byte appends take about nineteen reallocations, well
    // under the bound of 40.
    EXPECT_LT(MemoryManager_AllocationCount() - before, 40u);
}

TEST(Code_Value, MixedArithmetic) {
    ScriptValue real = Real(5);
    ScriptValue flagged = Real(2);
    flagged.kind |= VALUE_FLAG_MAP;
    ScriptValue text = String("s");
    ScriptValue array;
    MakeArray(&array, {{1}});

    enum Expect { IsReal, IsCopy };
    struct Case {
        const char* name;
        void (*op)(ScriptValue* out, const ScriptValue* v);
        const ScriptValue* v;
        Expect expect;
        double real;
    };
    // A plain real always yields a real result. Adding or subtracting a number on a string, array
    // or flagged value makes out a copy of v instead. When the real is on the left, a string or an
    // array counts as 0, a flagged value counts as 0 for minus but as its real 2 for plus.
    const Case cases[] = {
        {"5 - 2", [](ScriptValue* o, const ScriptValue* v) { Code_ValueMinusInt(o, v, 2); }, &real, IsReal,
         3},
        {"s - 2", [](ScriptValue* o, const ScriptValue* v) { Code_ValueMinusInt(o, v, 2); }, &text, IsCopy,
         0},
        {"a - 2", [](ScriptValue* o, const ScriptValue* v) { Code_ValueMinusInt(o, v, 2); }, &array, IsCopy,
         0},
        {"flagged - 2", [](ScriptValue* o, const ScriptValue* v) { Code_ValueMinusInt(o, v, 2); }, &flagged,
         IsCopy, 0},
        {"10 - 5", [](ScriptValue* o, const ScriptValue* v) { Code_RealMinusValue(o, 10, v); }, &real, IsReal,
         5},
        {"10 - s", [](ScriptValue* o, const ScriptValue* v) { Code_RealMinusValue(o, 10, v); }, &text, IsReal,
         10},
        {"10 - flagged", [](ScriptValue* o, const ScriptValue* v) { Code_RealMinusValue(o, 10, v); },
         &flagged, IsReal, 10},
        {"5 + 2", [](ScriptValue* o, const ScriptValue* v) { Code_ValuePlusInt(o, v, 2); }, &real, IsReal, 7},
        {"s + 2", [](ScriptValue* o, const ScriptValue* v) { Code_ValuePlusInt(o, v, 2); }, &text, IsCopy, 0},
        {"a + 2", [](ScriptValue* o, const ScriptValue* v) { Code_ValuePlusInt(o, v, 2); }, &array, IsCopy,
         0},
        {"5 + 0.5", [](ScriptValue* o, const ScriptValue* v) { Code_ValuePlusReal(o, v, 0.5); }, &real,
         IsReal, 5.5},
        {"s + 0.5", [](ScriptValue* o, const ScriptValue* v) { Code_ValuePlusReal(o, v, 0.5); }, &text,
         IsCopy, 0},
        {"flagged + 0.5", [](ScriptValue* o, const ScriptValue* v) { Code_ValuePlusReal(o, v, 0.5); },
         &flagged, IsCopy, 0},
        {"1 + 5", [](ScriptValue* o, const ScriptValue* v) { Code_RealPlusValue(o, 1, v); }, &real, IsReal,
         6},
        {"1 + flagged", [](ScriptValue* o, const ScriptValue* v) { Code_RealPlusValue(o, 1, v); }, &flagged,
         IsReal, 3},
        {"1 + s", [](ScriptValue* o, const ScriptValue* v) { Code_RealPlusValue(o, 1, v); }, &text, IsReal,
         1},
        {"1 + a", [](ScriptValue* o, const ScriptValue* v) { Code_RealPlusValue(o, 1, v); }, &array, IsReal,
         1},
        {"5 / 2", [](ScriptValue* o, const ScriptValue* v) { Code_ValueDivideReal(o, v, 2); }, &real, IsReal,
         2.5},
    };
    // Over a text that is released, and over a plain real (which takes the inline path).
    for (const Case& c : cases)
        for (bool overReal : {false, true}) {
            // Each case runs twice: over held text, which must be released without leaking, and
            // over a plain real.
            ScriptValue out = overReal ? Real(-7) : String("previous text is released");
            c.op(&out, c.v);
            if (c.expect == IsReal) {
                EXPECT_EQ(out.kind, VALUE_REAL) << c.name;
                EXPECT_EQ(out.real, c.real) << c.name;
            } else {
                // A string copy has equal text in a separate block, an array copy shares the
                // pointer, and any other copy carries the real.
                EXPECT_EQ(out.kind, c.v->kind) << c.name;
                if (Value_Kind(c.v) == VALUE_STRING) {
                    EXPECT_STREQ(out.str, c.v->str) << c.name;
                    EXPECT_NE(out.str, c.v->str) << c.name;
                } else if (Value_Kind(c.v) == VALUE_ARRAY) {
                    EXPECT_EQ(out.arr, c.v->arr) << c.name;
                } else {
                    EXPECT_EQ(out.real, c.v->real) << c.name;
                }
            }
            Code_FreeValue(&out);
        }
    // In place: out is v.
    ScriptValue x = Real(1);
    // out may alias v: 1 - 3 gives -2 in place.
    Code_ValueMinusInt(&x, &x, 3);
    EXPECT_EQ(x.real, -2);
    // Copying an array onto itself leaves the reference count at 1 and the owner unchanged.
    Code_ValuePlusInt(&array, &array, 1);
    EXPECT_EQ(array.arr->refCount, 1);
    EXPECT_EQ(array.arr->owner, &array);

    Code_FreeValue(&text);
    Code_FreeValue(&array);
}

TEST(Code_Value, DivideFollowsIEEEAndKeepsFlags) {
    ScriptValue out{};
    ScriptValue one = Real(1);
    // Division by zero follows IEEE, so 1/0 is infinite and 0/0 is NaN. out holds only reals here,
    // so reusing it needs no freeing.
    Code_ValueDivideReal(&out, &one, 0);
    EXPECT_TRUE(std::isinf(out.real));
    ScriptValue zero = Real(0);
    Code_ValueDivideReal(&out, &zero, 0);
    EXPECT_TRUE(std::isnan(out.real));
    ScriptValue flagged = Real(9);
    flagged.kind |= VALUE_FLAG_LIST;
    Code_ValueDivideReal(&out, &flagged, 3);
    // The flag bit survives the division, so the kind is exactly VALUE_FLAG_LIST and 9 / 3 gives
    // 3.
    EXPECT_EQ(out.kind, VALUE_FLAG_LIST);
    EXPECT_EQ(out.real, 3);
}

TEST(Code_ValueDeathTest, DivideOfANonRealIsAScriptError) {
    // The threadsafe death-test style re-runs the test binary up to this point in a child process
    // before the exit is checked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // ErrorsToStderr sends the script error to stderr, where EXPECT_EXIT matches the text, and the
    // child must exit with status 255.
    EXPECT_EXIT(
        {
            ErrorsToStderr();
            ScriptValue s = String("text");
            ScriptValue out{};
            Code_ValueDivideReal(&out, &s, 2);
        },
        testing::ExitedWithCode(255), "invalid type for /=");
}

TEST(Code_Value, AppendingABufferToItself) {
    CharBuffer b;
    b.Append("ab");
    for (int i = 0; i < 5; ++i)
        b.Append(b.data); // grows while the text lies in the old block
    EXPECT_EQ(b.length, 64);
    std::string expected;
    for (int i = 0; i < 32; ++i)
        expected += "ab";
    EXPECT_EQ(std::string(b.data), expected);

    int capacity = 4;
    char* buffer = (char*)MM_ALLOC(capacity, true);
    char* pos = buffer;
    Code_AppendText(&pos, &buffer, &capacity, "xyz");
    for (int i = 0; i < 3; ++i)
        Code_AppendText(&pos, &buffer, &capacity, buffer);
    EXPECT_EQ(std::string(buffer), "xyzxyzxyzxyzxyzxyzxyzxyz");
    MemoryManager_Free(buffer);
}
