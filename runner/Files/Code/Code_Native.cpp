// Code_Native: the compiled function table handed over by the program.
#include "Files/Code/Code_Native.h"

namespace {
const NativeFunctionEntry* g_entries = nullptr;
int32_t g_count = 0;
} // namespace

void Code_SetNativeFunctions(const NativeFunctionEntry* entries, int32_t count) {
    g_entries = entries;
    g_count = entries ? count : 0;
}

int32_t Code_NativeFunctionCount() { return g_count; }

const NativeFunctionEntry* Code_NativeFunction(int32_t index) {
    if (index < 0 || index >= g_count) return nullptr;
    return &g_entries[index];
}
