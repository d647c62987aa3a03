// Graphics_Window: caption, cursor, window colour, position and size, and the mapping of window
// positions to the room through the view-mapping table and the letterbox.
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

#include <cmath>
#include <string>

// Set by the full-screen switch and by window size changes.
bool Graphics_DisplayResetRequest = false;
bool Graphics_CursorShown = true;

namespace {
// Held here so that the pointer Graphics_GetCaption returns stays valid until the next caption is
// set.
std::string g_caption;
int32_t g_cursor = 0;
// Stored with the top byte forced to 0xFF; the getter masks it off. Example: 0x123456 is stored as
// 0xFF123456 and read back as 0x123456.
int32_t g_windowColour = int32_t(0xFF000000u);

ViewMapping g_mappings[VIEW_MAPPING_COUNT];
// Count of entries with inUse set, kept by the set and clear functions. With 0, WindowToRoom skips
// the view search.
int32_t g_mappingsInUse = 0;
// Divide the window-to-picture scale in WindowToView; a zero on either axis stops the mapping.
float g_portScaleX = 1, g_portScaleY = 1;
// Moves on with every change of the mappings or of the port scale.
uint64_t g_mappingsVersion = 1;

constexpr float kPi = 3.1415927f;

// The cursor table entry each cr_* constant (0 down to -22) shows.
constexpr int8_t kCursorEntry[23] = {0, 1, 0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11, 11, 11, 12, 13, 10, 14};

// Float helpers rounding through the double versions in Code_Value.
int32_t Round(float x) { return Code_RoundDouble(double(x)); }
int32_t Trunc(float x) { return Code_TruncToInt(double(x)); }
} // namespace

// ---- Window state ---------------------------------------------------------------------------

int32_t Graphics_GetBackBufferWidth() { return Graphics_Device.baseWidth; }
int32_t Graphics_GetBackBufferHeight() { return Graphics_Device.baseHeight; }

bool Graphics_IsFullScreen() { return Graphics_Device.fullScreen; }
// Only flags the change; the switch takes effect at the next display reset.
void Graphics_SetFullScreen(bool on) {
    Graphics_Device.fullScreen = on;
    Graphics_DisplayResetRequest = true;
}

// A null caption is stored as empty text.
void Graphics_SetCaption(const char* caption, bool) {
    g_caption = caption ? caption : "";
    Window_SetTitle(g_caption.c_str());
}
const char* Graphics_GetCaption() { return g_caption.c_str(); }

// The value is always stored, but only 0 to -22 change the shown cursor. Example: -3 reads
// kCursorEntry[3], entry 2.
void Graphics_SetCursor(int32_t cursor) {
    g_cursor = cursor;
    if (cursor <= 0 && cursor >= -22) Window_SetCursorEntry(kCursorEntry[-cursor]);
}
int32_t Graphics_GetCursor() { return g_cursor; }

void Graphics_SetWindowColour(int32_t colour) { g_windowColour = int32_t(0xFF000000u | uint32_t(colour)); }
int32_t Graphics_GetWindowColour() { return g_windowColour & 0xFFFFFF; }

void Graphics_SetWindowPosition(int32_t x, int32_t y) { Window_Move(x, y); }

namespace {
// One of the two values a window query gives (0 without a window).
int32_t Part(bool (*query)(int32_t*, int32_t*), int32_t which) {
    int32_t v[2] = {0, 0};
    query(&v[0], &v[1]);
    return v[which];
}
} // namespace

int32_t Graphics_GetWindowX() { return Part(Window_GetPosition, 0); }
int32_t Graphics_GetWindowY() { return Part(Window_GetPosition, 1); }
int32_t Graphics_GetWindowWidth() { return Part(Window_GetClientSize, 0); }
int32_t Graphics_GetWindowHeight() { return Part(Window_GetClientSize, 1); }

// Nothing happens when the client area already has that size. When the size cannot be read, the
// request goes through anyway.
void Graphics_SetWindowSize(int32_t width, int32_t height) {
    int32_t w = -1, h = -1;
    if (Window_GetClientSize(&w, &h) && w == width && h == height) return;
    GraphicsDevice& d = Graphics_Device;
    d.pendingWidth = width;
    d.pendingHeight = height;
    d.keepPosition = true;
    Graphics_DisplayResetRequest = true;
}

void Graphics_SetWindowRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    Graphics_SetWindowPosition(x, y);
    Graphics_SetWindowSize(width, height);
    Graphics_Device.keepPosition = true;
}

