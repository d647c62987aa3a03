// Variable_Code: the built-in variables of the running code.
#include "Files/Language/Variable_Code.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <iterator>

namespace {
using global_variable::Checked;

// The script arguments.
bool GetArgumentRelative(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Action_RelativeFlag ? 1 : 0);
}
bool GetArgument(CInstance*, int32_t index, ScriptValue* out) {
    Code_FillArgumentSlots();
    // The index must be under both the number of arguments passed and the 16 slots: with 3
    // arguments, argument[3] raises the runtime error and reads as 0.
    if (index < 0 || index >= ScriptArgumentCount || index > 15) {
        Code_Error_ShowRuntime("illegal access of argument, argument is not provided to script", true);
        return Code_SetReal(out, 0);
    }
    Code_CopyValue(out, &ScriptArgumentSlots[index]);
    return true;
}
bool SetArgument(CInstance*, int32_t index, const ScriptValue* in) {
    Code_FillArgumentSlots();
    // An index below 0 or above 15 writes slot 0 instead of failing, so argument[-1] = v or
    // argument[20] = v sets argument0.
    int32_t k = index < 0 || index > 15 ? 0 : index;
    ScriptValue& slot = ScriptArgumentSlots[k];
    // Assigning a slot to itself returns early, since freeing the slot first would destroy the
    // value about to be copied.
    if (&slot == in) return true;
    // Only the in-use mark grows, not ScriptArgumentCount: after argument[5] = v with 3 arguments
    // passed, reading argument[5] still raises the error.
    if (k >= ScriptArgumentSlotsInUse) ScriptArgumentSlotsInUse = k + 1;
    Code_FreeValue(&slot);
    // The freed slot is reset to an empty value before the copy, so the copy does not start from
    // the freed contents.
    slot = ScriptValue{};
    Code_CopyValue(&slot, in);
    return true;
}
template <int K> bool GetArgumentK(CInstance*, int32_t index, ScriptValue* out) {
    Code_FillArgumentSlots();
    // Reads element index of the array held in slot K, with no check against ScriptArgumentCount,
    // unlike argument[].
    Code_GetArrayElement(out, &ScriptArgumentSlots[K], index);
    return true;
}
template <int K> bool SetArgumentK(CInstance*, int32_t index, const ScriptValue* in) {
    Code_FillArgumentSlots();
    // Like SetArgument, this raises only the in-use mark, here to K + 1 (argument3[i] = v marks 4
    // slots), before writing the array element.
    if (K >= ScriptArgumentSlotsInUse) ScriptArgumentSlotsInUse = K + 1;
    Code_SetArrayElement(&ScriptArgumentSlots[K], in, index);
    return true;
}
bool GetArgumentCount(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, ScriptArgumentCount);
}

// The running event.
template <int32_t CodeErrorContext::*F> bool GetEvent(CInstance*, int32_t, ScriptValue* out) {
    // Each event variable is this one template bound to a different field of Code_ErrorContext,
    // read as a real.
    return Code_SetReal(out, Code_ErrorContext.*F);
}
bool GetSecureMode(CInstance*, int32_t, ScriptValue* out) {
    // secure_mode is read-only and reads 0 whatever the state.
    return Code_SetReal(out, 0);
}

// The error state.
bool GetErrorOccurred(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Code_Error_Occurred ? 1 : 0);
}
// Not rounded: 0.5 already sets it.
bool SetErrorOccurred(CInstance*, int32_t, const ScriptValue* in) {
    // Only the real field is read, whatever kind of value was assigned.
    Code_Error_Occurred = in->real >= 0.5;
    return true;
}
bool GetErrorLast(CInstance*, int32_t, ScriptValue* out) {
    // The getter returns a copy of the last error text.
    return Code_SetStringCopy(out, Code_Error_LastText);
}
bool SetErrorLast(CInstance*, int32_t, const ScriptValue* in) {
    // Any value assigned is first turned to text, so assigning a number stores its text form.
    Code_Error_SetLastText(Code_ArgText(*in));
    return true;
}
} // namespace

void Variable_Code_RegisterArguments() {
    static const BuiltinVariableDef entries[] = {
        {"argument_relative", Checked<GetArgumentRelative>, nullptr},
        {"argument", Checked<GetArgument>, Checked<SetArgument>},
        {"argument0", Checked<GetArgumentK<0>>, Checked<SetArgumentK<0>>},
        {"argument1", Checked<GetArgumentK<1>>, Checked<SetArgumentK<1>>},
        {"argument2", Checked<GetArgumentK<2>>, Checked<SetArgumentK<2>>},
        {"argument3", Checked<GetArgumentK<3>>, Checked<SetArgumentK<3>>},
        {"argument4", Checked<GetArgumentK<4>>, Checked<SetArgumentK<4>>},
        {"argument5", Checked<GetArgumentK<5>>, Checked<SetArgumentK<5>>},
        {"argument6", Checked<GetArgumentK<6>>, Checked<SetArgumentK<6>>},
        {"argument7", Checked<GetArgumentK<7>>, Checked<SetArgumentK<7>>},
        {"argument8", Checked<GetArgumentK<8>>, Checked<SetArgumentK<8>>},
        {"argument9", Checked<GetArgumentK<9>>, Checked<SetArgumentK<9>>},
        {"argument10", Checked<GetArgumentK<10>>, Checked<SetArgumentK<10>>},
        {"argument11", Checked<GetArgumentK<11>>, Checked<SetArgumentK<11>>},
        {"argument12", Checked<GetArgumentK<12>>, Checked<SetArgumentK<12>>},
        {"argument13", Checked<GetArgumentK<13>>, Checked<SetArgumentK<13>>},
        {"argument14", Checked<GetArgumentK<14>>, Checked<SetArgumentK<14>>},
        {"argument15", Checked<GetArgumentK<15>>, Checked<SetArgumentK<15>>},
        {"argument_count", Checked<GetArgumentCount>, nullptr},
    };
    // The count is checked at compile time, so adding or removing a row also needs this assert and
    // the header's count of 19 changed.
    static_assert(std::size(entries) == 19);
    Variable_RegisterBuiltIns(entries, int32_t(std::size(entries)));
}

void Variable_Code_RegisterEvents() {
    using E = CodeErrorContext;
    static const BuiltinVariableDef entries[] = {
        {"event_type", Checked<GetEvent<&E::eventType>>, nullptr},
        {"event_number", Checked<GetEvent<&E::eventSubtype>>, nullptr},
        {"event_object", Checked<GetEvent<&E::objectIndex>>, nullptr},
        {"event_action", Checked<GetEvent<&E::actionNumber>>, nullptr},
        {"secure_mode", Checked<GetSecureMode>, nullptr},
        {"error_occurred", Checked<GetErrorOccurred>, Checked<SetErrorOccurred>},
        {"error_last", Checked<GetErrorLast>, Checked<SetErrorLast>},
    };
    // The same compile-time guard for the 7 event and error rows.
    static_assert(std::size(entries) == 7);
    Variable_RegisterBuiltIns(entries, int32_t(std::size(entries)));
}
