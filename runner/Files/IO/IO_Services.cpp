// IO_Services: the parts of the window and input subsystem not built yet (joysticks, gamepads,
// on-screen buttons, the platform layer); the calls keep their place in the order.
#include "Files/IO/IO_Services.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/Graphics_Services.h"

#include <cstdio>
#include <sys/utsname.h>

void Gamepad_Update() {}
void ScoreForm_Create() {}
void Gamepad_RegisterFunctions() {}

bool IO_JoystickRead(int32_t, IOJoystickState*) { return false; }
void F_JoystickNone(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(result, 0); }
void F_JoystickName(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetStringCopy(result, "");
}
void F_JoystickDirection(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, 101);
}
void F_JoystickPov(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(result, -1); }

int32_t Platform_GetDevice() { return -1; }
double Platform_GetOSVersion() {
    struct utsname u;
    int major = 0, minor = 0;
    if (uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2) return -1;
    return double(major) * 65536 + minor;
}
// The drawing area the graphics device keeps: the size room views draw into.
double Platform_GetDrawingWidth() { return Graphics_Device.drawingWidth; }
double Platform_GetDrawingHeight() { return Graphics_Device.drawingHeight; }

void Platform_SetOrientations(bool, bool, bool, bool) {}
