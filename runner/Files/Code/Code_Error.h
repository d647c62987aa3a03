// Code_Error: the one sink for errors of the running game, the run-time report that names
// where an error happened, the wording of compile errors, and the assertion hook. Values and
// arrays report through this interface; the report that names events, objects and time lines is
// written above the world (Files/Language/Code_ErrorReport.cpp).
//
// Errors are reported and the producer returns normally; nothing is thrown. After the first
// fatal error every later report is ignored while the frame loop winds down, and the game
// ends through the room-change request -400.
#pragma once
#include <cstdint>
#include <string>

struct tagIConsole;

// Error state. The flag that shows the error form is Runner_Switches.showErrors (cleared for
// the whole run by "-noerrors", and by the debugger while it evaluates a watch); every error
// is fatal while Options.allErrorsFatal is set.
extern bool Code_Error_Quiet;          // no console line (the debugger evaluating a watch)
extern bool Code_Error_FatalReported;  // the first fatal error has been reported
extern bool Code_Error_Occurred;       // `error_occurred`
extern char* Code_Error_LastText;      // `error_last`: a memory-manager block, or null
extern bool Code_Error_CompilePending; // a compile error was kept since the flag was cleared
extern char* Code_Error_CompileText;   // its message (a memory-manager block), or null

// Keeps a copy of text as the last error text (null frees it). text may be the kept text.
void Code_Error_SetLastText(const char* text);
// Clears the compile error pending flag (start of a compilation, Code_Execute).
void Code_Error_ClearCompilePending();
// Every flag back to its start and both texts freed (process start state; tests).
void Code_Error_ResetState();

// Where the running code is, as the event dispatch keeps it for the report. eventType -1
// names a shader whose compilation failed, 100000 a time-line moment (subtype its step,
// objectIndex the time line); actionNumber counts from 0.
struct CodeErrorContext {
    int32_t eventType = 0;
    int32_t eventSubtype = 0;
    int32_t objectIndex = 0;
    int32_t actionNumber = 0;
    const char* shaderName = nullptr; // the failed shader (eventType -1)
    bool fragmentFailed = false;      // its fragment shader failed, not its vertex shader
};
extern CodeErrorContext Code_ErrorContext;

// A place in running bytecode as the report names it: the code's name, a line and its text.
struct CodeErrorPlace {
    std::string name;
    int32_t line = 0;
    std::string lineText;
};
enum class CodeErrorList { Locals, Self, Globals };
// What the report reads of the bytecode interpreter and of the variable lists. The default
// says that no bytecode runs and that no list has variables; the interpreter sets its own
// when it lands.
struct CodeErrorSource {
    // The running bytecode, false when none runs. callDepth counts the script calls below the
    // outermost code; contextLine is the line number the interpreter's context keeps.
    bool (*running)(CodeErrorPlace* current, int32_t* callDepth, int32_t* contextLine);
    // The n-th calling frame from the innermost outward (n from 0), with the line of its
    // return position; false when that frame has no code.
    bool (*caller)(int32_t n, CodeErrorPlace* frame);
    // Whether the list holds variables (Self: the running code's self instance), and its dump.
    bool (*hasVariables)(CodeErrorList list);
    void (*dumpVariables)(CodeErrorList list, tagIConsole* console);
};
extern CodeErrorSource Code_Error_Source;

// The debugger window's status refresh, set while that window exists (null: none).
extern void (*DebugForm_UpdateStatusHook)();

// The sink: leaves full screen, shows the error form (when errors are shown; Abort makes a
// non-fatal error fatal), clears the input state, keeps the text for `error_last`, writes
// "ERROR!!! :: <text>" on the output console (unless quiet) and sets `error_occurred`. A
// fatal error sets the room-change request to -400 and posts quit, once per run.
void Code_Error_Report(const char* text, bool fatal);
// A run-time error: the headline (event, time-line moment or shader), the place in running
// bytecode and its call stack, through Code_Error_Report; then the variables of the running
// code on the output console. A null text counts as empty.
void Code_Error_ShowRuntime(const char* text, bool fatal);
// The script-error sink of native code and of the value and array routines: a fatal run-time
// error (printf-style, cut at 1023 bytes), the run-time report, then the process ends with
// exit code 255. While the debugger evaluates an expression (Code_Error_Quiet) it only sets
// the compile error pending flag and returns.
void VM_ScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the error form with text; true when the player chose Abort.
bool Code_Error_ShowForm(const char* text, bool canIgnore);
// The text as the error form shows it: a rule of underscores, then text with each line end
// (CR, LF, and a CR or LF directly after one) made one CR LF and each tab seven blanks.
std::string Code_Error_FormText(const char* text);
// Keeps the first compile error since the pending flag was cleared, worded with its line
// and column: code is the compiled text, program is true for a program (false: an
// expression), position a byte offset into code (clamped to the text).
void Code_Error_CompileMessage(const char* code, bool program, int32_t position, const char* message);

// The assertion hook the physics glue calls: nothing by default. "-debug" installs
// Code_Error_AssertCallback, which reports a failed assertion as a non-fatal run-time error.
extern void (*Code_Error_AssertHook)(bool condition, const wchar_t* text);
void Code_Error_AssertCallback(bool condition, const wchar_t* text);
void Code_Error_InstallAssertCallback();
