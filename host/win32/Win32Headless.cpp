// Win32Headless: the twin with no display. Windows exist only as records, nothing arrives
// on its own: tests put input on the queue with EventPump_Inject.
#include "win32/Win32Backend.h"

namespace host {
namespace {
// The display-less backend: windows are only their records, the screen and its one display mode
// are fixed, nothing arrives by polling, and the cursor and key queries report failure or
// "unknown" so the pump falls back on its own tracked state.
class Headless final : public IWindowBackend {
public:
    bool StartEvents() override { return true; }
    void StopEvents() override {}
    // Numbers windows 1, 2, 3… and never reuses one, so a nonzero id names exactly one record when
    // the pump's WindowOf looks it up.
    bool MakeWindow(WindowRecord& w) override {
        w.nativeId = ++m_lastId;
        return true;
    }
    void ReleaseWindow(WindowRecord&) override {}
    void Show(WindowRecord&, bool) override {}
    void SetTitle(WindowRecord&) override {}
    void Restyle(WindowRecord&) override {}
    void Place(WindowRecord&) override {}
    // Delivers nothing: input reaches the queue only through EventPump_Inject (keybd_event
    // included).
    void Poll(const std::function<void(const InputEvent&, uint32_t)>&, bool) override {}
    void ScreenSize(int32_t* w, int32_t* h) override {
        *w = 1920;
        *h = 1080;
    }
    // The size comes from the record: after SetWindowPos(w, 10, 20, 800, 600) the rect is {10, 20,
    // 810, 620}, giving 800 x 600.
    bool ClientSize(WindowRecord& w, int32_t* width, int32_t* height) override {
        *width = w.rect.right - w.rect.left;
        *height = w.rect.bottom - w.rect.top;
        return true;
    }
    // A single mode that is also current and desktop, so ChangeDisplaySettings accepts only
    // 1920x1080, 32, 60 Hz and then passes null.
    bool DisplayModes(std::vector<DevMode>* modes, DevMode* current, DevMode* desktop) override {
        uint32_t all = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
        *current = *desktop = DevMode{all, 1920, 1080, 32, 60};
        *modes = {*desktop};
        return true;
    }
    bool UseDisplayMode(WindowRecord&, const DevMode*) override { return true; }
    bool CursorPos(int32_t* x, int32_t* y) override {
        *x = *y = 0;
        return false;
    }
    bool WarpCursor(int32_t, int32_t) override { return false; }
    bool ClientOrigin(WindowRecord&, int32_t*, int32_t*) override { return false; }
    void ShowCursor(CursorRecord*) override {}
    bool QuitWaiting() override { return false; } // injected events go straight to the queue
    // -1 makes GetAsyncKeyState use the state tracked from messages.
    int AsyncKey(int) override { return -1; }
    // False makes keybd_event queue the key as an injected event.
    bool SendKey(int, bool) override { return false; }

private:
    uint32_t m_lastId = 0;
};
} // namespace

// One instance for the whole run, so window numbering continues across backend switches.
IWindowBackend& Backend_Headless() {
    static Headless h;
    return h;
}

} // namespace host
