// Code_Function: the built-in function table.
#include "Files/Code/Code_Function.h"
#include "Platform/MemoryManager.h"

#include <cstring>

BuiltinFunctionEntry* BuiltinFunctions = nullptr;
int32_t BuiltinFunctionCount = 0;
int32_t BuiltinFunctionCapacity = 0;

void Code_Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount) {
    if (BuiltinFunctionCount == BuiltinFunctionCapacity) {
        // Grown by the system heap (in place, or by moving pages, where it can) rather than
        // copied to a new block; the added entries are zeroed as a moved block's would be.
        const int32_t old = BuiltinFunctionCapacity;
        BuiltinFunctionCapacity += 500;
        BuiltinFunctions = (BuiltinFunctionEntry*)MM_GROW(
            BuiltinFunctions,
            MemoryManager_ArraySize(size_t(BuiltinFunctionCapacity), sizeof(BuiltinFunctionEntry)));
        std::memset((void*)(BuiltinFunctions + old), 0,
                    size_t(BuiltinFunctionCapacity - old) * sizeof(BuiltinFunctionEntry));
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

void Code_Function_Free() {
    MemoryManager_Free(BuiltinFunctions);
    BuiltinFunctions = nullptr;
    BuiltinFunctionCount = BuiltinFunctionCapacity = 0;
}
