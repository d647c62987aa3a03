// Code_Services: what the rest of the runner calls of the bytecode interpreter, the debugger,
// the disassembler and the action library, stand-ins until they land; and the interpreter's
// argument slots, which scripts and the built-in variables share.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>

// The running script's 16 argument values (argument0 to argument15) and their count.
extern ScriptValue ScriptArgumentSlots[16];
extern int32_t ScriptArgumentCount;
// At exit: the argument values' blocks released.
void Code_FreeArgumentSlots();
// The relative flag of the action built-ins (argument_relative).
extern bool Action_RelativeFlag;

void VM_ResetBreakpoints();
// The action library's init code: run at the first room, freed at exit (none yet).
void Library_RunInitCode();
void Library_FreeInitCode();
