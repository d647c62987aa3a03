// Game_Functions: the table built from Game_Functions.def, and the game's hand-over to the runner.
#include "Game_Functions.h"
#include "Game_Services.h"

#include "Files/Object/Instance_Main.h"

namespace {
const NativeFunctionEntry kTable[] = {
#define GAME_FUNCTION(name) {#name, (void*)&name, NATIVE_EVENT},
#define GAME_SCRIPT(name) {#name, (void*)&name, NATIVE_SCRIPT},
#include "Game_Functions.def"
#undef GAME_FUNCTION
#undef GAME_SCRIPT
    {nullptr, nullptr, NATIVE_EVENT}, // keeps the array non-empty; not counted
};
} // namespace

const NativeFunctionEntry* Game_FunctionTable() { return kTable; }
int32_t Game_FunctionCount() { return int32_t(sizeof kTable / sizeof kTable[0]) - 1; }

void Game_Install() {
    Code_SetNativeFunctions(Game_FunctionTable(), Game_FunctionCount());
    Instance_SetSlotCount(kGameInstanceSlots);
}
