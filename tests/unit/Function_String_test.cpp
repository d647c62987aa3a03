// Function_String: conversions between numbers and text, and the text functions on code points.
#include "Builtin_Call.h"
#include "Test_Helpers.h"
#include "Files/Code/Code_Array.h"
#include "Files/Function/Function_String.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>

namespace {
using StringTest = BuiltinTest;

// Used for the NaN cases of string and chr.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Multi-byte text: 'a', e-acute (2 bytes), the euro sign (3 bytes), 'b'.
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC" "b";
} // namespace

TEST_F(StringTest, StringOfValues) {
    struct Case {
        Value in;
        const char* out;
    };
    // Whole numbers print without decimals only from -2147483648 up to the 32-bit maximum: 3e9 and
    // 1e10 are whole numbers but get ".00". -0.001 rounds to "-0.00" and keeps its sign, while
    // -0.0 prints "0".
    const Case cases[] = {
        {5, "5"},
        {2.5, "2.50"},
        {1.0 / 3, "0.33"},
        {-0.001, "-0.00"},
        {-0.0, "0"},
        {-3, "-3"},
        {0.1 + 0.2, "0.30"},
        {3e9, "3000000000.00"},
        {1e10, "10000000000.00"},
        {-2147483648.0, "-2147483648"},
        {kNaN, "NaN"},
        {"abc", "abc"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(F_String, {c.in}).Text(), c.out);
    Value none;
    none.v.kind = VALUE_STRING; // a string without text
    EXPECT_EQ(Call(F_String, {none}).Text(), "");

    Value a;
    Value x(1.5), s("t");
    // An array renders as "{ " and " }" around its elements, separated by commas with no spaces,
    // and each element uses the same form as a single value.
    Code_SetArrayElement(&a.v, &x.v, 0);
    Code_SetArrayElement(&a.v, &s.v, 1);
    EXPECT_EQ(Call(F_String, {a}).Text(), "{ 1.50,t }");
    // A long rendering grows past the first block.
    Value big;
    for (int i = 0; i < 300; ++i) Code_SetArrayElement(&big.v, &x.v, i);
    // Each of the 300 elements renders as "1.50" (4 bytes), with 299 commas between them and 4
    // bytes of braces and spaces: 1503 in all.
    EXPECT_EQ(Call(F_String, {big}).Text().size(), 4u + 300 * 4 + 299);
    EXPECT_EQ(Call(F_String, {7}).Text(), "7");
}

TEST_F(StringTest, RealReadsTheLeadingNumber) {
    struct Case {
        Value in;
        double out;
    };
    // Leading spaces and control characters are skipped and non-ASCII characters are removed
    // first. Reading stops at the first character that cannot continue the number, so "2,5" gives
    // 2 and "1e" gives 1. Overflow gives infinity.
    const Case cases[] = {
        {" 12.5xyz ", 12.5},
        {"abc", 0},
        {"", 0},
        {7, 7},
        {"\xC3\xA9" "3\xE2\x82\xAC", 3}, // non-ASCII characters around the number go first
        {"-.5", -0.5},
        {"+4.", 4},
        {"1e3", 1000},
        {"2E-2x", 0.02},
        {"1e", 1},
        {"7e+", 7},
        {".", 0},
        {"-", 0},
        {"\x01\t 42", 42},
        {"0x10", 0}, // no hexadecimal
        {"inf", 0},  // nor words
        {"nan", 0},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"2,5", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(F_Real, {c.in}).Real(), c.out);
    Value none;
    none.v.kind = VALUE_STRING;
    EXPECT_EQ(Call(F_Real, {none}).Real(), 0);
}

// Numbers are read and written in the C locale even when the process runs under one with a
// decimal comma.
TEST_F(StringTest, NumbersIgnoreTheProcessLocale) {
    // The locale and LOCPATH are saved so restore can put them back both on the skip path and at
    // the end.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* path = std::getenv("LOCPATH");
    std::string previousPath = path ? path : "";
    std::optional<TestFolder> generated;
    auto restore = [&] {
        std::setlocale(LC_ALL, previous.c_str());
        // LOCPATH is only changed when a locale had to be built, so without one restore only
        // resets the locale.
        if (!generated) return;
        if (path)
            setenv("LOCPATH", previousPath.c_str(), 1);
        else
            unsetenv("LOCPATH");
        generated.reset();
    };
    bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (!set) {
        // Not installed: build it in a private folder (from the locales package's sources).
        generated.emplace("warpline-locale");
        std::string folder = generated->path.string();
        // localedef writes the locale into the private folder with its output discarded; LOCPATH
        // then points setlocale at that folder.
        std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", folder.c_str(), 1);
            set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        }
    }
    // The test runs only if the active locale really uses a decimal comma.
    if (!set || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        restore();
        GTEST_SKIP() << "no locale with a decimal comma could be set (scripts/setup makes de_DE.UTF-8)";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    EXPECT_STREQ(probe, "2,5"); // the locale is really in force

    // "2.5" is read with a point even though the process locale expects a comma.
    EXPECT_EQ(Call(F_Real, {"2.5"}).Real(), 2.5);
    EXPECT_EQ(Call(F_Real, {"1.25e1"}).Real(), 12.5);
    EXPECT_EQ(Call(F_String, {2.5}).Text(), "2.50");
    EXPECT_EQ(Call(F_StringFormat, {3.14159, 5, 2}).Text(), "3.14");
    restore();
}

TEST_F(StringTest, StringFormat) {
    struct Case {
        Value x;
        double tot, dec;
        const char* out;
    };
    // tot is the width and dec the number of decimals. Fractions are dropped, so 1.9 decimals
    // gives one and 12.75 prints as 12.8. A string comes back unchanged.
    const Case cases[] = {
        {3.14159, 5, 2, "3.14"},
        {7, 4, 0, "   7"},
        {-2.5, 6, 2, "-2.50"},
        {1.005, 4, 2, "1.00"}, // the stored double lies just below 1.005
        {2, -5, 0, "2    "},   // a negative width aligns left
        {12.75, 7.9, 1.9, "  12.8"},
        {"text", 10, 3, "text"},
        {2.5, 3, -2, "    2"}, // a negative dec counts as 0
    };
    for (const Case& c : cases) EXPECT_EQ(Call(F_StringFormat, {c.x, c.tot, c.dec}).Text(), c.out);
    // A huge width or a huge number of decimals is cut off at 255 bytes.
    EXPECT_EQ(Call(F_StringFormat, {1, 1e9, 0}).Text().size(), 255u);
    EXPECT_EQ(Call(F_StringFormat, {1e300, 1, 500}).Text().size(), 255u);
}

TEST_F(StringTest, CharactersAndCodes) {
    // The code is truncated, so 65.9 gives "A". Codes from 128 upward come out as UTF-8, as with
    // 233 and 128.
    EXPECT_EQ(Call(F_Chr, {65}).Text(), "A");
    EXPECT_EQ(Call(F_Chr, {65.9}).Text(), "A");
    EXPECT_EQ(Call(F_Chr, {233}).Text(), "\xC3\xA9");
    EXPECT_EQ(Call(F_Chr, {0x20AC}).Text(), "\xE2\x82\xAC");
    EXPECT_EQ(Call(F_Chr, {0x120AC}).Text(), "\xE2\x82\xAC"); // bits above the sixteenth dropped
    EXPECT_EQ(Call(F_Chr, {-1}).Text(), "\x7F");
    // Code 0 and NaN both give an empty text.
    EXPECT_EQ(Call(F_Chr, {0}).Text(), "");
    EXPECT_EQ(Call(F_Chr, {128}).Text(), "\xC2\x80");
    EXPECT_EQ(Call(F_Chr, {kNaN}).Text(), "");
    EXPECT_EQ(Call(F_AnsiChar, {233}).Text(), "\xE9"); // not encoded
    // ansi_char takes the code modulo 256: 321 - 256 = 65 gives "A", and 256 gives 0, which is an
    // empty text.
    EXPECT_EQ(Call(F_AnsiChar, {321}).Text(), "A");
    EXPECT_EQ(Call(F_AnsiChar, {256}).Text(), "");
    // ord reads the first code point of its argument; an empty text and a number both give 0.
    EXPECT_EQ(Call(F_Ord, {"\xC3\xA9t\xC3\xA9"}).Real(), 233);
    EXPECT_EQ(Call(F_Ord, {""}).Real(), 0);
    EXPECT_EQ(Call(F_Ord, {65}).Real(), 0);
}

TEST_F(StringTest, LengthsPositionsCounts) {
    // string_length counts code points (é and x give 2), while string_byte_length counts bytes (2
    // + 1 = 3).
    EXPECT_EQ(Call(F_StringLength, {"\xC3\xA9x"}).Real(), 2);
    EXPECT_EQ(Call(F_StringByteLength, {"\xC3\xA9x"}).Real(), 3);
    EXPECT_EQ(Call(F_StringLength, {kMixed}).Real(), 4);
    EXPECT_EQ(Call(F_StringLength, {12345}).Real(), 0);
    struct Case {
        MathBuiltin* f;
        const char* needle;
        const char* text;
        double out;
    };
    // string_pos counts from 1 in code points and answers 0 when the needle is absent or empty;
    // the euro sign is the third code point of kMixed.
    const Case cases[] = {
        {F_StringPos, "lo", "hello", 4},
        {F_StringPos, "", "hello", 0},
        {F_StringPos, "x", "", 0},
        {F_StringPos, "hello!", "hello", 0},
        {F_StringPos, "\xE2\x82\xAC", kMixed, 3}, // code points, not bytes
        {F_StringPos, "b", kMixed, 4},
        {F_StringCount, "aa", "aaaa", 3}, // overlapping
        {F_StringCount, "ab", "abcabcab", 3},
        {F_StringCount, "", "aaa", 0},
        {F_StringCount, "a", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.f, {c.needle, c.text}).Real(), c.out) << c.needle << '|' << c.text;
    // Utf8_Find counts from 0, so é, the second code point, is at 1; a null needle gives -1.
    EXPECT_EQ(Utf8_Find("\xC3\xA9", kMixed), 1);
    EXPECT_EQ(Utf8_Find(nullptr, kMixed), -1);
}

TEST_F(StringTest, StringCopy) {
    struct Case {
        Value text;
        Value index, count;
        const char* out;
    };
    // Index counts from 1, and index 0 is read as 1. A count that runs past the end is cut short;
    // a negative count gives "". Halves round to even: 3.5 becomes 4 and 2.5 becomes 2. A string
    // index or count gives "" without a message.
    const Case cases[] = {
        {"hello", 2, 3, "ell"},    {"hello", 0, 2, "he"},     {"hello", 6, 2, ""},
        {"hello", 4, -3, ""},      {"hello", 3, 100, "llo"},  {"hello", 3.5, 2.5, "lo"}, // halves to even
        {kMixed, 2, 2, "\xC3\xA9\xE2\x82\xAC"},               {kMixed, 4, 1, "b"},
        {12345, 1, 2, ""},         {"hello", "1", 2, ""},     {"hello", 1, "2", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(F_StringCopy, {c.text, c.index, c.count}).Text(), c.out);
    // A missing count also gives "" quietly, as the Quiet check below confirms.
    EXPECT_EQ(Call(F_StringCopy, {"hello", 1}).Text(), "");
    EXPECT_TRUE(Quiet());

    // Index 6, one past "hello", gives "" quietly, but index 7 reports an error.
    EXPECT_EQ(Call(F_StringCopy, {"hello", 7, 1}).Text(), "");
    EXPECT_TRUE(Reported("string_copy(hello, 7, 1): Index is out of bounds"));
    EXPECT_EQ(Call(F_StringCopy, {"%s%n", 9.5, -2}).Text(), "");
    // The message shows the arguments after rounding: 9.5 rounds to even and becomes 10.
    EXPECT_TRUE(Reported("string_copy(%s%n, 10, -2): Index is out of bounds")); // text is never a format
}

// The error quotes a bounded part of the text: a long text cannot overflow the message.
TEST_F(StringTest, StringCopyMessageIsBounded) {
    std::string text(5000, 'x');
    // The é takes bytes 1023 and 1024, so a quote of 1024 bytes would end halfway through it.
    text.replace(1023, 2, "\xC3\xA9"); // a two-byte character across the cut
    Value r = Call(F_StringCopy, {text.c_str(), 6000, 1});
    EXPECT_EQ(r.Text(), "");
    // The quote stops at 1023 bytes, just before the é, and ends with "...".
    std::string shown = "string_copy(" + text.substr(0, 1023) + "..., 6000, 1): Index is out of bounds";
    EXPECT_TRUE(Reported(shown));
}

TEST_F(StringTest, CharAndByteAccess) {
    struct CharCase {
        Value text, index;
        const char* out;
    };
    // Index 0 and negative indexes give the first character, and one past the end gives "". A
    // string index or a number text gives "".
    const CharCase chars[] = {
        {"hello", 0, "h"}, {"hello", 1, "h"}, {"hello", 5, "o"}, {"hello", 6, ""},
        {"hello", -7, "h"}, {kMixed, 3, "\xE2\x82\xAC"}, {"hello", "2", ""}, {5, 1, ""},
    };
    for (const CharCase& c : chars) EXPECT_EQ(Call(F_StringCharAt, {c.text, c.index}).Text(), c.out);

    struct ByteCase {
        Value text, pos;
        double out;
    };
    // A position past the end reads the last byte ('c', 99). Bytes are read as signed values, so
    // 0xC3 reads as -61 and 0xA9 as -87.
    const ByteCase bytes[] = {
        {"abc", 10, 99}, {"abc", 0, 97}, {"abc", 2, 98}, {"\xC3\xA9", 1, -61}, {"\xC3\xA9", 2, -87},
        {"", 1, 0},      {"abc", "1", 0},
    };
    for (const ByteCase& c : bytes) EXPECT_EQ(Call(F_StringByteAt, {c.text, c.pos}).Real(), c.out);
    EXPECT_TRUE(Quiet());

    EXPECT_EQ(Call(F_StringSetByteAt, {"abc", 1, 321}).Text(), "Abc"); // 321 mod 256 = 65
    // -1.7 is truncated to -1, and -1 modulo 256 is 255, the byte 0xFF.
    EXPECT_EQ(Call(F_StringSetByteAt, {"abc", 3, -1.7}).Text(), "ab\xFF");
    EXPECT_EQ(Call(F_StringSetByteAt, {"abc", "1", 65}).Text(), "abc"); // argument test fails: no message
    EXPECT_TRUE(Quiet());
    // Index 4, past the end of "abc", and index 0 both report an error and return the text
    // unchanged.
    EXPECT_EQ(Call(F_StringSetByteAt, {"abc", 4, 65}).Text(), "abc");
    EXPECT_TRUE(Reported("string_set_byte_at : index beyond end of string"));
    EXPECT_EQ(Call(F_StringSetByteAt, {"abc", 0, 65}).Text(), "abc");
    EXPECT_TRUE(Reported("string_set_byte_at : index beyond end of string"));
}

TEST_F(StringTest, DeleteAndInsert) {
    struct Case {
        MathBuiltin* f;
        Value a, b, c;
        const char* out;
    };
    // Positions count from 1 in code points. Position 0 or one past the end changes nothing, and a
    // count past the end is cut short. Deleting 2 from position 2 of kMixed removes é and the euro
    // sign. Insert takes the new text first; a position past the end appends, and a non-string
    // argument gives "".
    const Case cases[] = {
        {F_StringDelete, "abcdef", 2, 3, "aef"},
        {F_StringDelete, "abcdef", 5, 10, "abcd"},
        {F_StringDelete, "abcdef", 0, 2, "abcdef"},
        {F_StringDelete, "abcdef", 3, 0, "abcdef"},
        {F_StringDelete, "abcdef", 7, 1, "abcdef"},
        {F_StringDelete, kMixed, 2, 2, "ab"},
        {F_StringDelete, 42, 1, 1, ""},
        {F_StringInsert, "XY", "abc", 2, "aXYbc"},
        {F_StringInsert, "XY", "abc", 0, "XYabc"},
        {F_StringInsert, "XY", "abc", 10, "abcXY"},
        {F_StringInsert, "XY", "abc", 4, "abcXY"},
        {F_StringInsert, "", "abc", 2, "abc"},
        {F_StringInsert, "XY", "", 1, "XY"},
        {F_StringInsert, "\xC3\xBC", kMixed, 3, "a\xC3\xA9\xC3\xBC\xE2\x82\xAC" "b"},
        {F_StringInsert, 1, "abc", 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.f, {c.a, c.b, c.c}).Text(), c.out);
}

TEST_F(StringTest, CaseAndFilters) {
    struct Case {
        MathBuiltin* f;
        Value in;
        const char* out;
    };
    // Upper and lower case change only ASCII letters. The filters keep only ASCII letters and
    // digits, so é is dropped; a number argument gives "".
    const Case cases[] = {
        {F_StringLower, "\xC3\x80" "BC", "\xC3\x80" "bc"}, // non-ASCII letters unchanged
        {F_StringUpper, "hello, World 1", "HELLO, WORLD 1"},
        {F_StringUpper, "\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"},
        {F_StringLower, 5, ""},
        {F_StringLetters, "a1-B2\xC3\xA9z", "aBz"},
        {F_StringDigits, "a1-B2\xC3\xA9z9", "129"},
        {F_StringLettersDigits, "a1-B2\xC3\xA9z!", "a1B2z"},
        {F_StringLetters, 123, ""},
        {F_StringDigits, 123, ""},
        {F_StringLettersDigits, 123, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.f, {c.in}).Text(), c.out);
    EXPECT_EQ(Call(F_StringDigits, {"a1", "2"}).Text(), ""); // needs exactly one argument
}

TEST_F(StringTest, Replace) {
    struct Case {
        MathBuiltin* f;
        Value text, needle, replacement;
        const char* out;
    };
    // string_replace changes only the first match. string_replace_all scans from left to right
    // without overlaps, so "aa" in "aaa" replaces the first two characters and leaves the last. An
    // empty needle leaves the text unchanged.
    const Case cases[] = {
        {F_StringReplace, "aaa", "a", "b", "baa"},
        {F_StringReplaceAll, "aaa", "a", "b", "bbb"},
        {F_StringReplaceAll, "aaa", "aa", "b", "ba"}, // no overlaps
        {F_StringReplaceAll, "abc", "", "x", "abc"},
        {F_StringReplaceAll, "abab", "ab", "abab", "abababab"}, // never looks into what it put in
        {F_StringReplaceAll, "a.b.c", ".", 1, "abc"},           // no replacement text: removed
        {F_StringReplace, "xyz", "q", "r", "xyz"},
        {F_StringReplaceAll, kMixed, "\xE2\x82\xAC", "E", "a\xC3\xA9" "Eb"},
        {F_StringReplace, 3, "a", "b", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.f, {c.text, c.needle, c.replacement}).Text(), c.out);
}

TEST_F(StringTest, RepeatComputesItsSizeSafely) {
    EXPECT_EQ(Call(F_StringRepeat, {"ab", 3}).Text(), "ababab");
    // The count is truncated, so 2.5 copies gives two.
    EXPECT_EQ(Call(F_StringRepeat, {"ab", 2.5}).Text(), "abab");
    EXPECT_EQ(Call(F_StringRepeat, {"ab", 0}).Text(), "");
    EXPECT_EQ(Call(F_StringRepeat, {"", 5}).Text(), "");
    EXPECT_EQ(Call(F_StringRepeat, {"x", 1000}).Text(), std::string(1000, 'x'));
    EXPECT_TRUE(Quiet());
    // 4 x 1073741825 is 4 in 32 bits; 2 x 2^31 - 1 passes the cap.
    EXPECT_EQ(Call(F_StringRepeat, {"abcd", 1073741825.0}).Text(), "");
    EXPECT_TRUE(Reported("string_repeat : result too large"));
    EXPECT_EQ(Call(F_StringRepeat, {"ab", 2147483647.0}).Text(), "");
    EXPECT_TRUE(Reported("string_repeat : result too large"));
    bool tooLarge = false;
    // One more copy than half the cap of a two-byte text gives a result just over the cap, so the
    // function returns null and sets the flag.
    EXPECT_EQ(Math_StringRepeat("ab", STRING_REPEAT_MAX_BYTES / 2 + 1, &tooLarge), nullptr);
    EXPECT_TRUE(tooLarge);
    // Within the cap the flag is cleared, and the caller frees the result with MemoryManager_Free.
    char* s = Math_StringRepeat("abc", 5, &tooLarge);
    EXPECT_FALSE(tooLarge);
    EXPECT_STREQ(s, "abcabcabcabcabc");
    MemoryManager_Free(s);
}

TEST(StringHelpers, SubstringDeleteStrip) {
    char* out = MM_STRDUP("old");
    // The start counts code points from 0, so 1 is é. A count that runs past the end is cut short,
    // and a start at the length gives null.
    Utf8_Substring(&out, kMixed, 1, 2);
    EXPECT_STREQ(out, "\xC3\xA9\xE2\x82\xAC");
    Utf8_Substring(&out, kMixed, 3, 10);
    EXPECT_STREQ(out, "b");
    Utf8_Substring(&out, kMixed, 4, 1);
    EXPECT_EQ(out, nullptr);

    char text[] = "a\xC3\xA9\xE2\x82\xAC" "b";
    // Here the position counts from 1, so position 2 removes the single code point é.
    Utf8_DeleteRange(text, 2, 1);
    EXPECT_STREQ(text, "a\xE2\x82\xAC" "b");

    // Every non-ASCII byte is removed and the ASCII ones stay; an empty text gives null.
    char* ascii = Math_StripNonAscii(" \xC3\xA9" "12\xE2\x82\xAC" ".5 ");
    EXPECT_STREQ(ascii, " 12.5 ");
    MemoryManager_Free(ascii);
    EXPECT_EQ(Math_StripNonAscii(""), nullptr);

    // A sequence cut short by the end of the text is read up to the terminator only.
    EXPECT_EQ(Utf8_Find("\xE2\x82\xAC", "ab\xE2"), -1);
    // Starting at code point 2 of "ab\xE2", the cut-short sequence gives the single byte \xE2.
    Utf8_Substring(&out, "ab\xE2", 2, 5);
    EXPECT_STREQ(out, "\xE2");
    MemoryManager_Free(out);
}
