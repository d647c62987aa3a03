// Game_Functions: the game's {name, function} table, and the declarations of every native
// function it lists.
#pragma once
#include "Files/Language/Code_Native.h"

#define GAME_FUNCTION(name) void name(CInstance* self, CInstance* other);
#define GAME_SCRIPT(name)                                                                                    \
    ScriptValue* name(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,        \
                      ScriptValue** arguments);
#include "Game_Functions.def"
#undef GAME_FUNCTION
#undef GAME_SCRIPT

const NativeFunctionEntry* Game_FunctionTable();
int32_t Game_FunctionCount();
// Hands the runner the table and declares the game's instance slot count (every instance made
// afterwards has its slot array); before the runner starts.
void Game_Install();
