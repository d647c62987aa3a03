// Consoles: the printf-style output interface, the two process-wide consoles and the
// growing text console the run-time error report is collected in.
#pragma once
#include <cstdint>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    // Kept for the interface's shape; nothing calls it.
    virtual bool Reserved(uintptr_t, uintptr_t) { return true; }
    // A null format does nothing. The arguments are never used as a format.
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// One line at a time, formatted into 4096 bytes (longer output is cut to 4095 characters):
// to the debugger window when it is open, and appended to the "-debugoutput" file (trace
// console) or the "-output" file (output console), which is opened and closed per line so
// every line reaches the file at once. Safe to re-enter (the debugger pane may print while
// it takes a line). Main thread: a line given on another thread is handed to the main
// thread and written at its next pump or console line, never from the worker itself.
struct TConsole : tagIConsole {
    explicit TConsole(bool debugOutput) : m_debugOutput(debugOutput) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // The formatted line: to the debugger pane and the log file (main thread).
    void Write(const char* text);

    uint32_t m_unused = 0;
    bool m_debugOutput; // true: the "-debugoutput" file, false: the "-output" file
};

// Collects everything it is given into one growing text (a memory-manager block that always
// holds a zero-terminated string). Each Output piece is formatted into 16,384 bytes (longer
// pieces are cut); the text itself grows without limit. The owner reads m_text directly.
struct TErrStreamConsole : tagIConsole {
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    uint32_t m_capacity; // bytes of the block
    char* m_text;        // the collected text
    uint32_t m_length = 0;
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
// DebugForm_AddMessage of the debugger window: receives each console line while the window
// exists (null: no debugger window).
extern int (*DebugForm_AddMessageHook)(const char* text);
// Writes the lines other threads handed over, in the order they came (main thread; the
// message pump calls it).
void Console_FlushPosted();
