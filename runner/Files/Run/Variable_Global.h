// Variable_Global: the global built-in variables of the game and the frame (the room's index,
// transitions, score, lives and health, input, caption, clock, platform, folders); the room's
// own and the running code's sit with them (Variable_Room, Variable_Code). The self instance
// the table passes is ignored.
#pragma once
#include <cstdint>

// Registers the 113 global variables in their fixed order, after the instance family: those of
// the running code, the room and this file's, each list where its ids fall.
void Variable_BuiltIn_RegisterGlobal();

// The working directory: the folder part of the game's path (up to, not including, the last
// '/', else the last '\'; empty when there is neither). Set once per load and printed on the
// trace console between two rules; null until then (read through
// Variable_BuiltIn_WorkingDirectory, LoadSave.h).
void Variable_BuiltIn_InitWorkingDirectory(const char* gamePath);
// Forgets it (the process's start state; tests).
void Variable_BuiltIn_FreeWorkingDirectory();
