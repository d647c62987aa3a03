// Consoles: the printf-style output interface and the two process-wide consoles.
#pragma once
#include <cstdint>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool Reserved(uintptr_t, uintptr_t) { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// One line at a time: to the debugger window when it is open, and appended to the
// "-debugoutput" file (trace console) or the "-output" file (output console).
struct TConsole : tagIConsole {
    explicit TConsole(bool debugOutput) : m_debugOutput(debugOutput) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    uint32_t m_unused = 0;
    bool m_debugOutput;
};

// Runner start-up, loading and diagnostic lines.
extern tagIConsole* TraceConsole;
// What the game prints: show_debug_message, error lines, variable dumps.
extern tagIConsole* OutputConsole;

// Log files named on the command line; null when not asked for. The names are copies
// the console keeps.
void Console_SetLogFiles(const char* outputFile, const char* debugOutputFile);
const char* Console_OutputFile();
const char* Console_DebugOutputFile();
// Receives each line while a debugger window exists (null: none).
extern int (*DebugForm_AddMessageHook)(const char* text);
