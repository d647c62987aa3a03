// Code_Services: what the rest of the runner calls of the bytecode interpreter, the debugger,
// the disassembler and the action library, stand-ins until they land; and the interpreter's
// argument slots, which scripts and the built-in variables share.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>

// The running script's 16 argument values (argument0 to argument15) and their count.
extern ScriptValue ScriptArgumentSlots[16];
extern int32_t ScriptArgumentCount;
// Every slot at or above this index is empty (all fields zero); the script call saves and
// restores only the slots below it. Code that fills a slot raises it; code that replaces the
// slots wholesale, or cannot tell, sets it to 16.
extern int32_t ScriptArgumentSlotsInUse;
// A script call running in the interpreter keeps its arguments where its caller pushed them;
// code that reads or writes the slots directly calls this first to have them there.
void Code_FillArgumentSlots();
// At exit: the argument values' blocks released.
void Code_FreeArgumentSlots();
// The relative flag of the action built-ins (argument_relative).
extern bool Action_RelativeFlag;

void VM_ResetBreakpoints();
// The action libraries' initialisation texts, one per library (null or empty for none): each
// is compiled as "Library.<n>" and run for a temporary instance when the game starts (a text
// that does not compile is a fatal error); false when there is no table. No loader fills the
// table yet; Library_SetInitCode replaces it with copies. Library_FreeInitCode frees the texts
// at exit (the table stays).
bool Library_RunInitCode();
void Library_SetInitCode(const char* const* texts, int32_t count);
void Library_FreeInitCode();
