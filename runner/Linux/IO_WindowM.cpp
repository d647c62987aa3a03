// IO_WindowM: the game window (class "KXDrellwickKX"), made once at start-up, and its
// window procedure.
#include "Linux/IO_WindowM.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Runner/Runner_Load.h"
#include "Linux/DrellwickM.h"

#include <algorithm>

using namespace host;

WindowState Window_State;

namespace {
constexpr const char* kClassName = "KXDrellwickKX";
// The position in this table is the cursor number Window_SetCursorEntry takes; entry 1 is 0, so no
// cursor is loaded for it and choosing it sets a null game cursor.
constexpr int kCursorTable[15] = {IDC_ARROW,    0,         IDC_CROSS, IDC_IBEAM, IDC_SIZENESW,
                                  IDC_SIZENS,   IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT,
                                  IDC_HAND,     IDC_NO,    IDC_APPSTARTING, IDC_HELP, IDC_SIZEALL};

void KeyDownMapping(WPARAM key, LPARAM l) {
    // Bit 30 of lParam marks an auto-repeat, and bit 24 marks an extended key, which decides
    // between the right and left Alt or Control.
    bool repeat = (uint64_t(l) >> 30) & 1;
    bool extended = (uint64_t(l) >> 24) & 1;
    switch (key) {
    case VK_MENU:
        Window_OnKeyDown(VK_MENU, repeat);
        Window_OnKeyDown(extended ? VK_RMENU : VK_LMENU, repeat);
        break;
    case VK_CONTROL:
        Window_OnKeyDown(VK_CONTROL, repeat);
        Window_OnKeyDown(extended ? VK_RCONTROL : VK_LCONTROL, repeat);
        break;
    case VK_SHIFT:
        Window_OnKeyDown(VK_SHIFT, repeat);
        // Shift has no extended bit to tell sides apart, so the current right-Shift state decides;
        // its scan bits are saved so the key-up can be matched.
        if (GetKeyState(VK_RSHIFT) < 0) {
            Window_State.rightShiftScan = uint32_t(l) & 0x00FF0000u;
            Window_OnKeyDown(VK_RSHIFT, repeat);
        } else
            Window_OnKeyDown(VK_LSHIFT, repeat);
        break;
    default: Window_OnKeyDown(int32_t(key), repeat); break;
    }
}

void KeyUpMapping(WPARAM key, LPARAM l) {
    bool extended = (uint64_t(l) >> 24) & 1;
    switch (key) {
    case VK_MENU:
        Window_OnKeyUp(VK_MENU);
        Window_OnKeyUp(extended ? VK_RMENU : VK_LMENU);
        break;
    case VK_CONTROL:
        Window_OnKeyUp(VK_CONTROL);
        Window_OnKeyUp(extended ? VK_RCONTROL : VK_LCONTROL);
        break;
    case VK_SHIFT:
        Window_OnKeyUp(VK_SHIFT);
        // A key-up cannot ask which Shift is still down, so its scan bits are compared with those
        // saved at the last right-Shift key-down; any other value reports left Shift.
        Window_OnKeyUp((uint32_t(l) & 0x00FF0000u) == Window_State.rightShiftScan ? VK_RSHIFT : VK_LSHIFT);
        break;
    default: Window_OnKeyUp(int32_t(key)); break;
    }
}
} // namespace

void Window_OnKeyDown(int32_t key, bool repeat) { IO_KeyDown(key, repeat); }
void Window_OnKeyUp(int32_t key) { IO_KeyUp(key); }

void Window_OnMouseDown(uint32_t message) {
    // Left is button 1, right is button 2, and any other message counts as button 3.
    IO_MouseDown(message == WM_LBUTTONDOWN ? 1 : message == WM_RBUTTONDOWN ? 2 : 3);
}
void Window_OnMouseUp(uint32_t message) { IO_MouseUp(message == WM_LBUTTONUP ? 1 : message == WM_RBUTTONUP ? 2 : 3); }

