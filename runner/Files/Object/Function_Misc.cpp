// Function_Misc: the Misc family of built-ins and its registration.
#include "Files/Object/Function_Misc.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Function_Date.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Support/Support_DLL.h"
#include "Files/Support/Support_Services.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdint>

namespace {
// Every built-in shares this signature: the result value to fill, the self and other instances,
// the argument count and the argument array; the registration tables below take functions of this
// shape.
#define MISC_BUILTIN(name) \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount, ScriptValue* arguments)

// ---- Events ---------------------------------------------------------------------------------

MISC_BUILTIN(F_EventPerform) {
    // The two reals, rounded, are the event type and subtype run on self with other.
    if (!Code_ArgsGiven(result, argumentCount, arguments, 2)) return;
    PerformInstanceEvent(self, other, Code_RoundDouble(arguments[0].real), Code_RoundDouble(arguments[1].real));
}

MISC_BUILTIN(F_EventUser) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    // User event n becomes subtype OTHER_USER0 + n, summed in 64 bits so a huge rounded argument
    // cannot overflow; a sum outside int32 runs nothing. Example: 2.6 rounds to 3, giving
    // OTHER_USER0 + 3.
    int64_t subtype = int64_t(OTHER_USER0) + Code_RoundDouble(arguments[0].real);
    if (subtype >= INT32_MIN && subtype <= INT32_MAX) PerformInstanceEvent(self, other, EVENT_OTHER, int32_t(subtype));
}

MISC_BUILTIN(F_EventPerformObject) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 3)) return;
    // The arguments are the object index, event type and subtype, rounded; that object's handler
    // runs with self and other.
    PerformEvent(self, other, Code_RoundDouble(arguments[0].real), Code_RoundDouble(arguments[1].real),
                 Code_RoundDouble(arguments[2].real));
}

// The current event of the parent of the object whose handler runs: inside an inherited
// handler that object is already the ancestor, so each call climbs one level.
MISC_BUILTIN(F_EventInherited) {
    (void)argumentCount;
    (void)arguments;
    // The result is 0 on every path, so it is set before the early return.
    Code_SetReal(result, 0);
    // Code_ErrorContext holds the object, event type and subtype of the running handler; without
    // that object or a parent that resolves to an object, nothing runs.
    const CObject* owner = VM_FindObject(Code_ErrorContext.objectIndex);
    if (!owner || !VM_FindObject(owner->m_parentIndex)) return;
    PerformEvent(self, other, owner->m_parentIndex, Code_ErrorContext.eventType, Code_ErrorContext.eventSubtype);
}

// ---- Debug output ---------------------------------------------------------------------------

// A value that holds no text prints as string() would show it.
MISC_BUILTIN(F_ShowDebugMessage) {
    (void)self;
    (void)other;
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    // Text goes out unchanged, and a string value with no text prints as an empty line.
    if (Code_ArgIsString(arguments[0])) {
        Misc_ShowDebugMessage(arguments[0].str ? arguments[0].str : "");
        return;
    }
    // Code_ValueToText allocates and grows the buffer through pos and capacity; the buffer is
    // freed here after printing.
    char* buffer = nullptr;
    char* pos = nullptr;
    int capacity = 0;
    Code_ValueToText(&pos, &buffer, &capacity, &arguments[0]);
    Misc_ShowDebugMessage(buffer ? buffer : "");
    if (buffer) MemoryManager_Free(buffer);
}

MISC_BUILTIN(F_ShowDebugOverlay) {
    (void)self;
    (void)other;
    // Only a real argument acts: above 0.5 sets bit value 2 of DebugOverlayFlags, anything else
    // clears it, so 0.5 hides the overlay.
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1) || !Code_ArgIsReal(arguments[0])) return;
    if (arguments[0].real > 0.5) DebugOverlayFlags |= 2u;
    else DebugOverlayFlags &= ~2u;
}

// ---- Variables by name ----------------------------------------------------------------------

