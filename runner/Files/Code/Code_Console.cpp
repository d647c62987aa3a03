// Consoles: TConsole writes each formatted line to its log file, opened and closed per line.
#include "Files/Code/Code_Console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
TConsole g_trace(true);
TConsole g_output(false);
std::string g_outputFile, g_debugOutputFile;
bool g_haveOutput = false, g_haveDebugOutput = false;
} // namespace

tagIConsole* TraceConsole = &g_trace;
tagIConsole* OutputConsole = &g_output;
int (*DebugForm_AddMessageHook)(const char*) = nullptr;

void Console_SetLogFiles(const char* outputFile, const char* debugOutputFile) {
    g_haveOutput = outputFile != nullptr;
    g_outputFile = outputFile ? outputFile : "";
    g_haveDebugOutput = debugOutputFile != nullptr;
    g_debugOutputFile = debugOutputFile ? debugOutputFile : "";
}
const char* Console_OutputFile() { return g_haveOutput ? g_outputFile.c_str() : nullptr; }
const char* Console_DebugOutputFile() { return g_haveDebugOutput ? g_debugOutputFile.c_str() : nullptr; }

void TConsole::Output(const char* format, ...) {
    if (!format) return;
    char text[4096];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);

    if (DebugForm_AddMessageHook) DebugForm_AddMessageHook(text);
    const char* file = m_debugOutput ? Console_DebugOutputFile() : Console_OutputFile();
    if (file) {
        if (std::FILE* f = std::fopen(file, "a+")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    }
    std::fflush(stdout);
}
