// Room transition kinds: only the built-in kinds exist, whatever scripts define, and a kind is
// defined only from a function that exists.
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "World_Test.h"

namespace {
void F_Wipe(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

struct Transitions : WorldTest {
    void TearDown() override {
        Transition_Free();
        WorldTest::TearDown();
    }
    size_t Lines() {
        std::string trace = Trace();
        size_t n = 0;
        for (size_t at = trace.find("TransFunctionExists()\n"); at != std::string::npos;
             at = trace.find("TransFunctionExists()\n", at + 1))
            ++n;
        return n;
    }
};
} // namespace

TEST_F(Transitions, OnlyTheBuiltInKindsExistEvenAfterADefinition) {
    Code_Function_Add("wipe", F_Wipe, 0);
    EXPECT_TRUE(TransFunctionExists(1));
    EXPECT_TRUE(TransFunctionExists(21));
    EXPECT_EQ(Lines(), 0u);
    EXPECT_FALSE(TransFunctionExists(22));
    EXPECT_EQ(Lines(), 1u);
    EXPECT_TRUE(Transition_Define(22, "wipe"));
    EXPECT_TRUE(Transition_Define(1500, "wipe")); // the table grows past its first size
    EXPECT_FALSE(TransFunctionExists(22));
    EXPECT_FALSE(TransFunctionExists(0));
    EXPECT_EQ(Lines(), 3u);
}

TEST_F(Transitions, ANameNoFunctionHasDefinesNothing) {
    EXPECT_FALSE(Transition_Define(5, "no_such_function"));
    EXPECT_FALSE(Transition_Define(5, ""));
    EXPECT_FALSE(Transition_Define(5, nullptr));
}
