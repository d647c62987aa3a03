// Game_Functions: the game's {name, function} table.
#pragma once
#include "Files/Code/Code_Native.h"

const NativeFunctionEntry* Game_FunctionTable();
int32_t Game_FunctionCount();
