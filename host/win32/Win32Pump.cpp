// Win32Pump: the message queue, the windows and the key state over the chosen backend.
#include "win32/Win32.h"
#include "win32/Win32Backend.h"
#include "win32/Win32Translate.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace host {
namespace {

// A registered class; CreateWindowEx copies its procedure into each window.
struct ClassRecord {
    std::string name;
    WNDPROC proc;
};

// All pump state, in one function-local static.
struct State {
    // Selects which backend Backend() returns.
    bool headless = false;
    bool started = false;
    // Messages waiting: events and posts go to the back, TranslateMessage's characters to the
    // front.
    std::deque<Message> queue;
    // Scratch for Accept, cleared before each event.
    std::vector<Message> translated;
    TranslateState translate;
    std::vector<ClassRecord> classes;
    // Owns every window; an HWND is the record's address. Destroyed records stay until
    // EventPump_Stop, so a stale HWND is still recognised and refused by Live.
    std::vector<std::unique_ptr<WindowRecord>> windows;
    // One record per cursor id, kept for the run.
    std::vector<std::unique_ptr<CursorRecord>> cursors;
    CursorRecord* cursor = nullptr;
    // Tells "never set" from "set to null", so a first SetCursor(nullptr) still reaches the
    // backend.
    bool cursorSet = false;
    // Indexed by virtual-key code 0–255, as the messages taken off the queue left it.
    uint8_t down[256] = {};
    uint8_t toggled[256] = {};
    // Set on each key-down taken (repeats too), cleared by GetAsyncKeyState for that key.
    uint8_t pressedSinceAsk[256] = {};
};

State& S() {
    static State s;
    return s;
}

IWindowBackend& Backend() { return S().headless ? Backend_Headless() : Backend_Sdl(); }

// Null for an unknown or destroyed window.
WindowRecord* Live(HWND w) {
    for (auto& r : S().windows)
        if (r.get() == w) return r->destroyed ? nullptr : r.get();
    return nullptr;
}

// Id 0 picks the first live window, which is how injected events find the game window.
HWND WindowOf(uint32_t nativeId) {
    for (auto& r : S().windows)
        if (!r->destroyed && (nativeId == 0 || r->nativeId == nativeId)) return r.get();
    return nullptr;
}

// One event of the backend (or injected) onto the queue as its messages.
void Accept(const InputEvent& e, uint32_t id) {
    State& s = S();
    // Lock state comes from the modifiers of every key event, even one that finds no window.
    if (e.kind == InputEvent::KeyDown || e.kind == InputEvent::KeyUp) {
        s.toggled[VK_NUMLOCK] = (e.mods & KMOD_NUM) ? 1 : 0;
        s.toggled[VK_CAPITAL] = (e.mods & KMOD_CAPS) ? 1 : 0;
    }
    HWND w = e.kind == InputEvent::Quit ? nullptr : WindowOf(id);
    // Only Quit may go on without a window; it becomes a thread message.
    if (!w && e.kind != InputEvent::Quit) return; // no window to hear it
    s.translated.clear();
    Translate_Event(e, w, s.translate, s.translated);
    for (const Message& m : s.translated) s.queue.push_back(m);
}

// SIGTERM and SIGINT are quit requests from the moment the pump starts until it stops,
// whichever backend runs (and across a switch between them): the handler only notes the
// request, the next look at the queue turns it into WM_QUIT.
volatile sig_atomic_t g_quitSignal = 0;
// The handlers in place before ours, put back by ReturnQuitSignals.
struct sigaction g_oldTerm {}, g_oldInt {};
bool g_signalsOurs = false;

void OnQuitSignal(int) { g_quitSignal = 1; }

// Guarded so a second start (or a backend switch) never saves our own handler as the one to
// restore.
void TakeQuitSignals() {
    if (g_signalsOurs) return;
    struct sigaction ours {};
    ours.sa_handler = OnQuitSignal;
    sigemptyset(&ours.sa_mask);
    // Interrupted system calls restart rather than fail, since the handler only sets a flag.
    ours.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &ours, &g_oldTerm);
    sigaction(SIGINT, &ours, &g_oldInt);
    g_signalsOurs = true;
}

void ReturnQuitSignals() {
    if (!g_signalsOurs) return;
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    sigaction(SIGINT, &g_oldInt, nullptr);
    g_signalsOurs = false;
}

