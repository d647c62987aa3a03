// Variable_Main: variable ids and names, the variables of one instance by id, and the global
// variables with their globalvar declarations.
//
// Ids: 0 to 9999 index the built-in variable table; 100000 and above are user variables,
// id - 100000 indexing the user name table (names are kept until the process ends). Ids
// 10000 to 99999 are never handed out and are treated as user ids.
#pragma once
#include "Files/Platform/cARRAY_STRUCTURE.h"

#include <cstdint>
#include <vector>

class CInstance;
class CVariableList;
class IBuffer;
struct ScriptValue;
struct VariableNode;

constexpr int32_t kFirstUserVariableId = 100000;
constexpr int32_t kBuiltinVariableIdLimit = 10000; // ids below it are the built-in table's

// The id of the first user variable of that name (case counts), appended when absent.
int32_t Code_Variable_Find(const char* name);
// The same search without adding; -1 when absent.
int32_t Code_Variable_Lookup(const char* name);
// A built-in variable's id when the name is one, else the user variable's (made when
// absent). A null or empty name has no id (-1).
int32_t Code_Variable_Id(const char* name);
// The name of an id: "<unknown built-in variable>" or "<unknown variable>" when it has none.
const char* Code_Variable_Name(int32_t id);
// Number of user variable names.
int32_t Code_Variable_Count();

// One instance's variable: a built-in through its getter or setter (a read-only one refuses
// the write), a user variable in the instance's list. An instance that keeps its variables
// in slots has no list: a read follows the absent-variable rule and a write makes the list.
bool Variable_GetValue(CInstance* self, int32_t id, int32_t index, ScriptValue* out);
bool Variable_SetValue(CInstance* self, int32_t id, int32_t index, const ScriptValue* in);

// The global variables.
extern CVariableList* GlobalVariableList;
// 1 at id - 100000 for a user variable that a globalvar declaration made global.
extern cARRAY_STRUCTURE<uint8_t> GlobalVarFlags;
// Moves on whenever a name may have become declared global (never 0), so that a finding that
// a name was not can be kept until then.
extern uint32_t Variable_GlobalVarStamp;

// A new empty global list and 10000 clear declaration flags. After the resource file loads.
void Variable_Init();
bool Variable_GetGlobal(int32_t id, int32_t index, ScriptValue* out);
void Variable_SetGlobal(int32_t id, int32_t index, const ScriptValue* in);
// Marks a user variable as declared global (growing the flags in steps of 1000) and gives
// its global node, made as the real 0 when new; null for a built-in id.
VariableNode* Variable_DeclareGlobalVar(int32_t id);
inline bool Variable_IsGlobalVarDeclared(int32_t id) {
    int64_t i = int64_t(id) - kFirstUserVariableId;
    return i >= 0 && i < GlobalVarFlags.length && GlobalVarFlags[int32_t(i)] != 0;
}
// The globals' save form: the list, then the flag count and every flag as s32.
void Variable_WriteGlobals(IBuffer* buffer);
// Reads the save form and, when the buffer holds all of it, puts it in place of the globals;
// false when the buffer does not hold what its counts say (the globals are left as they were).
bool Variable_ReadGlobals(IBuffer* buffer);
// The same in two halves, so a game load can check every part of a save before it changes
// anything: the read leaves the running globals alone; Take puts the read globals in place
// (the record is emptied), Drop releases them.
struct SavedGlobals {
    CVariableList* list = nullptr;
    std::vector<uint8_t> flags;
};
bool Variable_ReadGlobalsRecord(IBuffer* buffer, SavedGlobals* out);
void Variable_TakeGlobalsRecord(SavedGlobals* record);
void Variable_DropGlobalsRecord(SavedGlobals* record);
// At exit: the built-in names, the global list and the flags.
void Variable_Free();
