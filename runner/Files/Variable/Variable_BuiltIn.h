// Variable_BuiltIn: the table of built-in variables. Each entry is a name with a getter and,
// when the variable can be set, a setter; an entry's index is the variable's id. The
// instance variables are registered first (ids from 0), the global ones after them.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

// Writes the variable of self (the array index used where the variable has one) into out,
// which the caller has emptied; false when it cannot be read.
typedef bool (*BuiltinVariableGetter)(CInstance* self, int32_t index, ScriptValue* out);
// Stores in; false when the value was refused.
typedef bool (*BuiltinVariableSetter)(CInstance* self, int32_t index, const ScriptValue* in);

struct BuiltinVariableEntry {
    char* name; // the entry's own copy (memory-manager block)
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter; // null for a read-only variable
    bool canSet;                  // a setter was given
};

constexpr int32_t kBuiltinVariableCapacity = 500;

extern BuiltinVariableEntry BuiltinVariables[kBuiltinVariableCapacity];
extern int32_t BuiltinVariableCount;
// The entries below it are the instance variables (0 until the table is made): their getters
// only read the instance (a box edge brings the box up to date first).
extern int32_t BuiltinInstanceVariableCount;
// x and y are instance variables of the table that can be set (the interpreter reads and
// writes them in the instance's fields); false until the table is made.
extern bool BuiltinPositionSettable;

// Empties the table, then registers the instance variables and the global ones, each family
// in its fixed order. Once at initialisation.
void Variable_BuiltIn_Init();
// Appends an entry (the name copied). A full table adds nothing and shows
// "INTERNAL ERROR: Adding too many variables".
void Variable_RegisterBuiltIn(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// The lowest index whose name equals name exactly (case counts); -1 when none.
int32_t Variable_FindBuiltIn(const char* name);
// The entry's name; "<unknown built-in variable>" outside the table.
const char* Variable_BuiltInName(int32_t index);
// The entry of an id, null outside the table.
const BuiltinVariableEntry* Variable_BuiltInEntry(int32_t id);
// Frees every name and empties the table.
void Variable_BuiltIn_Free();

// An area's list of its built-in variables, registered in its order.
struct BuiltinVariableDef {
    const char* name;
    BuiltinVariableGetter get;
    BuiltinVariableSetter set;
};
void Variable_RegisterBuiltIns(const BuiltinVariableDef* list, int32_t count);

// The global variables' entries: every one needs somewhere to write or something to read (the
// self instance is ignored). The instance variables check their instance as well.
namespace global_variable {
template <BuiltinVariableGetter G> bool Checked(CInstance* self, int32_t index, ScriptValue* out) {
    return out && G(self, index, out);
}
template <BuiltinVariableSetter S> bool Checked(CInstance* self, int32_t index, const ScriptValue* in) {
    return in && S(self, index, in);
}
} // namespace global_variable
// A flag variable's value: true exactly when the rounded value is 1 or more (0.5 rounds to 0).
uint8_t Variable_Flag(const ScriptValue* in);

// The two families: the instance variables (ids from 0) and the global ones after them.
void Variable_BuiltIn_RegisterInstance();
void Variable_BuiltIn_RegisterGlobal();
