// IO_Services: no window or input devices yet; the calls keep their place in the order.
#include "Files/IO/IO_Services.h"

namespace {
int g_windowToken = 0;
bool g_window = false;
} // namespace

void Window_Create(int32_t, int32_t) { g_window = true; }
void* Window_Handle() { return g_window ? &g_windowToken : nullptr; }
void IO_Init() {}
void IO_Shutdown() {}
void IO_DrawVirtualButtons() {}
void Platform_Shutdown() {}
void ScoreForm_Create() {}
void ErrorForm_Create() {}
void Interaction_RegisterFunctions() {}
void Gamepad_RegisterFunctions() {}
void Vexo_RegisterFunctions() {}
void Win8_RegisterFunctions() {}
