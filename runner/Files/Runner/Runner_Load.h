// Runner_Load: finds the game's resource file and reads it in two passes: the header pass
// during start-up (header, built-in registration, code, strings, variables) and the chunk
// pass that hands each chunk to its registry's reader. The file is held as one writable
// copy until the process ends.
#pragma once
#include "Files/Runner/Runner_Format.h"
#include "Files/Runner/Runner_Block.h"
#include <cstdint>

class IniFile;

// The header record ("GEN8", "GEN7" or "GENL") as the start-up and the chunk pass read it.
// Texts point into the loaded block, except the game name, which points to a copy.
struct GameHeader {
    bool present = false;
    uint32_t recordOffset = 0;    // of the record (the chunk's payload) in the file
    uint8_t debuggerDisabled = 1; // 0 starts the remote debugger's server
    uint8_t format = 0;
    const char* fileName = nullptr;
    const char* configName = nullptr;
    const char* gameName = nullptr;    // names the save folder
    const char* displayName = nullptr; // the window caption (format 10 and later)
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t gameId = 0;
    bool compiledCode = false;    // the code is the program's native functions, by index
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    uint64_t field104 = 0;        // format 11 and later; not read
    uint64_t optionBits = ~0ull;  // format 12 and later; bit 2 polls gamepads
    int32_t steamAppId = 0;       // format 13 and later
    uint32_t roomOrderCount = 0;  // read by the chunk pass
    uint32_t roomOrderOffset = 0; // of the first room index in the file
};
extern GameHeader Runner_Header;
// Set to 800 just before the built-in functions are registered.
extern int32_t Runner_FormatLevel;

// Locates the game data (the embedded block, or the game path), reads "options.ini" and the
// debug side file beside it, and takes the data as one writable block. A game path from
// "-game" or a "data.kxr" beside the program is read in place of the embedded block, so the
// program can run other games. Always false (the start-up does not consult it).
bool RunnerLoadGame();
// The header pass over the loaded block; nothing happens unless the "FORM" size matches.
void ProcessHeaderChunks();
// "LoadGameData()\n" and the chunk pass; false when the game cannot be loaded.
bool LoadGameData();
// The chunk pass: every chunk to its reader, in file order; false when a chunk was not
// recognised (the pass goes on) or the file was refused (the pass stops).
bool ProcessDataChunks(const ResourceBlock& block);
// The header record in the chunk pass: id counters, window, room order.
bool ReadGeneralChunk(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// Frees the block, the debug side file, the options file and everything that points into them.
void Runner_FreeGameData();

// The loaded resource file (empty before RunnerLoadGame).
const ResourceBlock& Runner_LoadedBlock();
// Ends the process after a fatal load error. Tests and the fuzzer replace it; when it
// returns, the load fails instead.
extern void (*Runner_LoadExit)(int code);

// The runner's options file ("options.ini" beside the game), null when there is none.
IniFile* Runner_OptionsFile();
// The debug side file and its checked lists: "STRG", "DBGI" and "SCPT" (the offset of each
// chunk's counted list in that file, 0 when it has none).
const ResourceBlock& Runner_DebugBlock();
uint32_t Runner_DebugList(uint32_t tag);
// Texture pages: the "TPAG" item list (the offset of its counted list, 0 when none) and the
// texture id made for each "TXTR" entry.
uint32_t Runner_TexturePageList();
int32_t Runner_TextureCount();
int32_t Runner_TextureId(int32_t index);
