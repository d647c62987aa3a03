// Common and VCL: joining texts, the random generator, narrow/wide copies, the '#' rule,
// trimming and base64.
#include "Files/Base/Common.h"
#include "Files/Base/VCL.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// The expected words were computed once by a separate model of the generator (LCG seeding in
// 32-bit signed arithmetic, then WELL512), not by this code.
TEST(Random, SeedsGiveFixedSequences) {
    struct Case {
        int32_t seed;
        uint32_t words[6];
    };
    const Case cases[] = {
        {0, {667285549u, 363950863u, 3029101428u, 1843928084u, 2799978701u, 590879650u}},
        {1, {3908393069u, 2071227152u, 3561560427u, 680392366u, 1344592884u, 3653351041u}},
        {-1, {589101529u, 1826095846u, 145776647u, 2531842098u, 355489507u, 3501986474u}},
        {123456789, {3665948145u, 2434588870u, 2983518683u, 1315534756u, 1120408186u, 1511900394u}},
        // The seeding keeps 15 bits of each step, so this seed starts like 0.
        {INT32_MIN, {667285549u, 363950863u, 3029101428u, 1843928084u, 2799978701u, 590879650u}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Random_Seed(c.seed), c.seed);
        EXPECT_EQ(Random_GetSeed(), c.seed);
        for (uint32_t w : c.words) EXPECT_EQ(Random_Next(), w) << "seed " << c.seed;
    }
    // Past the first pass over the sixteen words.
    Random_Seed(42);
    for (int i = 0; i < 16; ++i) Random_Next();
    const uint32_t later[] = {2830366835u, 1581785923u, 2235569005u, 2915051280u};
    for (uint32_t w : later) EXPECT_EQ(Random_Next(), w);
}

TEST(Random, IsSeededWithZeroBeforeAnythingRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: nothing has drawn yet
    EXPECT_EXIT(std::exit(Random_GetSeed() == 0 && Random_Next() == 667285549u ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST(Random, RealsAndIntegersFromOneDraw) {
    Random_Seed(42);
    EXPECT_EQ(Random_NextReal(1), 1830383264 / 4294967296.0);
    Random_Seed(42);
    EXPECT_EQ(Random_NextReal(2) / 2, 1830383264 / 4294967296.0);
    Random_Seed(42);
    EXPECT_EQ(Random_NextInt(-6), int32_t(1830383264u % 6));
    EXPECT_EQ(Random_NextInt(0), 0);
    Random_Seed(42);
    EXPECT_EQ(Random_NextInt(INT32_MIN), int32_t(1830383264u % 2147483648u));
    for (int i = 0; i < 1000; ++i) {
        int32_t k = Random_NextInt(-6);
        ASSERT_TRUE(k >= 0 && k <= 5) << k;
        double x = Random_NextReal(3);
        ASSERT_TRUE(x >= 0 && x < 3) << x;
    }
}

TEST(Common, HashToNewline) {
    struct Case {
        const char* in;
        const char* out;
        int32_t count;
    };
    const Case cases[] = {
        {"a#b", "a\rb", 3},
        {"a\\#b", "a#b", 3},
        {"#start", "\rstart", 6},
        {"\\##", "#\r", 2},           // only the '#' right after the backslash is kept
        {"\\\\#", "\\#", 2},          // no escape for the backslash itself
        {"\xC3\xA9#\xE2\x82\xAC", "\xC3\xA9\r\xE2\x82\xAC", 3}, // counts code points
        {"no marks", "no marks", 8},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        char* text = MM_STRDUP(c.in);
        EXPECT_EQ(Common_HashToNewline(text), c.count) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
        MemoryManager_Free(text);
    }
    EXPECT_EQ(Common_HashToNewline(nullptr), 0);
}

TEST(Common, ConcatSkipsEmptyPiecesAndAppendsToItself) {
    char* s = Common_Concat(nullptr, "a", nullptr, "", "b");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "ab");

    char* same = s;
    EXPECT_EQ(Common_Concat(s, nullptr, "", nullptr), nullptr);
    EXPECT_STREQ(same, "ab"); // left as it was

    s = Common_Concat(s, s, "cde", "f");
    EXPECT_STREQ(s, "abcdef");
    // The block as a later piece, and a piece inside it: both read the old text.
    s = Common_Concat(s, "<", s, ">", s + 3);
    EXPECT_STREQ(s, "<abcdef>def");
    s = Common_Concat(s, s + 1, s);
    EXPECT_STREQ(s, "abcdef>def<abcdef>def");
    MemoryManager_Free(s);

    s = Common_Concat(nullptr, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10");
    EXPECT_STREQ(s, "12345678910");
    MemoryManager_Free(s);
}

TEST(Common, NarrowAndWideCopiesAreByteForUnit) {
    char16_t* w = Common_WideFromNarrow("A\xC3\xA9");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], u'A');
    EXPECT_EQ(w[1], char16_t(0xC3)); // no UTF-8 decoding
    EXPECT_EQ(w[2], char16_t(0xA9));
    EXPECT_EQ(w[3], 0);
    EXPECT_EQ(MemoryManager_GetSize(w), 8u);
    MemoryManager_Free(w);

    const char16_t units[] = {u'A', char16_t(0x1E9), char16_t(0x2041), 0};
    char* n = Common_NarrowFromWide(units);
    EXPECT_STREQ(n, "A\xE9\x41");
    MemoryManager_Free(n);
    EXPECT_EQ(Common_WideFromNarrow(nullptr), nullptr);
    EXPECT_EQ(Common_NarrowFromWide(nullptr), nullptr);
}

TEST(VCL, SetTrimmed) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"  two words \t\r\n", "two words"},
        {"   ", ""},
        {"", ""},
        {"\x01x\x1F", "x"},
        {"caf\xC3\xA9 ", "caf\xC3\xA9"}, // UTF-8 bytes are not blanks
        {" \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        TextHolder h{nullptr};
        VCL_SetTrimmed(&h, c.in);
        ASSERT_NE(h.text, nullptr);
        EXPECT_STREQ(h.text, c.out) << '"' << c.in << '"';
        MemoryManager_Free(h.text);
    }

    TextHolder h{nullptr};
    VCL_SetTrimmed(&h, "  a long enough text  ");
    char* block = h.text;
    VCL_SetTrimmed(&h, " short ");
    EXPECT_EQ(h.text, block); // reused
    EXPECT_STREQ(h.text, "short");
    VCL_SetTrimmed(&h, h.text + 2); // its own text
    EXPECT_STREQ(h.text, "ort");
    VCL_SetTrimmed(&h, nullptr);
    EXPECT_EQ(h.text, nullptr);
}

