// Function_Window: the window and display built-ins over the window state and the display modes.
#include "Files/Graphics/Function_Window.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/IO/Function_Interaction.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

namespace {
// Each built-in reads nothing past the arguments it was given; integer arguments round to the
// nearest integer.
#define WINDOW_BUILTIN(name, count)                                                                                 \
    void name##_Body(ScriptValue* r, const ScriptValue* a);                                                         \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments) {       \
        if (Code_ArgsGiven(result, argumentCount, arguments, count)) name##_Body(result, arguments);                \
    }                                                                                                               \
    void name##_Body([[maybe_unused]] ScriptValue* r, [[maybe_unused]] const ScriptValue* a)

// Rounds to the nearest integer, so 639.7 becomes 640.
int32_t Int(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// The getters return the display values as they stand when called.
WINDOW_BUILTIN(F_DisplayGetWidth, 0) { Code_SetReal(r, Display_GetScreenWidth()); }
WINDOW_BUILTIN(F_DisplayGetHeight, 0) { Code_SetReal(r, Display_GetScreenHeight()); }
WINDOW_BUILTIN(F_DisplayGetColourDepth, 0) { Code_SetReal(r, Display_GetColourDepth()); }
WINDOW_BUILTIN(F_DisplayGetFrequency, 0) { Code_SetReal(r, Display_GetFrequency()); }
// The body sets nothing.
WINDOW_BUILTIN(F_DisplayGetOrientation, 0) {}
// A display change that fails still resets the device.
WINDOW_BUILTIN(F_DisplaySetSize, 2) {
    Code_SetReal(r, Display_SetSize(Int(a[0]), Int(a[1])));
    Graphics_ResetDevice();
}
WINDOW_BUILTIN(F_DisplaySetColourDepth, 1) {
    // Same pattern as the size change: the setter's result is returned and the device reset
    // follows either way.
    Code_SetReal(r, Display_SetColourDepth(Int(a[0])));
    Graphics_ResetDevice();
}
WINDOW_BUILTIN(F_DisplaySetFrequency, 1) {
    Code_SetReal(r, Display_SetFrequency(Int(a[0])));
    Graphics_ResetDevice();
}
// All four values are rounded and passed in the order given.
WINDOW_BUILTIN(F_DisplaySetAll, 4) {
    Code_SetReal(r, Display_SetAll(Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3])));
    Graphics_ResetDevice();
}
// Only tests the mode: no device reset follows, so nothing on the display changes.
WINDOW_BUILTIN(F_DisplayTestAll, 4) { Code_SetReal(r, Display_TestAll(Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3]))); }
WINDOW_BUILTIN(F_DisplayReset, 2) {
    // Truncated and kept to its low 8 bits, so 260 becomes 4.
    Display_SetMultisample(Code_TruncToInt(a[0].real) & 0xFF);
    // Only values above zero turn vsync on; 0 and negatives turn it off.
    Display_SetVSync(Code_TruncToInt(a[1].real) > 0);
    // Sets the request flag instead of calling Graphics_ResetDevice, so the reset is left to
    // whatever reads the flag.
    Graphics_DisplayResetRequest = true;
}
WINDOW_BUILTIN(F_DisplayMouseGetX, 0) {
    // Both coordinates start at 0 and are answered as 0 if Window_GetCursorPos leaves them
    // unwritten; only x is used here.
    int32_t x = 0, y = 0;
    Window_GetCursorPos(&x, &y);
    Code_SetReal(r, x);
}
WINDOW_BUILTIN(F_DisplayMouseGetY, 0) {
    int32_t x = 0, y = 0;
    Window_GetCursorPos(&x, &y);
    Code_SetReal(r, y);
}
WINDOW_BUILTIN(F_DisplayMouseSet, 2) {
    // The mouse moves only while the window is active; otherwise the call does nothing.
    if (Window_IsActive()) Window_SetScreenMousePosition(Int(a[0]), Int(a[1]));
}

