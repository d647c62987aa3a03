// D3D9_Testing: the simulated faults, the call log, the counters and the read-backs that tests
// use (testing.h).
#include "d3d9/D3D9_Internal.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

namespace host::d3d9 {

bool g_logging = false;

namespace {
std::function<void(const testing::Call&)> g_log;
testing::Counters g_counters;
struct Failures { int count = 0; HRESULT hr = D3D_OK; };
// One entry per testing::Kind, indexed by its numeric value, so every kind must lie in 0..6. Each
// entry pairs a number of pending failures with the result they give.
Failures g_createFailures[7];
Failures g_resetFailures;
int g_limitVersion = 0;
std::set<std::string> g_hidden;

// Consumes one pending failure: while the count is above zero it drops by one and the stored
// result is handed out; zero or a negative count means the call goes ahead. For example,
// FailNextCreates(kind, 2, hr) fails the next two creates of that kind, and the third succeeds.
bool Take(Failures& f, HRESULT* hr) {
    if (f.count <= 0) return false;
    --f.count;
    *hr = f.hr;
    return true;
}

// Reads the bound read framebuffer's colour, top row first (row 0 is the top everywhere inside).
void ReadRows(GLint w, GLint h, std::vector<uint8_t>& bgra) {
    // Four bytes per pixel in BGRA order, the byte layout of an ARGB word in memory.
    bgra.resize(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
}
} // namespace

void LogCall(const char* name, HRESULT hr, const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf truncates longer text to 255 characters. The text is formatted even when no log is
    // set.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (g_log) g_log(testing::Call{name, buf, hr});
}

testing::Counters& MutableCounters() { return g_counters; }
bool TakeCreateFailure(testing::Kind kind, HRESULT* hr) { return Take(g_createFailures[static_cast<int>(kind)], hr); }
bool TakeResetFailure(HRESULT* hr) { return Take(g_resetFailures, hr); }
int LimitedVersion() { return g_limitVersion; }
bool ExtensionHidden(const char* name) { return g_hidden.count(name) > 0; }

namespace testing {

void ForceDeviceLost(int pollsBeforeNotReset) {
    // Does nothing when no device is current.
    if (Device9* d = CurrentDevice()) {
        Device9::State& s = DeviceAccess::S(d);
        s.loss = Device9::State::Loss::Lost;
        s.lostPolls = pollsBeforeNotReset;
    }
}

// Replaces any pending count instead of adding to it; this also holds for FailNextCreates.
void FailNextResets(int n, HRESULT hr) { g_resetFailures = {n, hr}; }

void FailNextCreates(Kind kind, int n, HRESULT hr) { g_createFailures[static_cast<int>(kind)] = {n, hr}; }

void ForgetAdapterProbe() { Device_ForgetProbe(); }

void LimitContext(int version, const char* hiddenExtensions) {
    g_limitVersion = version;
    g_hidden.clear();
    // A null or empty string clears the hidden set. Otherwise the names are split on whitespace.
    std::istringstream in(hiddenExtensions ? hiddenExtensions : "");
    for (std::string ext; in >> ext;) g_hidden.insert(ext);
}

void SetCallLog(std::function<void(const Call&)> log) {
    g_log = std::move(log);
    // Passing an empty function turns logging off as well as clearing the sink.
    g_logging = static_cast<bool>(g_log);
}

const Counters& GetCounters() { return g_counters; }

void ResetCounters() {
    // The live-object counts carry over, and the peak restarts at the bytes held now. Every other
    // counter takes the defaults of a freshly constructed Counters.
    Counters fresh;
    std::memcpy(fresh.live, g_counters.live, sizeof fresh.live);
    fresh.heldBytes = fresh.heldBytesPeak = g_counters.heldBytes;
    g_counters = fresh;
}

std::vector<std::string> LiveDefaultResources() {
    std::vector<std::string> held;
    Device9* d = CurrentDevice();
    if (!d) return held;
    // Level surfaces share their texture's entry and are not listed separately. Each result is a
    // kind name, and the same name can appear more than once.
    for (Resource* r = DeviceAccess::S(d).resources; r; r = r->next_)
        if (r->pool_ == D3DPOOL_DEFAULT && r->refs_ > 0) held.push_back(r->kind_);
    return held;
}

WindowHandle MakeWindow(int width, int height, bool shown) {
    // Initialises SDL video only if it is not already running, and returns null when that
    // initialisation fails.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    return SDL_CreateWindow("d3d9 test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
}

void DestroyWindow(WindowHandle window) {
    if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

bool ReadBackBuffer(std::vector<uint8_t>& bgra, int& width, int& height) {
    Device9* d = CurrentDevice();
    if (!d) return false;
    Device9::State& s = DeviceAccess::S(d);
    width = static_cast<int>(s.pp.BackBufferWidth);
    height = static_cast<int>(s.pp.BackBufferHeight);
    Repeat_Settle(d);
    BackBuffer_Settle(d);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.readFbo);
    Surface_Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s.backBuffer);
    // With a resolve renderbuffer, the back buffer is blitted into it and the pixels are read from
    // there. The scissor test goes off first because a blit obeys it, and the cached flag is
    // updated to match.
    if (s.resolveRb) {
        glDisable(GL_SCISSOR_TEST);
        s.gl.scissor = false;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.blitFbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.resolveRb);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.resolveRb);
    }
    ReadRows(width, height, bgra);
    // GL_FRAMEBUFFER rebinds both the read and draw targets to the device's framebuffer, and the
    // cache records the change.
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    s.gl.drawFbo = s.drawFbo;
    return true;
}

bool ReadWindow(std::vector<uint8_t>& bgra, int& width, int& height) {
    Device9* d = CurrentDevice();
    if (!d) return false;
    Device9::State& s = DeviceAccess::S(d);
    SDL_GL_GetDrawableSize(s.window, &width, &height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK); // copied to the window by the swap, and kept
    ReadRows(width, height, bgra);
    // The window's row 0 is its bottom.
    size_t pitch = size_t(width) * 4;
    std::vector<uint8_t> row(pitch);
    // Swaps row y with row height-1-y. With an odd height the middle row stays where it is; for
    // example, with height 3 only rows 0 and 2 swap.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = bgra.data() + size_t(y) * pitch;
        uint8_t* b = bgra.data() + size_t(height - 1 - y) * pitch;
        std::memcpy(row.data(), a, pitch);
        std::memcpy(a, b, pitch);
        std::memcpy(b, row.data(), pitch);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    s.gl.drawFbo = s.drawFbo;
    return true;
}

} // namespace testing
} // namespace host::d3d9
