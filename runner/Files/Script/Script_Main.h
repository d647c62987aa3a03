// Script_Main: the script registry (by script index, filled from the SCPT chunk) and
// Script_Perform, which runs a script with its arguments in the 16 global argument slots.
#pragma once
#include "Files/Script/Script_Class.h"

#include <cstdint>

class CInstance;
struct ScriptValue;

constexpr int32_t kMaxScriptArguments = 16;

// Before the resource file is read: every script destroyed, the registry empty.
void Script_Clear();
// The SCPT chunk: one script per non-empty entry at its index. The loader has checked the
// count and that every entry offset lies inside the file.
bool Script_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// Compiles every script in index order; the first failure is reported as a fatal
// "COMPILATION ERROR in Script: ..." and gives false.
bool Script_Prepare();
// At exit (Script_FreeAll forwards to it).
void Script_Free();
void Script_FreeAll();

int32_t Script_Count();
bool Script_Exists(int32_t index);
const char* Script_Name(int32_t index); // "<undefined>" when there is none
int32_t Script_Find(const char* name);  // the first index of that name (with case), -1
CScript* Script_Data(int32_t index);    // null for a free slot or outside the registry

// Counts the registry's changes: bumped whenever a script is added, replaced, destroyed or
// its code is made again (or any code's interpreter form goes away), so that whoever keeps
// what a script index led to can tell it still holds. Never 0.
extern uint32_t Script_Changes;
void Script_Changed();

// The values a caller passes; Script_Perform uses the first argumentCount of them.
struct ScriptArgumentList {
    int32_t count;
    ScriptValue* values;
};
// Runs script index for (self, other). The argument count is clamped to 0..16 and to the
// list's count; argument0.. take copies of the values, the other slots the real 0, and all 16
// slots and the argument count are restored afterwards, so nested calls see their own. A
// failing script leaves "ERROR" in result and "In script <name>:\n<error>" as the last error
// text. False, with result untouched, when index names no script.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argumentCount,
                    ScriptValue* result, const ScriptArgumentList* arguments);

// Runs script index with copies of the first argumentCount (at most 16) arguments; result
// (released first) takes the script's result. A script that fails has its error reported
// (not fatal) and leaves what it put in its result. False when index names no script.
bool Script_ExecuteFor(int32_t index, CInstance* self, CInstance* other, int32_t argumentCount,
                       const ScriptValue* arguments, ScriptValue* result);
// script_execute: argument_count is the number of arguments after the index while it runs.
void F_ScriptExecute(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                     ScriptValue* arguments);
// The script built-ins (Resource_RegisterFunctions).
void Script_RegisterFunctions();
