// B2_Native: the moving-sprites game's events as native functions, written as the game's
// compiled code is written against the runner: instance variables by slot number, x and y
// through the instance's setters, built-ins through their twins or by table index.
#pragma once
#include "Files/Language/Code_Native.h"

#include <cstdint>

#define GAME_FUNCTION(name) void name(CInstance* self, CInstance* other);
#include "B2_Functions.def"
#undef GAME_FUNCTION

// The {name, function} table in the order of B2_Functions.def.
const NativeFunctionEntry* B2_FunctionTable();
int32_t B2_FunctionCount();
// The instance variables the game declares (every instance has this many slots).
int32_t B2_SlotCount();

// Hands the table and the slot count to the runner: before the runner starts.
void B2_UseNativeGame();
