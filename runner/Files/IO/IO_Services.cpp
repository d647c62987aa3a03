// IO_Services: the parts of the window and input subsystem not built yet (joysticks, gamepads,
// on-screen buttons, the platform layer); the calls keep their place in the order.
#include "Files/IO/IO_Services.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Services.h"

#include <cstdio>
#include <sys/utsname.h>

void IO_DrawVirtualButtons() {}

namespace {
constexpr int32_t kStateTag = 851;
constexpr int32_t kButtonBytes = 2 + 2 + 10 * 4;
} // namespace

void IO_SaveState(IBuffer* buffer) {
    Buffer_Put(buffer, BUFFER_S32, kStateTag);
    Buffer_Put(buffer, BUFFER_S32, 0);
}

bool IO_LoadState(IBuffer* buffer) {
    IBufferReader r{buffer};
    if (r.Int() != kStateTag || !r.ok) return false;
    int32_t count = r.Count(kButtonBytes);
    if (!r.ok) return false;
    buffer->Seek(1, count * kButtonBytes);
    return true;
}
void Gamepad_Update() {}
void IO_ApplyVirtualButtons() {}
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


int32_t IO_LoadVirtualButtons(IniFile*) { return 0; }
void IO_ClearVirtualButtons() {}
void Platform_SetOrientations(bool, bool, bool, bool) {}
