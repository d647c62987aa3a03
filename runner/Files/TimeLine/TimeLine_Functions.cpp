// TimeLine_Functions: the time-line built-ins: existence and names, deleting a time line and
// clearing one of its moments, and the built-ins kept for old games.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace {

// The argument's real field is rounded with Code_RoundDouble to make an index.
int32_t IndexArg(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// Gives 1 for an existing time line, 0 otherwise.
void F_TimeLineExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetReal(result, TimeLine_Exists(IndexArg(args[0])) ? 1 : 0);
}

void F_TimeLineGetName(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetStringCopy(result, TimeLine_Name(IndexArg(args[0])));
}

// TimeLine_Add makes no time line, so this always gives -1.
void F_TimeLineAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) Code_SetReal(result, TimeLine_Add());
}

void F_TimeLineDelete(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t index = IndexArg(args[0]);
    // A missing time line reports a runtime error and leaves result unset to 1.
    if (!TimeLine_Exists(index)) return Code_Error_ShowRuntime("Trying to delete non-existing timeline.", false);
    TimeLine_Delete(index);
    Code_SetReal(result, 1);
}

void F_TimeLineMomentClear(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // The second argument is a step, not a place; a missing time line is silently skipped.
    if (CTimeLine* t = TimeLine_Data(IndexArg(args[0]))) t->ClearMoment(IndexArg(args[1]));
}

void F_TimeLineMomentAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Only a trace line is written; no moment is added.
    if (Code_ArgsGiven(result, count, args, 3)) TraceConsole->Output("timeline_moment_add :: deprecated function\n");
}

} // namespace

void TimeLine_RegisterFunctions() {
    // timeline_name and timeline_get_name share one handler; each third field is the count its
    // handler checks with Code_ArgsGiven.
    static const BuiltinRegistration table[] = {
        {"timeline_name", F_TimeLineGetName, 1},     {"timeline_exists", F_TimeLineExists, 1},
        {"timeline_get_name", F_TimeLineGetName, 1}, {"timeline_add", F_TimeLineAdd, 0},
        {"timeline_delete", F_TimeLineDelete, 1},    {"timeline_moment_clear", F_TimeLineMomentClear, 2},
        {"timeline_moment_add", F_TimeLineMomentAdd, 3},
    };
    Code_Function_AddAll(table);
}
