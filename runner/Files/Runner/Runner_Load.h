// Runner_Load: finds the game's resource file and reads it in two passes.
#pragma once
#include <cstdint>
#include <cstddef>

// The header record of the resource file, as the start-up reads it.
struct GameHeader {
    bool present = false;
    uint8_t debuggerDisabled = 1;
    uint8_t format = 0;
    uint32_t gameId = 0;
    const char* fileName = nullptr;
    const char* configName = nullptr;
    const char* gameName = nullptr;     // names the save folder
    const char* displayName = nullptr;  // the window caption
    uint32_t windowWidth = 640;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 0;
    int32_t steamAppId = 0;
};
extern GameHeader Runner_Header;

// Locates the game data (embedded, or the game path), reads "options.ini" and the debug side
// file. Its result is not consulted by the start-up.
bool RunnerLoadGame();
// The header pass: the header record, InitDWLFunctions, code, strings, variables.
bool ProcessHeaderChunks();
// The chunk pass: every chunk to its reader; false when the game cannot be loaded.
bool LoadGameData();
// Frees the loaded block.
void Runner_FreeGameData();