// Reads and clears the flag, so one signal gives one WM_QUIT.
bool TakeQuitRequest() {
    if (!g_quitSignal) return false;
    g_quitSignal = 0;
    return true;
}

// Whether a pull waits for the display server (see EventPump_SetServerSync).
bool g_serverSync = true;

// The quit request is queued before the backend's events, so it comes ahead of input polled in the
// same pull.
void Pull() {
    if (TakeQuitRequest()) {
        InputEvent quit{};
        quit.kind = InputEvent::Quit;
        Accept(quit, 0);
    }
    Backend().Poll(Accept, g_serverSync);
}

// The key state as of the message being taken off the queue: the generic code and the
// left/right code of the three modifiers.
void Track(const Message& m) {
    // Only key messages change the state.
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return;
    State& s = S();
    int vk = int(m.wParam & 0xFF);
    // The scan code sits in bits 16–23 of lParam and the extended flag in bit 24.
    uint32_t scan = (uint64_t(m.lParam) >> 16) & 0xFF;
    bool extended = (uint64_t(m.lParam) >> 24) & 1;
    int side = 0;
    // Shift's side is told by scan code (0x36 counts as right), Control's and Alt's by the
    // extended flag.
    if (vk == VK_SHIFT) side = scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    else if (vk == VK_CONTROL) side = extended ? VK_RCONTROL : VK_LCONTROL;
    else if (vk == VK_MENU) side = extended ? VK_RMENU : VK_LMENU;
    if (side) s.down[side] = down;
    if (down) {
        s.pressedSinceAsk[vk] = 1;
        if (side) s.pressedSinceAsk[side] = 1;
    }
    // The generic code stays down while either side is.
    if (vk == VK_SHIFT) s.down[vk] = s.down[VK_LSHIFT] || s.down[VK_RSHIFT];
    else if (vk == VK_CONTROL) s.down[vk] = s.down[VK_LCONTROL] || s.down[VK_RCONTROL];
    else if (vk == VK_MENU) s.down[vk] = s.down[VK_LMENU] || s.down[VK_RMENU];
    else s.down[vk] = down;
}

// The headless twin's idea of which key a code is on (the inverse of the key table).
uint32_t UsageOf(int vk, uint32_t* keycode) {
    *keycode = 0;
    // Letters: 'A' gives usage 4 and keycode 'a', 'Z' gives 29.
    if (vk >= 'A' && vk <= 'Z') {
        *keycode = uint32_t(vk - 'A' + 'a');
        return uint32_t(4 + vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        *keycode = uint32_t(vk);
        // Digits: '1'..'9' give 0x1E..0x26, '0' gives 0x27, keycode the digit itself.
        return vk == '0' ? 0x27 : uint32_t(0x1E + vk - '1');
    }
    if (vk == VK_RSHIFT) return 0xE5;
    if (vk == VK_RCONTROL) return 0xE4;
    if (vk == VK_RMENU) return 0xE6;
    if (vk == VK_LSHIFT) return 0xE1;
    if (vk == VK_LCONTROL) return 0xE0;
    if (vk == VK_LMENU) return 0xE2;
    // Anything else: the first usage from 4 to 0xE7 that Translate_Key, with Num Lock on, maps to
    // vk; 0 when none does.
    for (uint32_t u = 4; u <= 0xE7; ++u)
        if (Translate_Key(u, 0, KMOD_NUM).vk == vk) return u;
    return 0;
}
} // namespace

// Always true: when SDL's events cannot start, the pump switches itself to the twin. Quit signals
// are taken first, whichever backend runs.
bool EventPump_Start() {
    State& s = S();
    if (s.started) return true;
    TakeQuitSignals();
    if (!s.headless && !Backend_Sdl().StartEvents()) s.headless = true;
    if (s.headless) Backend_Headless().StartEvents();
    s.started = true;
    return true;
}

// Every record is released and dropped, destroyed ones too, so no earlier HWND is live afterwards.
// A pending quit signal is forgotten.
void EventPump_Stop() {
    State& s = S();
    for (auto& r : s.windows) Backend().ReleaseWindow(*r);
    s.windows.clear();
    s.queue.clear();
    if (s.started) Backend().StopEvents();
    s.started = false;
    ReturnQuitSignals();
    g_quitSignal = 0;
}

