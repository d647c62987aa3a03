// The lexer: token kinds, texts and positions, comments, numbers, strings, and its errors.
#include "Compiler_Test.h"
#include "Files/Language/Code_Phase1.h"

namespace {
using Lexer = CompilerTest;

// kind:text for names, numbers and strings; the kind alone for the others; '@' and the
// position when asked.
std::string Tokens(const char* text, bool positions = false) {
    CCode code(text, false);
    CodeTokenList list;
    if (!Code_Phase1_Tokenize(&code, &list)) return "error " + CompilerTest::LastError();
    std::string s;
    for (const CodeToken& t : list.tokens) {
        if (!s.empty()) s += ' ';
        s += std::to_string(t.kind);
        if (t.kind >= 0 && t.kind <= 2) (s += ":") += t.text;
        if (positions) s += "@" + std::to_string(t.position);
    }
    return s;
}
} // namespace

TEST_F(Lexer, TokensOfText) {
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"", "-2"},
        {"  // only a comment\n /* and another */ ", "-2"},
        {"x=1//c", "0:x 101 1:1 -2"},
        {"x=1/*c", "0:x 101 1:1 -2"}, // an unclosed comment runs to the end
        {"/*/ x", "0:x -2"},          // the search starts on the comment's own '/'
        {"/**/y", "0:y -2"},
        {"$1F $ $1G", "1:$1F 1:$ 1:$1 0:G -2"},
        {".5 a.b 5. 1.2.3", "1:.5 0:a 112 0:b 1:5. 1:1.2 1:.3 -2"},
        {"'say \"hi\"' \"it's\" 'a\\'", "2:say \"hi\" 2:it's 2:a\\ -2"}, // no escapes
        {"'open", "2:open -2"},
        {"Begin begin { } end globalvar globalVar If",
         "0:Begin 11 11 12 12 30 0:globalVar 0:If -2"},
        {"a\xC3\xA9=1 '\xC3\xA9'", "0:a 101 1:1 2:\xC3\xA9 -2"}, // skipped outside strings, kept in them
        {"a<>b a<<2 a=<b a:=1", "0:a 207 0:b 0:a 221 1:2 0:a 101 204 0:b 0:a 101 1:1 -2"},
        {"and or not div mod xor && || ! % ^^", "201 202 203 214 215 216 201 202 203 215 216 -2"},
        {"+= -= *= /= |= &= ^= == != >= <= >> | & ^ ~ ( ) [ ] , ; : .",
         "102 103 104 105 114 115 116 206 207 208 205 222 217 218 219 220 106 107 110 111 109 108 113 112 -2"},
        {"var if then else while do for until repeat exit break continue with return switch case default",
         "29 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 -2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(Lexer, PositionsCountFromZeroAndAStringsStartsAfterItsQuote) {
    EXPECT_EQ(Tokens("ab = 'cd'", true), "0:ab@0 101@3 2:cd@6 -2@12");
    // Text that ends inside a comment: the end token is still at the scan's end.
    EXPECT_EQ(Tokens("a//", true), "0:a@0 -2@6");
}

TEST_F(Lexer, AnUnknownSymbolStopsWithItsPosition) {
    EXPECT_EQ(Tokens("a # b"), "error position 3: Unexpected symbol.");
    EXPECT_EQ(Tokens("a = `"), "error position 5: Unexpected symbol.");
    EXPECT_EQ(Tokens("x\n  \\"), "error position 3: Unexpected symbol.");
    EXPECT_EQ(std::string(Code_Error_CompileText), "Error in code at line 2:\n     \\\n\nat position 3: Unexpected symbol.");
}

TEST_F(Lexer, NamesLongerThanTheLimitAreRefused) {
    std::string longest(kMaxNameLength, 'n');
    EXPECT_EQ(Tokens(longest.c_str()), "0:" + longest + " -2");
    std::string over = "a = " + longest + "n";
    EXPECT_EQ(Tokens(over.c_str()), "error position 5: Name too long.");
}

TEST_F(Lexer, CodeWithoutTextIsTheEndAlone) {
    CCode code(nullptr, false);
    CodeTokenList list;
    EXPECT_TRUE(Code_Phase1_Tokenize(&code, &list));
    ASSERT_EQ(list.tokens.size(), 1u);
    EXPECT_EQ(list.tokens[0].kind, TOKEN_END);
}
