// Code_Native: the game's compiled function table: {name, function} pairs indexed by the
// code index the resource file carries.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

typedef void (*NativeEventFunction)(CInstance* self, CInstance* other);
typedef ScriptValue* (*NativeScriptFunction)(CInstance* self, CInstance* other, ScriptValue* result,
                                             int32_t argumentCount, ScriptValue** arguments);

struct NativeFunctionEntry {
    const char* name;
    void* function; // a NativeEventFunction or a NativeScriptFunction
};

// The program hands its table over before the runner starts; tests hand over their own.
void Code_SetNativeFunctions(const NativeFunctionEntry* entries, int32_t count);
int32_t Code_NativeFunctionCount();
// The entry of a code index, null when out of range.
const NativeFunctionEntry* Code_NativeFunction(int32_t index);
