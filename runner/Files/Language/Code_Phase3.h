// Code_Phase3: the parser, the third compilation phase, and the syntax tree it builds from
// the resolved tokens; the folding phase, the code generator and the tree interpreter walk
// the tree.
#pragma once
#include "Files/Language/Code_Phase2.h"
#include "Files/Code/Code_Value.h"

#include <cstdint>
#include <vector>

// Node kinds. The statement kinds are the token kinds of their keywords.
enum : int32_t {
    NODE_EMPTY_PROGRAM = -2,
    NODE_EMPTY = -1,      // a lone ';'
    NODE_CONSTANT = 5,    // the value field
    NODE_CALL = 6,        // arguments; id: the function id
    NODE_VARIABLE = 7,    // target, then 0 to 2 indices; id: the variable id
    NODE_VARIABLE_AT = 8, // as 7, the target a constant (the target field) and no index
    NODE_IF = 13,         // condition, then, else (optional)
    NODE_WHILE = 16,      // condition, body
    NODE_DO = 17,         // body, condition
    NODE_FOR = 18,        // initial, condition, step, body
    NODE_REPEAT = 20,     // count, body
    NODE_EXIT = 21,
    NODE_BREAK = 22,
    NODE_CONTINUE = 23,
    NODE_WITH = 24,       // target, body
    NODE_RETURN = 25,     // value
    NODE_SWITCH = 26,     // value, then the body's statements (labels among them)
    NODE_CASE = 27,       // label
    NODE_DEFAULT = 28,
    NODE_VAR = 29,        // one constant per name, its id the variable id
    NODE_GLOBALVAR = 30,  // as var
    NODE_CASE_CONSTANT = 31, // a case whose label is a constant
    NODE_ASSIGN = 101,    // target, value; id: the assignment token kind
    NODE_BLOCK = 1000,    // the statements
    NODE_UNARY = 1010,    // operand; id: the operator token kind
    NODE_BINARY = 1011,   // left, right; id: the operator token kind
};

// The instance target of a variable named without one (self, or global when declared
// globalvar), and of a `var` local.
constexpr double kTargetUnwritten = -6;
constexpr double kTargetLocal = -7;

// Parser recursion (nested statements, parentheses, unary operators, arguments) and tree
// height are bounded, so the phases that walk a tree recursively stay within the machine
// stack; deeper text is the compile error "Code nested too deeply.".
constexpr int32_t kMaxParseNesting = 500;
constexpr int32_t kMaxTreeHeight = 2000;

// Kind and height fit 16 bits each (heights stop at kMaxTreeHeight), which keeps a node at
// 64 bytes: a long text makes millions of them.
struct CodeNode {
    int16_t kind = NODE_EMPTY;
    int16_t height = 1;   // the levels of this node and its deepest descendant
    int32_t id = 0;       // function id, variable id or operator token kind
    int32_t target = 0;   // kind 8: the constant instance target
    int32_t position = 0; // where the node starts in the text (a keyword's: the token after it)
    ScriptValue value{};  // kind 5; owned
    std::vector<CodeNode> children;

    CodeNode() = default;
    CodeNode(CodeNode&& other) noexcept;
    CodeNode& operator=(CodeNode&& other) noexcept;
    CodeNode(const CodeNode&) = delete;
    CodeNode& operator=(const CodeNode&) = delete;
    ~CodeNode();
};
static_assert(sizeof(CodeNode) == 64);

// Parses a program (or one expression; an empty text is the real 0) into root; false after
// the first compile error (the tree then holds what was parsed).
bool Code_Phase3_ParseProgram(const CCode* code, const ResolvedTokenList* list, CodeNode* root);
bool Code_Phase3_ParseExpression(const CCode* code, const ResolvedTokenList* list, CodeNode* root);
// destination becomes a deep copy of source.
void Code_Phase3_CopyNode(CodeNode* destination, const CodeNode* source);
// Releases node's children and value; the node becomes an empty node at position.
void Code_ResetNode(CodeNode* node, int32_t position);