// A running pump is stopped and restarted on the new backend; switching to SDL can still end
// headless if its events fail to start. Windows keep their records and ids.
void EventPump_SetHeadless(bool on) {
    if (S().headless == on) return;
    bool was = S().started;
    if (was) Backend().StopEvents();
    S().headless = on;
    S().started = false;
    if (was) EventPump_Start();
}
bool EventPump_IsHeadless() { return S().headless; }

// Starts the pump when needed; id 0 sends the event to the first live window.
void EventPump_Inject(const InputEvent& event) {
    if (!S().started) EventPump_Start();
    Accept(event, 0);
}

void EventPump_SetOwnWindowQuery(bool (*query)()) { S().translate.ownWindowQuery = query; }

bool EventPump_SetServerSync(bool wait) {
    const bool was = g_serverSync;
    g_serverSync = wait;
    return was;
}

// Backend events are drained into a sink that drops them, with server sync, so input the server
// already holds is discarded too.
void EventPump_Flush() {
    S().queue.clear();
    g_quitSignal = 0;
    Backend().Poll([](const InputEvent&, uint32_t) {}, true);
}

// False before the pump starts. The backend is polled only once the queue is empty, so queued
// messages always come before newer input.
bool PeekMessage(Message& out) {
    State& s = S();
    if (!s.started) return false;
    if (s.queue.empty()) Pull();
    if (s.queue.empty()) return false;
    out = s.queue.front();
    s.queue.pop_front();
    // Key state follows the messages as they are taken, not as they are queued.
    Track(out);
    return true;
}

bool TranslateMessage(const Message& msg) {
    Message c;
    // Control counts as down by GetKeyState, that is, as of the last key message taken.
    if (!Translate_KeyChar(msg, GetKeyState(VK_CONTROL) < 0, c)) return false;
    // At the front, so the character is the very next message after its key-down.
    S().queue.push_front(c);
    return true;
}

LRESULT DispatchMessage(const Message& msg) {
    WindowRecord* w = Live(msg.window);
    // Unknown, destroyed or procedure-less windows, and WM_QUIT's null window, get 0.
    if (!w || !w->proc) return 0;
    return w->proc(w, msg.message, msg.wParam, msg.lParam);
}

LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DispatchMessage(Message{window, message, wParam, lParam});
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    // The character travels in lParam of a WM_SYSCOMMAND with SC_KEYMENU.
    case WM_SYSCHAR: return SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
    case WM_SETCURSOR: return 0;
    default: return 0;
    }
}

// Queued even before the pump starts; PeekMessage returns nothing until it does.
void PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    S().queue.push_back(Message{window, message, wParam, lParam});
}

// Starts the pump so the quit can be read.
void PostQuitMessage() {
    if (!S().started) EventPump_Start();
    S().queue.push_back(Message{nullptr, WM_QUIT, 0, 0});
}

// Looks without taking: the queue, the unread signal flag and the backend's waiting events.
bool QuitPending() {
    State& s = S();
    if (!s.started) return false;
    for (const Message& m : s.queue)
        if (m.message == WM_QUIT) return true;
    return g_quitSignal || Backend().QuitWaiting();
}

// A name is registered once; later registrations under it fail. A null procedure is kept; its
// windows then answer 0 to every dispatch.
bool RegisterClassEx(const char* className, WNDPROC proc) {
    if (!className) return false;
    for (auto& c : S().classes)
        if (c.name == className) return false;
    S().classes.push_back(ClassRecord{className, proc});
    return true;
}

HWND CreateWindowEx(const char* className, const char* title, uint32_t style, int32_t x, int32_t y, int32_t width,
                    int32_t height) {
    State& s = S();
    const ClassRecord* cls = nullptr;
    for (auto& c : s.classes)
        if (className && c.name == className) cls = &c;
    if (!cls) return nullptr;
    if (!s.started) EventPump_Start();
    auto w = std::make_unique<WindowRecord>();
    w->className = cls->name;
    w->proc = cls->proc;
    w->title = title ? title : "";
    w->style = style;
    // Example: (100, 50, 640, 480) gives {100, 50, 740, 530}.
    w->rect = Rect{x, y, x + width, y + height};
    if (!Backend().MakeWindow(*w)) {
        // No display: the program goes on with the twin's window.
        if (s.headless) return nullptr;
        // Switching the whole pump, so every later call uses the twin too.
        EventPump_SetHeadless(true);
        if (!Backend().MakeWindow(*w)) return nullptr;
    }
    s.windows.push_back(std::move(w));
    return s.windows.back().get();
}

