// IO_Services: no window or input devices yet; the calls keep their place in the order.
#include "Files/IO/IO_Services.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Args.h"

#include <cstdio>
#include <string>
#include <sys/utsname.h>

namespace {
int g_windowToken = 0;
bool g_window = false;
} // namespace

void Window_Create(int32_t, int32_t) { g_window = true; }
void* Window_Handle() { return g_window ? &g_windowToken : nullptr; }
void IO_Init() {}
void IO_Shutdown() {}
void IO_DrawVirtualButtons() {}
int32_t IO_Clear() { return 0; }
void Platform_Shutdown() {}
void ScoreForm_Create() {}
void Interaction_RegisterFunctions() {}
void Gamepad_RegisterFunctions() {}
void Vexo_RegisterFunctions() {}
void Win8_RegisterFunctions() {}

void OS_RegisterConstants() {
    static const struct {
        const char* name;
        double value;
    } kAssets[] = {{"asset_object", 0}, {"asset_sprite", 1}, {"asset_sound", 2},     {"asset_room", 3},
                   {"asset_background", 4}, {"asset_path", 5}, {"asset_script", 6}, {"asset_font", 7},
                   {"asset_timeline", 8}, {"asset_unknown", -1}};
    for (const auto& c : kAssets)
        Code_Constant_AddReal(c.name, c.value);
}

IOStandInInputState IO_StandInInput;

namespace {
bool KeyIn(const uint8_t* keys, int32_t key) {
    return key >= 0 && key < 256 && keys[key];
}
bool ButtonIn(const uint8_t* buttons, int32_t device, int32_t button) {
    return device == 0 && button >= 1 && button <= 3 && buttons[button];
}
} // namespace

void IO_Update() {}
void Platform_FrameHook() {}
bool Window_IsActive() {
    return IO_StandInInput.windowActive;
}
bool IO_KeyDown(int32_t key) {
    return KeyIn(IO_StandInInput.keyDown, key);
}
bool IO_KeyPressed(int32_t key) {
    return KeyIn(IO_StandInInput.keyPressed, key);
}
bool IO_KeyReleased(int32_t key) {
    return KeyIn(IO_StandInInput.keyReleased, key);
}
bool IO_ButtonDown(int32_t device, int32_t button) {
    return ButtonIn(IO_StandInInput.buttonDown, device, button);
}
bool IO_ButtonPressed(int32_t device, int32_t button) {
    return ButtonIn(IO_StandInInput.buttonPressed, device, button);
}
bool IO_ButtonReleased(int32_t device, int32_t button) {
    return ButtonIn(IO_StandInInput.buttonReleased, device, button);
}
bool IO_WheelUp(int32_t device) {
    return device == 0 && IO_StandInInput.wheelUp;
}
bool IO_WheelDown(int32_t device) {
    return device == 0 && IO_StandInInput.wheelDown;
}
bool IO_JoystickRead(int32_t joystick, IOJoystickState* state) {
    if (joystick < 0 || joystick > 1 || !IO_StandInInput.joystickPresent[joystick]) return false;
    *state = IO_StandInInput.joystick[joystick];
    return true;
}
void Platform_DispatchIapEvents() {}
void Platform_RunQueuedScriptCalls() {}

namespace {
struct ScriptInputState {
    int32_t button[5] = {}, lastButton[5] = {};
    int32_t key = 0, lastKey = 0;
    uint16_t lastChar = 0;
    std::string keyboardString;
} g_scriptInput;
} // namespace
int32_t IO_GetMouseButton(int32_t device) {
    return device >= 0 && device < 5 ? g_scriptInput.button[device] : 0;
}
int32_t IO_GetLastMouseButton(int32_t device) {
    return device >= 0 && device < 5 ? g_scriptInput.lastButton[device] : 0;
}
void IO_SetMouseButton(int32_t button, int32_t device) {
    if (device >= 0 && device < 5 && button >= 1 && button <= 3) g_scriptInput.button[device] = button;
}
void IO_SetLastMouseButton(int32_t button, int32_t device) {
    if (device >= 0 && device < 5 && button >= 1 && button <= 3) g_scriptInput.lastButton[device] = button;
}
int32_t IO_GetCurrentKey() { return g_scriptInput.key; }
int32_t IO_GetLastKey() { return g_scriptInput.lastKey; }
void IO_SetCurrentKey(int32_t key) {
    if (key <= 255) g_scriptInput.key = key;
}
void IO_SetLastKey(int32_t key) {
    if (key <= 255) g_scriptInput.lastKey = key;
}
uint16_t IO_GetLastChar() { return g_scriptInput.lastChar; }
void IO_SetLastChar(uint16_t character) { g_scriptInput.lastChar = character; }
const char* IO_GetKeyboardString() { return g_scriptInput.keyboardString.c_str(); }
void IO_SetKeyboardString(const char* text) {
    // Cut after 1024 characters, never inside one.
    const char* end = text ? text : "";
    for (int n = 0; *end && n < 1024; ++n) {
        ++end;
        while ((uint8_t(*end) & 0xC0) == 0x80) ++end;
    }
    g_scriptInput.keyboardString.assign(text ? text : "", size_t(end - (text ? text : "")));
}
int32_t Platform_GetDevice() { return -1; }
double Platform_GetOSVersion() {
    struct utsname u;
    int major = 0, minor = 0;
    if (uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2) return -1;
    return double(major) * 65536 + minor;
}
double Platform_GetDrawingWidth() { return 0; }
double Platform_GetDrawingHeight() { return 0; }

void F_WindowHandle(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(result, 0); }
void F_SetProgramPriority(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}
void F_SetApplicationTitle(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}
void F_ClipboardHasText(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(result, 0); }
void F_ClipboardSetText(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}
void F_ClipboardGetText(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetStringCopy(result, "");
}

int32_t IO_LoadVirtualButtons(IniFile*) { return 0; }
void IO_ClearVirtualButtons() {}
void Platform_SetOrientations(bool, bool, bool, bool) {}
