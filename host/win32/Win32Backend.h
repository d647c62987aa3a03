// Win32Backend: what the window layer asks of a backend (inside host/win32 only): the real
// one on SDL2 (Win32Sdl.cpp) and the headless twin (Win32Headless.cpp).
#pragma once
#include "win32/Win32.h"

#include <functional>
#include <string>
#include <vector>

namespace host {

struct WindowRecord {
    std::string className;
    WNDPROC proc = nullptr;
    std::string title;
    uint32_t style = 0;
    Rect rect;
    bool visible = false;
    bool destroyed = false;
    SDL_Window* native = nullptr;
    uint32_t nativeId = 0;
};

struct CursorRecord {
    int id = 0;
    void* native = nullptr;
};

class IWindowBackend {
public:
    virtual ~IWindowBackend() = default;
    virtual bool StartEvents() = 0;
    virtual void StopEvents() = 0;
    // Makes the native window (hidden); false when it cannot.
    virtual bool MakeWindow(WindowRecord& w) = 0;
    virtual void ReleaseWindow(WindowRecord& w) = 0;
    virtual void Show(WindowRecord& w, bool show) = 0;
    virtual void SetTitle(WindowRecord& w) = 0;
    // Applies the record's style (border, sizeable) and its rectangle to the native window.
    virtual void Restyle(WindowRecord& w) = 0;
    virtual void Place(WindowRecord& w) = 0;
    // Every waiting event with the window it belongs to (null: none in particular). With
    // `serverSync` the display server first sends everything it holds, so input that reached
    // it before the poll is seen by this poll.
    virtual void Poll(const std::function<void(const InputEvent&, uint32_t nativeId)>& sink, bool serverSync) = 0;
    // A quit request waits among the backend's events (they stay waiting).
    virtual bool QuitWaiting() = 0;
    virtual void ScreenSize(int32_t* w, int32_t* h) = 0;
    // The size of what the window shows now; false when unknown.
    virtual bool ClientSize(WindowRecord& w, int32_t* width, int32_t* height) = 0;
    // The display's modes, the mode it shows now and the desktop's own mode; false without a display.
    virtual bool DisplayModes(std::vector<DevMode>* modes, DevMode* current, DevMode* desktop) = 0;
    // The window shows `mode` when full screen (null: the desktop's mode); false when refused.
    virtual bool UseDisplayMode(WindowRecord& w, const DevMode* mode) = 0;
    virtual bool CursorPos(int32_t* x, int32_t* y) = 0;
    virtual bool WarpCursor(int32_t x, int32_t y) = 0;
    // The screen position of the window's client area; false when unknown.
    virtual bool ClientOrigin(WindowRecord& w, int32_t* x, int32_t* y) = 0;
    virtual void ShowCursor(CursorRecord* c) = 0;
    // The key now on the whole display: 1 down, 0 up, -1 unknown here.
    virtual int AsyncKey(int vk) = 0;
    // Presses or releases a key on the whole display; false when the backend cannot.
    virtual bool SendKey(int vk, bool up) = 0;
};

IWindowBackend& Backend_Sdl();
IWindowBackend& Backend_Headless();

} // namespace host

struct _XDisplay; // Xlib's Display

namespace host {
// X11 calls of the real backend (Win32Xlib.cpp): the window's X class, the physical key
// state of the display (1 down, 0 up, -1 when there is no display), and a key sent to the
// display (false without a display or its test extension).
void Xlib_SetClass(SDL_Window* window, const char* className);
// The X display and window of an SDL window; false when it is not an X window (the outputs
// are left as they were; either may be null).
bool Xlib_WindowOf(SDL_Window* window, _XDisplay** display, unsigned long* x11);
// Waits until the server has answered SDL's connection, so every event the server produced
// before the call is waiting to be read.
void Xlib_Sync(SDL_Window* window);
// Whether the window's connection may hold input not yet taken: events in the client's queue
// or bytes on its socket (true without an X window, where nothing can be told).
bool Xlib_InputWaiting(SDL_Window* window);
int Xlib_AsyncKey(int vk);
bool Xlib_SendKey(int vk, bool up);
void Xlib_Close();
} // namespace host
