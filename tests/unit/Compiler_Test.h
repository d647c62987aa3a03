// A world for compiler tests: the built-in variables and constants, a few functions with
// known argument counts, and readable forms of token lists and syntax trees.
#pragma once
#include "Files/Language/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Phase4.h"
#include "Files/Function/Function_String.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "World_Test.h"

#include <cstdio>
#include <string>

struct CompilerTest : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        Variable_BuiltIn_Init();
        Code_Constant_InitBuiltins();
        Code_Function_Add("f0", nullptr, 0);
        Code_Function_Add("f1", nullptr, 1);
        Code_Function_Add("f3", nullptr, 3);
        Code_Function_Add("any", nullptr, -1);
        Code_Error_ResetState();
    }
    void TearDown() override {
        Code_Error_ResetState();
        Code_Constant_Free();
        WorldTest::TearDown();
    }

    // The kept compile error as "position N: message" (the column on its line, from 1).
    static std::string LastError() {
        if (!Code_Error_CompileText) return "";
        std::string text = Code_Error_CompileText;
        size_t at = text.rfind("position ");
        return at == std::string::npos ? text : text.substr(at);
    }

    // The phases up to the tree (folded when fold is set); false after a compile error.
    static bool BuildTree(const char* text, bool expression, bool fold, CodeNode* root) {
        CCode code(text, expression);
        CodeTokenList tokens;
        ResolvedTokenList resolved;
        return Code_Phase1_Tokenize(&code, &tokens) && Code_Phase2_Resolve(&code, &tokens, &resolved) &&
               (expression ? Code_Phase3_ParseExpression(&code, &resolved, root)
                           : Code_Phase3_ParseProgram(&code, &resolved, root)) &&
               (!fold || Code_Phase4_Fold(&code, root));
    }
    // The tree's Dump, or "error " and the kept message.
    static std::string Tree(const char* text, bool expression, bool fold) {
        CodeNode root;
        return BuildTree(text, expression, fold, &root) ? Dump(root) : "error " + LastError();
    }

    // A value as the runner writes it.
    static std::string ValueText(const ScriptValue* v) {
        char* buffer = nullptr;
        int capacity = 0;
        char* pos = nullptr;
        Code_AppendText(&pos, &buffer, &capacity, "");
        Code_ValueToText(&pos, &buffer, &capacity, v);
        std::string s = buffer ? buffer : "";
        MemoryManager_Free(buffer);
        return s;
    }

    static std::string Number(double x) {
        char s[64];
        std::snprintf(s, sizeof s, "%.17g", x);
        return s;
    }

    static const char* OperatorText(int32_t kind) {
        switch (kind) {
        case 101: return "=";  case 102: return "+="; case 103: return "-="; case 104: return "*=";
        case 105: return "/="; case 114: return "|="; case 115: return "&="; case 116: return "^=";
        case 201: return "and"; case 202: return "or"; case 203: return "not"; case 204: return "<";
        case 205: return "<="; case 206: return "=="; case 207: return "!="; case 208: return ">=";
        case 209: return ">";  case 210: return "+";  case 211: return "-";  case 212: return "*";
        case 213: return "/";  case 214: return "div"; case 215: return "mod"; case 216: return "xor";
        case 217: return "|";  case 218: return "&";  case 219: return "^";  case 220: return "~";
        case 221: return "<<"; case 222: return ">>";
        default: return "?";
        }
    }

    // Constants as numbers or 'text'; variables as name@target (kind 8: name@@target, indices
    // in brackets); calls as name(args); operations in parentheses; statements as
    // {kind children...} with the assignment operator for an assignment.
    static std::string Dump(const CodeNode& n) {
        auto children = [&](size_t from, const char* sep) {
            std::string s;
            for (size_t i = from; i < n.children.size(); ++i) s += (i > from ? sep : "") + Dump(n.children[i]);
            return s;
        };
        switch (n.kind) {
        case NODE_CONSTANT:
            if (Value_Kind(&n.value) == VALUE_STRING) return "'" + std::string(n.value.str ? n.value.str : "") + "'";
            return Number(n.value.real);
        case NODE_CALL: return std::string(BuiltinFunctions[n.id].name) + "(" + children(0, ", ") + ")";
        case NODE_VARIABLE:
        case NODE_VARIABLE_AT: {
            std::string s = Code_Variable_Name(n.id);
            s += n.kind == NODE_VARIABLE_AT ? "@@" + std::to_string(n.target) : "@" + Dump(n.children[0]);
            if (n.children.size() > 1) s += "[" + children(1, ",") + "]";
            return s;
        }
        case NODE_UNARY: return std::string("(") + OperatorText(n.id) + " " + Dump(n.children[0]) + ")";
        case NODE_BINARY:
            return "(" + Dump(n.children[0]) + " " + OperatorText(n.id) + " " + Dump(n.children[1]) + ")";
        case NODE_ASSIGN: return "{" + Dump(n.children[0]) + " " + OperatorText(n.id) + " " + Dump(n.children[1]) + "}";
        case NODE_VAR:
        case NODE_GLOBALVAR: {
            std::string s = n.kind == NODE_VAR ? "{var" : "{globalvar";
            for (const CodeNode& c : n.children) s += std::string(" ") + Code_Variable_Name(c.id);
            return s + "}";
        }
        default: {
            static const std::pair<int32_t, const char*> names[] = {
                {-2, "program"}, {-1, "empty"}, {13, "if"}, {16, "while"}, {17, "do"}, {18, "for"},
                {20, "repeat"}, {21, "exit"}, {22, "break"}, {23, "continue"}, {24, "with"}, {25, "return"},
                {26, "switch"}, {27, "case"}, {28, "default"}, {31, "case="}, {1000, "block"}};
            std::string s = "{?";
            for (const auto& e : names)
                if (e.first == n.kind) s = std::string("{") + e.second;
            if (!n.children.empty()) s += " " + children(0, "; ");
            return s + "}";
        }
        }
    }
};

