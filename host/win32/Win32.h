// Win32: the game window, its message queue and the keyboard and cursor calls, in the shapes
// the runner was written against (window procedures, WM_ messages, virtual-key codes).
//
// Two backends behind one interface: the real one on SDL2 (X11 video driver) and a headless
// twin with no display, into which tests inject input events. The real backend is used when
// SDL's video starts; without a display, or after EventPump_SetHeadless(true), the twin is.
// Input events become messages by one pure translation (Win32Translate.h), whichever backend
// produced them.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

struct SDL_Window;

namespace host {

using HWND = struct WindowRecord*;
using HCURSOR = struct CursorRecord*;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_DEADCHAR = 0x0103,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_SYSCOMMAND = 0x0112,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_XBUTTONDOWN = 0x020B,
    WM_XBUTTONUP = 0x020C,
    WM_SIZING = 0x0214,
};

enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, HTCLIENT = 1, SC_KEYMENU = 0xF100 };

// Window styles the window is made with; the rest of a style word is ignored.
enum : uint32_t {
    WS_POPUP = 0x80000000u,
    WS_CAPTION = 0x00C00000u,
    WS_SYSMENU = 0x00080000u,
    WS_THICKFRAME = 0x00040000u,
    WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,
    WS_OVERLAPPEDWINDOW = 0x00CF0000u,
};

// Virtual-key codes that the procedures and the key calls name.
enum : int {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B,
    VK_F10 = 0x79, VK_NUMLOCK = 0x90,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
};

enum : uint32_t { KEYEVENTF_EXTENDEDKEY = 1, KEYEVENTF_KEYUP = 2 };
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };

// The 15 system cursors (IDC_ values); LoadCursor(IDC_ARROW) etc.
enum : int {
    IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
    IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_SIZEALL = 32646,
    IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651,
};

