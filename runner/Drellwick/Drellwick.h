// Drellwick: the program's life from the command line to the exit code.
#pragma once
#include <cstdint>

// Switch settings, reset to these values by ParseCommandLine.
struct RunnerSwitches {
    bool debugMode = false;
    int32_t debugOverlayFlags = 0;
    bool extensionCallsDisabled = false;  // "-ext"
    bool newExecutionEngine = true;       // off with "-oldexec"
    bool audioDisabled = false;           // "-noaudio"
    bool forceWindowed = false;           // "-inawindow"
    bool record = false;
    bool playback = false;
    char* recordFile = nullptr;           // shared by "-record" and "-playback"
    bool trace = false;
    bool showErrors = true;               // off with "-noerrors"
    bool noErrorsSwitch = false;          // "-noerrors" was given
    bool steam = false;
    bool outputLog = false;
    char* outputFile = nullptr;
    bool debugOutputLog = false;
    char* debugOutputFile = nullptr;
};

extern RunnerSwitches Runner_Switches;

constexpr int kCommandLineSize = 8192;
constexpr int kTokenSize = 4096;
extern char CommandLine_Buffer[kCommandLineSize];
extern char CommandLine_Token[kTokenSize];

// The game's resource file path (a memory-manager block), null when none is known yet.
extern char* Runner_GamePath;
void Runner_SetGamePath(const char* path);

// The exit code of the process: 0, or what a failed start asks for.
extern int Runner_ExitCode;

// Reads the next token of line from position into CommandLine_Token; returns the position of
// the character that ended it. Tokens longer than the buffer keep their first 4095 bytes.
int CommandLine_NextToken(int position, const char* line);
void ParseCommandLine(const char* line);

bool Runner_InitOnce();
void Runner_StartUp();
bool DoTheWork();
bool PrepareGame();
bool Runner_InitGraphics();
void InitDWLFunctions();
void Runner_Shutdown();
void Runner_FreeAll();

// The whole program: argv as the command line, the start, the main loop, the shut-down.
int WinMain(int argc, char** argv);
