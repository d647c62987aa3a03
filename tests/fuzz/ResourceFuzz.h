// ResourceFuzz: one resource file through the whole loader (find, header pass, chunk pass,
// free), as the fuzz target and the corpus replay run it. A fatal load error does not end
// the process here: the load fails instead.
#pragma once
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_Load.h"
#include "Linux/DrellwickM.h"
#include "dialogs/Dialogs.h"

#include <cstddef>
#include <cstdint>

inline void Fuzz_LoadResource(const uint8_t* data, size_t size) {
    host::Dialog_SetHeadless(true);
    void (*savedExit)(int) = Runner_LoadExit;
    Runner_LoadExit = [](int) {};
    Code_Function_Free();
    Code_Function_Add("show_debug_message", nullptr, 1);
    Runner_SetGamePath(nullptr);
    Runner_SetEmbeddedData(data, size);
    RunnerLoadGame();
    ProcessHeaderChunks();
    LoadGameData();
    Runner_FreeGameData();
    Object_Free();
    Runner_SetEmbeddedData(nullptr, 0);
    Runner_SetGamePath(nullptr);
    Code_Function_Free();
    Runner_LoadExit = savedExit;
}
