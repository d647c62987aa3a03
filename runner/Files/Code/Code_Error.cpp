// Code_Error: the error state and texts, the script-error sink of values and arrays, the
// assertion hook. The report itself reads the world and lives above it (Code_ErrorReport).
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool Code_Error_Quiet = false;
bool Code_Error_FatalReported = false;
bool Code_Error_Occurred = false;
char* Code_Error_LastText = nullptr;
bool Code_Error_CompilePending = false;
char* Code_Error_CompileText = nullptr;

CodeErrorContext Code_ErrorContext;

void (*DebugForm_UpdateStatusHook)() = nullptr;

void VM_ScriptError(const char* format, ...) {
    if (Code_Error_Quiet) {
        Code_Error_CompilePending = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Code_Error_ShowRuntime(text, true);
    std::exit(-1);
}

namespace {
void AssertNothing(bool, const wchar_t*) {}

// The text an assertion report adds after the assertion's own; nothing writes it.
char g_assertContext[256];

// A wide text as UTF-8 (code points above U+FFFF and surrogates become U+FFFD).
std::string WideToUtf8(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        uint32_t c = uint32_t(*text);
        if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        char bytes[4];
        char* end = bytes;
        Utf8_Encode(&end, uint16_t(c));
        out.append(bytes, size_t(end - bytes));
    }
    return out;
}

} // namespace

void (*Code_Error_AssertHook)(bool, const wchar_t*) = AssertNothing;

void Code_Error_SetLastText(const char* text) {
    char* copy = text ? MM_STRDUP(text) : nullptr; // text may be the block freed here
    MemoryManager_Free(Code_Error_LastText);
    Code_Error_LastText = copy;
}

void Code_Error_ClearCompilePending() { Code_Error_CompilePending = false; }

void Code_Error_ResetState() {
    Code_Error_Quiet = false;
    Code_Error_FatalReported = false;
    Code_Error_Occurred = false;
    Code_Error_CompilePending = false;
    MemoryManager_Free(Code_Error_LastText);
    MemoryManager_Free(Code_Error_CompileText);
    Code_Error_LastText = Code_Error_CompileText = nullptr;
    Code_ErrorContext = CodeErrorContext{};
    Code_Error_AssertHook = AssertNothing;
}

std::string Code_Error_FormText(const char* text) {
    static const char head[] = "\r\n___________________________________________\r\n";
    static_assert(sizeof head - 1 == 2 + 43 + 2);
    if (!text) text = "";
    auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
    // Measured first, so the buffer holds the whole expansion whatever the text holds.
    size_t size = sizeof head - 1;
    for (const char* p = text; *p; ++p) {
        if (isEnd(*p)) {
            size += 2;
            if (isEnd(p[1])) ++p;
        } else {
            size += *p == '\t' ? 7 : 1;
        }
    }
    std::string out(size, '\0');
    size_t at = 0;
    auto put = [&](const char* s, size_t n) {
        std::memcpy(&out[at], s, n);
        at += n;
    };
    put(head, sizeof head - 1);
    for (const char* p = text; *p; ++p) {
        if (isEnd(*p)) {
            put("\r\n", 2);
            if (isEnd(p[1])) ++p;
        } else if (*p == '\t') {
            put("       ", 7);
        } else {
            put(p, 1);
        }
    }
    return out;
}

void Code_Error_AssertCallback(bool condition, const wchar_t* text) {
    if (condition) return;
    char report[1024];
    std::snprintf(report, sizeof report, "%s %s", WideToUtf8(text).c_str(), g_assertContext);
    Code_Error_ShowRuntime(report, false);
}

void Code_Error_InstallAssertCallback() {
    Code_Error_AssertHook = Code_Error_AssertCallback;
    g_assertContext[0] = '\0';
}