void Graphics_SetWindowMouse(int32_t x, int32_t y) {
    if (Window_IsActive()) Window_SetMousePosition(x, y);
}
int32_t Graphics_GetWindowMouseX() { return IO_GetMouseX(0); }
int32_t Graphics_GetWindowMouseY() { return IO_GetMouseY(0); }

// Integer centring: a screen 1920 wide and a client 800 wide place the window at x 560. Nothing
// happens without a client size.
void Graphics_CenterWindow() {
    int32_t w = 0, h = 0;
    if (!Window_GetClientSize(&w, &h)) return;
    Window_Move((Display_GetScreenWidth() - w) / 2, (Display_GetScreenHeight() - h) / 2);
}

// ---- View mapping ----------------------------------------------------------------------------

void Graphics_InitViewMappings() { Graphics_ClearViewMappings(); }

// Bumping the version drops the cached mouse position in MouseToRoom.
void Graphics_ClearViewMappings() {
    for (ViewMapping& m : g_mappings) m.inUse = false;
    g_mappingsInUse = 0;
    ++g_mappingsVersion;
}

int32_t Graphics_ViewMappingsInUse() { return g_mappingsInUse; }

// The unsigned comparison rejects negative indices as well, since -1 becomes a huge value.
const ViewMapping* Graphics_GetViewMapping(int32_t index) {
    return uint32_t(index) < uint32_t(VIEW_MAPPING_COUNT) ? &g_mappings[index] : nullptr;
}

// Setting an entry again does not count it twice, because inUse is checked before it is set. Every
// call bumps the version.
void Graphics_SetViewMapping(int32_t index, int32_t portX, int32_t portY, int32_t portWidth, int32_t portHeight,
                             int32_t viewX, int32_t viewY, int32_t viewWidth, int32_t viewHeight, float angle,
                             int32_t surface) {
    if (uint32_t(index) >= uint32_t(VIEW_MAPPING_COUNT)) return;
    ViewMapping& m = g_mappings[index];
    if (!m.inUse) ++g_mappingsInUse;
    ++g_mappingsVersion;
    m.inUse = true;
    m.viewX = viewX, m.viewY = viewY, m.viewWidth = float(viewWidth), m.viewHeight = float(viewHeight);
    m.portX = float(portX), m.portY = float(portY), m.portWidth = float(portWidth), m.portHeight = float(portHeight);
    m.angle = angle;
    m.surface = surface;
}

// Clearing an entry that is already free leaves the count alone but still bumps the version.
void Graphics_ClearViewMapping(int32_t index) {
    if (uint32_t(index) >= uint32_t(VIEW_MAPPING_COUNT)) return;
    if (g_mappings[index].inUse) --g_mappingsInUse;
    g_mappings[index].inUse = false;
    ++g_mappingsVersion;
}

void Graphics_SetPortScale(float x, float y) {
    g_portScaleX = x, g_portScaleY = y;
    ++g_mappingsVersion;
}

// Reads the device, the letterbox and the room each call, so every mapping works from the current
// frame.
WindowMetrics Graphics_CurrentWindowMetrics() {
    const GraphicsDevice& d = Graphics_Device;
    WindowMetrics m;
    m.baseWidth = d.baseWidth, m.baseHeight = d.baseHeight;
    m.clientWidth = d.clientWidth, m.clientHeight = d.clientHeight;
    // Before a frame has measured the client area it shows the picture as it is; before the
    // graphics start the window maps one to one.
    if (m.clientWidth <= 0 || m.clientHeight <= 0) m.clientWidth = m.baseWidth, m.clientHeight = m.baseHeight;
    // Setting everything to 1 keeps the later divisions by the picture size clear of zero.
    if (m.baseWidth <= 0 || m.baseHeight <= 0) m.baseWidth = m.baseHeight = m.clientWidth = m.clientHeight = 1;
    Graphics_GetLetterboxOffsets(&m.letterboxX, &m.letterboxY);
    // The room hook may be unset; the room fields then keep their defaults, and the room counts as
    // not current.
    if (Graphics_ViewInfo) {
        GraphicsViewInfo info = Graphics_ViewInfo();
        m.roomCurrent = info.roomCurrent;
        m.roomWidth = info.roomWidth, m.roomHeight = info.roomHeight;
    }
    return m;
}

