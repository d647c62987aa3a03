// Graphics_Window: the state of the game window that drawing and scripts see (caption, cursor,
// window colour, position and size, the display reset request) and the view-mapping table that
// turns window positions into room positions through the views and the letterbox.
//
// The getters and setters that callers of other areas already use (caption, cursor, window
// colour, full screen, mouse_x/mouse_y, the mapping table) are declared in Graphics_Services.h.
#pragma once
#include <cstdint>

// Set by full-screen switches, window sizes and display_reset: the run loop resets the device
// at the start of the next frame and clears it.
extern bool Graphics_DisplayResetRequest;
// Whether the cursor is shown (0 after window_set_cursor(cr_none)).
extern bool Graphics_CursorShown;

int32_t Graphics_GetBackBufferWidth();
int32_t Graphics_GetBackBufferHeight();

// The window's outer top-left corner and its client size; the position moves the window
// keeping its size, the size waits for the next display reset.
void Graphics_SetWindowPosition(int32_t x, int32_t y);
int32_t Graphics_GetWindowX();
int32_t Graphics_GetWindowY();
int32_t Graphics_GetWindowWidth();
int32_t Graphics_GetWindowHeight();
void Graphics_SetWindowSize(int32_t width, int32_t height);
void Graphics_SetWindowRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// Moves the pointer to a client position, only while the window has the focus.
void Graphics_SetWindowMouse(int32_t x, int32_t y);
int32_t Graphics_GetWindowMouseX();
int32_t Graphics_GetWindowMouseY();
// Centres the window on the desktop, keeping its size.
void Graphics_CenterWindow();

// The view-mapping table: 32 entries, 0 to 7 refilled by the view update every frame.
struct ViewMapping {
    bool inUse = false;
    // The view's corner in double precision: a view far out in the room maps the window's
    // pixels to room pixels all the same.
    double viewX = 0, viewY = 0;
    float viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float angle = 0;
    int32_t surface = -1;
};
constexpr int32_t VIEW_MAPPING_COUNT = 32;
void Graphics_ClearViewMappings();
int32_t Graphics_ViewMappingsInUse();
const ViewMapping* Graphics_GetViewMapping(int32_t index);
// The game picture's size over the box around every visible port (the view update sets it;
// 1, 1 until then).
void Graphics_SetPortScale(float x, float y);

// What the mapping needs of the frame: the base (picture) size, the client size and the
// letterbox borders, and the room size when a room is current. Read from the device and the
// input state by default; tests set their own.
struct WindowMetrics {
    int32_t baseWidth = 0, baseHeight = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t letterboxX = 0, letterboxY = 0;
    bool roomCurrent = false;
    int32_t roomWidth = 0, roomHeight = 0;
    bool operator==(const WindowMetrics&) const = default;
};
extern WindowMetrics (*Graphics_WindowMetrics)();
WindowMetrics Graphics_CurrentWindowMetrics();

// Window position (from the picture's top-left, letterbox removed) through one entry; the
// outputs stay as they were when the entry does not map.
void Graphics_WindowToView(int32_t index, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void Graphics_WindowToRoom(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY);
void Graphics_RoomToScreen(int32_t index, double x, double y, int32_t* outX, int32_t* outY);
int32_t Graphics_GetViewMouseX(int32_t view);
int32_t Graphics_GetViewMouseY(int32_t view);