LRESULT Window_OnMouseWheel(WPARAM wParam) {
    // The high word of wParam is the signed wheel delta; each message gives one up or one down
    // step, whatever its size.
    int16_t delta = int16_t(uint16_t(wParam >> 16));
    if (delta > 0) IO_OnWheelUp();
    else if (delta < 0) IO_OnWheelDown();
    else return 1;
    return 0;
}

LRESULT Window_Proc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // Cases that return skip DefWindowProc; those that break fall through to it.
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage();
        break;
    case WM_ACTIVATE:
        // The pause event is raised only when deactivation arrives with a zero lParam.
        if ((wParam & 0xFFFF) == WA_INACTIVE && lParam == 0) Platform_RaisePauseEvent();
        break;
    case WM_SETFOCUS: Window_State.focus = 1; return 0;
    case WM_KILLFOCUS: Window_State.focus = 0; return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_ACTIVATEAPP: Window_State.focus = wParam != 0; break;
    case WM_SETCURSOR:
        // Inside the client area the game cursor is set, and returning 1 stops default handling
        // from replacing it; elsewhere the default handling applies.
        if ((uint64_t(lParam) & 0xFFFF) == HTCLIENT) {
            SetCursor(Window_State.gameCursor);
            return 1;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: KeyDownMapping(wParam, lParam); return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: KeyUpMapping(wParam, lParam); return 0;
    case WM_CHAR: IO_Char(uint16_t(wParam)); return 0;
    case WM_SYSCOMMAND:
        // An SC_KEYMENU with character 13 is Alt+Enter; after the toggle the message still goes on
        // to DefWindowProc.
        if (wParam == SC_KEYMENU && lParam == 13 && Options.altEnterTogglesFullScreen)
            Graphics_SetFullScreen(!Graphics_IsFullScreen());
        break;
    case WM_MOUSEMOVE:
        // Positions keep their sign: left of or above the window (the mouse captured while a
        // button is held) they are negative.
        IO_MouseMove(int16_t(uint16_t(lParam)), int16_t(uint16_t(uint64_t(lParam) >> 16)));
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: Window_OnMouseDown(message); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: Window_OnMouseUp(message); break;
    case WM_MOUSEWHEEL: return Window_OnMouseWheel(wParam);
    case WM_SIZING: return 0;
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void Window_OpenDisplay() { GetSystemMetrics(SM_CXSCREEN); } // the first screen query opens it

void Window_Create(int32_t width, int32_t height) {
    WindowState& w = Window_State;
    int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The client size is clamped to the screen: a 1920x1080 request on a 1366x768 screen gives
    // 1366x768, while the base size keeps 1920x1080.
    w.clientWidth = std::min(width, screenWidth);
    w.clientHeight = std::min(height, screenHeight);
    uint32_t flags = Runner_Header.infoFlags;
    // Bit 0x01 of the header flags wins over bit 0x40; with neither set the window has a fixed
    // frame with only a minimize box.
    w.style = (flags & 0x01)   ? WS_POPUP
              : (flags & 0x40) ? WS_OVERLAPPEDWINDOW
                               : WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    w.baseWidth = width;
    w.baseHeight = height;

    Rect r;
    r.left = (screenWidth - w.clientWidth) / 2;
    r.top = (screenHeight - w.clientHeight) / 2;
    r.right = r.left + w.clientWidth;
    r.bottom = r.top + w.clientHeight;
    TraceConsole->Output("AdjustWindowRectEx\n");
    AdjustWindowRectEx(&r, w.style, false, 0);
    int32_t outerWidth = r.right - r.left, outerHeight = r.bottom - r.top;
    // The client rectangle is centred first and then grown by the frame, so the outer window is
    // centred again: an 800-wide client on a 1920 screen with a 16-pixel frame gives an outer
    // width of 816 and x = 552.
    int32_t x = (screenWidth - outerWidth) / 2, y = (screenHeight - outerHeight) / 2;

    TraceConsole->Output("RegisterClassEx\n");
    RegisterClassEx(kClassName, Window_Proc);
    TraceConsole->Output("CreateWindowEx\n");
    HWND handle = CreateWindowEx(kClassName, "", w.style, x, y, outerWidth, outerHeight);
    // If creation fails, the handle stays null, and the functions below that check it do nothing.
    if (!handle) return;
    w.handle = handle;
    Graphics_SetCaption(Graphics_GetCaption(), true);
    SetWindowText(handle, Graphics_GetCaption());

    // Table entries of 0 leave a null cursor in that slot.
    for (int i = 0; i < 15; ++i) w.cursors[i] = kCursorTable[i] ? LoadCursor(kCursorTable[i]) : nullptr;
    Graphics_SetCursor(flags & 0x20 ? 0 : -1);
}

void Window_SetCursorEntry(int32_t entry) {
    WindowState& w = Window_State;
    // Numbers outside 0 to 14 are ignored; the cursor is stored as well as set, so WM_SETCURSOR
    // keeps applying it.
    if (entry < 0 || entry >= 15) return;
    w.gameCursor = w.cursors[entry];
    SetCursor(w.gameCursor);
}

void* Window_Handle() { return Window_State.handle; }

void Window_SetStyle(uint32_t style) {
    // The style is stored even before a window exists, because Window_Place uses it to work out
    // the frame.
    Window_State.style = style;
    if (Window_State.handle) SetWindowLong(Window_State.handle, GWL_STYLE, style);
}

bool Window_GetPosition(int32_t* x, int32_t* y) {
    Rect r;
    if (!Window_State.handle || !GetWindowRect(Window_State.handle, &r)) return false;
    *x = r.left;
    *y = r.top;
    return true;
}

void Window_Place(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!Window_State.handle) return;
    // Width and height are client sizes, grown by the current style's frame; x and y place the
    // outer top-left corner.
    Rect r{0, 0, width, height};
    AdjustWindowRectEx(&r, Window_State.style, false, 0);
    SetWindowPos(Window_State.handle, x, y, r.right - r.left, r.bottom - r.top);
}