// Written out without WINDOW_BUILTIN because it checks the argument's type as well as the count; a
// null argument array counts as a count error.
void F_DrawEnableDrawEvent(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    Code_SetReal(result, 0);
    if (count != 1 || !args) {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return;
    }
    if (!Code_ArgIsReal(args[0])) {
        Code_Error_ShowRuntime("Illegal argument type", false);
        return;
    }
    // The real is turned into a flag and passed on.
    World_EnableDrawEvent(Code_ArgFlag(args[0]));
}

// Shared by setters and getters alike, so a getter bound to it sets no value of its own.
WINDOW_BUILTIN(F_Nothing, 0) {}
WINDOW_BUILTIN(F_One, 0) { Code_SetReal(r, 1); }
// The argument is turned into a flag before it is passed on.
WINDOW_BUILTIN(F_WindowSetFullScreen, 1) { Graphics_SetFullScreen(Code_ArgFlag(a[0])); }
WINDOW_BUILTIN(F_WindowGetFullScreen, 0) { Code_SetReal(r, Graphics_IsFullScreen()); }
WINDOW_BUILTIN(F_WindowSetCaption, 1) {
    // The dialog caption is read back after the set, so dialogs get the caption as stored.
    Graphics_SetCaption(Code_ArgText(a[0]), false);
    Interaction_SetDialogCaption(Graphics_GetCaption());
}
WINDOW_BUILTIN(F_WindowGetCaption, 0) { Code_SetStringCopy(r, Graphics_GetCaption()); }
WINDOW_BUILTIN(F_WindowSetCursor, 1) {
    int32_t cursor = Int(a[0]);
    Graphics_SetCursor(cursor);
    // -1 marks a hidden cursor: -1 gives false and any other value, e.g. 0, gives true.
    Graphics_CursorShown = cursor != -1;
}
WINDOW_BUILTIN(F_WindowGetCursor, 0) { Code_SetReal(r, Graphics_GetCursor()); }
WINDOW_BUILTIN(F_WindowSetColour, 1) { Graphics_SetWindowColour(Int(a[0])); }
WINDOW_BUILTIN(F_WindowGetColour, 0) { Code_SetReal(r, Graphics_GetWindowColour()); }
WINDOW_BUILTIN(F_WindowSetPosition, 2) { Graphics_SetWindowPosition(Int(a[0]), Int(a[1])); }
WINDOW_BUILTIN(F_WindowSetSize, 2) { Graphics_SetWindowSize(Int(a[0]), Int(a[1])); }
WINDOW_BUILTIN(F_WindowSetRectangle, 4) { Graphics_SetWindowRectangle(Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3])); }
WINDOW_BUILTIN(F_WindowCenter, 0) { Graphics_CenterWindow(); }
WINDOW_BUILTIN(F_WindowGetX, 0) { Code_SetReal(r, Graphics_GetWindowX()); }
WINDOW_BUILTIN(F_WindowGetY, 0) { Code_SetReal(r, Graphics_GetWindowY()); }
WINDOW_BUILTIN(F_WindowGetWidth, 0) { Code_SetReal(r, Graphics_GetWindowWidth()); }
WINDOW_BUILTIN(F_WindowGetHeight, 0) { Code_SetReal(r, Graphics_GetWindowHeight()); }
WINDOW_BUILTIN(F_WindowMouseGetX, 0) { Code_SetReal(r, Graphics_GetWindowMouseX()); }
WINDOW_BUILTIN(F_WindowMouseGetY, 0) { Code_SetReal(r, Graphics_GetWindowMouseY()); }
WINDOW_BUILTIN(F_WindowMouseSet, 2) { Graphics_SetWindowMouse(Int(a[0]), Int(a[1])); }
// The view index is rounded before the lookup.
WINDOW_BUILTIN(F_WindowViewMouseGetX, 1) { Code_SetReal(r, Graphics_GetViewMouseX(Int(a[0]))); }
WINDOW_BUILTIN(F_WindowViewMouseGetY, 1) { Code_SetReal(r, Graphics_GetViewMouseY(Int(a[0]))); }
// Both views getters pass 0 to the mouse lookups.
WINDOW_BUILTIN(F_WindowViewsMouseGetX, 0) { Code_SetReal(r, Graphics_GetMouseX(0)); }
WINDOW_BUILTIN(F_WindowViewsMouseGetY, 0) { Code_SetReal(r, Graphics_GetMouseY(0)); }
} // namespace