// Replaceable, so the mapping can run on metrics supplied by the caller.
WindowMetrics (*Graphics_WindowMetrics)() = Graphics_CurrentWindowMetrics;

namespace {
// The picture area of the window without the letterbox; false when it has no size (a
// minimised window), in which case no position maps.
bool PictureArea(const WindowMetrics& m, int32_t* width, int32_t* height) {
    *width = m.clientWidth - 2 * m.letterboxX;
    *height = m.clientHeight - 2 * m.letterboxY;
    return *width != 0 && *height != 0;
}

// Window pixel to picture pixel (base size over picture size), divided by the port scale, less the
// port corner, then port to view scale. Example: base 640, picture 1280, x 400 gives 200; port at
// 0, port 640 wide over a view 320 wide gives 100; viewX 50 gives 150.
void WindowToView(const WindowMetrics& m, int32_t index, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
    if (uint32_t(index) >= uint32_t(VIEW_MAPPING_COUNT)) return;
    const ViewMapping& v = g_mappings[index];
    int32_t pw, ph;
    if (!v.inUse || v.portWidth == 0 || v.portHeight == 0 || !PictureArea(m, &pw, &ph)) return;
    // Guards the divisions by the port scale.
    if (g_portScaleX == 0 || g_portScaleY == 0) return;
    float qx = float(double(m.baseWidth) / double(pw)), qy = float(double(m.baseHeight) / double(ph));
    int32_t x1 = Trunc(qx / g_portScaleX * float(x)), y1 = Trunc(qy / g_portScaleY * float(y));
    int32_t x2 = x1 - Trunc(v.portX), y2 = y1 - Trunc(v.portY);
    float ox = float(x2) * v.viewWidth / v.portWidth, oy = float(y2) * v.viewHeight / v.portHeight;
    // Angles under 0.01 degrees count as unrotated.
    if (std::fabs(v.angle) < 0.01f) {
        *outX = Code_RoundDouble(v.viewX + ox);
        *outY = Code_RoundDouble(v.viewY + oy);
        return;
    }
    // Rotating by minus the angle about the view centre undoes the rotation Graphics_RoomToScreen
    // applies.
    float a = -v.angle * kPi / 180, c = std::cos(a), s = std::sin(a);
    float rx = ox - v.viewWidth / 2, ry = oy - v.viewHeight / 2;
    *outX = Code_RoundDouble(v.viewX + (v.viewWidth / 2 + c * rx + s * ry));
    *outY = Code_RoundDouble(v.viewY + (v.viewHeight / 2 - s * rx + c * ry));
}
} // namespace

void Graphics_WindowToView(int32_t index, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
    WindowToView(Graphics_WindowMetrics(), index, x, y, outX, outY);
}

namespace {
// The letterbox is removed first. Without mappings, the picture is stretched over the room when
// one is current. Example: room 1024 wide over a picture 512 wide maps x 100 to 200.
void WindowToRoom(const WindowMetrics& m, int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY) {
    int32_t x = windowX - m.letterboxX, y = windowY - m.letterboxY;
    if (g_mappingsInUse == 0) {
        int32_t pw, ph;
        if (!PictureArea(m, &pw, &ph)) return;
        double sx = 1, sy = 1;
        if (m.roomCurrent) sx = double(m.roomWidth) / pw, sy = double(m.roomHeight) / ph;
        *outX = Code_TruncToInt(x * sx);
        *outY = Code_TruncToInt(y * sy);
        return;
    }
    // The highest in-use index is tried first. The first entry whose result falls inside its own
    // view wins; otherwise the outputs hold what the last entry tried wrote.
    for (int32_t i = VIEW_MAPPING_COUNT - 1; i >= 0; --i) {
        const ViewMapping& v = g_mappings[i];
        if (!v.inUse) continue;
        WindowToView(m, i, x, y, outX, outY);
        if (*outX >= v.viewX && *outX < v.viewX + v.viewWidth && *outY >= v.viewY &&
            *outY < v.viewY + v.viewHeight)
            return;
    }
}

// The room position of the last mouse position mapped, with all it was mapped through: games
// read mouse_x and mouse_y for every piece in a step (is the mouse over it?), while the mouse,
// the window and the views stand.
struct MouseInRoom {
    // The cache holds the inputs (mouse window position, metrics, mapping version) and the room
    // position they gave.
    bool made = false;
    int32_t windowX = 0, windowY = 0;
    WindowMetrics metrics;
    uint64_t version = 0;
    int32_t x = 0, y = 0;
} g_mouseInRoom;

// Devices outside 0 to 4 read 0, 0. A cache hit needs the same mouse position, an unchanged
// mapping version and equal metrics.
void MouseToRoom(int32_t device, int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (device < 0 || device > 4) return;
    const int32_t windowX = IO_GetMouseX(device), windowY = IO_GetMouseY(device);
    const WindowMetrics m = Graphics_WindowMetrics();
    MouseInRoom& last = g_mouseInRoom;
    if (last.made && last.windowX == windowX && last.windowY == windowY && last.version == g_mappingsVersion &&
        last.metrics == m) {
        *x = last.x, *y = last.y;
        return;
    }
    // The outputs start at 0, so a position that maps through nothing reads 0, 0.
    WindowToRoom(m, windowX, windowY, x, y);
    last = {true, windowX, windowY, m, g_mappingsVersion, *x, *y};
}
} // namespace

