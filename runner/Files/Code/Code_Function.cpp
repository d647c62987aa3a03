// Code_Function: the built-in function table and the lookup of function ids by name.
#include "Files/Code/Code_Function.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Services.h"
#include "Platform/MemoryManager.h"

#include <cstring>

BuiltinFunctionEntry* BuiltinFunctions = nullptr;
int32_t BuiltinFunctionCount = 0;
int32_t BuiltinFunctionCapacity = 0;

void Code_Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount) {
    if (BuiltinFunctionCount == BuiltinFunctionCapacity) {
        BuiltinFunctionCapacity += 500;
        MemoryManager_ReAllocField(
            (void**)&BuiltinFunctions,
            MemoryManager_ArraySize(size_t(BuiltinFunctionCapacity), sizeof(BuiltinFunctionEntry)), __FILE__,
            __LINE__);
    }
    BuiltinFunctionEntry& e = BuiltinFunctions[BuiltinFunctionCount++];
    size_t n = name ? strnlen(name, sizeof e.name - 1) : 0;
    if (n) std::memcpy(e.name, name, n);
    e.name[n] = '\0';
    e.function = function;
    e.argumentCount = argumentCount;
    e.callCount = -1;
}

void Code_Function_AddAll(const BuiltinRegistration* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Code_Function_Add(entries[i].name, entries[i].function, entries[i].argumentCount);
}

bool Code_Function_Find(const char* name, int32_t* id) {
    *id = -1;
    if (!name || !*name) return false;
    int32_t i = Script_Find(name);
    if (i >= 0) {
        *id = kFirstScriptFunctionId + i;
        return true;
    }
    i = Extension_FindFunction(name);
    if (i >= 0) {
        *id = kFirstExtensionFunctionId + i;
        return true;
    }
    for (i = 0; i < BuiltinFunctionCount; ++i)
        if (std::strcmp(BuiltinFunctions[i].name, name) == 0) {
            *id = i;
            return true;
        }
    return false;
}

int32_t Code_Function_ArgCount(int32_t id) {
    if (id >= kFirstExtensionFunctionId) return Extension_GetArgumentCount(id - kFirstExtensionFunctionId);
    if (id >= kFirstScriptFunctionId) return -1;
    if (id < 0 || id >= BuiltinFunctionCount) return -100;
    return BuiltinFunctions[id].argumentCount;
}

void Code_Function_Free() {
    MemoryManager_Free(BuiltinFunctions);
    BuiltinFunctions = nullptr;
    BuiltinFunctionCount = BuiltinFunctionCapacity = 0;
}
