// Consoles: TConsole writes each formatted line to the debugger pane and its log file;
// TErrStreamConsole collects text in a block that grows.
#include "Files/Code/Code_Console.h"
#include "Platform/MemoryManager.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {
TConsole g_trace(true);
TConsole g_output(false);

// The log names, guarded so a line written while they change never reads a torn name.
std::mutex g_fileLock;
std::string g_outputFile, g_debugOutputFile;
bool g_haveOutput = false, g_haveDebugOutput = false;
// Set once a log file could not be opened and stderr has said so; a new name clears it.
bool g_outputRefused = false, g_debugOutputRefused = false;

// The thread that builds the statics is the one that runs the program's entry. Asked for
// during static initialisation below, so a worker can never be the first to ask.
std::thread::id MainThread() {
    static const std::thread::id main = std::this_thread::get_id();
    return main;
}
const bool g_mainThreadKnown = (MainThread(), true);

// Lines that other threads handed over, waiting for the main thread.
struct Posted {
    std::mutex lock;
    std::deque<std::pair<TConsole*, std::string>> lines;
};
Posted& ThePosted() {
    static Posted p;
    return p;
}
std::atomic<bool> g_havePosted{false};

constexpr size_t kLineSize = 4096;
constexpr size_t kPieceSize = 16384;
constexpr uint32_t kStreamStart = 102400;
} // namespace

tagIConsole* TraceConsole = &g_trace;
tagIConsole* OutputConsole = &g_output;
int (*DebugForm_AddMessageHook)(const char*) = nullptr;

void Console_SetLogFiles(const char* outputFile, const char* debugOutputFile) {
    std::lock_guard<std::mutex> hold(g_fileLock);
    auto set = [](bool& have, std::string& name, bool& refused, const char* file) {
        if (!file || name != file) refused = false;
        have = file != nullptr;
        name = file ? file : "";
    };
    set(g_haveOutput, g_outputFile, g_outputRefused, outputFile);
    set(g_haveDebugOutput, g_debugOutputFile, g_debugOutputRefused, debugOutputFile);
}
const char* Console_OutputFile() { return g_haveOutput ? g_outputFile.c_str() : nullptr; }
const char* Console_DebugOutputFile() { return g_haveDebugOutput ? g_debugOutputFile.c_str() : nullptr; }

void Console_FlushPosted() {
    if (!g_havePosted.load(std::memory_order_acquire)) return;
    std::deque<std::pair<TConsole*, std::string>> lines;
    {
        std::lock_guard<std::mutex> hold(ThePosted().lock);
        lines.swap(ThePosted().lines);
        g_havePosted.store(false, std::memory_order_release);
    }
    for (auto& line : lines) line.first->Write(line.second.c_str());
}

void TConsole::Output(const char* format, ...) {
    if (!format) return;
    char text[kLineSize];
    text[0] = '\0';
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);

    if (std::this_thread::get_id() != MainThread()) {
        std::lock_guard<std::mutex> hold(ThePosted().lock);
        ThePosted().lines.emplace_back(this, text);
        g_havePosted.store(true, std::memory_order_release);
        return;
    }
    Console_FlushPosted(); // earlier lines of other threads first
    Write(text);
}

void TConsole::Write(const char* text) {
    // Not under the lock: the pane may print through a console itself.
    if (DebugForm_AddMessageHook) DebugForm_AddMessageHook(text);
    {
        std::lock_guard<std::mutex> hold(g_fileLock);
        const char* file = m_debugOutput ? Console_DebugOutputFile() : Console_OutputFile();
        if (file) {
            if (std::FILE* f = std::fopen(file, "a+")) {
                std::fputs(text, f);
                std::fclose(f);
            } else {
                // The line is skipped; the first time, stderr says why.
                bool& refused = m_debugOutput ? g_debugOutputRefused : g_outputRefused;
                if (!refused)
                    std::fprintf(stderr, "warpline: cannot write the %s file %s: %s\n",
                                 m_debugOutput ? "-debugoutput" : "-output", file, std::strerror(errno));
                refused = true;
            }
        }
    }
    std::fflush(stdout);
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kStreamStart), m_text((char*)MM_ALLOC(kStreamStart, true)) {}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...) {
    if (!format) return;
    char piece[kPieceSize];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(piece, sizeof piece, format, ap);
    va_end(ap);
    if (n < 0) return;
    uint32_t length = uint32_t(n) < kPieceSize ? uint32_t(n) : uint32_t(kPieceSize - 1);
    if (uint64_t(m_length) + length + 2 >= m_capacity) {
        m_capacity += length + 1024;
        m_text = (char*)MM_REALLOC(m_text, m_capacity);
    }
    std::memcpy(m_text + m_length, piece, length);
    m_length += length;
    m_text[m_length] = '\0';
}
