// Function_Interaction: the keyboard and mouse built-ins. All but the five that ask the
// system (direct key test, Num Lock, synthetic keys) read or change the frame's input state,
// so they answer the same way for the whole step.
#include "Files/IO/Function_Interaction.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

// Changed only by device_mouse_dbclick_enable.
bool Interaction_DoubleClick = false;
// The sleep between message pumps while waiting: 50000 microseconds is 50 ms.
uint64_t Interaction_WaitMicroseconds = 50000;

namespace {
// mb_none 0: no button has the flag; mb_any -1: one has; 1..3 that button.
bool ButtonTest(bool (*flag)(int32_t button, int32_t device), int32_t button) {
    // Only device 0 is asked; with only button 2 down, -1 gives true and 0 gives false.
    if (button == 0 || button == -1) {
        bool any = flag(1, 0) || flag(2, 0) || flag(3, 0);
        return button == -1 ? any : !any;
    }
    return flag(button, 0);
}

void KeyTest(ScriptValue* result, int32_t argc, const ScriptValue* args, const uint8_t* flags) {
    // The key is rounded first; if Code_ArgsGiven refuses the call, result is not written here.
    if (Code_ArgsGiven(result, argc, args, 1)) result->real = IO_KeyTest(flags, Code_RoundDouble(args[0].real)) ? 1 : 0;
}

void MouseTest(ScriptValue* result, int32_t argc, const ScriptValue* args, bool (*flag)(int32_t, int32_t)) {
    if (Code_ArgsGiven(result, argc, args, 1)) result->real = ButtonTest(flag, Code_RoundDouble(args[0].real)) ? 1 : 0;
}

bool NumLockOn() { return Window_GetKeyState(0x90) > 0; }

// Pumps until done() or the run ends (the window closed meanwhile).
template <class Done> void WaitFor(Done done) {
    for (;;) {
        PumpMessages();
        if (done() || !World_Running()) return;
        Common_WaitMicroseconds(Interaction_WaitMicroseconds);
    }
}
} // namespace

void F_KeyboardCheck(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    KeyTest(r, argc, args, IO_State.keyHeld);
}
void F_KeyboardCheckPressed(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    KeyTest(r, argc, args, IO_State.keyPressed);
}
void F_KeyboardCheckReleased(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    KeyTest(r, argc, args, IO_State.keyReleased);
}
void F_KeyboardCheckDirect(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(r, argc, args, 1)) return;
    int32_t key = Code_RoundDouble(args[0].real);
    // The unsigned compare rejects negatives as well as values above 255: -1 becomes 4294967295
    // and fails.
    r->real = uint32_t(key) <= 255 && Window_GetAsyncKeyState(key) != 0 ? 1 : 0;
}
void F_MouseCheckButton(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    MouseTest(r, argc, args, IO_MouseButtonDown);
}
void F_MouseCheckButtonPressed(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    MouseTest(r, argc, args, IO_MouseButtonPressed);
}
void F_MouseCheckButtonReleased(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    MouseTest(r, argc, args, IO_MouseButtonReleased);
}
void F_MouseWheelUp(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(r, argc, args, 0)) r->real = IO_WheelUp(0) ? 1 : 0;
}
void F_MouseWheelDown(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(r, argc, args, 0)) r->real = IO_WheelDown(0) ? 1 : 0;
}
void F_KeyboardSetMap(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Both keys are rounded before the map is changed.
    if (Code_ArgsGiven(r, argc, args, 2)) IO_SetKeyMap(Code_RoundDouble(args[0].real), Code_RoundDouble(args[1].real));
}
void F_KeyboardGetMap(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(r, argc, args, 1)) r->real = IO_GetKeyMap(Code_RoundDouble(args[0].real));
}
void F_KeyboardUnsetMap(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(r, argc, args, 0)) IO_ResetKeyMap();
}
void F_KeyboardClear(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(r, argc, args, 1)) return;
    // Messages still waiting are handled before the clear rather than after it.
    PumpMessages();
    IO_ClearKey(Code_RoundDouble(args[0].real));
}
void F_MouseClear(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(r, argc, args, 1)) return;
    PumpMessages();
    int32_t button = Code_RoundDouble(args[0].real);
    // -1 clears buttons 1 to 3 one by one; any other value, 0 included, is passed on unchanged.
    if (button == -1)
        for (int32_t b = 1; b <= 3; ++b) IO_ClearMouseButton(b, 0);
    else
        IO_ClearMouseButton(button, 0);
}
void F_IoClear(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(r, argc, args, 0)) return;
    PumpMessages();
    IO_Clear();
}
void F_IoHandle(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Pumps messages and nothing more.
    if (Code_ArgsGiven(r, argc, args, 0)) PumpMessages();
}
void F_KeyboardWait(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(r, argc, args, 0)) return;
    // The last key is reset first, so a key pressed before the call does not end the wait.
    IO_SetLastKey(0);
    WaitFor([] { return IO_Pending.keyboardLastKey != 0; });
}
void F_MouseWait(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(r, argc, args, 0)) return;
    // Reset first for the same reason, directly on the pending state.
    IO_Pending.mouseLastButton = 0;
    WaitFor([] { return IO_Pending.mouseLastButton != 0; });
}
void F_KeyboardGetNumlock(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(r, argc, args, 0)) r->real = NumLockOn() ? 1 : 0;
}
void F_KeyboardSetNumlock(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(r, argc, args, 1)) return;
    // A synthetic key is sent only when the wanted state differs from the current one, so calling
    // twice with the same flag toggles only once.
    if (Code_ArgFlag(args[0]) == NumLockOn()) return;
    // A press followed by a release, which toggles the lock once.
    Window_SendKey(0x90, false);
    Window_SendKey(0x90, true);
}
void F_KeyboardKeyPress(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Only the low byte is sent, so 321 is sent as 65.
    if (Code_ArgsGiven(r, argc, args, 1)) Window_SendKey(Code_RoundDouble(args[0].real) & 0xFF, false);
}
void F_KeyboardKeyRelease(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(r, argc, args, 1)) Window_SendKey(Code_RoundDouble(args[0].real) & 0xFF, true);
}
void F_DeviceMouseDbclickEnable(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Code_ArgsGiven(r, argc, args, 0);
    // A missing or non-real argument leaves the setting as it was; a value above 0.5 turns it on,
    // so 1 enables and 0 disables.
    if (argc == 1 && args && Code_ArgIsReal(args[0])) Interaction_DoubleClick = args[0].real > 0.5;
}