// What trace(...) printed: per call the texts of its arguments, separated by blanks, as one line.
inline std::string& TraceOut() {
    static std::string out;
    return out;
}
inline void F_Trace(ScriptValue*, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!TraceOut().empty()) TraceOut() += '\n';
    for (int32_t i = 0; i < count; ++i) TraceOut() += (i ? " " : "") + CompilerTest::ValueText(&args[i]);
}

// Programs that print through trace(...), with what they print (both interpreters run them;
// tree: what the tree interpreter prints where its rules differ, else null).
struct TextProgram {
    const char* text;
    const char* printed;
    const char* tree = nullptr;
};
inline const TextProgram kTextPrograms[] = {
        {"trace(1 + 2 * 3, 'a' + 'b', 7 div 2, 7 mod 3, -5, 10 / 4, 'ab' + string_of(2))", "7 ab 3 1 -5 2.50 ab2"},
        {"trace(1 < 2, 2 <= 1, 'a' == 'a', 1 <> 1, 3 > 2 and 0, not 0, 5 & 3, 5 | 3, 5 ^ 3, 1 << 4, -16 >> 2, ~0)",
         "1 0 1 0 0 1 1 7 6 16 -4 -1"},
        {"var i, s; s = 0; for (i = 0; i < 5; i += 1) s += i; trace(s)", "10"},
        {"var n; n = 3; while n > 0 { trace(n); n -= 1 }", "3\n2\n1"},
        {"var n; n = 0; do { n += 1; if n == 2 continue; trace(n) } until n >= 3", "1\n3"},
        {"var n; n = 0; repeat (5) { n += 1; if n == 2 continue; if n == 4 break; trace(n) } trace('end', n)",
         "1\n3\nend 4"},
        {"repeat (3) { continue; } trace('done')", "done"},
        {"do { continue; } until (true) trace('once')", "once"},
        {"var k; k = 2; switch k { case 1: trace('one') case 2: case 3: trace('two or three'); break; "
         "default: trace('other') } trace('after')",
         "two or three\nafter"},
        {"switch 5 { default: trace('d') case 5: trace('five') }", "d\nfive"},
        {"switch 2 { case 1: a = 1 case 2: } trace('nothing')", "nothing"},
        {"switch 'b' { case 'a': trace(1) break case 'b': trace(2) }", "2"},
        // continue out of a switch inside loops, and exit out of held values
        {"var i, s; s = 0; for (i = 0; i < 4; i += 1) { switch i { case 1: continue; default: s += i } } trace(s)", "5"},
        {"var n; n = 0; repeat (4) { n += 1; switch n { case 2: continue } trace(n) }", "1\n3\n4"},
        {"repeat 3 { switch 1 { case 1: trace('r'); exit } } trace('not reached')", "r"},
        {"var a; a[2] = 5; a[1, 3] = 7; a[1, 3] += 1; trace(a[2], a[1, 3])", "5 8"},
        {"global.g = 4; globalvar h; h = 2; trace(global.g * h, global.h)", "8 2"},
        {"foo = 3; self.foo += 1; trace(foo, x, y)", "4 10 20"},
        {"trace(1); exit; trace(2)", "1"},
        {"with (self) { trace('in', x); break } trace('out')", "in 10\nout"},
        {"with (self) { trace('with'); exit } trace('not reached')", "with"},
        {"break; continue; trace('ignored jumps')", "ignored jumps", ""},
        {"var s; s = ''; repeat 3 s += 'x'; trace(s, string_of(s == 'xxx'))", "xxx 1"},
        // a local changing kind, and the remainders of whole and fractional operands
        {"var v; v = 'ab'; v = 1; v += 2; v = string_of(v) + 'c'; v = v + 'd'; trace(v)", "3cd"},
        {"var a, b, c; a = -7; b = 7.5; c = -3; trace(a mod 3, 7 mod c, b mod 2, a mod 7, b / 2)",
         "-1 1 1.50 0 3.75"},
};

// Compiles text for one instance (the interpreter the switches select) and runs it.
struct Programs : CompilerTest {
    CInstance* self = nullptr;
    void SetUp() override {
        CompilerTest::SetUp();
        Code_Function_Add("trace", F_Trace, -1);
        Code_Function_Add("string_of", F_String, 1);
        TraceOut().clear();
        self = Make(10, 20, AddObject());
    }
    // Compiles text and runs it for self; what it traced, or the compile error.
    std::string Run(const char* text) {
        TraceOut().clear();
        CCode code(text, false);
        if (!code.Compile("program")) return "error " + LastError();
        EXPECT_TRUE(Code_Execute(self, self, &code, nullptr)) << text;
        return TraceOut();
    }
    std::string Evaluate(const char* text) {
        CCode code(text, true);
        if (!code.Compile("expression")) return "error " + LastError();
        OwnedValue result;
        EXPECT_TRUE(Code_Execute(self, self, &code, &result.v)) << text;
        return ValueText(&result.v);
    }
};