// Names with colour and color spellings map to the same built-ins, and many window settings share
// F_Nothing.
void Window_RegisterFunctions() {
    static const BuiltinRegistration table[] = {
        {"display_get_width", F_DisplayGetWidth, 0},
        {"display_get_height", F_DisplayGetHeight, 0},
        {"display_get_colordepth", F_DisplayGetColourDepth, 0},
        {"display_get_frequency", F_DisplayGetFrequency, 0},
        {"display_get_orientation", F_DisplayGetOrientation, 0},
        {"display_set_size", F_DisplaySetSize, 2},
        {"display_set_colordepth", F_DisplaySetColourDepth, 1},
        {"display_set_frequency", F_DisplaySetFrequency, 1},
        {"display_set_all", F_DisplaySetAll, 4},
        {"display_test_all", F_DisplayTestAll, 4},
        {"display_reset", F_DisplayReset, 2},
        {"display_mouse_get_x", F_DisplayMouseGetX, 0},
        {"display_mouse_get_y", F_DisplayMouseGetY, 0},
        {"display_mouse_set", F_DisplayMouseSet, 2},
        {"display_get_width", F_DisplayGetWidth, 0},
        {"display_get_height", F_DisplayGetHeight, 0},
        {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
        {"window_set_visible", F_Nothing, 1},
        {"window_get_visible", F_One, 0},
        {"window_set_fullscreen", F_WindowSetFullScreen, 1},
        {"window_get_fullscreen", F_WindowGetFullScreen, 0},
        {"window_set_showborder", F_Nothing, 1},
        {"window_get_showborder", F_Nothing, 0},
        {"window_set_showicons", F_Nothing, 1},
        {"window_get_showicons", F_Nothing, 0},
        {"window_set_stayontop", F_Nothing, 1},
        {"window_get_stayontop", F_Nothing, 0},
        {"window_set_sizeable", F_Nothing, 1},
        {"window_get_sizeable", F_Nothing, 0},
        {"window_set_caption", F_WindowSetCaption, 1},
        {"window_get_caption", F_WindowGetCaption, 0},
        {"window_set_cursor", F_WindowSetCursor, 1},
        {"window_get_cursor", F_WindowGetCursor, 0},
        {"window_set_color", F_WindowSetColour, 1},
        {"window_get_color", F_WindowGetColour, 0},
        {"window_set_colour", F_WindowSetColour, 1},
        {"window_get_colour", F_WindowGetColour, 0},
        {"window_set_position", F_WindowSetPosition, 2},
        {"window_set_size", F_WindowSetSize, 2},
        {"window_set_rectangle", F_WindowSetRectangle, 4},
        {"window_center", F_WindowCenter, 0},
        {"window_default", F_Nothing, 0},
        {"window_get_x", F_WindowGetX, 0},
        {"window_get_y", F_WindowGetY, 0},
        {"window_get_width", F_WindowGetWidth, 0},
        {"window_get_height", F_WindowGetHeight, 0},
        {"window_mouse_get_x", F_WindowMouseGetX, 0},
        {"window_mouse_get_y", F_WindowMouseGetY, 0},
        {"window_mouse_set", F_WindowMouseSet, 2},
        {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
        {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
        {"window_view_mouse_set", F_Nothing, 3},
        {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
        {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
        {"window_views_mouse_set", F_Nothing, 2},
    };
    // The whole table is handed over in one call.
    Code_Function_AddAll(table);
}
