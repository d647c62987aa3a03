// DrellwickM: the program's platform routines: message pump, folders, the '@' file mover,
// the command line from argv, the embedded resource file and the game-file picker.
#pragma once
#include "Files/IO/IO_Services.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Sees every message before it is dispatched while the debugger window runs (null: none).
extern void (*DebugForm_HandleMessageHook)(const void* message);
// Draws the debugger form in its window on the display from then on (nothing when headless).
void DebugView_Install();
// Carries out what the player did in the debugger window since the last call (the pump calls it).
void DebugView_Apply();

// One command line from argv: elements holding blanks or quotes are wrapped in quotes.
std::string CommandLine_FromArgv(int argc, char** argv);

// Moves every plain file of dir whose name holds '@' into the folders its '@'s spell.
// Names with an empty, "." or ".." part, hidden, read-only files and symlinks stay.
void Runner_MoveAtFiles(const char* dir);

// What the system's libraries need at start and end (nothing here).
void Runner_StartWindowsLibraries();
void Runner_StopGdiplus();
// The message pump's source of events (SIGINT and SIGTERM become a quit message), started
// once before the first pump; stopping it also releases the game window, so it comes after
// the graphics device is gone.
bool Runner_StartEventPump();
void Runner_StopEventPump();

// The resource file the program carries (null and 0 when it carries none).
void Runner_SetEmbeddedData(const uint8_t* data, size_t size);
