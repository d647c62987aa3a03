// Debug_Evaluate: quiet evaluation of debugger expressions.
#include "Files/Debugger/Debug_Evaluate.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Option/Option_Main.h"

namespace {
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

bool Debug_Evaluate(const char* text, const char* name, CInstance* instance, ScriptValue* out) {
    Code_FreeValue(out);
    *out = ScriptValue{};
    bool showErrors = Runner_Switches.showErrors;
    bool quiet = Code_Error_Quiet;
    Runner_Switches.showErrors = false;
    Code_Error_Quiet = true;
    Code_Error_CompilePending = false;

    bool ok = false;
    auto* code = new CCode(text ? text : "", true);
    if (code->Compile(name) && !Code_Error_CompilePending) {
        ok = Code_ExecuteOrError(instance, instance, code, out) && !Code_Error_CompilePending;
    }
    delete code;

    Code_Error_CompilePending = false;
    Code_Error_Quiet = quiet;
    Runner_Switches.showErrors = showErrors;
    if (!ok) {
        Code_FreeValue(out);
        Code_SetStringCopy(out, kUnable);
    }
    return ok;
}
