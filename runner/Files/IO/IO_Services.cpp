// IO_Services: the parts of the window and input subsystem not built yet (the score form) and
// the platform's device and drawing-area answers.
#include "Files/IO/IO_Services.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Display.h"

#include <cstdio>
#include <sys/utsname.h>

void ScoreForm_Create() {}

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
