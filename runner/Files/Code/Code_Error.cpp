// Code_Error: the error sink, the run-time report, compile-error wording, the assertion hook.
#include "Files/Code/Code_Error.h"
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/IO_ErrorForm.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_EventName.h"
#include "Files/Run/Run_Frame.h"
#include "Files/TimeLine/TimeLine_Main.h"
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

CodeErrorSource Code_Error_Source = {VM_ErrorRunning, VM_ErrorCaller, Variable_ErrorHasList,
                                     Variable_ErrorDumpList};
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

const char kHashRule[] = "############################################################################################";
const char kDashRule[] = "--------------------------------------------------------------------------------------------";
static_assert(sizeof kHashRule == 93 && sizeof kDashRule == 93);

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

// The whole formatted text, however long.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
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

void Code_Error_Report(const char* text, bool fatal) {
    if (Code_Error_FatalReported) return;
    if (Options.allErrorsFatal) fatal = true;
    Graphics_LeaveFullScreen();
    if (DebugForm_UpdateStatusHook) DebugForm_UpdateStatusHook();
    if (Runner_Switches.showErrors && Code_Error_ShowForm(text, !fatal)) fatal = true;
    IO_Clear();
    // From here on the kept copy: text may have been the previous copy, freed just now.
    Code_Error_SetLastText(text);
    text = Code_Error_LastText;
    if (!Code_Error_Quiet) OutputConsole->Output("ERROR!!! :: %s\n", text ? text : "");
    Code_Error_Occurred = true;
    if (fatal) {
        Code_Error_FatalReported = true;
        Run_RoomChangeRequest = ROOM_CHANGE_FATAL;
        PostQuit();
    }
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

bool Code_Error_ShowForm(const char* text, bool canIgnore) {
    Graphics_LeaveFullScreen();
    std::string shown = Code_Error_FormText(text);
    ErrorForm& form = ErrorForm_Get();
    form.text = shown.c_str();
    form.canIgnore = canIgnore;
    int result = form.Show();
    form.text = nullptr; // the caller's text is gone after this
    return result == 1;
}

void Code_Error_ShowRuntime(const char* text, bool fatal) {
    if (!text) text = "";
    const CodeErrorContext& c = Code_ErrorContext;
    const char* prefix = fatal ? "FATAL " : "";
    char headline[32768];
    if (c.eventType == -1) {
        const char* head = c.fragmentFailed ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                            : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        std::snprintf(headline, sizeof headline, "%s%s\n\n\n%s\n", head, c.shaderName ? c.shaderName : "", text);
    } else if (c.eventType == 100000) {
        std::snprintf(headline, sizeof headline, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      prefix, c.actionNumber + 1, c.eventSubtype, TimeLine_Name(c.objectIndex), text);
    } else {
        // Both names may share one buffer of their owners, so the event name is copied first.
        std::string event = EventName_Full(c.eventType, c.eventSubtype);
        std::snprintf(headline, sizeof headline, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s",
                      prefix, c.actionNumber + 1, event.c_str(), Object_Name(c.objectIndex), text);
    }

    bool ignored = Code_Error_FatalReported;
    {
        TErrStreamConsole report;
        report.Output("%s\n", kHashRule);
        report.Output("%s\n", headline);
        CodeErrorPlace at;
        int32_t depth = 0, contextLine = 0;
        bool running = Code_Error_Source.running(&at, &depth, &contextLine);
        if (running) report.Output(" at %s (line %d) - %s\n", at.name.c_str(), at.line, at.lineText.c_str());
        report.Output("%s\n", kHashRule);
        if (running && depth > 0) {
            report.Output("%s\n", kDashRule);
            report.Output("stack frame is\n%s (line %d)\n", at.name.c_str(), contextLine);
            for (int32_t n = 0; n < depth; ++n) {
                CodeErrorPlace frame;
                if (!Code_Error_Source.caller(n, &frame)) break;
                report.Output("called from - %s (line %d) - %s\n", frame.name.c_str(), frame.line,
                              frame.lineText.c_str());
            }
        }
        Code_Error_Report(report.m_text, fatal);
    }

    // A report the fatal latch ignored prints nothing, its variables neither.
    if (ignored || Code_Error_Quiet) return;
    static const struct {
        CodeErrorList list;
        const char* title;
    } dumps[] = {{CodeErrorList::Locals, "Local Variables : \n"},
                 {CodeErrorList::Self, "Self Variables : \n"},
                 {CodeErrorList::Globals, "Global Variables : \n"}};
    for (const auto& d : dumps) {
        if (!Code_Error_Source.hasVariables(d.list)) continue;
        OutputConsole->Output("%s\n", kDashRule);
        OutputConsole->Output("%s", d.title);
        Code_Error_Source.dumpVariables(d.list, OutputConsole);
    }
}

void Code_Error_CompileMessage(const char* code, bool program, int32_t position, const char* message) {
    Graphics_LeaveFullScreen();
    if (Code_Error_CompilePending) return; // only the first error of a compilation counts
    Code_Error_CompilePending = true;
    if (!code) code = "";
    if (!message) message = "";
    int64_t length = int64_t(std::strlen(code));
    int64_t at = position < 0 ? 0 : position > length ? length : position;

    int32_t line = 1, column = 0;
    int64_t lineStart = 0;
    for (int64_t i = 0; i < at; ++i) {
        if (code[i] == '\n') {
            ++line;
            column = 0;
            lineStart = i + 1;
        } else if (code[i] != '\r') {
            ++column;
        }
    }
    const char* lineEnd = std::strchr(code + lineStart, '\n');
    std::string lineText(code + lineStart, lineEnd ? size_t(lineEnd - (code + lineStart)) : std::strlen(code + lineStart));

    std::string text =
        program ? Format("Error in code at line %d:\n   %s\n\nat position %d: %s", line, lineText.c_str(), column + 1,
                         message)
                : Format("Error in expression: %s\n position %d: %s", code, column + 1, message);
    // The block is reused when it is large enough.
    MemoryManager_ReAllocField((void**)&Code_Error_CompileText, uint32_t(text.size() + 1), __FILE__, __LINE__);
    std::memcpy(Code_Error_CompileText, text.c_str(), text.size() + 1);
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
