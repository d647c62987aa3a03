// Script_Functions: the script built-ins: whether a script exists, its name and text, and
// running a script chosen at run time.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Services.h"
#include "Files/Script/Script_Main.h"

#include <algorithm>

namespace {

// Script indices arrive as reals and are rounded to the nearest integer, so 2.6 selects script 3.
int32_t IndexArg(const ScriptValue& v) { return Code_RoundDouble(v.real); }

void F_ScriptExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // args[0] is read only when Code_ArgsGiven accepts the count; the answer is the real 1 or 0.
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetReal(result, Script_Exists(IndexArg(args[0])) ? 1 : 0);
}

void F_ScriptGetName(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The name is copied into the result, so the result does not point into the registry's name.
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetStringCopy(result, Script_Name(IndexArg(args[0])));
}

void F_ScriptGetText(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const CScript* script = Script_Data(IndexArg(args[0]));
    // A free slot or an index outside the registry gives the empty string instead of an error.
    const char* text = script ? script->GetText() : nullptr;
    Code_SetStringCopy(result, text ? text : "");
}

} // namespace

bool Script_ExecuteFor(int32_t index, CInstance* self, CInstance* other, int32_t argumentCount,
                       const ScriptValue* arguments, ScriptValue* result) {
    // The script gets copies, so that whatever it does to its arguments leaves the caller's.
    ScriptValue copies[kMaxScriptArguments] = {};
    // A negative count becomes 0 and more than 16 is cut to 16, so the copies array is never
    // overrun; values past the sixteenth are ignored.
    const int32_t n = std::clamp(argumentCount, 0, kMaxScriptArguments);
    for (int32_t i = 0; i < n; ++i) Code_CopyValue(&copies[i], &arguments[i]);
    ScriptValue local{};
    ScriptArgumentList list{n, copies};
    // When the script is missing nothing runs and nothing is reported; result still takes the
    // zero-initialised local value and false is returned.
    const bool ran = Script_Exists(index);
    if (ran && !Script_Perform(index, self, other, n, &local, &list))
        Code_Error_ShowRuntime(Code_Error_CompileText ? Code_Error_CompileText : "", false);
    Code_FreeValue(result);
    *result = local; // moved: what the script gave back is the result's now
    // All 16 copies are released, including the unused ones, which were zero-initialised.
    for (ScriptValue& c : copies) Code_FreeValue(&c);
    return ran;
}

void F_ScriptExecute(ScriptValue* result, CInstance* self, CInstance* other, int32_t count, ScriptValue* args) {
    // Without arguments there is no script to run.
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t index = IndexArg(args[0]);
    if (!Script_Exists(index)) return Code_Error_ShowRuntime("Trying to execute non-existing script.", false);
    // args[0] is the index, so a call with 4 values gives the script 3 arguments; with 20 values
    // it gets 15.
    const int32_t n = std::min(count, kMaxScriptArguments) - 1;
    // The global argument count is swapped for the run and restored afterwards, so the calling
    // code sees its own count again.
    const int32_t savedCount = ScriptArgumentCount;
    ScriptArgumentCount = n;
    Script_ExecuteFor(index, self, other, n, args + 1, result);
    ScriptArgumentCount = savedCount;
}

void Script_RegisterFunctions() {
    // script_name and script_get_name share one handler; script_execute is registered with -1, as
    // its argument count varies.
    static const BuiltinRegistration table[] = {
        {"script_name", F_ScriptGetName, 1},     {"script_exists", F_ScriptExists, 1},
        {"script_get_name", F_ScriptGetName, 1}, {"script_get_text", F_ScriptGetText, 1},
        {"script_execute", F_ScriptExecute, -1},
    };
    Code_Function_AddAll(table);
}
