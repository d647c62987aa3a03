// The parser: precedence and grouping, statements, the tree's shape, and every message
// with its position.
#include "Compiler_Test.h"

namespace {
using Parser = CompilerTest;

// Folding is off here, whereas Fold in the folding tests passes true, so the dump shows the tree
// exactly as parsed.
std::string Parse(const char* text, bool expression = false) {
    return CompilerTest::Tree(text, expression, false);
}
} // namespace

TEST_F(Parser, ExpressionsGroupByTheirLevels) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"c = a or b and c", "{c@-6 = ((a@-6 or b@-6) and c@-6)}"},
        {"c = 1 + 2 * 3 << 1", "{c@-6 = ((1 + (2 * 3)) << 1)}"},
        {"c = a & b == c", "{c@-6 = ((a@-6 & b@-6) == c@-6)}"},
        {"c = a < b < c", "{c@-6 = ((a@-6 < b@-6) < c@-6)}"},
        {"c = a = b", "{c@-6 = (a@-6 = b@-6)}"}, // '=' inside an expression compares
        {"c = -a.b", "{c@-6 = (- b@a@-6)}"},
        {"c = !a + b", "{c@-6 = ((not a@-6) + b@-6)}"},
        {"c = a - b - c div 2 mod 3", "{c@-6 = ((a@-6 - b@-6) - ((c@-6 div 2) mod 3))}"},
        {"c = a ^ b | c xor d ^^ e", "{c@-6 = ((((a@-6 ^ b@-6) | c@-6) xor d@-6) xor e@-6)}"},
        {"c = ~(1 + 2) >> f0()", "{c@-6 = ((~ (1 + 2)) >> f0())}"},
        {"a.b.c = other.d[1, 2] + e[]", "{c@b@a@-6 = (d@-2[1,2] + e@-6)}"},
        {"c = 'ab' + \"cd\"", "{c@-6 = ('ab' + 'cd')}"},
    };
    // Every statement list is dumped inside a block node.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), "{block " + std::string(c.tree) + "}") << c.text;
}

TEST_F(Parser, StatementsAndTheirChildren) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"", "{program}"},
        {";;;", "{block {empty}}"},
        {"if a = 1 then b = 2 else b = 3", "{block {if (a@-6 = 1); {b@-6 = 2}; {b@-6 = 3}}}"},
        {"if a b = 1; else { } ;", "{block {if a@-6; {b@-6 = 1}; {block}}}"},
        {"while a do a -= 1", "{block {while a@-6; {a@-6 -= 1}}}"},
        {"do a += 1 until a > 3", "{block {do {a@-6 += 1}; (a@-6 > 3)}}"},
        {"for (i = 0; i < 3; i += 1) f1(i)", "{block {for {i@-6 = 0}; (i@-6 < 3); {i@-6 += 1}; f1(i@-6)}}"},
        {"for (i = 0 i < 3 i *= 2) {}", "{block {for {i@-6 = 0}; (i@-6 < 3); {i@-6 *= 2}; {block}}}"},
        {"repeat 3 { exit; break; continue }", "{block {repeat 3; {block {exit}; {break}; {continue}}}}"},
        {"with other do x /= 2", "{block {with -2; {x@-6 /= 2}}}"},
        {"switch k { case 1: a = 1 default: case 2: }",
         "{block {switch k@-6; {case 1}; {a@-6 = 1}; {default}; {case 2}}}"},
        {"case 1: default:", "{block {case 1}; {default}}"}, // labels outside a switch parse
        {"return a |= 1", "error position 10: Unexpected symbol in expression."},
        {"begin return 1 end", "{block {return 1}}"},
        {"var a, b c; globalvar g", "{block {var a b c}; {globalvar g}}"},
        {"any(); f3(1, 2, 3)", "{block any(); f3(1, 2, 3)}"},
        {"a &= 1 a ^= 2 a := 3", "{block {a@-6 &= 1}; {a@-6 ^= 2}; {a@-6 = 3}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(Parser, ExpressionCode) {
    // Empty expression code dumps as 0, and parsing stops after the first complete expression
    // without checking what follows.
    EXPECT_EQ(Parse("", true), "0");
    EXPECT_EQ(Parse("1 + 2 3", true), "(1 + 2)"); // what follows is not examined
    EXPECT_EQ(Parse("f1(x) * 2", true), "(f1(x@-6) * 2)");
}

