// Runner_Load: finds the game's resource file and reads it in two passes: the header pass
// during start-up (header, built-in registration, code, strings, variables) and the chunk
// pass that hands each chunk to its registry's reader. The file is held as one writable
// copy until the process ends.
#pragma once
#include "Files/Base/Runner_Format.h"
#include "Files/Base/Runner_Block.h"
#include <cstdint>

class IniFile;

// The game's resource file path (a memory-manager block), null when none is known yet.
extern char* Runner_GamePath;
void Runner_SetGamePath(const char* path);

// Set to 800 just before the built-in functions are registered.
extern int32_t Runner_FormatLevel;
// Registers every built-in family in its fixed order; the header pass calls it once the
// format level is set. Start-up (Drellwick) defines it, since it knows every family.
void InitDWLFunctions();

// Locates the game data (the embedded block, or the game path), reads "options.ini" and the
// debug side file beside it, and takes the data as one writable block. A game path from
// "-game" or a "data.kxr" beside the program is read in place of the embedded block, so the
// program can run other games. Always false (the start-up does not consult it).
bool RunnerLoadGame();
// The header pass over the loaded block; nothing happens unless the "FORM" size matches.
void ProcessHeaderChunks();
// Starts decoding the texture pages the header pass found on a worker thread, to be taken when
// the chunk pass makes their textures (Graphics_PageDecode); nothing for a file the header pass
// refused or whose texture list does not hold together (the chunk pass says why). What the chunk
// pass did not take is dropped when it ends.
void Runner_DecodePagesAhead();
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
