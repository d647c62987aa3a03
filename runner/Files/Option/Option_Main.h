// Option_Main: the game's global options, read from the "OPTN" chunk, with their defaults.
// Process-wide values read by the start-up, the window, the audio system, the error sink,
// the variable lookup and the step.
#pragma once
#include "Files/Base/Runner_Block.h"
#include <cstdint>

// The command-line switches, reset to these values by ParseCommandLine (start-up).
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

struct GameOptions {
    bool fullScreen = false; // forced off by "-inawindow"
    bool option4 = false;
    bool newAudioEngine = false; // chooses the SOND and AUDO readers
    bool option12 = false;
    bool showCursor = true;
    int32_t option20 = 100;
    bool option24 = false;
    bool option28 = false;
    int32_t windowColour = 0xFFFFFF; // 0xBBGGRR
    bool setDisplayMode = false;
    int32_t colourDepthCode = 0; // 1 = 16, 2 = 32 bits per pixel
    int32_t resolutionCode = 0;  // 1 = 320x240 ... 6 = 1600x1200
    int32_t frequencyCode = 0;   // 1 = 60 ... 5 = 120 Hz
    bool option52 = false;
    int32_t option56 = 0;
    bool altEnterTogglesFullScreen = true;
    bool option64 = true;
    bool option68 = true;
    bool option72 = true;
    bool option76 = true;
    bool option80 = true;
    int32_t option84 = 0;
    bool freezeWhenInactive = false;
    bool option92 = true;
    int32_t option92Values[2] = {}; // set to 0 when option 92 is read as true
    uint32_t option104 = 0;         // a file offset (0 = none), resolved by whoever reads it
    bool option108 = false;
    uint8_t option112 = 255;
    bool option116 = true;
    bool option124 = false;
    bool allErrorsFatal = false;
    bool uninitialisedVariablesAreErrors = false;
    bool option136 = false; // read for header format 5 and later
};

extern GameOptions Options;

// The user constants of the record: count name and value texts (memory-manager blocks;
// a slot is null where the file has no text).
extern int32_t Option_ConstantCount;
extern char** Option_ConstantNames;
extern char** Option_ConstantValues;
// From the constants "VersionMajor" and "VersionMinor"; the debug overlay shows them.
extern int32_t Option_VersionMajor;
extern int32_t Option_VersionMinor;

// Every option to its default and no constants. Error dialogs are shown again, unless
// "-noerrors" was given.
void Option_Defaults();
// The "OPTN" reader; false (after a trace line) when the record does not fit its chunk.
bool Option_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// Frees the constant tables.
void Option_Free();
