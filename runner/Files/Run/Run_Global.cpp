// Run_Global: start values of the game-wide state.
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

// Holds the single game-wide state record and sets it to its start values with fresh caption
// blocks.
GlobalGameState RunGlobal;

void RunGlobal_Free() {
    MemoryManager_Free(RunGlobal.captionScore);
    MemoryManager_Free(RunGlobal.captionLives);
    MemoryManager_Free(RunGlobal.captionHealth);
    RunGlobal.captionScore = RunGlobal.captionLives = RunGlobal.captionHealth = nullptr;
}

// Frees first, because the assignment would otherwise drop the old caption blocks.
void RunGlobal_Init() {
    RunGlobal_Free();
    RunGlobal = GlobalGameState{};
    RunGlobal.captionScore = MM_STRDUP("Score: '");
    RunGlobal.captionLives = MM_STRDUP("Lives: ");
    RunGlobal.captionHealth = MM_STRDUP("Health: ");
}
