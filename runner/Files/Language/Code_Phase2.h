// Code_Phase2: name resolution, the second compilation phase; binds every name once to a
// function, a constant or a variable, and turns number and string literals into values.
#pragma once
#include "Files/Language/Code_Phase1.h"
#include "Files/Code/Code_Value.h"

#include <cstdint>
#include <vector>

// Resolved kinds beside the lexer's (which other tokens keep).
enum : int32_t {
    RESOLVED_FUNCTION_FAILED = -1,
    RESOLVED_CONSTANT = 5,
    RESOLVED_FUNCTION = 6,
    RESOLVED_VARIABLE = 7,
};

struct ResolvedToken {
    int32_t kind;
    int32_t id; // the function id (kind 6), the variable id (kind 7), the constant's index in
                // the list's values (kind 5), else 0
    int32_t position;
};

// The constants' values stand beside the tokens, so the tokens of a long text stay small.
struct ResolvedTokenList {
    std::vector<ResolvedToken> tokens; // as many as the lexer gave, when resolution succeeds
    std::vector<ScriptValue> values;   // the constants (a string owns a copy of its text)
    const ScriptValue& Value(const ResolvedToken& token) const { return values[size_t(token.id)]; }
    ResolvedTokenList() = default;
    ResolvedTokenList(const ResolvedTokenList&) = delete;
    ResolvedTokenList& operator=(const ResolvedTokenList&) = delete;
    ~ResolvedTokenList();
};

// A name followed by '(' is a function (scripts, extension functions, then built-ins); any
// other name a resource index or constant, else a variable (a new user variable when
// unknown). False after "Unknown function or script: NAME"; the list then ends at that name.
bool Code_Phase2_Resolve(const CCode* code, const CodeTokenList* tokens, ResolvedTokenList* list);
void Code_Phase2_FreeResolved(ResolvedTokenList* list);
