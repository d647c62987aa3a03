// Win32Xlib: the calls that reach the whole X display rather than SDL's window: the
// window's class, the physical key state and synthetic keys (XTest, whose library is loaded by
// the first synthetic key).
#include "library/Library.h"
#include "win32/Win32Backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <poll.h>
#include <string>

namespace host {
namespace {
Display* g_display = nullptr;
bool g_tried = false;
bool g_xtestAsked = false, g_xtest = false;

// The functions of libXtst the synthetic keys call; their names here stand for libXtst's own.
decltype(&::XTestQueryExtension) XTestQueryExtension = nullptr;
decltype(&::XTestFakeKeyEvent) XTestFakeKeyEvent = nullptr;

Display* Dpy() {
    if (!g_tried) {
        g_tried = true;
        g_display = XOpenDisplay(nullptr);
    }
    return g_display;
}

// libXtst, loaded once; without it no synthetic key is sent, and the loader's reason is told once
// on stderr.
bool LoadXTest() {
    static const bool loaded = [] {
        std::string error;
        void* xtst = library::Open("libXtst.so.6", &error);
        bool ok = xtst && (XTestQueryExtension = reinterpret_cast<decltype(XTestQueryExtension)>(
                               library::Find(xtst, "XTestQueryExtension", &error))) &&
                  (XTestFakeKeyEvent = reinterpret_cast<decltype(XTestFakeKeyEvent)>(
                       library::Find(xtst, "XTestFakeKeyEvent", &error)));
        if (!ok) std::fprintf(stderr, "win32: synthetic keys cannot be sent: %s\n", error.c_str());
        return ok;
    }();
    return loaded;
}

// Whether the display's server takes synthetic keys; asked once per display.
bool HasXTest(Display* d) {
    if (!g_xtestAsked) {
        g_xtestAsked = true;
        int event = 0, error = 0, major = 0, minor = 0;
        g_xtest = LoadXTest() && XTestQueryExtension(d, &event, &error, &major, &minor);
    }
    return g_xtest;
}

KeySym KeySymOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 112 && vk <= 135) return XK_F1 + (vk - 112);
    if (vk >= 96 && vk <= 105) return XK_KP_0 + (vk - 96);
    static const struct {
        int vk;
        KeySym sym;
    } table[] = {
        {8, XK_BackSpace},     {9, XK_Tab},          {12, XK_KP_Begin},     {13, XK_Return},      {16, XK_Shift_L},
        {17, XK_Control_L},    {18, XK_Alt_L},       {19, XK_Pause},        {20, XK_Caps_Lock},   {27, XK_Escape},
        {32, XK_space},        {33, XK_Prior},       {34, XK_Next},         {35, XK_End},         {36, XK_Home},
        {37, XK_Left},         {38, XK_Up},          {39, XK_Right},        {40, XK_Down},        {44, XK_Print},
        {45, XK_Insert},       {46, XK_Delete},      {91, XK_Super_L},      {92, XK_Super_R},     {93, XK_Menu},
        {106, XK_KP_Multiply}, {107, XK_KP_Add},     {109, XK_KP_Subtract}, {110, XK_KP_Decimal}, {111, XK_KP_Divide},
        {144, XK_Num_Lock},    {145, XK_Scroll_Lock}, {160, XK_Shift_L},    {161, XK_Shift_R},    {162, XK_Control_L},
        {163, XK_Control_R},   {164, XK_Alt_L},      {165, XK_Alt_R},       {186, XK_semicolon},  {187, XK_equal},
        {188, XK_comma},       {189, XK_minus},      {190, XK_period},      {191, XK_slash},      {192, XK_grave},
        {219, XK_bracketleft}, {220, XK_backslash},  {221, XK_bracketright}, {222, XK_apostrophe}, {226, XK_less},
    };
    for (const auto& t : table)
        if (t.vk == vk) return t.sym;
    return NoSymbol;
}

bool KeyDownIn(const char keys[32], KeyCode code) { return code && (keys[code / 8] >> (code % 8)) & 1; }
} // namespace

bool Xlib_WindowOf(SDL_Window* window, Display** display, Window* x11) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    if (display) *display = info.info.x11.display;
    if (x11) *x11 = info.info.x11.window;
    return true;
}

void Xlib_SetClass(SDL_Window* window, const char* className) {
    Display* display = nullptr;
    Window x11 = 0;
    if (!Xlib_WindowOf(window, &display, &x11)) return;
    XClassHint* hint = XAllocClassHint();
    if (!hint) return;
    hint->res_name = const_cast<char*>(className);
    hint->res_class = const_cast<char*>(className);
    XSetClassHint(display, x11, hint);
    XFree(hint);
    XFlush(display);
}

bool Xlib_InputWaiting(SDL_Window* window) {
    // Looked up at each call: a connection kept from an earlier window could have been closed
    // with the video layer, and a later window may take the same address.
    Display* display = nullptr;
    if (!Xlib_WindowOf(window, &display, nullptr)) return true;
    if (XEventsQueued(display, QueuedAlready) > 0) return true;
    pollfd socket{ConnectionNumber(display), POLLIN, 0};
    return poll(&socket, 1, 0) != 0;
}

void Xlib_Sync(SDL_Window* window) {
    Display* display = nullptr;
    if (Xlib_WindowOf(window, &display, nullptr)) XSync(display, False);
}

int Xlib_AsyncKey(int vk) {
    Display* d = Dpy();
    if (!d) return -1;
    if (vk == 1 || vk == 2 || vk == 4) {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned int mask = 0;
        if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
        unsigned int bit = vk == 1 ? Button1Mask : vk == 2 ? Button3Mask : Button2Mask;
        return (mask & bit) ? 1 : 0;
    }
    char keys[32];
    XQueryKeymap(d, keys);
    auto down = [&](KeySym s) { return KeyDownIn(keys, XKeysymToKeycode(d, s)); };
    switch (vk) {
    case 16: return down(XK_Shift_L) || down(XK_Shift_R);
    case 17: return down(XK_Control_L) || down(XK_Control_R);
    case 18: return down(XK_Alt_L) || down(XK_Alt_R) || down(XK_ISO_Level3_Shift);
    case 165: return down(XK_Alt_R) || down(XK_ISO_Level3_Shift);
    default: break;
    }
    KeySym s = KeySymOf(vk);
    return s == NoSymbol ? 0 : down(s);
}

bool Xlib_SendKey(int vk, bool up) {
    Display* d = Dpy();
    if (!d || !HasXTest(d)) return false;
    KeySym s = KeySymOf(vk);
    KeyCode code = s == NoSymbol ? 0 : XKeysymToKeycode(d, s);
    if (!code && vk == 165) code = XKeysymToKeycode(d, XK_ISO_Level3_Shift);
    if (!code) return true; // a key this keyboard does not have: nothing happens
    XTestFakeKeyEvent(d, code, up ? False : True, CurrentTime);
    XSync(d, False); // done by the server before the next pump syncs with it

    return true;
}

void Xlib_Close() {
    if (g_display) XCloseDisplay(g_display);
    g_display = nullptr;
    g_tried = false;
    g_xtestAsked = g_xtest = false;
}

} // namespace host
