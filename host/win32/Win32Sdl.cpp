// Win32Sdl: the real backend on SDL2's X11 video driver.
#include "win32/Win32Backend.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace host {
namespace {

// SDL's start asks for the session bus. Without one (no address in the environment, no bus in
// the user's runtime folder) the bus library forks this process to run dbus-launch, which can
// only fail where that program is not installed. There the start is told at once that there is
// no bus; the environment is as it was afterwards, so the programs this one starts never see
// the stand-in address.
class NoSessionBusToLaunch {
public:
    NoSessionBusToLaunch() {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") || BusInRuntimeFolder() || LauncherInstalled()) return;
        m_set = ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session-bus", 1) == 0;
    }
    ~NoSessionBusToLaunch() {
        if (m_set) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    static bool BusInRuntimeFolder() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
    }
    // Where the bus library looks for dbus-launch: its own folder, then the search path.
    static bool LauncherInstalled() {
        if (::access("/usr/bin/dbus-launch", X_OK) == 0) return true;
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/bin:/usr/bin";
        for (size_t start = 0;;) {
            size_t colon = dirs.find(':', start);
            std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (::access(((dir.empty() ? std::string(".") : dir) + "/dbus-launch").c_str(), X_OK) == 0) return true;
            if (colon == std::string::npos) return false;
            start = colon + 1;
        }
    }
    bool m_set = false;
};

uint32_t ModsOf(uint16_t m) {
    uint32_t r = 0;
    if (m & ::KMOD_LSHIFT) r |= host::KMOD_LSHIFT;
    if (m & ::KMOD_RSHIFT) r |= host::KMOD_RSHIFT;
    if (m & ::KMOD_LCTRL) r |= host::KMOD_LCTRL;
    if (m & ::KMOD_RCTRL) r |= host::KMOD_RCTRL;
    if (m & ::KMOD_LALT) r |= host::KMOD_LALT;
    if (m & ::KMOD_RALT) r |= host::KMOD_RALT;
    if (m & ::KMOD_NUM) r |= host::KMOD_NUM;
    if (m & ::KMOD_CAPS) r |= host::KMOD_CAPS;
    return r;
}

class Sdl final : public IWindowBackend {
public:
    bool StartEvents() override {
        // The close box is a message to the window, never a quit of its own; SIGINT and
        // SIGTERM are the pump's own (it keeps them across a switch of backend).
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The click that gives the window the focus is the window's click as well: without
        // this, a press within 10 ms of the window gaining the focus would be dropped.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        NoSessionBusToLaunch noBus;
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
        m_events = true;
        return true;
    }
    void StopEvents() override {
        if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        for (SDL_Cursor*& c : m_cursors)
            if (c) {
                SDL_FreeCursor(c);
                c = nullptr;
            }
        m_video = m_videoFailed = false;
        if (m_events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
        m_events = false;
        Xlib_Close();
    }
    bool MakeWindow(WindowRecord& w) override {
        if (!Video()) return false;
        uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
        if (w.style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
        else if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
        SDL_Window* win = SDL_CreateWindow(w.title.c_str(), w.rect.left, w.rect.top, width < 1 ? 1 : width,
                                           height < 1 ? 1 : height, flags);
        if (!win) return false;
        Xlib_SetClass(win, w.className.c_str());
        w.native = win;
        m_window = win;
        w.nativeId = SDL_GetWindowID(win);
        return true;
    }
    void ReleaseWindow(WindowRecord& w) override {
        if (w.native) SDL_DestroyWindow(w.native);
        if (w.native == m_window) m_window = nullptr;
        w.native = nullptr;
    }
    void Show(WindowRecord& w, bool show) override {
        if (!w.native) return;
        if (show) SDL_ShowWindow(w.native);
        else SDL_HideWindow(w.native);
    }
    void SetTitle(WindowRecord& w) override {
        if (w.native) SDL_SetWindowTitle(w.native, w.title.c_str());
    }
    void Restyle(WindowRecord& w) override {
        if (!w.native) return;
        SDL_SetWindowBordered(w.native, (w.style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowResizable(w.native, (w.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    }
    void Place(WindowRecord& w) override {
        if (!w.native) return;
        int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
        SDL_SetWindowSize(w.native, width < 1 ? 1 : width, height < 1 ? 1 : height);
        SDL_SetWindowPosition(w.native, w.rect.left, w.rect.top);
    }
    void Poll(const std::function<void(const InputEvent&, uint32_t)>& sink, bool serverSync) override {
        if (!m_events) return;
        // Input that reached the server before this pump is seen by it, not by the next one.
        if (serverSync) {
            Xlib_Sync(m_window);
        } else if (++m_quietPolls < kFullPollEvery && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) &&
                   !Xlib_InputWaiting(m_window)) {
            // A poll from inside running code, with nothing waiting: SDL's whole pump (its
            // display reads, devices and timers) is left to a later poll.
            return;
        }
        m_quietPolls = 0;
        SDL_PumpEvents();
        SDL_Event e;
        InputEvent in;
        while (SDL_PollEvent(&e)) {
            in = InputEvent{};
            uint32_t id = 0;
            switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                in.kind = e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
                in.usage = uint32_t(e.key.keysym.scancode);
                in.keycode = (e.key.keysym.sym & SDLK_SCANCODE_MASK) ? 0 : uint32_t(e.key.keysym.sym);
                in.repeat = e.key.repeat != 0;
                in.mods = ModsOf(e.key.keysym.mod);
                id = e.key.windowID;
                break;
            case SDL_TEXTINPUT:
                in.kind = InputEvent::Text;
                in.text = e.text.text;
                in.mods = ModsOf(uint16_t(SDL_GetModState()));
                id = e.text.windowID;
                break;
            case SDL_MOUSEMOTION:
                in.kind = InputEvent::MouseMove;
                in.x = e.motion.x;
                in.y = e.motion.y;
                id = e.motion.windowID;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::ButtonDown : InputEvent::ButtonUp;
                in.button = e.button.button; // 1 left, 2 middle, 3 right, 4 and 5 the side buttons
                in.x = e.button.x;
                in.y = e.button.y;
                id = e.button.windowID;
                break;
            case SDL_MOUSEWHEEL:
                in.kind = InputEvent::Wheel;
                in.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                id = e.wheel.windowID;
                break;
            case SDL_WINDOWEVENT:
                id = e.window.windowID;
                switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: in.kind = InputEvent::FocusGained; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: in.kind = InputEvent::FocusLost; break;
                case SDL_WINDOWEVENT_CLOSE: in.kind = InputEvent::Close; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    in.kind = InputEvent::SizeChanged;
                    in.x = e.window.data1;
                    in.y = e.window.data2;
                    break;
                default: continue;
                }
                break;
            case SDL_QUIT: in.kind = InputEvent::Quit; break;
            default: continue;
            }
            sink(in, id);
        }
    }
    bool QuitWaiting() override {
        if (!m_events) return false;
        SDL_PumpEvents(); // an SDL_QUIT waits among the events only once they are pumped
        return SDL_HasEvent(SDL_QUIT);
    }
    void ScreenSize(int32_t* w, int32_t* h) override {
        SDL_DisplayMode mode;
        if (Video() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            *w = mode.w;
            *h = mode.h;
            return;
        }
        Backend_Headless().ScreenSize(w, h);
    }
    bool ClientSize(WindowRecord& w, int32_t* width, int32_t* height) override {
        if (!w.native) return false;
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w.native, &cw, &ch);
        *width = cw;
        *height = ch;
        return true;
    }
    bool DisplayModes(std::vector<DevMode>* modes, DevMode* current, DevMode* desktop) override {
        if (!Video()) return false;
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
        *desktop = ModeOf(m);
        if (SDL_GetCurrentDisplayMode(0, &m) != 0) return false;
        *current = ModeOf(m);
        modes->clear();
        for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i)
            if (SDL_GetDisplayMode(0, i, &m) == 0) modes->push_back(ModeOf(m));
        return true;
    }
    bool UseDisplayMode(WindowRecord& w, const DevMode* mode) override {
        if (!w.native) return mode == nullptr;
        SDL_DisplayMode m{};
        if (mode) {
            m.w = mode->width;
            m.h = mode->height;
            // Asked for by size and rate: the pixel format stays the display's.
            m.refresh_rate = mode->frequency;
            SDL_DisplayMode closest;
            if (!SDL_GetClosestDisplayMode(0, &m, &closest)) return false;
            m = closest;
        }
        if (SDL_SetWindowDisplayMode(w.native, mode ? &m : nullptr) != 0) return false;
        SDL_SetWindowData(w.native, DisplayModeWindowData, mode ? w.native : nullptr);
        // A full-screen window goes over to the mode now.
        uint32_t flags = SDL_GetWindowFlags(w.native);
        if (flags & SDL_WINDOW_FULLSCREEN)
            return SDL_SetWindowFullscreen(w.native, mode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
        return true;
    }
    bool CursorPos(int32_t* x, int32_t* y) override {
        if (!m_video) return false;
        int cx = 0, cy = 0;
        SDL_GetGlobalMouseState(&cx, &cy);
        *x = cx;
        *y = cy;
        return true;
    }
    bool WarpCursor(int32_t x, int32_t y) override { return m_video && SDL_WarpMouseGlobal(x, y) == 0; }
    bool ClientOrigin(WindowRecord& w, int32_t* x, int32_t* y) override {
        if (!w.native) return false;
        int cx = 0, cy = 0;
        SDL_GetWindowPosition(w.native, &cx, &cy);
        *x = cx;
        *y = cy;
        return true;
    }
    void ShowCursor(CursorRecord* c) override {
        if (!m_video) return;
        if (!c) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_SystemCursor kind = SystemCursorOf(c->id);
        if (!m_cursors[kind]) m_cursors[kind] = SDL_CreateSystemCursor(kind);
        if (m_cursors[kind]) SDL_SetCursor(m_cursors[kind]);
        SDL_ShowCursor(SDL_ENABLE);
    }
    int AsyncKey(int vk) override { return Xlib_AsyncKey(vk); }
    bool SendKey(int vk, bool up) override { return Xlib_SendKey(vk, up); }

private:
    bool Video() {
        if (m_video) return true;
        if (m_videoFailed) return false;
        // X11 only: the dialogs' toolkit runs on X11 too, so both see the same windows.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        m_video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        m_videoFailed = !m_video;
        return m_video;
    }
    static DevMode ModeOf(const SDL_DisplayMode& m) {
        return DevMode{DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY, m.w, m.h,
                       int32_t(SDL_BYTESPERPIXEL(m.format)) * 8, m.refresh_rate > 0 ? m.refresh_rate : 60};
    }
    static SDL_SystemCursor SystemCursorOf(int id) {
        switch (id) {
        case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
        case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
        case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case IDC_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case IDC_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
        case IDC_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
        case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
        case IDC_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
        case IDC_NO: return SDL_SYSTEM_CURSOR_NO;
        case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
        case IDC_APPSTARTING: return SDL_SYSTEM_CURSOR_WAITARROW;
        default: return SDL_SYSTEM_CURSOR_ARROW; // the arrow also stands in for the up arrow and help
        }
    }

    bool m_events = false, m_video = false, m_videoFailed = false;
    SDL_Window* m_window = nullptr; // the last window made: its connection is synced
    // Polls without the server's sync skipped in a row; every kFullPollEvery-th pumps whatever
    // it finds, so nothing SDL keeps to itself waits long.
    static constexpr int kFullPollEvery = 16;
    int m_quietPolls = 0;
    SDL_Cursor* m_cursors[SDL_NUM_SYSTEM_CURSORS] = {};
};
} // namespace

IWindowBackend& Backend_Sdl() {
    static Sdl s;
    return s;
}

} // namespace host
