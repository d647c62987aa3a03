// IO_Services: no window or input devices yet; the calls keep their place in the order.
#include "Files/IO/IO_Services.h"
#include "Files/Code/Code_Constant.h"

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
