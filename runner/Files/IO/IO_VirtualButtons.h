// IO_VirtualButtons: on-screen buttons (virtual keys). A button is a rectangle in GUI units
// that acts as a key or a mouse button while a touch point lies on it; the buttons come from
// the "IO_VIRTUAL_BUTTONS" section of "options.ini" and from the virtual_key_* built-ins. Each
// live step the touch points are hit-tested and the result is OR-ed into the frame's key and
// mouse state; after the step the shown buttons are drawn as white rectangles.
//
// The only touch source here is the window's mouse: while its left button is held, touch
// point 0 lies under the pointer.
#pragma once
#include <cstdint>

class IniFile;
class IBuffer;
struct ScriptValue;

constexpr int32_t IO_VIRTUAL_BUTTON_COUNT = 128;
constexpr int32_t IO_TOUCH_POINT_COUNT = 128;
constexpr uint16_t VIRTUAL_BUTTON_IN_USE = 1;
constexpr uint16_t VIRTUAL_BUTTON_SHOWN = 2;

struct VirtualButton {
    uint16_t flags = 0; // free when 0
    int16_t id = 0;     // the record's index; scripts see id + 1
    int32_t x = 0, y = 0, right = 0, bottom = 0, w = 0, h = 0;
    int32_t u = 0, v = 0; // from the options file; kept and saved only
    int32_t key = 0;      // the virtual key it acts as, or 0 for a mouse button
    int32_t mouseButton = 0;
};

// The table, there for the whole run (so the options file's buttons can be made before the
// input starts), and its size: 128, or the count a loaded game saved.
extern VirtualButton IO_VirtualButtons[IO_VIRTUAL_BUTTON_COUNT];
extern int32_t IO_VirtualButtonCount;
// Touch points: word 0 flags (bit 31: a touch is present), words 1 and 2 its position in
// pixels of the game picture. A present point is consumed by the next hit test.
extern int32_t IO_TouchPoints[IO_TOUCH_POINT_COUNT][5];

// Constant names of the options file ("VK_SPACE", "MB_LEFT") to values; set at start-up by
// the language's table (ignoring case). Null: every name is unknown.
extern ScriptValue* (*IO_ConstantLookup)(const char* name);

// The first free record among the table's size, or null.
VirtualButton* IO_FindFreeVirtualButton();
// Frees record index when it lies within the table's size.
void IO_DeleteVirtualButton(int32_t index);
// Every record free again, the table's size 128, no touch and no button down (start of a run).
void IO_ResetVirtualButtons();
// Touch point 0 from the window's mouse: present under the pointer while its left button is
// held in this step's state.
void IO_TouchFromMouse();
