// Variable_BuiltIn: the built-in variable table.
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Code/Code_Args.h"
#include "Files/Language/Code_Constant.h"
#include "Files/Object/Variable_Instance.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

// The built-in variable table; entries 0 to BuiltinVariableCount - 1 are in use, and an entry's
// index is the id that Variable_GetValue and Variable_SetValue dispatch on.
BuiltinVariableEntry BuiltinVariables[kBuiltinVariableCapacity];
int32_t BuiltinVariableCount = 0;
int32_t BuiltinInstanceVariableCount = 0;
bool BuiltinPositionSettable = false;

namespace {
// Entries by exact name (views of the table's own copies); the first of two equal names holds.
std::unordered_map<std::string_view, int32_t> g_index;
} // namespace

// Called first by Variable_BuiltIn_Init, so a second initialisation starts from an empty table
// rather than appending a second copy of every entry.
void Variable_BuiltIn_Free() {
    for (int32_t i = 0; i < BuiltinVariableCount; ++i)
        MemoryManager_Free(BuiltinVariables[i].name);
    // Only the entries in use were ever written.
    std::memset(BuiltinVariables, 0, size_t(BuiltinVariableCount) * sizeof BuiltinVariables[0]);
    // The index's keys are views of the names freed above, so it has to be emptied before any
    // further lookup.
    g_index.clear();
    BuiltinVariableCount = 0;
    BuiltinInstanceVariableCount = 0;
    BuiltinPositionSettable = false;
}

void Variable_BuiltIn_Init() {
    Variable_BuiltIn_Free();
    Variable_BuiltIn_RegisterInstance();
    // Everything registered so far is an instance variable, so every id from this count upward
    // belongs to a global one.
    BuiltinInstanceVariableCount = BuiltinVariableCount;
    // The count is tested first so that the x and y entries are read only when both were
    // registered.
    BuiltinPositionSettable = BuiltinInstanceVariableCount > VARIABLE_Y && BuiltinVariables[VARIABLE_X].canSet &&
                              BuiltinVariables[VARIABLE_Y].canSet;
    Variable_BuiltIn_RegisterGlobal();
}

void Variable_RegisterBuiltIn(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
    // A full table neither copies the name nor advances the count.
    if (BuiltinVariableCount >= kBuiltinVariableCapacity) {
        Code_ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& e = BuiltinVariables[BuiltinVariableCount];
    e.name = MM_STRDUP(name ? name : "");
    e.getter = getter;
    e.setter = setter;
    e.canSet = setter != nullptr;
    // emplace leaves an existing key alone: for a repeated name the later entry still takes its
    // own id, but Variable_FindBuiltIn keeps giving the first one.
    g_index.emplace(e.name, BuiltinVariableCount++);
}

void Variable_RegisterBuiltIns(const BuiltinVariableDef* list, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        Variable_RegisterBuiltIn(list[i].name, list[i].get, list[i].set);
}

// Negative values and values that round below 1 give 0; 2.7 gives 1.
uint8_t Variable_Flag(const ScriptValue* in) {
    return Code_RoundDouble(in->real) >= 1 ? 1 : 0;
}

int32_t Variable_FindBuiltIn(const char* name) {
    if (!name) return -1;
    auto found = g_index.find(name);
    return found == g_index.end() ? -1 : found->second;
}

const char* Variable_BuiltInName(int32_t index) {
    // The test also rejects negative indices.
    if (index < 0 || index >= BuiltinVariableCount) return "<unknown built-in variable>";
    return BuiltinVariables[index].name;
}

const BuiltinVariableEntry* Variable_BuiltInEntry(int32_t id) {
    return id >= 0 && id < BuiltinVariableCount ? &BuiltinVariables[id] : nullptr;
}
