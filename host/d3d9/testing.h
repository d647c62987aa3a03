// d3d9 testing: the seams tests drive the device through. Device loss and failed resets or
// creations are simulated here (the GL context never loses anything), every device call can be
// logged with its arguments and result, and the back buffer can be read as the window would show it.
#pragma once
#include "d3d9/d3d9.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host::d3d9::testing {

// The device answers LOST for `pollsBeforeNotReset` TestCooperativeLevel calls, then NOTRESET
// until a Reset succeeds.
void ForceDeviceLost(int pollsBeforeNotReset = 1);
// The next n Reset calls fail with hr and change nothing.
void FailNextResets(int n, HRESULT hr = D3DERR_DEVICELOST);

enum class Kind { Device, Texture, RenderTarget, DepthStencil, VertexBuffer, Declaration, Program };
// The next n creations of that kind fail with hr.
void FailNextCreates(Kind kind, int n, HRESULT hr = D3DERR_OUTOFVIDEOMEMORY);

// A context that lacks what the device needs: CreateDevice sees at most this GL version
// (major * 10 + minor; 0 = as the driver says) and none of the extensions named (space-separated).
void LimitContext(int version, const char* hiddenExtensions);

// The next adapter query reads the caps again, as the first one of the process does.
void ForgetAdapterProbe();

struct Call {
    const char* name;  // the method, e.g. "SetRenderState"
    std::string args;  // its arguments as text, e.g. "27, 1"
    HRESULT result;
};
// Every device-level call with its arguments and result; an empty function stops the log.
void SetCallLog(std::function<void(const Call&)> log);

struct Counters {
    uint64_t frames = 0;        // successful Present calls
    uint64_t draws = 0;         // DrawPrimitive and DrawPrimitiveUP calls that drew
    uint64_t unchanged = 0;     // draw calls left out because they could change no pixel
    uint64_t repeated = 0;      // draw calls left out because their pass repeated the last one
    uint64_t storages = 0;      // render-target textures whose pixels were made (on first use)
    uint64_t primitives = 0;
    uint64_t setRenderState = 0, setSamplerState = 0, setTexture = 0;
    uint64_t preloads = 0, priorities = 0;
    uint64_t live[3] = {};      // live resources by pool (DEFAULT, MANAGED, SYSTEMMEM)
    // Bytes the device holds for draws it has put off (the frame repeat's recorded pass, with
    // its copies of their vertices and states, and the record of the last pass): now, and the
    // most since the counters were reset.
    uint64_t heldBytes = 0, heldBytesPeak = 0;
};
const Counters& GetCounters();
void ResetCounters(); // keeps the live counts and the bytes held now

// The most the device holds for draws it has put off, however much a frame draws.
constexpr uint64_t HeldBytesLimit = uint64_t(16) << 20;

// The DEFAULT-pool objects callers still hold ("Texture", "RenderTarget", "BackBuffer", ...),
// which make a plain Reset fail.
std::vector<std::string> LiveDefaultResources();

// A GL-capable SDL window for device tests (starts SDL's video layer when needed); null without
// a display. `shown` maps it, so that the window's own pixels can be read.
WindowHandle MakeWindow(int width, int height, bool shown);
void DestroyWindow(WindowHandle window);

// The back buffer as Present would show it: BGRA bytes, top row first. False without a device.
bool ReadBackBuffer(std::vector<uint8_t>& bgra, int& width, int& height);
// The window's framebuffer as the last Present left it (the picture the swap showed), top row first.
bool ReadWindow(std::vector<uint8_t>& bgra, int& width, int& height);

// Waits until GL has drawn everything asked of it (for timing whole frames).
void Finish();
// Makes the current device's GL context current again (after another context was used).
void MakeDeviceCurrent();

// The ceiling for the device's cost: the same textured, blended quads drawn by a bare GL program
// (its own window and context, one streamed buffer, one draw) into a w x h target.
// Vertices are laid out as FVF 0x142 (position, ARGB colour, u v).
// OffScreen: a hidden window; the quads go into a framebuffer object and the frame waits for them.
// Window: what a frame shown on screen needs and nothing more; a shown window, cleared, the quads
// drawn into its own framebuffer, and the buffers swapped.
class BareQuads {
public:
    enum class Target { OffScreen, Window };
    BareQuads(int width, int height, const void* textureBgra, int textureSize, Target target = Target::OffScreen);
    ~BareQuads();
    bool Ok() const { return ok_; }
    void MakeCurrent();
    // One frame: upload the vertices, draw them as triangles, finish (OffScreen), or clear,
    // upload, draw and swap (Window).
    void Frame(const void* vertices, size_t vertexCount);

private:
    bool ok_ = false;
    Target target_;
    void* window_ = nullptr;
    void* context_ = nullptr;
    uint32_t fbo_ = 0, colour_ = 0, texture_ = 0, buffer_ = 0, program_ = 0;
};

// The least a program on these libraries does to show a picture: SDL's video layer, a hidden GL
// window and context, one clear, one swap, and everything closed again; no device. False when
// any step fails.
bool MinimalPresent(int width, int height);

} // namespace host::d3d9::testing
