// Function_Interaction: the interaction family of built-ins: keyboard and mouse checks, the
// key map, clearing and waiting for input, Num Lock and synthetic keys. The family's
// registration (Interaction_RegisterFunctions) is declared by the IO door.
#pragma once
#include <cstdint>

struct ScriptValue;
class CInstance;

#define INTERACTION_BUILTIN(name) \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
INTERACTION_BUILTIN(F_KeyboardCheck);
INTERACTION_BUILTIN(F_KeyboardCheckPressed);
INTERACTION_BUILTIN(F_KeyboardCheckReleased);
INTERACTION_BUILTIN(F_KeyboardCheckDirect);
INTERACTION_BUILTIN(F_MouseCheckButton);
INTERACTION_BUILTIN(F_MouseCheckButtonPressed);
INTERACTION_BUILTIN(F_MouseCheckButtonReleased);
INTERACTION_BUILTIN(F_MouseWheelUp);
INTERACTION_BUILTIN(F_MouseWheelDown);
INTERACTION_BUILTIN(F_KeyboardSetMap);
INTERACTION_BUILTIN(F_KeyboardGetMap);
INTERACTION_BUILTIN(F_KeyboardUnsetMap);
INTERACTION_BUILTIN(F_KeyboardClear);
INTERACTION_BUILTIN(F_MouseClear);
INTERACTION_BUILTIN(F_IoClear);
INTERACTION_BUILTIN(F_IoHandle);
INTERACTION_BUILTIN(F_KeyboardWait);
INTERACTION_BUILTIN(F_MouseWait);
INTERACTION_BUILTIN(F_KeyboardGetNumlock);
INTERACTION_BUILTIN(F_KeyboardSetNumlock);
INTERACTION_BUILTIN(F_KeyboardKeyPress);
INTERACTION_BUILTIN(F_KeyboardKeyRelease);
INTERACTION_BUILTIN(F_DeviceMouseDbclickEnable);
#undef INTERACTION_BUILTIN

// The double-click setting (device_mouse_dbclick_enable); nothing else reads it.
extern bool Interaction_DoubleClick;
// Keyboard and mouse waits sleep this long between pumps (microseconds).
extern uint64_t Interaction_WaitMicroseconds;
