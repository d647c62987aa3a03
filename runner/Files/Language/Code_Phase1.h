// Code_Phase1: the lexer, the first compilation phase; cuts script text into tokens with
// their text positions.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

class CCode;

// Token kinds. The statement keywords' values are also the node kinds of their statements.
enum : int32_t {
    TOKEN_END = -2,
    TOKEN_UNKNOWN = -1,
    TOKEN_NAME = 0,
    TOKEN_NUMBER = 1,
    TOKEN_STRING = 2,
    TOKEN_BEGIN = 11,
    TOKEN_END_BLOCK = 12,
    TOKEN_IF = 13,
    TOKEN_THEN = 14,
    TOKEN_ELSE = 15,
    TOKEN_WHILE = 16,
    TOKEN_DO = 17,
    TOKEN_FOR = 18,
    TOKEN_UNTIL = 19,
    TOKEN_REPEAT = 20,
    TOKEN_EXIT = 21,
    TOKEN_BREAK = 22,
    TOKEN_CONTINUE = 23,
    TOKEN_WITH = 24,
    TOKEN_RETURN = 25,
    TOKEN_SWITCH = 26,
    TOKEN_CASE = 27,
    TOKEN_DEFAULT = 28,
    TOKEN_VAR = 29,
    TOKEN_GLOBALVAR = 30,
    TOKEN_ASSIGN = 101, // '=' or ':='
    TOKEN_ADD_ASSIGN = 102,
    TOKEN_SUB_ASSIGN = 103,
    TOKEN_MUL_ASSIGN = 104,
    TOKEN_DIV_ASSIGN = 105,
    TOKEN_OPEN = 106,
    TOKEN_CLOSE = 107,
    TOKEN_SEMICOLON = 108,
    TOKEN_COMMA = 109,
    TOKEN_OPEN_BRACKET = 110,
    TOKEN_CLOSE_BRACKET = 111,
    TOKEN_DOT = 112,
    TOKEN_COLON = 113,
    TOKEN_OR_ASSIGN = 114,
    TOKEN_AND_ASSIGN = 115,
    TOKEN_XOR_ASSIGN = 116,
    TOKEN_AND = 201,
    TOKEN_OR = 202,
    TOKEN_NOT = 203,
    TOKEN_LESS = 204,
    TOKEN_LESS_EQUAL = 205,
    TOKEN_EQUAL = 206,
    TOKEN_NOT_EQUAL = 207,
    TOKEN_GREATER_EQUAL = 208,
    TOKEN_GREATER = 209,
    TOKEN_PLUS = 210,
    TOKEN_MINUS = 211,
    TOKEN_TIMES = 212,
    TOKEN_DIVIDE = 213,
    TOKEN_INT_DIVIDE = 214, // div
    TOKEN_MODULO = 215,     // mod or '%'
    TOKEN_XOR = 216,
    TOKEN_BIT_OR = 217,
    TOKEN_BIT_AND = 218,
    TOKEN_BIT_XOR = 219,
    TOKEN_BIT_NOT = 220,
    TOKEN_SHIFT_LEFT = 221,
    TOKEN_SHIFT_RIGHT = 222,
};

// Names may be at most this long; a longer one is a compile error.
constexpr size_t kMaxNameLength = 511;

// A token's text is a view into the code's own text (which outlives its token lists), so a
// list of millions of tokens holds no copies.
struct CodeToken {
    int32_t kind;
    int32_t position;      // byte offset of the first character; a string's is after its quote
    std::string_view text; // a string token's characters between its quotes
};

struct CodeTokenList {
    std::vector<CodeToken> tokens; // ends with one TOKEN_END
};

// Cuts code's text into tokens. False after the compile error "Unexpected symbol." (or a
// name over kMaxNameLength); code without text gives the end token alone.
bool Code_Phase1_Tokenize(const CCode* code, CodeTokenList* list);
void Code_Phase1_FreeTokens(CodeTokenList* list);