// The client area as the window has it now, not as last placed: a switch to full screen covers
// the screen without a placement, and the user may resize the window.
bool Window_GetClientSize(int32_t* width, int32_t* height) {
    Rect r;
    if (!Window_State.handle || !GetClientRect(Window_State.handle, &r)) return false;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return true;
}

void Window_Move(int32_t x, int32_t y) {
    Rect r;
    if (!Window_State.handle || !GetWindowRect(Window_State.handle, &r)) return;
    // Only the position changes; the outer size is read back from the window.
    SetWindowPos(Window_State.handle, x, y, r.right - r.left, r.bottom - r.top);
}

void Window_SetMousePosition(int32_t x, int32_t y) {
    if (!Window_State.handle) return;
    // x and y are client coordinates; if converting them to screen coordinates fails, the outer
    // window's corner is added instead, which leaves out the frame offset.
    if (!ClientToScreen(Window_State.handle, &x, &y)) {
        Rect r;
        if (GetWindowRect(Window_State.handle, &r)) x += r.left, y += r.top;
    }
    SetCursorPos(x, y);
}

void Window_SetScreenMousePosition(int32_t x, int32_t y) { SetCursorPos(x, y); }

void Window_ShowOnce() {
    if (Window_State.shown || !Window_State.handle) return;
    Window_State.shown = true;
    ShowWindow(Window_State.handle, true);
    // Only the first call shows the window; ten pumps let the messages from showing it be handled
    // before returning.
    for (int i = 0; i < 10; ++i) PumpMessages();
}

bool Window_IsActive() { return Window_State.focus != 0; }

void Window_GetCursorPos(int32_t* x, int32_t* y) {
    // If the position cannot be read, both coordinates are set to zero.
    if (!GetCursorPos(x, y)) *x = *y = 0;
}

int16_t Window_GetAsyncKeyState(int32_t vk) { return GetAsyncKeyState(vk); }
int16_t Window_GetKeyState(int32_t vk) { return GetKeyState(vk); }
// The key event is sent with a scan code of 0.
void Window_SendKey(int32_t vk, bool up) { keybd_event(uint8_t(vk), 0, up ? KEYEVENTF_KEYUP : 0u); }
