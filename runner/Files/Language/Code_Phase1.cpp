// Code_Phase1: the lexer. The text is scanned as if three blanks were appended, so a
// two-character look-ahead never leaves it.
#include "Files/Language/Code_Phase1.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"

#include <cstring>

namespace {

struct Keyword {
    std::string_view word;
    int32_t kind;
};
// The words compared case-sensitively; `true`, `self` and the like are constants, not here.
const Keyword kKeywords[] = {
    {"var", TOKEN_VAR},       {"if", TOKEN_IF},           {"end", TOKEN_END_BLOCK},  {"else", TOKEN_ELSE},
    {"while", TOKEN_WHILE},   {"do", TOKEN_DO},           {"for", TOKEN_FOR},        {"begin", TOKEN_BEGIN},
    {"then", TOKEN_THEN},     {"with", TOKEN_WITH},       {"until", TOKEN_UNTIL},    {"repeat", TOKEN_REPEAT},
    {"exit", TOKEN_EXIT},     {"return", TOKEN_RETURN},   {"break", TOKEN_BREAK},    {"continue", TOKEN_CONTINUE},
    {"switch", TOKEN_SWITCH}, {"case", TOKEN_CASE},       {"default", TOKEN_DEFAULT}, {"and", TOKEN_AND},
    {"or", TOKEN_OR},         {"not", TOKEN_NOT},         {"div", TOKEN_INT_DIVIDE}, {"mod", TOKEN_MODULO},
    {"xor", TOKEN_XOR},       {"globalvar", TOKEN_GLOBALVAR},
};

// Text holds up to two characters and a terminator. An operator token's text is a view of this
// table's string, not of the code's text.
struct Operator {
    char text[3];
    int32_t kind;
};
// Tried before the one-character symbols, so a<>b is one comparison and a<<2 one shift.
const Operator kOperators2[] = {
    {"<=", TOKEN_LESS_EQUAL}, {"<>", TOKEN_NOT_EQUAL},  {"<<", TOKEN_SHIFT_LEFT}, {">=", TOKEN_GREATER_EQUAL},
    {">>", TOKEN_SHIFT_RIGHT}, {"==", TOKEN_EQUAL},     {"!=", TOKEN_NOT_EQUAL},  {"&&", TOKEN_AND},
    {"||", TOKEN_OR},          {"^^", TOKEN_XOR},       {":=", TOKEN_ASSIGN},     {"+=", TOKEN_ADD_ASSIGN},
    {"-=", TOKEN_SUB_ASSIGN},  {"*=", TOKEN_MUL_ASSIGN}, {"/=", TOKEN_DIV_ASSIGN}, {"&=", TOKEN_AND_ASSIGN},
    {"|=", TOKEN_OR_ASSIGN},   {"^=", TOKEN_XOR_ASSIGN},
};
// One-character symbols are tried only after every pair has failed. A lone '=' is an assignment
// token, and '{' and '}' give the same kinds as `begin` and `end`.
const Operator kOperators1[] = {
    {"{", TOKEN_BEGIN},   {"}", TOKEN_END_BLOCK},     {"(", TOKEN_OPEN},         {")", TOKEN_CLOSE},
    {";", TOKEN_SEMICOLON}, {",", TOKEN_COMMA},       {"[", TOKEN_OPEN_BRACKET}, {"]", TOKEN_CLOSE_BRACKET},
    {".", TOKEN_DOT},     {":", TOKEN_COLON},         {"=", TOKEN_ASSIGN},       {"<", TOKEN_LESS},
    {">", TOKEN_GREATER}, {"+", TOKEN_PLUS},          {"-", TOKEN_MINUS},        {"*", TOKEN_TIMES},
    {"/", TOKEN_DIVIDE},  {"%", TOKEN_MODULO},        {"|", TOKEN_BIT_OR},       {"&", TOKEN_BIT_AND},
    {"^", TOKEN_BIT_XOR}, {"~", TOKEN_BIT_NOT},       {"!", TOKEN_NOT},
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// The underscore counts as a letter, so a name may start with it; digits may only follow.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The scan: the text, its length, the length with the three blanks and the cursor.
struct Scan {
    const char* text;
    int32_t textLength;
    // The length includes the three virtual blanks, so it is always textLength + 3. Scanning loops
    // stop on this length, not on textLength.
    int32_t length;
    int32_t cursor;
    // Every index from textLength up reads as a blank, so look-ahead such as At(cursor + 1) never
    // reads past the text.
    char At(int32_t i) const { return i < textLength ? text[i] : ' '; }
    std::string_view Slice(int32_t start, int32_t end) const {
        return std::string_view(text + start, size_t(end - start));
    }
};

void Code_Phase1_SetToken(CodeToken* token, int32_t kind, std::string_view text, int32_t position) {
    token->kind = kind;
    token->text = text;
    token->position = position;
}

// Keywords match exactly and case-sensitively, so "If" and "BEGIN" stay plain names.
void Code_Phase1_ReadName(Scan& s, CodeToken* token) {
    int32_t start = s.cursor;
    while (IsLetter(s.At(s.cursor)) || IsDigit(s.At(s.cursor))) ++s.cursor;
    std::string_view word = s.Slice(start, s.cursor);
    int32_t kind = TOKEN_NAME;
    for (const Keyword& k : kKeywords)
        if (word == k.word) kind = k.kind;
    Code_Phase1_SetToken(token, kind, word, start);
}

// Only one point is taken, and a trailing point is kept. "5." is one number, while "1.2.3" gives
// "1.2" and then ".3" as a second number.
void Code_Phase1_ReadNumber(Scan& s, CodeToken* token) {
    int32_t start = s.cursor;
    bool point = false;
    for (;; ++s.cursor) {
        char c = s.At(s.cursor);
        if (c == '.' && !point) point = true;
        else if (!IsDigit(c)) break;
    }
    Code_Phase1_SetToken(token, TOKEN_NUMBER, s.Slice(start, s.cursor), start);
}

// The '$' stays in the token's text, and digits run while they are hex. "$fg" gives "$f" and then
// the name "g", and a lone "$" is a number token.
void Code_Phase1_ReadHex(Scan& s, CodeToken* token) {
    int32_t start = s.cursor++;
    while (IsHexDigit(s.At(s.cursor))) ++s.cursor;
    Code_Phase1_SetToken(token, TOKEN_NUMBER, s.Slice(start, s.cursor), start);
}

// No escapes: the other quote, backslashes and line ends are ordinary characters. An
// unclosed string takes the rest of the text.
void Code_Phase1_ReadString(Scan& s, CodeToken* token) {
    char quote = s.At(s.cursor++);
    int32_t start = s.cursor;
    const char* end = (const char*)std::memchr(s.text + start, quote, size_t(s.textLength - start));
    int32_t stop = end ? int32_t(end - s.text) : s.textLength;
    Code_Phase1_SetToken(token, TOKEN_STRING, s.Slice(start, stop), start);
    // An unclosed string moves the cursor to the full length, so the next token is the end token.
    s.cursor = end ? stop + 1 : s.length;
}

bool Code_Phase1_ReadOperator2(Scan& s, CodeToken* token) {
    for (const Operator& op : kOperators2) {
        if (s.At(s.cursor) == op.text[0] && s.At(s.cursor + 1) == op.text[1]) {
            Code_Phase1_SetToken(token, op.kind, op.text, s.cursor);
            s.cursor += 2;
            return true;
        }
    }
    return false;
}

bool Code_Phase1_ReadOperator1(Scan& s, CodeToken* token) {
    for (const Operator& op : kOperators1) {
        if (s.At(s.cursor) == op.text[0]) {
            Code_Phase1_SetToken(token, op.kind, op.text, s.cursor);
            s.cursor += 1;
            return true;
        }
    }
    return false;
}

void Code_Phase1_NextToken(Scan& s, CodeToken* token) {
    for (;;) {
        // Control characters, blanks and every byte from 128 up are skipped outside strings.
        while (s.cursor < s.length && (signed char)s.At(s.cursor) <= 32) ++s.cursor;
        if (s.At(s.cursor) == '/' && s.At(s.cursor + 1) == '/') {
            while (s.cursor < s.length && s.At(s.cursor) != '\r' && s.At(s.cursor) != '\n') ++s.cursor;
            if (s.cursor < s.length) ++s.cursor;
            continue;
        }
        if (s.At(s.cursor) == '/' && s.At(s.cursor + 1) == '*') {
            // The search starts on the comment's own '/', so "/*/" is a whole comment.
            while (s.cursor < s.length && !(s.At(s.cursor) == '*' && s.At(s.cursor + 1) == '/')) ++s.cursor;
            // An unclosed block comment runs to the end; the clamp keeps the cursor at the length
            // rather than past it.
            s.cursor = s.cursor + 2 < s.length ? s.cursor + 2 : s.length;
            continue;
        }
        break;
    }
    char c = s.At(s.cursor);
    // The end token sits at the full length and has empty text.
    if (s.cursor >= s.length) Code_Phase1_SetToken(token, TOKEN_END, "", s.length);
    else if (c == '$') Code_Phase1_ReadHex(s, token);
    else if (IsDigit(c) || (c == '.' && IsDigit(s.At(s.cursor + 1)))) Code_Phase1_ReadNumber(s, token);
    else if (IsLetter(c)) Code_Phase1_ReadName(s, token);
    else if (c == '"' || c == '\'') Code_Phase1_ReadString(s, token);
    else if (!Code_Phase1_ReadOperator2(s, token) && !Code_Phase1_ReadOperator1(s, token)) {
        // A byte no rule matches, such as '#', '@' or '?', becomes a one-character unknown token,
        // which Code_Phase1_Tokenize turns into an error.
        Code_Phase1_SetToken(token, TOKEN_UNKNOWN, s.Slice(s.cursor, s.cursor + 1), s.cursor);
        ++s.cursor;
    }
}

} // namespace

// Null code or null text gives the end token alone. Every later step therefore has non-null code,
// which the code->m_expression reads below rely on.
bool Code_Phase1_Tokenize(const CCode* code, CodeTokenList* list) {
    Code_Error_ClearCompilePending();
    list->tokens.clear();
    const char* text = code ? code->m_text : nullptr;
    if (!text) {
        list->tokens.push_back(CodeToken{TOKEN_END, 0, ""});
        return true;
    }
    Scan s;
    size_t length = std::strlen(text);
    // The length is capped so that textLength + 3 still fits in an int32_t.
    if (length > size_t(INT32_MAX) - 3) length = size_t(INT32_MAX) - 3;
    s.text = text;
    s.textLength = int32_t(length);
    s.length = s.textLength + 3;
    s.cursor = 0;
    // Dense code has a token per two or three bytes; room reserved but never written costs
    // no memory, while growing a list of millions of tokens would copy it and keep both.
    list->tokens.reserve(length / 2 + 16);
    for (;;) {
        CodeToken token;
        Code_Phase1_NextToken(s, &token);
        if (token.kind == TOKEN_UNKNOWN) {
            Code_Error_CompileMessage(text, !code->m_expression, token.position, "Unexpected symbol.");
            return false;
        }
        // Only names are limited: 511 characters pass and 512 fail. Strings and numbers may be any
        // length.
        if (token.kind == TOKEN_NAME && token.text.size() > kMaxNameLength) {
            Code_Error_CompileMessage(text, !code->m_expression, token.position, "Name too long.");
            return false;
        }
        bool end = token.kind == TOKEN_END;
        // The end token is stored before returning, so a successful list ends with exactly one.
        // After an error the list keeps the tokens read so far and has no end token.
        list->tokens.push_back(std::move(token));
        if (end) return true;
    }
}

void Code_Phase1_FreeTokens(CodeTokenList* list) {
    list->tokens.clear();
    // clear alone would keep the large reserve made in Code_Phase1_Tokenize; shrink_to_fit
    // releases it.
    list->tokens.shrink_to_fit();
}