void Interaction_RegisterFunctions() {
    // The caption is set before the dialog built-ins are registered.
    Interaction_SetDialogCaption(Graphics_GetCaption());
    Code_Function_AddAll(Interaction_DialogEntries, Interaction_DialogEntryCount);
    // The number beside each name is the argument count it is registered with; for the functions
    // shown it matches the count each passes to Code_ArgsGiven.
    static const BuiltinRegistration kInput[] = {
        {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
        {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
        {"keyboard_key_press", F_KeyboardKeyPress, 1},
        {"keyboard_key_release", F_KeyboardKeyRelease, 1},
        {"keyboard_set_map", F_KeyboardSetMap, 2},
        {"keyboard_get_map", F_KeyboardGetMap, 1},
        {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
        {"keyboard_check", F_KeyboardCheck, 1},
        {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
        {"keyboard_check_released", F_KeyboardCheckReleased, 1},
        {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
        {"mouse_check_button", F_MouseCheckButton, 1},
        {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
        {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
        {"mouse_wheel_up", F_MouseWheelUp, 0},
        {"mouse_wheel_down", F_MouseWheelDown, 0},
        {"joystick_exists", F_JoystickExists, 1},
        {"joystick_direction", F_JoystickDirection, 1},
        {"joystick_name", F_JoystickName, 1},
        {"joystick_axes", F_JoystickAxes, 1},
        {"joystick_buttons", F_JoystickButtons, 1},
        {"joystick_has_pov", F_JoystickHasPov, 1},
        {"joystick_check_button", F_JoystickCheckButton, 2},
        {"joystick_xpos", F_JoystickXpos, 1},
        {"joystick_ypos", F_JoystickYpos, 1},
        {"joystick_zpos", F_JoystickZpos, 1},
        {"joystick_rpos", F_JoystickRpos, 1},
        {"joystick_upos", F_JoystickUpos, 1},
        {"joystick_vpos", F_JoystickVpos, 1},
        {"joystick_pov", F_JoystickPov, 1},
        {"keyboard_clear", F_KeyboardClear, 1},
        {"mouse_clear", F_MouseClear, 1},
        {"io_clear", F_IoClear, 0},
        {"io_handle", F_IoHandle, 0},
        {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
        {"keyboard_wait", F_KeyboardWait, 0},
        {"mouse_wait", F_MouseWait, 0},
    };
    // These input built-ins are registered after the dialog entries.
    Code_Function_AddAll(kInput);
}
