// The built-in function table: registration, lookup by name and argument counts by id.
#include "Files/Code/Code_Function.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
// A built-in with the required signature that does nothing, so each entry gets a non-null function
// pointer that the first test can compare against.
void Nothing(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

struct Functions : ::testing::Test {
    // Freeing the table after every test gives the next test an empty table, and the expected ids
    // from 0 and the first capacity of 500 depend on that.
    void TearDown() override { Code_Function_Free(); }
};
} // namespace

TEST_F(Functions, NamesAreFoundByExactNameFromTheLowestIndex) {
    Code_Function_Add("abs", Nothing, 1);
    Code_Function_Add("choose", Nothing, -1);
    Code_Function_Add("abs", nullptr, 2); // a second entry of a name is never found by it
    int32_t id = 7;
    // Find looks for an exact, case-sensitive match and reports the lowest index; a miss,
    // including an empty or null name, sets the id to -1 rather than leaving it unchanged.
    EXPECT_TRUE(Code_Function_Find("abs", &id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(Code_Function_Find("choose", &id));
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(Code_Function_Find("ABS", &id));
    EXPECT_EQ(id, -1);
    id = 7;
    EXPECT_FALSE(Code_Function_Find("", &id));
    EXPECT_EQ(id, -1);
    id = 7;
    EXPECT_FALSE(Code_Function_Find(nullptr, &id));
    EXPECT_EQ(id, -1);

    struct Case {
        int32_t id, count;
    } counts[] = {{0, 1},        {1, -1},      {2, 2},       {3, -100},     {-5, -100},
                  {99999, -100}, {100000, -1}, {499999, -1}, {500000, -100}}; // no extension function exists
    // Ids 0 to 2 give their stored counts. Negative ids, ids from 3 to 99999, and 500000 give
    // -100, while ids from 100000 to 499999 give -1.
    for (const Case& c : counts)
        EXPECT_EQ(Code_Function_ArgCount(c.id), c.count) << c.id;
    EXPECT_EQ(BuiltinFunctions[1].callCount, -1);
    EXPECT_EQ(BuiltinFunctions[0].function, Nothing);
}

// After 500 additions the capacity is exactly 500. The 501st addition grows it by another 500 to
// 1000, and the earlier entries keep their ids.
TEST_F(Functions, TheTableGrowsByFiveHundredAndKeepsItsIndices) {
    for (int32_t i = 0; i < 500; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%d", i);
        Code_Function_Add(name, Nothing, i % 4);
    }
    EXPECT_EQ(BuiltinFunctionCapacity, 500);
    Code_Function_Add("the_501st", Nothing, 3);
    EXPECT_EQ(BuiltinFunctionCapacity, 1000);
    EXPECT_EQ(BuiltinFunctionCount, 501);
    int32_t id;
    ASSERT_TRUE(Code_Function_Find("f499", &id));
    EXPECT_EQ(id, 499);
    ASSERT_TRUE(Code_Function_Find("the_501st", &id));
    EXPECT_EQ(id, 500);
    EXPECT_EQ(Code_Function_ArgCount(498), 2);
    EXPECT_STREQ(BuiltinFunctions[501].name, ""); // beyond the count: zero
}

// A 67-character name is stored as its first 63 characters. A name of exactly 63 characters is
// kept whole and is still found by Find.
TEST_F(Functions, NamesKeepAtMostSixtyThreeCharacters) {
    const std::string exact(63, 'a'), longer(67, 'b');
    Code_Function_Add(exact.c_str(), Nothing, 0);
    Code_Function_Add(longer.c_str(), Nothing, 0);
    EXPECT_EQ(std::string(BuiltinFunctions[0].name), exact);
    EXPECT_EQ(std::string(BuiltinFunctions[1].name), std::string(63, 'b'));
    int32_t id;
    EXPECT_TRUE(Code_Function_Find(exact.c_str(), &id));
    EXPECT_EQ(id, 0);
}
