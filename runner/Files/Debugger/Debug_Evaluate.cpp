// Debug_Evaluate: quiet evaluation of debugger expressions.
#include "Files/Debugger/Debug_Evaluate.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Option/Option_Main.h"

namespace {
// Made on first use and kept until Debug_FreeEvaluationInstance deletes it.
CInstance* g_instance = nullptr;
constexpr const char* kUnable = "Unable to evaluate";
} // namespace

CInstance* Debug_EvaluationInstance() {
    if (!g_instance) g_instance = new CInstance(0, 0, 0, 0, false);
    return g_instance;
}

void Debug_FreeEvaluationInstance() {
    delete g_instance;
    g_instance = nullptr;
}

namespace {
// Errors neither shown nor fatal while it lives; the flags as they were afterwards.
struct Quiet {
    // The members take the current flags before the constructor body changes them, so the
    // destructor puts back exactly what was set.
    bool showErrors = Runner_Switches.showErrors;
    bool quiet = Code_Error_Quiet;
    Quiet() {
        Runner_Switches.showErrors = false;
        Code_Error_Quiet = true;
        // A pending compile error is cleared on entry, so an earlier one cannot fail this
        // evaluation, and again on exit, so this one's does not linger.
        Code_Error_CompilePending = false;
    }
    ~Quiet() {
        Code_Error_CompilePending = false;
        Code_Error_Quiet = quiet;
        Runner_Switches.showErrors = showErrors;
    }
};

// Always returns false, so callers can return its result directly.
bool Unable(ScriptValue* out) {
    Code_FreeValue(out);
    *out = ScriptValue{};
    Code_SetStringCopy(out, kUnable);
    return false;
}
} // namespace

CCode* Debug_Compile(const char* text, const char* name) {
    Quiet quiet;
    auto* code = new CCode(text ? text : "", true);
    // A compile that reports success but leaves an error pending still fails: the code is deleted
    // and null returned.
    if (code->Compile(name) && !Code_Error_CompilePending) return code;
    delete code;
    return nullptr;
}

bool Debug_Run(CCode* code, CInstance* instance, ScriptValue* out) {
    Code_FreeValue(out);
    *out = ScriptValue{};
    if (!code) return Unable(out);
    Quiet quiet;
    if (!Code_ExecuteOrError(instance, instance, code, out) || Code_Error_CompilePending) return Unable(out);
    return true;
}

bool Debug_Evaluate(const char* text, const char* name, CInstance* instance, ScriptValue* out) {
    CCode* code = Debug_Compile(text, name);
    bool ok = Debug_Run(code, instance, out);
    // When compiling failed, code is null here and Debug_Run has already reported it.
    delete code;
    return ok;
}
