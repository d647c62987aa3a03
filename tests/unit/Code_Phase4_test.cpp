// Constant folding: operations on constants, locals declared with var, compact constant
// targets, constant case labels, and the errors of constant operations.
#include "Compiler_Test.h"

namespace {
using Folding = CompilerTest;

// Folding is on here, so constant subtrees appear already computed in the dump.
std::string Fold(const char* text, bool expression = false) {
    return CompilerTest::Tree(text, expression, true);
}
} // namespace

TEST_F(Folding, ConstantOperationsFoldAndOthersStay) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"a = 2 * 3 + 1", "{block {a@@-6 = 7}}"},
        {"a = b * 0", "{block {a@@-6 = (b@@-6 * 0)}}"},
        {"a = -(2 + 3)", "{block {a@@-6 = -5}}"},
        {"a = 'a' + 'b'", "{block {a@@-6 = 'ab'}}"},
        {"a = !0 + ~0", "{block {a@@-6 = 0}}"},
        {"a = f1(1 + 1) + (1 < 2)", "{block {a@@-6 = (f1(2) + 1)}}"}, // calls are never folded
        {"var i; i = 0", "{block {var i}; {i@@-7 = 0}}"},
        {"i = 0; var i; i = 1", "{block {i@@-6 = 0}; {var i}; {i@@-7 = 1}}"},
        {"a = 1 { var j } j = 1", "{block {a@@-6 = 1}; {block {var j}}; {j@@-7 = 1}}"}, // no block scope
        {"var k; k[2] = 1", "{block {var k}; {k@-7[2] = 1}}"},
        {"other.x = 1; global.a[3] = 1", "{block {x@@-2 = 1}; {a@-5[3] = 1}}"},
        {"(1.5).x = 1; (2.5).x = 1", "{block {x@@2 = 1}; {x@@2 = 1}}"}, // halves to even
        {"(100000 + 5).y = 0", "{block {y@@100005 = 0}}"},
        {"switch k { case 1 + 1: case k: }", "{block {switch k@@-6; {case= 2}; {case k@@-6}}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fold(c.text), c.tree) << c.text;
    EXPECT_EQ(Fold("2 + 3", true), "5");
}

TEST_F(Folding, ConstantOperationsThatWouldFailAreCompileErrors) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"a = 'a' + 1", "position 11: Wrong type of arguments to +."},
        {"a = 1 / 0", "position 9: Division by 0."},
        {"a = 5 mod 0", "position 11: Modulo by 0."},
        {"a = -'s'", "position 7: Wrong type of arguments to unary operator."},
        {"'abc'.x = 1", "position 2: Left hand side must be a real value."},
        {"a = 1 + 'b'.c", "position 10: Left hand side must be a real value."},
    };
    for (const Case& c : cases) EXPECT_EQ(Fold(c.text), "error " + std::string(c.error)) << c.text;
}

TEST_F(Folding, ManyLocalsAreAllKept) {
    std::string text;
    // More than 10000 declarations are made, and the last one still resolves as a local in the
    // final assignment.
    for (int i = 0; i < 10050; ++i) text += "var v" + std::to_string(i) + ";";
    text += "v10049 = 1";
    std::string tree = Fold(text.c_str());
    EXPECT_NE(tree.find("{v10049@@-7 = 1}"), std::string::npos);
}
