// Code_Function: the table of built-in functions, filled by name at start-up and called by
// index. Function ids: 0 to 99999 index the table, 100000 to 499999 are scripts (id - 100000
// in the script registry), 500000 and above extension functions (id - 500000).
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

// Every built-in: the caller zeroes the result, owns it and the arguments.
typedef void (*BuiltinFunction)(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                                ScriptValue* arguments);

constexpr int32_t kFirstScriptFunctionId = 100000;
constexpr int32_t kFirstExtensionFunctionId = 500000;

struct BuiltinFunctionEntry {
    char name[64]; // at most 63 characters and the terminator
    BuiltinFunction function;
    int32_t argumentCount; // -1: any number
    int32_t callCount;     // -1 when registered; the tree interpreter counts its calls
};

extern BuiltinFunctionEntry* BuiltinFunctions;
extern int32_t BuiltinFunctionCount;
extern int32_t BuiltinFunctionCapacity;

// Appends an entry, growing the table by 500 entries when it is full. A name longer than 63
// characters keeps its first 63. A repeated name gets its own entry, never found by name.
void Code_Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount);
// A family's registration: its built-ins in the order that fixes their function ids.
struct BuiltinRegistration {
    const char* name;
    BuiltinFunction function;
    int32_t argumentCount; // -1: any number
};
void Code_Function_AddAll(const BuiltinRegistration* entries, int32_t count);
template <int32_t N>
void Code_Function_AddAll(const BuiltinRegistration (&entries)[N]) {
    Code_Function_AddAll(entries, N);
}
// The type of a built-in itself, for declaring several at once (`BuiltinSignature F_A, F_B;`).
using BuiltinSignature = void(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                              ScriptValue* arguments);
// id = -1, then the first that knows the name: a script, an extension function, the lowest
// table entry of exactly that name. False (id -1) for none and for a null or empty name.
bool Code_Function_Find(const char* name, int32_t* id);
// An extension function's count; -1 for a script; -100 for an id that names nothing.
int32_t Code_Function_ArgCount(int32_t id);
// Frees the table at exit.
void Code_Function_Free();