bool DestroyWindow(HWND window) {
    WindowRecord* w = Live(window);
    if (!w) return false;
    // WM_DESTROY is sent while the window is still live; marking it destroyed first would make
    // Live refuse it and the procedure would never see the message.
    Backend().Show(*w, false);
    w->visible = false;
    SendMessage(window, WM_DESTROY, 0, 0);
    w->destroyed = true;
    return true;
}

bool IsWindow(HWND window) { return Live(window) != nullptr; }

bool ShowWindow(HWND window, bool show) {
    WindowRecord* w = Live(window);
    if (!w) return false;
    // Returns the previous visibility; the backend is called only on a change.
    bool was = w->visible;
    if (was != show) Backend().Show(*w, show);
    w->visible = show;
    return was;
}

bool IsWindowVisible(HWND window) {
    WindowRecord* w = Live(window);
    return w && w->visible;
}

bool SetWindowText(HWND window, const char* utf8) {
    WindowRecord* w = Live(window);
    if (!w) return false;
    w->title = utf8 ? utf8 : "";
    Backend().SetTitle(*w);
    return true;
}

std::string GetWindowText(HWND window) {
    WindowRecord* w = Live(window);
    return w ? w->title : std::string();
}

bool GetWindowRect(HWND window, Rect* rect) {
    WindowRecord* w = Live(window);
    if (!w || !rect) return false;
    *rect = w->rect;
    return true;
}

uint32_t SetWindowLong(HWND window, int index, uint32_t value) {
    WindowRecord* w = Live(window);
    if (!w || index != GWL_STYLE) return 0;
    uint32_t previous = w->style;
    w->style = value;
    Backend().Restyle(*w);
    return previous;
}

bool SetWindowPos(HWND window, int32_t x, int32_t y, int32_t width, int32_t height) {
    WindowRecord* w = Live(window);
    if (!w) return false;
    w->rect = Rect{x, y, x + width, y + height};
    Backend().Place(*w);
    return true;
}

// Searches destroyed windows too, so a device made on one still finds its SDL window; null in the
// twin, which never sets it.
SDL_Window* Window_SDLWindow(HWND window) {
    for (auto& r : S().windows)
        if (r.get() == window) return r->native;
    return nullptr;
}

uint64_t Window_NativeId(HWND window) {
    SDL_Window* native = Window_SDLWindow(window);
    if (!native) return 0;
    unsigned long x11 = 0;
    // 0 when the SDL window is not an X window.
    return Xlib_WindowOf(native, nullptr, &x11) ? uint64_t(x11) : 0;
}

bool GetClientRect(HWND window, Rect* rect) {
    WindowRecord* w = Live(window);
    int32_t width = 0, height = 0;
    // The size comes from the backend, not the record, so a user resize shows here.
    if (!w || !rect || !Backend().ClientSize(*w, &width, &height)) return false;
    *rect = Rect{0, 0, width, height};
    return true;
}

// Modes are fetched anew on each call.
bool EnumDisplaySettings(int32_t index, DevMode* mode) {
    std::vector<DevMode> modes;
    DevMode current, desktop;
    if (!mode || !Backend().DisplayModes(&modes, &current, &desktop)) return false;
    if (index == ENUM_CURRENT_SETTINGS) {
        *mode = current;
        return true;
    }
    if (index < 0 || size_t(index) >= modes.size()) return false;
    *mode = modes[size_t(index)];
    return true;
}

int32_t ChangeDisplaySettings(const DevMode* mode, uint32_t flags) {
    std::vector<DevMode> modes;
    DevMode current, desktop;
    if (!Backend().DisplayModes(&modes, &current, &desktop)) return DISP_CHANGE_FAILED;
    const DevMode* use = nullptr; // null: the desktop's own mode
    if (mode) {
        // Fields the record leaves unset keep the current mode's values. Example: current
        // 1920x1080, 32, 60 and a record setting only 1280 x 720 asks for 1280x720, 32, 60, which
        // must match a listed mode exactly.
        DevMode want = current;
        if (mode->fields & DM_PELSWIDTH) want.width = mode->width;
        if (mode->fields & DM_PELSHEIGHT) want.height = mode->height;
        if (mode->fields & DM_BITSPERPEL) want.bitsPerPel = mode->bitsPerPel;
        if (mode->fields & DM_DISPLAYFREQUENCY) want.frequency = mode->frequency;
        auto same = [](const DevMode& a, const DevMode& b) {
            return a.width == b.width && a.height == b.height && a.bitsPerPel == b.bitsPerPel && a.frequency == b.frequency;
        };
        auto it = std::find_if(modes.begin(), modes.end(), [&](const DevMode& m) { return same(m, want); });
        if (it == modes.end()) return DISP_CHANGE_BADMODE;
        // A mode equal to the desktop's is passed as null, which returns the windows to the
        // desktop mode.
        if (!same(*it, desktop)) use = &*it;
    }
    // Tested after the lookup, so an unlisted mode is still DISP_CHANGE_BADMODE.
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    for (auto& w : S().windows)
        if (!w->destroyed && !Backend().UseDisplayMode(*w, use)) return DISP_CHANGE_FAILED;
    return DISP_CHANGE_SUCCESSFUL;
}