void Graphics_WindowToRoom(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY) {
    WindowToRoom(Graphics_WindowMetrics(), windowX, windowY, outX, outY);
}

// X and Y each call MouseToRoom; the second call of a pair is served from the cache.
int32_t Graphics_GetMouseX(int32_t device) {
    int32_t x, y;
    MouseToRoom(device, &x, &y);
    return x;
}
int32_t Graphics_GetMouseY(int32_t device) {
    int32_t x, y;
    MouseToRoom(device, &x, &y);
    return y;
}

namespace {
// Reads mouse device 0 only and removes the letterbox, as Graphics_WindowToView expects. The
// outputs stay 0 when the view does not map.
void ViewMouse(int32_t view, int32_t* x, int32_t* y) {
    WindowMetrics m = Graphics_WindowMetrics();
    WindowToView(m, view, IO_GetMouseX(0) - m.letterboxX, IO_GetMouseY(0) - m.letterboxY, x, y);
}
} // namespace

int32_t Graphics_GetViewMouseX(int32_t view) {
    int32_t x = 0, y = 0;
    ViewMouse(view, &x, &y);
    return x;
}
int32_t Graphics_GetViewMouseY(int32_t view) {
    int32_t x = 0, y = 0;
    ViewMouse(view, &x, &y);
    return y;
}

// Room to port scale, rotated about the port centre. Example: viewX 1000, view 320 wide, port 640
// wide at 0: x 1100 gives 100 × 2 = 200.
void Graphics_RoomToScreen(int32_t index, double x, double y, int32_t* outX, int32_t* outY) {
    // As drawing places a vertex: the room position less the view's whole corner, taken in
    // double precision and only then narrowed, so that a far view tells its pixels apart. No
    // view maps: the room position itself, in the single precision it is drawn at there.
    *outX = Code_RoundSingle(x);
    *outY = Code_RoundSingle(y);
    // Bad indices, free entries and zero-sized views keep the rounded room position.
    if (uint32_t(index) >= uint32_t(VIEW_MAPPING_COUNT)) return;
    const ViewMapping& v = g_mappings[index];
    if (!v.inUse || v.viewWidth == 0 || v.viewHeight == 0) return;
    const float ox = float(x - v.viewX) * v.portWidth / v.viewWidth;
    const float oy = float(y - v.viewY) * v.portHeight / v.viewHeight;
    if (std::fabs(v.angle) < 0.01f) {
        *outX = Round(v.portX + ox);
        *outY = Round(v.portY + oy);
        return;
    }
    float a = v.angle * kPi / 180, c = std::cos(a), s = std::sin(a);
    float rx = ox - v.portWidth / 2, ry = oy - v.portHeight / 2;
    *outX = Round(v.portX + v.portWidth / 2 + c * rx + s * ry);
    *outY = Round(v.portY + v.portHeight / 2 - s * rx + c * ry);
}

// Picture scale without any view. Example: base 640, client 1280, no letterbox: window x 300 gives
// 150. Null outputs are skipped, and nothing is written when the picture has no size.
void Graphics_WindowToGame(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY) {
    WindowMetrics m = Graphics_WindowMetrics();
    int32_t pw, ph;
    if (!PictureArea(m, &pw, &ph)) return;
    float qx = float(double(m.baseWidth) / double(pw)), qy = float(double(m.baseHeight) / double(ph));
    if (outX) *outX = Trunc(float(windowX - m.letterboxX) * qx);
    if (outY) *outY = Trunc(float(windowY - m.letterboxY) * qy);
}
