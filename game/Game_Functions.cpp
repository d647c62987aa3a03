// Game_Functions: the table built from Game_Functions.def.
#include "Game_Functions.h"

namespace {
const NativeFunctionEntry kTable[] = {
#define GAME_FUNCTION(name) {#name, (void*)&name},
#include "Game_Functions.def"
#undef GAME_FUNCTION
    {nullptr, nullptr}, // keeps the array non-empty; not counted
};
} // namespace

const NativeFunctionEntry* Game_FunctionTable() { return kTable; }
int32_t Game_FunctionCount() { return int32_t(sizeof kTable / sizeof kTable[0]) - 1; }