// The element index of the array forms: row * 32000 + column, or -1 (the whole value) for
// the plain forms. A rounded index above 31999 is reported and nothing is touched; negative
// indices pass on as they are (-1: the whole value; others read 0 and write nothing).
bool ElementIndex(const ScriptValue* arguments, int32_t dimensions, int32_t* index) {
    *index = -1;
    // Only the array forms carry index arguments, starting at arguments[1]; the plain forms never
    // read it.
    if (dimensions == 0) return true;
    int64_t i = Code_RoundDouble(arguments[1].real), j = 0;
    if (dimensions == 2) j = Code_RoundDouble(arguments[2].real);
    // Only the upper bound is checked here; negative rows or columns pass through.
    if (i > 31999 || j > 31999) {
        Code_Error_ShowRuntime("Array index >= 32000", false);
        return false;
    }
    // Row times 32000 is taken in 64 bits. Example: row 2, column 5 gives 64005; a row of -70000
    // falls below INT32_MIN and becomes -2 on the next line, a negative index other than -1.
    int64_t element = dimensions == 2 ? i * 32000 + j : i;
    *index = element < INT32_MIN ? -2 : int32_t(element);
    return true;
}

// The variable's id from the name argument; -1 for an argument that holds no name.
int32_t NameId(const ScriptValue* argument) {
    // A non-string or text-less name gives -1; every caller then returns without touching the
    // result.
    if (Value_Kind(argument) != VALUE_STRING || !argument->str) return -1;
    return Code_Variable_Id(argument->str);
}

// Global chooses the global table or self's variables; Dimensions (0, 1 or 2) is how many index
// arguments follow the name. Each registered combination is its own instantiation.
template <bool Global, int32_t Dimensions>
MISC_BUILTIN(F_VariableGet) {
    (void)other;
    // The name plus one argument per dimension.
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1 + Dimensions)) return;
    int32_t id = NameId(&arguments[0]), index = -1;
    if (id < 0 || !ElementIndex(arguments, Dimensions, &index)) return;
    ScriptValue value{};
    // The local form needs a self; with none the read counts as failed and the result stays as it
    // was.
    bool ok = Global ? Variable_GetGlobal(id, index, &value) : (self && Variable_GetValue(self, id, index, &value));
    if (ok) {
        // The result takes a copy, then the temporary is freed, so the result owns its own value.
        Code_CopyValue(result, &value);
        Code_FreeValue(&value);
    }
}

template <bool Global, int32_t Dimensions>
MISC_BUILTIN(F_VariableSet) {
    (void)other;
    // The value comes after the name and the indices: for the array2 form, (name, row, column,
    // value) reads arguments[3].
    if (!Code_ArgsGiven(result, argumentCount, arguments, 2 + Dimensions)) return;
    int32_t id = NameId(&arguments[0]), index = -1;
    if (id < 0 || !ElementIndex(arguments, Dimensions, &index)) return;
    const ScriptValue* value = &arguments[1 + Dimensions];
    // The local form with no self writes nothing.
    if (Global) Variable_SetGlobal(id, index, value);
    else if (self) Variable_SetValue(self, id, index, value);
}

template <bool Global>
MISC_BUILTIN(F_VariableExists) {
    (void)other;
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    int32_t id = NameId(&arguments[0]);
    if (id < 0) return;
    ScriptValue value{};
    // Existence is tested by reading the whole value (index -1); the value read is freed at once
    // and only the success becomes 1 or 0.
    bool ok = Global ? Variable_GetGlobal(id, -1, &value) : (self && Variable_GetValue(self, id, -1, &value));
    Code_FreeValue(&value);
    Code_SetReal(result, ok ? 1 : 0);
}

} // namespace

void Misc_ShowDebugMessage(const char* text) {
    // A null text prints as an empty line.
    OutputConsole->Output("%s\n", text ? text : "");
}

