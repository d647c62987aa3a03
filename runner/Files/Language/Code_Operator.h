// Code_Operator: the language's operators applied to whole values (reals and strings), in
// place on the left operand, for the tree interpreter and for constant folding. Comparisons
// here are exact (no epsilon), bitwise operations round to the nearest integer, `+` joins
// strings and a number `*` a string repeats it. The bytecode interpreter has its own typed
// operations and does not come here.
#pragma once
#include <cstdint>

class CCode;
struct ScriptValue;

// Operator codes (the lexer's token kinds).
enum : int32_t {
    OPERATOR_ASSIGN = 101, // '=' in an expression: equality
    OPERATOR_AND = 201,    // and &&
    OPERATOR_OR = 202,     // or ||
    OPERATOR_NOT = 203,    // not ! (unary)
    OPERATOR_LESS = 204,
    OPERATOR_LESS_EQUAL = 205,
    OPERATOR_EQUAL = 206,     // ==
    OPERATOR_NOT_EQUAL = 207, // != <>
    OPERATOR_GREATER_EQUAL = 208,
    OPERATOR_GREATER = 209,
    OPERATOR_PLUS = 210,  // binary and unary
    OPERATOR_MINUS = 211, // binary and unary
    OPERATOR_TIMES = 212,
    OPERATOR_DIVIDE = 213,
    OPERATOR_DIV = 214,
    OPERATOR_MOD = 215, // mod %
    OPERATOR_XOR = 216, // xor ^^
    OPERATOR_BIT_OR = 217,
    OPERATOR_BIT_AND = 218,
    OPERATOR_BIT_XOR = 219,
    OPERATOR_BIT_NOT = 220, // ~ (unary)
    OPERATOR_SHIFT_LEFT = 221,
    OPERATOR_SHIFT_RIGHT = 222,
};

// value = operator value. False after the error was kept as a compile message of code at
// position (a byte offset into its text); value is then unchanged.
bool Code_UnaryOperator(CCode* code, int32_t position, int32_t op, ScriptValue* value);
// left = left operator right; right is not changed. False after the error was kept as a
// compile message (left may be partly changed). A string left that becomes a real has its
// text released.
bool Code_BinaryOperator(CCode* code, int32_t position, int32_t op, ScriptValue* left, const ScriptValue* right);
