// Drellwick: the program's life from the command line to the exit code.
#pragma once
#include <cstdint>

constexpr int kCommandLineSize = 8192;
constexpr int kTokenSize = 4096;
extern char CommandLine_Buffer[kCommandLineSize];
extern char CommandLine_Token[kTokenSize];

// The exit code of the process: 0, or what a failed start asks for.
extern int Runner_ExitCode;

// Reads the next token of line from position into CommandLine_Token; returns the position of
// the character that ended it. Tokens longer than the buffer keep their first 4095 bytes.
int CommandLine_NextToken(int position, const char* line);
void ParseCommandLine(const char* line);

struct DebugOverlayGameInfo;
// What the debug overlay's band shows of the loaded game: its file name and version, and
// whether an object record carried the marker bit.
DebugOverlayGameInfo Runner_OverlayGameInfo();

bool Runner_InitOnce();
void Runner_StartUp();
bool DoTheWork();
bool PrepareGame();
bool Runner_InitGraphics();
void Runner_Shutdown();
void Runner_FreeAll();

// The whole program: argv as the command line, the start, the main loop, the shut-down.
int WinMain(int argc, char** argv);
