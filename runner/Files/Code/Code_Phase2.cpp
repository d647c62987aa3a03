// Code_Phase2: name resolution. Binding is final: a name compiled as a variable stays one
// even when a constant of that name is defined later.
#include "Files/Code/Code_Phase2.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <string>
#include <unordered_map>

namespace {

// A name followed by an open token is resolved as a call: a script, an extension function or a
// table entry, in the order Code_Function_Find tries them. An unknown name marks the token as a
// failed call and keeps the compile message at the token's byte position. `program` is true when
// the code is not an expression. The resolve loop checks the pending flag before each token.
void Code_Phase2_Function(const CCode* code, const CodeToken& token, ResolvedToken* out) {
    int32_t id = -1;
    if (Code_Function_Find(token.text.c_str(), &id)) {
        out->kind = RESOLVED_FUNCTION;
        out->id = id;
        return;
    }
    out->kind = RESOLVED_FUNCTION_FAILED;
    std::string message = "Unknown function or script: " + token.text;
    Code_Error_CompileMessage(code->m_text, !code->m_expression, token.position, message.c_str());
}

// Plain names already bound in this compilation (constants and variables do not change
// while it runs, and the lookups behind them search lists).
using NameCache = std::unordered_map<std::string, ResolvedToken>;

// Each distinct name is looked up once per compilation. A repeat takes the cached kind, id and a
// copy of the cached value, so every token owns its own value.
void Code_Phase2_Name(const CodeToken& token, ResolvedToken* out, NameCache& cache) {
    auto known = cache.find(token.text);
    if (known != cache.end()) {
        out->kind = known->second.kind;
        out->id = known->second.id;
        Code_CopyValue(&out->value, &known->second.value);
        return;
    }
    // The cache entry is created before the lookups and filled in place. The entry's reference
    // stays valid because nothing else is inserted during this call.
    ResolvedToken& entry = cache[token.text];
    entry = ResolvedToken{};
    ScriptValue value{};
    if (Code_Constant_Find(token.text.c_str(), &value)) {
        out->kind = entry.kind = RESOLVED_CONSTANT;
        out->value = value;
        Code_CopyValue(&entry.value, &value);
        return;
    }
    // The failed find's value is released before the name is bound as a variable through its
    // variable id.
    Code_FreeValue(&value);
    out->kind = entry.kind = RESOLVED_VARIABLE;
    out->id = entry.id = Code_Variable_Id(token.text.c_str());
}

// Digit by digit in double precision: $ff is 255, .5 is 0.5, a lone $ is 0.
void Code_Phase2_Number(const CodeToken& token, ResolvedToken* out) {
    // For example, 1.25: the digit 1 gives 1, then 2 at scale 0.1 and 5 at scale 0.01 give 1.25.
    // For $1F: 1, then 1*16+15 = 31.
    double v = 0, scale = 1;
    bool hex = false, fraction = false;
    for (char c : token.text) {
        if (c == '$') hex = true;
        else if (c == '.') fraction = true;
        else if (hex) {
            int digit = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - '0';
            v = v * 16 + digit;
        } else if (fraction) {
            scale /= 10;
            v += (c - '0') * scale;
        } else {
            v = v * 10 + (c - '0');
        }
    }
    out->kind = RESOLVED_CONSTANT;
    out->value.kind = VALUE_REAL;
    out->value.real = v;
}

// The token's text is duplicated into the value. Code_Phase2_FreeResolved later releases it with
// the list.
void Code_Phase2_String(const CodeToken& token, ResolvedToken* out) {
    out->kind = RESOLVED_CONSTANT;
    out->value.kind = VALUE_STRING;
    out->value.str = VM_DuplicateString(token.text.c_str());
}

} // namespace

// Whatever the list held before is released first, so a list can be resolved again. The loop stops
// after the first token that leaves a compile error pending. The list then ends at that token, and
// the result is false.
bool Code_Phase2_Resolve(const CCode* code, const CodeTokenList* tokens, ResolvedTokenList* list) {
    Code_Error_ClearCompilePending();
    Code_Phase2_FreeResolved(list);
    const std::vector<CodeToken>& in = tokens->tokens;
    list->tokens.reserve(in.size());
    NameCache cache;
    for (size_t i = 0; i < in.size() && !Code_Error_CompilePending; ++i) {
        const CodeToken& token = in[i];
        ResolvedToken out{token.kind, 0, ScriptValue{}, token.position};
        switch (token.kind) {
        case TOKEN_NAME:
            if (i + 1 < in.size() && in[i + 1].kind == TOKEN_OPEN) Code_Phase2_Function(code, token, &out);
            else Code_Phase2_Name(token, &out, cache);
            break;
        case TOKEN_NUMBER: Code_Phase2_Number(token, &out); break;
        case TOKEN_STRING: Code_Phase2_String(token, &out); break;
        default: break;
        }
        // The list is where this value is released, through Code_Phase2_FreeResolved.
        list->tokens.push_back(out);
    }
    // The cache keeps its own copies of constant values, so they are freed here; the tokens'
    // values stay in the list.
    for (auto& entry : cache) Code_FreeValue(&entry.second.value);
    return !Code_Error_CompilePending;
}

void Code_Phase2_FreeResolved(ResolvedTokenList* list) {
    for (ResolvedToken& t : list->tokens) Code_FreeValue(&t.value);
    list->tokens.clear();
}

ResolvedTokenList::~ResolvedTokenList() {
    Code_Phase2_FreeResolved(this);
}