int32_t GetSystemMetrics(int index) {
    int32_t w = 0, h = 0;
    Backend().ScreenSize(&w, &h);
    return index == SM_CXSCREEN ? w : index == SM_CYSCREEN ? h : 0;
}

// The rectangle is left as it is; false only for a null pointer.
bool AdjustWindowRectEx(Rect* rect, uint32_t, bool, uint32_t) { return rect != nullptr; }

// Any id is accepted: one record per id, and the same pointer every time.
HCURSOR LoadCursor(int id) {
    for (auto& c : S().cursors)
        if (c->id == id) return c.get();
    auto c = std::make_unique<CursorRecord>();
    c->id = id;
    S().cursors.push_back(std::move(c));
    return S().cursors.back().get();
}

HCURSOR SetCursor(HCURSOR cursor) {
    State& s = S();
    HCURSOR was = s.cursor;
    // No backend call when the same cursor is set again.
    if (s.cursorSet && was == cursor) return was;
    s.cursor = cursor;
    s.cursorSet = true;
    Backend().ShowCursor(cursor);
    return was;
}

HCURSOR GetCursor() { return S().cursor; }

bool GetCursorPos(int32_t* x, int32_t* y) {
    int32_t cx = 0, cy = 0;
    bool ok = Backend().CursorPos(&cx, &cy);
    // Outputs are written even on failure (0, 0 in the twin).
    if (x) *x = cx;
    if (y) *y = cy;
    return ok;
}

bool SetCursorPos(int32_t x, int32_t y) { return Backend().WarpCursor(x, y); }

bool ClientToScreen(HWND window, int32_t* x, int32_t* y) {
    WindowRecord* w = Live(window);
    int32_t ox = 0, oy = 0;
    if (!w || !x || !y || !Backend().ClientOrigin(*w, &ox, &oy)) return false;
    *x += ox;
    *y += oy;
    return true;
}

int16_t GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // 0x8000 makes the result negative, so "< 0" tests down.
    return int16_t((S().down[vk] ? 0x8000 : 0) | (S().toggled[vk] ? 1 : 0));
}

int16_t GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    State& s = S();
    int now = Backend().AsyncKey(vk);
    // When the backend cannot tell (-1), the message-tracked state answers.
    if (now < 0) now = s.down[vk];
    int16_t r = int16_t((now ? 0x8000 : 0) | (s.pressedSinceAsk[vk] ? 1 : 0));
    // The press bit is reported once per press: the next call for this key gives 0 unless it went
    // down again.
    s.pressedSinceAsk[vk] = 0;
    return r;
}

void keybd_event(uint8_t vk, uint8_t, uint32_t flags) {
    bool up = flags & KEYEVENTF_KEYUP;
    if (Backend().SendKey(vk, up)) return;
    // Without a display the key reaches the twin's queue as if it had been typed.
    InputEvent e;
    e.kind = up ? InputEvent::KeyUp : InputEvent::KeyDown;
    e.usage = UsageOf(vk, &e.keycode);
    // Num Lock flips on its press only, before the modifiers are built, so the event already
    // carries the new state; Accept then copies it back into toggled.
    if (vk == VK_NUMLOCK && !up) S().toggled[VK_NUMLOCK] ^= 1;
    e.mods = (S().toggled[VK_NUMLOCK] ? KMOD_NUM : 0u) | (S().toggled[VK_CAPITAL] ? KMOD_CAPS : 0u);
    EventPump_Inject(e);
}

} // namespace host