TEST_F(Parser, ErrorsWithTheirPositions) {
    // The text is 38 characters long: "any(", 17 ones, 16 commas and ")". So the count error for
    // any at 17 arguments is reported at the closing parenthesis, as it is for f3 at position 8.
    std::string seventeen = "any(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)";
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"f3(1, 2)", "position 8: Wrong number of arguments to function or script."},
        {seventeen.c_str(), "position 38: Wrong number of arguments to function or script."},
        {"f1(1 2)", "position 6: Symbol , or ) expected."},
        {"f1(1,", "position 6: Symbol ) expected."},
        {"f1(", "position 4: Symbol ) expected."},
        {"a = )", "position 5: Unexpected symbol in expression."},
        {"a = (1 + 2", "position 11: Symbol ) expected."},
        {"a[1 2] = 3", "position 5: Symbol , or ] expected."},
        {"a[1", "position 4: Symbol ] expected."},
        {"a[1, 2, 3] = 4", "position 12: Only 1- and 2-dimensional arrays are supported."},
        {"a[1][2] = 3", "position 5: Assignment operator expected."},
        {"a.1 = 2", "position 2: Assignment operator expected."}, // .1 is a number
        {"a.(b) = 2", "position 3: Variable name expected."},
        {"5 = 3", "position 1: Variable name expected."},
        {"a++", "position 2: Assignment operator expected."},
        {"a = 1 }", "position 7: Unexpected symbol in expression."},
        {"{ a = 1 } b = 2", "position 11: Program ends before end of the code."},
        {"{ a = 1", "position 8: Symbol  } expected."},
        {"switch (x) case 1:", "position 12: Symbol {  expected."},
        {"switch x { case 1:", "position 19: Symbol  } expected."},
        {"switch x { case 1 }", "position 19: Symbol : expected."},
        {"switch x { default }", "position 20: Symbol : expected."},
        {"do a = 1 while a", "position 10: Keyword until expected."},
        {"for i = 0", "position 5: Symbol ( expected."},
        {"for (i = 0; i < 1; i += 1 f0()", "position 27: Symbol ) expected."},
        {"var a, x", "position 8: Cannot redeclare a builtin variable."},
        {"if", "position 3: Unexpected symbol in expression."},
        {"if a", "position 5: Unexpected end of code reached."},
        {"return", "position 7: Unexpected symbol in expression."},
    };
    for (const Case& c : cases) EXPECT_EQ("error " + std::string(c.error), Parse(c.text)) << c.text;
}

// 5000 nested levels of each kind must end in a compile error containing "Code nested too deeply."
// and not in a crash; find is used because the reported position differs from case to case.
TEST_F(Parser, DeepNestingIsACompileErrorNotACrash) {
    struct Case {
        std::string open, middle, close;
    } cases[] = {
        {"a = (", "1", ")"},
        {"a = -", "1", ""},
        {"a = f1(", "1", ")"},
        {"if 1 ", "a = 1", ""},
        {"{", "a = 1", "}"},
        {"a = a[", "1", "]"},
    };
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < 5000; ++i) text += c.open;
        text += c.middle;
        for (int i = 0; i < 5000; ++i) text += c.close;
        std::string result = Parse(text.c_str());
        EXPECT_NE(result.find("Code nested too deeply."), std::string::npos) << c.open;
    }
    // Long chains nest the tree without nesting the parser.
    for (const char* link : {" + a", ".a", " = a"}) {
        std::string text = "a = a";
        for (int i = 0; i < 5000; ++i) text += link;
        EXPECT_NE(Parse(text.c_str()).find("Code nested too deeply."), std::string::npos) << link;
    }
    // A chain ten links short of kMaxTreeHeight stays within the limit and dumps as a normal
    // block.
    std::string fine = "a = a";
    for (int i = 0; i < kMaxTreeHeight - 10; ++i) fine += " + 1";
    EXPECT_EQ(Parse(fine.c_str()).substr(0, 7), "{block ");
}

TEST_F(Parser, CopyNodeCopiesDeeply) {
    CodeNode root, copy;
    ASSERT_TRUE(BuildTree("a = 'x' + b[1]", false, false, &root));
    // After the source tree is reset, the copy still dumps in full, so the copy must not share any
    // nodes or strings with the source.
    Code_Phase3_CopyNode(&copy, &root);
    Code_ResetNode(&root, 0);
    EXPECT_EQ(Dump(copy), "{block {a@-6 = ('x' + b@-6[1])}}");
}