void Misc_RegisterFunctions() {
    // Table order is registration order: the four event members, then the window, debug, title,
    // by-name variable and clipboard members.
    static const BuiltinRegistration kMisc[] = {
        {"event_inherited", F_EventInherited, 0},
        {"event_perform", F_EventPerform, 2},
        {"event_user", F_EventUser, 1},
        {"event_perform_object", F_EventPerformObject, 3},
        {"window_handle", F_WindowHandle, 0},
        {"show_debug_message", F_ShowDebugMessage, 1},
        {"show_debug_overlay", F_ShowDebugOverlay, 1},
        {"set_program_priority", F_SetProgramPriority, 1},
        {"set_application_title", F_SetApplicationTitle, 1},
        {"variable_global_exists", F_VariableExists<true>, 1},
        {"variable_global_get", F_VariableGet<true, 0>, 1},
        {"variable_global_array_get", F_VariableGet<true, 1>, 2},
        {"variable_global_array2_get", F_VariableGet<true, 2>, 3},
        {"variable_global_set", F_VariableSet<true, 0>, 2},
        {"variable_global_array_set", F_VariableSet<true, 1>, 3},
        {"variable_global_array2_set", F_VariableSet<true, 2>, 4},
        {"variable_local_exists", F_VariableExists<false>, 1},
        {"variable_local_get", F_VariableGet<false, 0>, 1},
        {"variable_local_array_get", F_VariableGet<false, 1>, 2},
        {"variable_local_array2_get", F_VariableGet<false, 2>, 3},
        {"variable_local_set", F_VariableSet<false, 0>, 2},
        {"variable_local_array_set", F_VariableSet<false, 1>, 3},
        {"variable_local_array2_set", F_VariableSet<false, 2>, 4},
        {"clipboard_has_text", F_ClipboardHasText, 0},
        {"clipboard_set_text", F_ClipboardSetText, 1},
        {"clipboard_get_text", F_ClipboardGetText, 0},
    };
    // The DLL-call members come fourth to 24th; Steam mode leaves them out.
    static const BuiltinRegistration kExternal[] = {
        {"external_define", F_ExternalDefine, -1},
        {"external_call", F_ExternalCall, -1},
        {"external_free", F_ExternalFree, 1},
        {"external_define0", F_ExternalDefine0, 3},
        {"external_call0", F_ExternalCall0, 1},
        {"external_define1", F_ExternalDefine1, 4},
        {"external_call1", F_ExternalCall1, 2},
        {"external_define2", F_ExternalDefine2, 5},
        {"external_call2", F_ExternalCall2, 3},
        {"external_define3", F_ExternalDefine3, 6},
        {"external_call3", F_ExternalCall3, 4},
        {"external_define4", F_ExternalDefine4, 7},
        {"external_call4", F_ExternalCall4, 5},
        {"external_define5", F_ExternalDefine5, 3},
        {"external_call5", F_ExternalCall5, 6},
        {"external_define6", F_ExternalDefine6, 3},
        {"external_call6", F_ExternalCall6, 7},
        {"external_define7", F_ExternalDefine7, 3},
        {"external_call7", F_ExternalCall7, 8},
        {"external_define8", F_ExternalDefine8, 3},
        {"external_call8", F_ExternalCall8, 9},
    };
    // 26 Misc and 21 DLL-call entries make 47; with the date family's 47 this gives the family's
    // 94 built-ins.
    static_assert(sizeof kMisc / sizeof kMisc[0] + sizeof kExternal / sizeof kExternal[0] == 47);
    // The event members go first, then the DLL-call members unless the steam switch is set, then
    // the remaining 22 from window_handle on, keeping the fixed order.
    Code_Function_AddAll(kMisc, 4);
    if (!Runner_Switches.steam) Code_Function_AddAll(kExternal);
    Code_Function_AddAll(kMisc + 4, int32_t(sizeof kMisc / sizeof kMisc[0]) - 4);
    // The date built-ins come last, after every Misc member.
    Date_RegisterFunctions();
}
