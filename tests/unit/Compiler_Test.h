// A world for compiler tests: the built-in variables and constants, a few functions with
// known argument counts, and readable forms of token lists and syntax trees.
#pragma once
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase4.h"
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
