// Code_ErrorReport: the error sink's report: the error form, the run-time headline that names
// the event, object or time line where an error happened, the call stack and variable dumps of
// running bytecode, and the wording of compile errors. Values and arrays below the world report
// through Code_Error.h; this is where those reports meet the world.
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/IO/IO_ErrorForm.h"
#include "Files/IO/IO_Services.h"
#include "Files/Language/Code_VM.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Run/Run_EventName.h"
#include "Files/Run/Run_Frame.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

CodeErrorSource Code_Error_Source = {VM_ErrorRunning, VM_ErrorCaller, Variable_ErrorHasList,
                                     Variable_ErrorDumpList};

namespace {
const char kHashRule[] = "############################################################################################";
const char kDashRule[] = "--------------------------------------------------------------------------------------------";
static_assert(sizeof kHashRule == 93 && sizeof kDashRule == 93);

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

// Reports after a fatal one are dropped entirely, since Code_Error_FatalReported stays set once a
// fatal report ends. Options.allErrorsFatal turns every report fatal before the form is asked.
void Code_Error_Report(const char* text, bool fatal) {
    if (Code_Error_FatalReported) return;
    if (Options.allErrorsFatal) fatal = true;
    Graphics_LeaveFullScreen();
    if (DebugForm_UpdateStatusHook) DebugForm_UpdateStatusHook();
    // The form is shown only when showErrors is set, and it may be ignored only for a non-fatal
    // error; a form result of 1 makes the error fatal from here on.
    if (Runner_Switches.showErrors && Code_Error_ShowForm(text, !fatal)) fatal = true;
    IO_Clear();
    // From here on the kept copy: text may have been the previous copy, freed just now.
    Code_Error_SetLastText(text);
    text = Code_Error_LastText;
    if (!Code_Error_Quiet) OutputConsole->Output("ERROR!!! :: %s\n", text ? text : "");
    Code_Error_Occurred = true;
    // A fatal report sets the latch that drops later reports, requests the fatal room change and
    // posts the quit.
    if (fatal) {
        Code_Error_FatalReported = true;
        Run_RoomChangeRequest = ROOM_CHANGE_FATAL;
        PostQuit();
    }
}

// The form's text points into shown, which dies when this returns, and canIgnore controls whether
// the form offers to go on.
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

// The headline depends on the event type: -1 gives a shader compile failure (fragment or vertex by
// fragmentFailed), 100000 a time line, where the subtype is the time step and objectIndex the time
// line, and any other type an object's event. Action numbers show one-based: actionNumber 0 prints
// as "action number 1". A headline longer than the buffer is cut by snprintf.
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

    // The latch is read before this report, because a fatal report sets it; that report still
    // dumps its variables, and only reports after an earlier fatal one skip the dump.
    bool ignored = Code_Error_FatalReported;
    {
        TErrStreamConsole report;
        report.Output("%s\n", kHashRule);
        report.Output("%s\n", headline);
        CodeErrorPlace at;
        int32_t depth = 0, contextLine = 0;
        // When no bytecode is running, the location line and the call stack are left out and only
        // the headline sits between the rules.
        bool running = Code_Error_Source.running(&at, &depth, &contextLine);
        if (running) report.Output(" at %s (line %d) - %s\n", at.name.c_str(), at.line, at.lineText.c_str());
        report.Output("%s\n", kHashRule);
        // The stack lists the running place with its context line, then up to depth callers, and
        // stops at the first caller the source cannot give.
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
        // The collected text is handed over while report is still alive; Code_Error_Report keeps
        // its own copy.
        Code_Error_Report(report.m_text, fatal);
    }

    // A report the fatal latch ignored prints nothing, its variables neither.
    if (ignored || Code_Error_Quiet) return;
    // Locals, then self, then globals, each only when the source has that list; the dumps go to
    // the console, not to the report or the form.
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

// Full screen is left even when an earlier error of the same compilation is pending and this one
// is dropped.
void Code_Error_CompileMessage(const char* code, bool program, int32_t position, const char* message) {
    Graphics_LeaveFullScreen();
    if (Code_Error_CompilePending) return; // only the first error of a compilation counts
    Code_Error_CompilePending = true;
    if (!code) code = "";
    if (!message) message = "";
    int64_t length = int64_t(std::strlen(code));
    // The position is clamped to the text, so a negative position points at the start and one past
    // the end points at the end.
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

    // A program error shows the line number and that line's text; an expression error shows the
    // whole expression and only the column.
    std::string text =
        program ? Format("Error in code at line %d:\n   %s\n\nat position %d: %s", line, lineText.c_str(), column + 1,
                         message)
                : Format("Error in expression: %s\n position %d: %s", code, column + 1, message);
    // The block is reused when it is large enough.
    MemoryManager_ReAllocField((void**)&Code_Error_CompileText, uint32_t(text.size() + 1), __FILE__, __LINE__);
    // This kept text is what Code_ExecuteOrReport shows after Code_Execute fails.
    std::memcpy(Code_Error_CompileText, text.c_str(), text.size() + 1);
}
