// Name resolution: functions, constants before variables, new user variables, literals.
#include "Compiler_Test.h"
#include "Files/Language/Code_Phase2.h"

namespace {
using Resolution = CompilerTest;


// The token list must build, but a failure there is only reported, and resolution still runs so
// the test can check what Code_Phase2_Resolve returns.
bool Resolve(const char* text, ResolvedTokenList* out) {
    CCode code(text, false);
    CodeTokenList tokens;
    EXPECT_TRUE(Code_Phase1_Tokenize(&code, &tokens)) << text;
    return Code_Phase2_Resolve(&code, &tokens, out);
}
} // namespace

// A leading $ reads hex in either case, and $ alone is 0. A trailing or leading dot is accepted
// ("5." is 5, ".5" is 0.5), and leading zeros stay decimal ("007" is 7).
TEST_F(Resolution, NumbersAreReadDigitByDigit) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"$ff", 255}, {"$FF", 255}, {"1.25", 1.25}, {".5", 0.5}, {"$", 0}, {"5.", 5}, {"007", 7}};
    for (const Case& c : cases) {
        ResolvedTokenList list;
        ASSERT_TRUE(Resolve(c.text, &list)) << c.text;
        EXPECT_EQ(list.tokens[0].kind, RESOLVED_CONSTANT) << c.text;
        EXPECT_EQ(list.Value(list.tokens[0]).real, c.value) << c.text;
    }
}

TEST_F(Resolution, NamesBindToFunctionsConstantsOrVariables) {
    ResolvedTokenList list;
    ASSERT_TRUE(Resolve("f1 (x) + self + foo + 'str' + ''", &list));
    const auto& t = list.tokens;
    // The 13 tokens are f1 ( x ) + self + foo + 'str' + '' and the end token, so foo is at index 7
    // and the empty string at 11.
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ(t[0].kind, RESOLVED_FUNCTION); // a blank before '(' changes nothing
    EXPECT_EQ(t[0].id, 1);
    EXPECT_EQ(t[2].kind, RESOLVED_VARIABLE);
    EXPECT_EQ(t[2].id, 0); // the built-in x
    EXPECT_EQ(t[5].kind, RESOLVED_CONSTANT);
    EXPECT_EQ(list.Value(t[5]).real, -1); // self
    EXPECT_EQ(t[7].kind, RESOLVED_VARIABLE);
    // A name that matches no function, constant or built-in variable becomes a new user variable
    // at or above kFirstUserVariableId.
    EXPECT_GE(t[7].id, kFirstUserVariableId);
    EXPECT_EQ(list.Value(t[9]).kind, VALUE_STRING);
    EXPECT_STREQ(list.Value(t[9]).str, "str");
    EXPECT_EQ(list.Value(t[11]).kind, VALUE_STRING);
    EXPECT_STREQ(list.Value(t[11]).str, "");
    EXPECT_EQ(t[12].kind, TOKEN_END);

    // The same text again binds foo to the same id.
    int32_t foo = t[7].id;
    ResolvedTokenList again;
    // The new variable outlives the first resolution, so a later text finds foo under the same id.
    ASSERT_TRUE(Resolve("foo = 1", &again));
    EXPECT_EQ(again.tokens[0].id, foo);
}

TEST_F(Resolution, AResourceNameWinsOverAVariable) {
    // obj_thing is registered as a variable before the object gets that name, yet the resolved
    // token is a constant holding the object's index.
    int32_t variable = Code_Variable_Id("obj_thing");
    int32_t object = AddObject();
    VM_FindObject(object)->SetName("obj_thing");
    ResolvedTokenList list;
    ASSERT_TRUE(Resolve("obj_thing", &list));
    EXPECT_NE(variable, -1);
    EXPECT_EQ(list.tokens[0].kind, RESOLVED_CONSTANT);
    EXPECT_EQ(list.Value(list.tokens[0]).real, object);
}

TEST_F(Resolution, AnUnknownFunctionStopsAtItsName) {
    ResolvedTokenList list;
    // Resolution stops at the unknown name: the list keeps a = 1 ; and foo, five tokens, with foo
    // marked as failed at one-based position 8.
    EXPECT_FALSE(Resolve("a = 1; foo(1)", &list));
    EXPECT_EQ(LastError(), "position 8: Unknown function or script: foo");
    EXPECT_EQ(list.tokens.size(), 5u);
    EXPECT_EQ(list.tokens.back().kind, RESOLVED_FUNCTION_FAILED);
}