struct Message {
    HWND window = nullptr; // null for thread messages (WM_QUIT)
    uint32_t message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One input event as a backend reports it, before it becomes messages.
//   key: usage = the key's USB HID usage (4 = A ... 0xE7 = right GUI), keycode = the character
//        the keyboard layout puts on the key (lower case, 0 for none), repeat for auto-repeat;
//   text: UTF-8 typed text;  move/button/wheel: client position, button 1 left, 2 middle,
//        3 right, 4 and 5 the side buttons, wheel steps (positive away from the user);
//   mods: the modifier state at the event (the KMOD_ bits below).
struct InputEvent {
    enum Kind { KeyDown, KeyUp, Text, MouseMove, ButtonDown, ButtonUp, Wheel, FocusGained, FocusLost, Close,
                SizeChanged, Quit };
    Kind kind = KeyDown;
    uint32_t usage = 0;
    uint32_t keycode = 0;
    bool repeat = false;
    uint32_t mods = 0;
    std::string text;
    int32_t x = 0, y = 0;
    int32_t button = 0;
    int32_t wheel = 0;
};
enum : uint32_t {
    KMOD_LSHIFT = 1, KMOD_RSHIFT = 2, KMOD_LCTRL = 4, KMOD_RCTRL = 8, KMOD_LALT = 16, KMOD_RALT = 32,
    KMOD_NUM = 64, KMOD_CAPS = 128,
};

// The event pump: SDL's event subsystem (with its quit-on-signal handling) started and
// stopped; stopping also releases the native windows and video. Start is false when SDL's
// events cannot start (the headless twin then serves).
bool EventPump_Start();
void EventPump_Stop();
// Chooses the headless twin (true) or the real backend again; windows made before keep theirs.
void EventPump_SetHeadless(bool on);
bool EventPump_IsHeadless();
// Headless twin: queues an event as if the window had received it.
void EventPump_Inject(const InputEvent& event);
// Answers whether focus went to one of the program's own windows (its dialogs) when the game
// window loses it; null: never.
void EventPump_SetOwnWindowQuery(bool (*query)());

// Whether PeekMessage's pulls of new events first wait for the display server to send what it
// holds (on at start). A pump made from inside running code turns it off for its drain: those
// come thousands of times a second and each wait is a round trip to the server; the frame's own
// pump still waits, so no input is later than the next frame.
// Answers the setting it replaces.
bool EventPump_SetServerSync(bool wait);

// The message queue: PeekMessage removes the next message (pulling new backend events when
// the queue is empty) and false when there is none; TranslateMessage adds the characters of a
// key-down; DispatchMessage hands a message to its window's procedure; DefWindowProc is the
// default handling (WM_CLOSE destroys the window, WM_SYSCHAR becomes WM_SYSCOMMAND).
bool PeekMessage(Message& out);
bool TranslateMessage(const Message& msg);
LRESULT DispatchMessage(const Message& msg);
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage();
// True when a quit request waits: a WM_QUIT in the queue, or SIGINT/SIGTERM heard by SDL's
// events and not yet pulled into the queue.
bool QuitPending();
// Drops every queued message and event (tests).
void EventPump_Flush();

// Windows. A class names a procedure; CreateWindowEx makes the window hidden, ready for an
// OpenGL context (the X11 class of the window is the class name). DestroyWindow hides the
// window and sends WM_DESTROY; the native window lives on until EventPump_Stop, so a device
// made on it outlives it.
bool RegisterClassEx(const char* className, WNDPROC proc);
HWND CreateWindowEx(const char* className, const char* title, uint32_t style, int32_t x, int32_t y, int32_t width,
                    int32_t height);
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
bool ShowWindow(HWND window, bool show);
bool IsWindowVisible(HWND window);
bool SetWindowText(HWND window, const char* utf8);
std::string GetWindowText(HWND window);
bool GetWindowRect(HWND window, Rect* rect);
// The window's style word (index GWL_STYLE only): WS_POPUP takes the border away, WS_THICKFRAME
// lets the user size the window. The previous style; 0 for no window or another index.
constexpr int GWL_STYLE = -16;
uint32_t SetWindowLong(HWND window, int index, uint32_t value);
// Moves and sizes the window to the outer rectangle (x, y, width, height); the outer rectangle
// is the client area here (AdjustWindowRectEx adds no frame).
bool SetWindowPos(HWND window, int32_t x, int32_t y, int32_t width, int32_t height);
// The SDL window behind a game window, for the graphics device; null in the headless twin.
SDL_Window* Window_SDLWindow(HWND window);
// The window's X11 id (0 in the headless twin or when unknown).
uint64_t Window_NativeId(HWND window);
// The window's client area: (0, 0, width, height) of what the window shows now (the user may
// have sized it); false for no window.
bool GetClientRect(HWND window, Rect* rect);
// The screen size (SM_CXSCREEN, SM_CYSCREEN); the twin's screen is 1920 x 1080.
int32_t GetSystemMetrics(int index);

// Display modes of the first display. A mode record names the fields it sets in `fields`;
// bitsPerPel counts the bytes of a pixel (a depth-24 display has 32), frequency is 60 when
// the display does not say.
struct DevMode {
    uint32_t fields = 0;
    int32_t width = 0, height = 0, bitsPerPel = 0, frequency = 0;
};
enum : uint32_t { DM_BITSPERPEL = 0x40000, DM_PELSWIDTH = 0x80000, DM_PELSHEIGHT = 0x100000, DM_DISPLAYFREQUENCY = 0x400000 };
enum : uint32_t { CDS_TEST = 2 };
enum : int32_t { DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2 };
constexpr int32_t ENUM_CURRENT_SETTINGS = -1;
// Mode `index` of the display's list, or with ENUM_CURRENT_SETTINGS the mode in use (a mode
// changed to counts from the change on); false past the end or without a display.
bool EnumDisplaySettings(int32_t index, DevMode* mode);
// Changes to the display's listed mode that has every field the record sets (the fields it
// does not set stay as in the mode in use); a null record goes back to the desktop's own mode.
// The game window shows the mode whenever it is full screen (at once when it is now); while it
// is in a window the desktop keeps its mode. CDS_TEST only asks whether the mode is listed.
// DISP_CHANGE_BADMODE for a mode the display does not list, DISP_CHANGE_FAILED when the
// display refused it.
int32_t ChangeDisplaySettings(const DevMode* mode, uint32_t flags);
// The name under which a game window's SDL window carries a changed display mode (its full
// screen is then the mode itself, not the desktop stretched).
constexpr const char* DisplayModeWindowData = "warpline.displaymode";
// The frame around a client rectangle is unknown before the window is mapped: unchanged.
bool AdjustWindowRectEx(Rect* rect, uint32_t style, bool menu, uint32_t exStyle);

// Cursors: the system cursor of an IDC_ value (made once); SetCursor(null) hides the pointer
// over the window. Returns the previous cursor.
HCURSOR LoadCursor(int id);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The pointer in screen coordinates; SetCursorPos moves it there (false when it cannot).
bool GetCursorPos(int32_t* x, int32_t* y);
bool SetCursorPos(int32_t x, int32_t y);
// A client position of the window to screen coordinates (MapWindowPoints to the desktop);
// false when the window has no native window to ask.
bool ClientToScreen(HWND window, int32_t* x, int32_t* y);

// Keys. GetKeyState: the key as of the last key message taken off the queue (0x8000 down,
// bit 0 toggled for Num Lock and Caps Lock). GetAsyncKeyState: the key now, on the whole
// display (0x8000 down, bit 0 when it went down since the previous call). keybd_event: a key
// pressed or released on the whole display, reaching the window that has the focus.
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags);

} // namespace host
