// Game_Run: the end of a run of the real game in the test's own process, which the harness and
// the fuzz targets' headless runs share: the game's end, the runner's shut-down, and the tables
// and hooks that the start set, so that a later start, or the leak check at exit, finds none.
#pragma once
#include "Drellwick/Drellwick.h"
#include "Files/Base/Common.h"
#include "Files/Language/Code_Native.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Run/Run_Room.h"
#include "Game_Services.h"
#include "Linux/DrellwickM.h"
#include "Platform/StaticTables.h"

inline void Game_EndRun() {
    EndGame();
    Runner_Shutdown();
    PostQuit();
    Runner_FreeAll();
    StaticTables_Free();
    Game_FreeGlobals();
    Code_SetNativeFunctions(nullptr, 0);
    Runner_SetEmbeddedData(nullptr, 0);
    Common_SetClockSource(nullptr);
}