TEST(Base64, Rfc4648Vectors) {
    const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (auto& v : vectors) {
        char out[16];
        std::memset(out, 'X', sizeof out); // no bytes must still give the empty text
        Base64_Encode((const uint8_t*)v[0], int32_t(std::strlen(v[0])), out);
        EXPECT_STREQ(out, v[1]);

        uint8_t back[16];
        std::memset(back, 'X', sizeof back);
        Base64_Decode(v[1], back, sizeof back, true);
        EXPECT_STREQ((const char*)back, v[0]);
    }
    const uint8_t high[] = {0xFB, 0xFF, 0xBF};
    char out[8];
    Base64_Encode(high, 3, out);
    EXPECT_STREQ(out, "+/+/");
}

TEST(Base64, DecodeStopsAndKeepsToCapacity) {
    struct Case {
        const char* text;
        int32_t capacity;
        bool terminate;
        const char* bytes; // what the buffer of 'X's holds afterwards (first 10 bytes)
    };
    const Case cases[] = {
        {"Zm9v\nYmFy", 16, true, "foo"},       // a line break ends the data
        {"Zm9v=YmFy", 16, true, "foo"},        // so does '='
        {"Zm9vYmFy", 4, true, "foo"},          // capacity - 1 bytes, then the zero
        {"Zm9vYmFy", 4, false, "fooXXXXXXX"},  // no terminator asked for
        {"Zm9vY", 16, true, "foo"},            // a last group of one character gives nothing
        {"Zm9vYm", 16, false, "foobXXXXXX"},
        {"", 16, true, ""},
        {nullptr, 16, true, ""},
        {"Zm9v", 0, true, "XXXXXXXXXX"},
    };
    for (const Case& c : cases) {
        char buffer[17];
        std::memset(buffer, 'X', 16);
        buffer[16] = '\0';
        Base64_Decode(c.text, (uint8_t*)buffer, c.capacity, c.terminate);
        buffer[10] = '\0';
        EXPECT_STREQ(buffer, c.bytes) << (c.text ? c.text : "(null)") << " capacity " << c.capacity;
    }
}
