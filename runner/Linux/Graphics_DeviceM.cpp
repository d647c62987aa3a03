// Graphics_DeviceM: the host's Direct3D-shaped device behind the graphics modules' device calls.
#include "Files/Graphics/Graphics_DeviceM.h"
#include "d3d9/d3d9.h"
#include "d3d9/testing.h"
#include "win32/Win32.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace d3d = host::d3d9;

namespace gd {
namespace {
// The one host interface; CreateInterface replaces it and ReleaseInterface drops it. Every adapter
// query answers D3DERR_INVALIDCALL or 0 while it is null.
d3d::Direct3D9* g_interface = nullptr;
// Set by CreateDevice on success and cleared by ReleaseDevice. DeviceGL's device calls go through
// it without a null check, so they need a device made first and not yet released.
d3d::Device9* g_device = nullptr;

// The runner's opaque handles are the host's object pointers under another type: no conversion, no
// reference taken.
d3d::Texture9* T(Texture* t) { return reinterpret_cast<d3d::Texture9*>(t); }
d3d::Surface9* S(Surface* s) { return reinterpret_cast<d3d::Surface9*>(s); }
d3d::VertexBuffer9* V(VertexBuffer* v) { return reinterpret_cast<d3d::VertexBuffer9*>(v); }

// The runner's records are the host's field for field (same types, same order): they pass
// between the two as they are. The sizes and the last field's place hold that in check.
template <typename Ours, typename Host> constexpr bool Same(size_t lastOurs, size_t lastHost) {
    return sizeof(Ours) == sizeof(Host) && lastOurs == lastHost;
}
// One check for each record an H overload below casts, seven in all; a record added to those casts
// needs its own check here.
static_assert(Same<Rect, d3d::Rect>(offsetof(Rect, bottom), offsetof(d3d::Rect, bottom)));
static_assert(Same<DisplayMode, d3d::DisplayMode>(offsetof(DisplayMode, format), offsetof(d3d::DisplayMode, Format)));
static_assert(Same<Caps, d3d::Caps>(offsetof(Caps, pixelShaderVersion), offsetof(d3d::Caps, PixelShaderVersion)));
static_assert(Same<PresentParameters, d3d::PresentParameters>(offsetof(PresentParameters, presentationInterval),
                                                              offsetof(d3d::PresentParameters, PresentationInterval)));
static_assert(Same<VertexElement, d3d::VertexElement9>(offsetof(VertexElement, usageIndex),
                                                       offsetof(d3d::VertexElement9, UsageIndex)));
static_assert(Same<Light, d3d::Light>(offsetof(Light, phi), offsetof(d3d::Light, Phi)));
static_assert(Same<Material, d3d::Material>(offsetof(Material, power), offsetof(d3d::Material, Power)));

// Reinterpret the runner's records as the host's. The const forms only pass input. The others let
// the host fill the caller's record in place, so a null pointer stays null.
const d3d::Rect* H(const Rect* r) { return reinterpret_cast<const d3d::Rect*>(r); }
d3d::DisplayMode* H(DisplayMode* m) { return reinterpret_cast<d3d::DisplayMode*>(m); }
d3d::Caps* H(Caps* c) { return reinterpret_cast<d3d::Caps*>(c); }
d3d::PresentParameters* H(PresentParameters* p) { return reinterpret_cast<d3d::PresentParameters*>(p); }
const d3d::VertexElement9* H(const VertexElement* e) { return reinterpret_cast<const d3d::VertexElement9*>(e); }
const d3d::Light* H(const Light* l) { return reinterpret_cast<const d3d::Light*>(l); }
const d3d::Material* H(const Material* m) { return reinterpret_cast<const d3d::Material*>(m); }

// Set by each CreateDevice call from the window handle; null when the handle has no SDL window.
void* g_window = nullptr; // the SDL window the device draws into

// Faults asked for by whole-program tests, read once when the device is made:
// WARPLINE_D3D_FAULTS="failcreate=device:2;failcreate=rendertarget:1;failreset=2".
void ApplyFaultsFromEnvironment() {
    // Items are split on ';'. Each item is either failcreate=<kind>:<n> or failreset=<n>; unknown
    // kinds and other items are skipped, and atoi makes a non-number 0. Example:
    // "failcreate=device:2" has its colon at 17, so kind is substr(11, 6) = "device" and n = 2.
    // Since at becomes end+1, the loop stops after the last item, and a trailing ';' only adds an
    // empty item.
    const char* text = std::getenv("WARPLINE_D3D_FAULTS");
    if (!text) return;
    std::string all = text;
    size_t at = 0;
    while (at <= all.size()) {
        size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(at, end - at);
        at = end + 1;
        // The last colon splits kind from count, so a kind that holds a colon keeps it and then
        // matches no known kind.
        size_t colon = item.rfind(':');
        if (item.rfind("failcreate=", 0) == 0 && colon != std::string::npos) {
            std::string kind = item.substr(11, colon - 11);
            int n = std::atoi(item.c_str() + colon + 1);
            if (kind == "device") d3d::testing::FailNextCreates(d3d::testing::Kind::Device, n);
            else if (kind == "rendertarget") d3d::testing::FailNextCreates(d3d::testing::Kind::RenderTarget, n);
            else if (kind == "texture") d3d::testing::FailNextCreates(d3d::testing::Kind::Texture, n);
            else if (kind == "vertexbuffer") d3d::testing::FailNextCreates(d3d::testing::Kind::VertexBuffer, n);
        } else if (item.rfind("failreset=", 0) == 0) {
            d3d::testing::FailNextResets(std::atoi(item.c_str() + 10));
        }
    }
}

} // namespace

// Loads the GL libraries once per process with RTLD_NODELETE so they stay mapped; a library that
// is not found is passed over, since dlopen's result is not used. The old interface is released
// before the new one is made, so at most one exists. A failed create leaves none.
bool CreateInterface(bool extended) {
    // The GL libraries stay loaded to the end of the process: the windowing layer unloads them
    // when it stops, and what they keep for the process would then look lost.
    static bool pinned = false;
    if (!pinned) {
        pinned = true;
        for (const char* name : {"libGL.so.1", "libGLX.so.0", "libGLX_mesa.so.0", "libGLdispatch.so.0", "libglapi.so.0", "libepoxy.so.0",
                                 "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(name, RTLD_NOW | RTLD_NODELETE);
    }
    ReleaseInterface();
    g_interface = d3d::Direct3D9::Create(extended);
    return g_interface != nullptr;
}

void ReleaseInterface() {
    if (g_interface) g_interface->Release();
    g_interface = nullptr;
}

bool HasInterface() { return g_interface != nullptr; }

void SetDeviceWindow(void* window) {
    // Does nothing without an interface. A null window, or a handle with no SDL window, hands the
    // host null.
    if (g_interface) g_interface->SetDeviceWindow(window ? host::Window_SDLWindow(static_cast<host::HWND>(window)) : nullptr);
}

uint32_t GetAdapterCount() { return g_interface ? g_interface->GetAdapterCount() : 0; }

// The record is zeroed first, so any field the host leaves unset reads as 0.
HRESULT GetAdapterCaps(uint32_t adapter, Caps* caps) {
    if (!g_interface) return D3DERR_INVALIDCALL;
    *caps = {};
    return g_interface->GetDeviceCaps(adapter, d3d::D3DDEVTYPE_HAL, H(caps));
}

// The last byte is forced to NUL so the copy into name stops inside the array even when the host
// filled it whole. name is set even when the call fails; it comes from the zeroed record unless
// the host wrote to it.
HRESULT GetAdapterName(uint32_t adapter, std::string* name) {
    if (!g_interface) return D3DERR_INVALIDCALL;
    d3d::AdapterIdentifier id{};
    HRESULT hr = g_interface->GetAdapterIdentifier(adapter, 0, &id);
    id.DeviceName[sizeof id.DeviceName - 1] = 0;
    *name = id.DeviceName;
    return hr;
}

HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
    if (!g_interface) return D3DERR_INVALIDCALL;
    *mode = {};
    return g_interface->GetAdapterDisplayMode(adapter, H(mode));
}

// samples goes to the host as the multisample type; the quality-level output is not asked for.
HRESULT CheckDeviceMultiSampleType(uint32_t adapter, uint32_t format, bool windowed, uint32_t samples) {
    if (!g_interface) return D3DERR_INVALIDCALL;
    return g_interface->CheckDeviceMultiSampleType(adapter, d3d::D3DDEVTYPE_HAL, d3d::Format(format), windowed,
                                                   samples, nullptr);
}

// True only for a non-null handle that maps to an SDL window, the same test CreateDevice makes.
bool WindowDrawable(void* window) {
    return window && host::Window_SDLWindow(static_cast<host::HWND>(window)) != nullptr;
}

// Only positive values set a field and its flag, so 0 or a negative value leaves that setting out
// of the request. With test, CDS_TEST goes along. The host's result code is returned unchanged.
int32_t ChangeDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bits, bool test) {
    host::DevMode mode;
    if (width > 0) mode.fields |= host::DM_PELSWIDTH, mode.width = width;
    if (height > 0) mode.fields |= host::DM_PELSHEIGHT, mode.height = height;
    if (frequency > 0) mode.fields |= host::DM_DISPLAYFREQUENCY, mode.frequency = frequency;
    if (bits > 0) mode.fields |= host::DM_BITSPERPEL, mode.bitsPerPel = bits;
    return host::ChangeDisplaySettings(&mode, test ? uint32_t(host::CDS_TEST) : 0u);
}

namespace {
d3d::ShaderObject* SH(Shader* s) { return reinterpret_cast<d3d::ShaderObject*>(s); }
d3d::Program9* PR(Program* p) { return reinterpret_cast<d3d::Program9*>(p); }

// The host's device behind the interface: made by CreateDevice, gone with ReleaseDevice.
class DeviceGL final : public Device {
public:
    // After this every other device call would go through a null g_device until CreateDevice
    // succeeds again.
    void ReleaseDevice() override {
        if (g_device) g_device->Release();
        g_device = nullptr;
    }

    // width and height are written only on success; a null window or a failed GetClientRect leaves
    // them as they were.
    bool GetClientSize(void* window, int32_t* width, int32_t* height) override {
        host::Rect r;
        if (!window || !host::GetClientRect(static_cast<host::HWND>(window), &r)) return false;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return true;
    }

    HRESULT TestCooperativeLevel() override {
        return g_device->TestCooperativeLevel();
    }

    HRESULT Reset(PresentParameters* params) override {
        // The host completes the record it is given; the caller's stays as the caller made it.
        PresentParameters completed = *params;
        return g_device->Reset(H(&completed));
    }

    HRESULT Present() override {
        return g_device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    HRESULT BeginScene() override {
        return g_device->BeginScene();
    }

    HRESULT EndScene() override {
        return g_device->EndScene();
    }

    HRESULT GetDeviceCaps(Caps* caps) override {
        *caps = {};
        return g_device->GetDeviceCaps(H(caps));
    }

    // The host fills a local record; mode is written only when the call succeeds and mode is not
    // null.
    HRESULT GetDisplayMode(uint32_t swapChain, DisplayMode* mode) override {
        DisplayMode m{};
        HRESULT hr = g_device->GetDisplayMode(swapChain, H(&m));
        if (!d3d::Failed(hr) && mode) *mode = m;
        return hr;
    }

    // A rect count of 0 and no rect list hand the host no rectangles.
    HRESULT Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
        return g_device->Clear(0, nullptr, flags, argb, z, stencil);
    }

    HRESULT SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ) override {
        d3d::Viewport v{x, y, width, height, minZ, maxZ};
        return g_device->SetViewport(&v);
    }

    // Copies as many floats as the host matrix holds, so m must point at least that many.
    HRESULT SetTransform(uint32_t state, const float* m) override {
        d3d::Matrix matrix;
        std::memcpy(matrix.m, m, sizeof matrix.m);
        return g_device->SetTransform(state, &matrix);
    }

    HRESULT SetRenderState(uint32_t state, uint32_t value) override {
        return g_device->SetRenderState(state, value);
    }

    HRESULT SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override {
        return g_device->SetSamplerState(stage, type, value);
    }

    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        return g_device->SetTextureStageState(stage, type, value);
    }

    HRESULT SetTexture(uint32_t stage, Texture* texture) override {
        return g_device->SetTexture(stage, T(texture));
    }

    // This create and the ones after it hand back null whenever the host reports failure, so a
    // caller never keeps a handle from a failed create.
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                          Texture** texture) override {
        d3d::Texture9* t = nullptr;
        HRESULT hr = g_device->CreateTexture(width, height, levels, usage, d3d::Format(format), d3d::Pool(pool), &t);
        *texture = reinterpret_cast<Texture*>(d3d::Failed(hr) ? nullptr : t);
        return hr;
    }

    HRESULT CreateTextureFromCopy(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, void* pixels,
                                  Texture** texture) override {
        d3d::Texture9* t = nullptr;
        HRESULT hr = g_device->CreateTextureFromCopy(width, height, d3d::Format(format), d3d::Pool(pool), pixels, &t);
        *texture = reinterpret_cast<Texture*>(d3d::Failed(hr) ? nullptr : t);
        return hr;
    }

    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples, uint32_t quality,
                               bool lockable, Surface** surface) override {
        d3d::Surface9* s = nullptr;
        HRESULT hr = g_device->CreateRenderTarget(width, height, d3d::Format(format), samples, quality, lockable, &s);
        *surface = reinterpret_cast<Surface*>(d3d::Failed(hr) ? nullptr : s);
        return hr;
    }

    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t samples,
                                      uint32_t quality, bool discard, Surface** surface) override {
        d3d::Surface9* s = nullptr;
        HRESULT hr =
            g_device->CreateDepthStencilSurface(width, height, d3d::Format(format), samples, quality, discard, &s);
        *surface = reinterpret_cast<Surface*>(d3d::Failed(hr) ? nullptr : s);
        return hr;
    }

    // The output is cleared before the call as well, so it stays null even if the host does not
    // reach it.
    HRESULT GetRenderTarget(uint32_t index, Surface** surface) override {
        *surface = nullptr;
        d3d::Surface9* s = nullptr;
        HRESULT hr = g_device->GetRenderTarget(index, &s);
        *surface = reinterpret_cast<Surface*>(d3d::Failed(hr) ? nullptr : s);
        return hr;
    }

    HRESULT SetRenderTarget(uint32_t index, Surface* surface) override {
        return g_device->SetRenderTarget(index, S(surface));
    }

    HRESULT GetDepthStencilSurface(Surface** surface) override {
        *surface = nullptr;
        d3d::Surface9* s = nullptr;
        HRESULT hr = g_device->GetDepthStencilSurface(&s);
        *surface = reinterpret_cast<Surface*>(d3d::Failed(hr) ? nullptr : s);
        return hr;
    }

    HRESULT SetDepthStencilSurface(Surface* surface) override {
        return g_device->SetDepthStencilSurface(S(surface));
    }

    HRESULT StretchRect(Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect, uint32_t filter) override {
        return g_device->StretchRect(S(src), H(srcRect), S(dst), H(dstRect), filter);
    }

    HRESULT UpdateTexture(Texture* src, Texture* dst) override {
        return g_device->UpdateTexture(T(src), T(dst));
    }

    // A null texture fails before any host call, with the output already null.
    HRESULT Texture_GetSurfaceLevel(Texture* texture, uint32_t level, Surface** surface) override {
        *surface = nullptr;
        if (!texture) return D3DERR_INVALIDCALL;
        d3d::Surface9* s = nullptr;
        HRESULT hr = T(texture)->GetSurfaceLevel(level, &s);
        *surface = reinterpret_cast<Surface*>(d3d::Failed(hr) ? nullptr : s);
        return hr;
    }

    // Locks the whole level with no flags. bits and pitch are written even on failure, from the
    // zeroed record unless the host wrote to it.
    HRESULT Texture_LockRect(Texture* texture, uint32_t level, void** bits, int32_t* pitch) override {
        if (!texture) return D3DERR_INVALIDCALL;
        d3d::LockedRect locked{};
        HRESULT hr = T(texture)->LockRect(level, &locked, nullptr, 0);
        *bits = locked.pBits;
        *pitch = locked.Pitch;
        return hr;
    }

    HRESULT Texture_UnlockRect(Texture* texture, uint32_t level) override {
        return texture ? T(texture)->UnlockRect(level) : D3DERR_INVALIDCALL;
    }

    // Outputs are cleared first and filled only on success. rect passes through the cast
    // unchanged, so null stays null.
    HRESULT Surface_LockRect(Surface* surface, const Rect* rect, void** bits, int32_t* pitch, uint32_t flags) override {
        *bits = nullptr;
        *pitch = 0;
        if (!surface) return D3DERR_INVALIDCALL;
        d3d::LockedRect locked{};
        HRESULT hr = S(surface)->LockRect(&locked, H(rect), flags);
        if (d3d::Failed(hr)) return hr;
        *bits = locked.pBits;
        *pitch = locked.Pitch;
        return hr;
    }

    HRESULT Surface_UnlockRect(Surface* surface) override { return surface ? S(surface)->UnlockRect() : D3DERR_INVALIDCALL; }

    // Passes a null rectangle to the host, so no area is named.
    HRESULT Texture_AddDirtyRect(Texture* texture) override {
        return texture ? T(texture)->AddDirtyRect(nullptr) : D3DERR_INVALIDCALL;
    }

    // A null handle gives 0 without a host call; otherwise the host's own return value.
    uint32_t Release(Texture* texture) override { return texture ? T(texture)->Release() : 0; }
    uint32_t Release(Surface* surface) override { return surface ? S(surface)->Release() : 0; }
    uint32_t Release(VertexBuffer* buffer) override { return buffer ? V(buffer)->Release() : 0; }

    HRESULT CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer** buffer) override {
        *buffer = nullptr;
        d3d::VertexBuffer9* b = nullptr;
        HRESULT hr = g_device->CreateVertexBuffer(bytes, usage, fvf, d3d::Pool(pool), &b);
        *buffer = reinterpret_cast<VertexBuffer*>(d3d::Failed(hr) ? nullptr : b);
        return hr;
    }

    // data is cleared first, so a null buffer or a failed lock leaves it null unless the host
    // writes it.
    HRESULT VertexBuffer_Lock(VertexBuffer* buffer, uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        *data = nullptr;
        return buffer ? V(buffer)->Lock(offset, size, data, flags) : D3DERR_INVALIDCALL;
    }

    HRESULT VertexBuffer_Unlock(VertexBuffer* buffer) override { return buffer ? V(buffer)->Unlock() : D3DERR_INVALIDCALL; }

    HRESULT SetFVF(uint32_t fvf) override {
        return g_device->SetFVF(fvf);
    }

    HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offsetBytes, uint32_t stride) override {
        return g_device->SetStreamSource(stream, V(buffer), offsetBytes, stride);
    }

    HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override {
        return g_device->DrawPrimitive(d3d::PrimitiveType(type), startVertex, primitiveCount);
    }

    HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override {
        return g_device->DrawPrimitiveUP(d3d::PrimitiveType(type), primitiveCount, vertices, stride);
    }

    // Any stage other than SHADER_VERTEX is compiled as a pixel shader. log is passed to the host
    // for its compile messages.
    HRESULT CompileShader(uint32_t stage, const char* glsl, Shader** shader, std::string* log) override {
        *shader = nullptr;
        d3d::ShaderObject* s = nullptr;
        HRESULT hr = g_device->CompileShader(stage == SHADER_VERTEX ? d3d::ShaderStage::Vertex : d3d::ShaderStage::Pixel,
                                             glsl, &s, log);
        *shader = reinterpret_cast<Shader*>(d3d::Failed(hr) ? nullptr : s);
        return hr;
    }

    HRESULT CreateProgram(Shader* vertex, Shader* pixel, const char* const* attributes, uint32_t count,
                          Program** program, std::string* log) override {
        *program = nullptr;
        d3d::Program9* p = nullptr;
        HRESULT hr = g_device->CreateProgram(SH(vertex), SH(pixel), attributes, count, &p, log);
        *program = reinterpret_cast<Program*>(d3d::Failed(hr) ? nullptr : p);
        return hr;
    }

    HRESULT SetProgram(Program* program) override {
        return g_device->SetProgram(PR(program));
    }

    uint32_t Program_ConstantCount(Program* program) override { return program ? PR(program)->ConstantCount() : 0; }

    // False for a null program or an index at or past the count, with out untouched. matrix is
    // taken from the component count: a 4x4 matrix with 16 components gives true, a vec4 with 4
    // gives false.
    bool Program_Constant(Program* program, uint32_t index, ProgramConstant* out) override {
        if (!program || index >= PR(program)->ConstantCount()) return false;
        const d3d::ConstantDesc& c = PR(program)->Constant(index);
        out->name = c.Name;
        out->elements = c.Elements;
        out->components = c.Components;
        out->registers = c.RegisterCount;
        out->samplerUnit = c.SamplerUnit;
        out->sampler = c.IsSampler;
        out->isInt = c.IsInt;
        out->matrix = c.Components > 4;
        out->inVertexShader = c.InVertexShader;
        return true;
    }

    HRESULT Program_SetFloat(Program* program, uint32_t index, const float* values, uint32_t count) override {
        return program ? PR(program)->SetFloat(index, values, count) : D3DERR_INVALIDCALL;
    }

    HRESULT Program_SetInt(Program* program, uint32_t index, const int32_t* values, uint32_t count) override {
        return program ? PR(program)->SetInt(index, values, count) : D3DERR_INVALIDCALL;
    }

    // Takes 16 row-major floats for each of count matrices.
    HRESULT Program_SetMatrix(Program* program, uint32_t index, const float* rowMajor16, uint32_t count) override {
        return program ? PR(program)->SetMatrix(index, rowMajor16, count) : D3DERR_INVALIDCALL;
    }

    uint32_t Release(Shader* shader) override { return shader ? SH(shader)->Release() : 0; }
    uint32_t Release(Program* program) override { return program ? PR(program)->Release() : 0; }

    // declaration may be null: the host still builds the declaration from elements, and the one it
    // made is released at once, so only the result code remains.
    HRESULT CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) override {
        if (declaration) *declaration = nullptr;
        d3d::VertexDeclaration9* decl = nullptr;
        HRESULT hr = g_device->CreateVertexDeclaration(H(elements), &decl);
        if (declaration) *declaration = reinterpret_cast<VertexDeclaration*>(decl);
        else if (decl) decl->Release();
        return hr;
    }

    HRESULT SetVertexDeclaration(VertexDeclaration* declaration) override {
        return g_device->SetVertexDeclaration(reinterpret_cast<d3d::VertexDeclaration9*>(declaration));
    }

    uint32_t Release(VertexDeclaration* declaration) override {
        return declaration ? reinterpret_cast<d3d::VertexDeclaration9*>(declaration)->Release() : 0;
    }

    // A null light or material fails before any host call; LightEnable passes the flag to the host
    // as 1 or 0.
    HRESULT SetLight(uint32_t index, const Light* light) override {
        if (!light) return D3DERR_INVALIDCALL;
        return g_device->SetLight(index, H(light));
    }

    HRESULT LightEnable(uint32_t index, bool enable) override {
        return g_device->LightEnable(index, enable ? 1 : 0);
    }

    HRESULT SetMaterial(const Material* material) override {
        if (!material) return D3DERR_INVALIDCALL;
        return g_device->SetMaterial(H(material));
    }
};

// The single device object handed out by every successful CreateDevice; its state is all in
// g_device, so each device call acts on the latest device made.
DeviceGL g_gl;
} // namespace

// Fails with D3DERR_INVALIDCALL without an interface and D3DERR_NOTAVAILABLE without an SDL
// window, with *made null in both cases. The environment faults are read on the first call that
// gets past those checks. params is copied, so the host completes the copy and never the caller's
// record. Only on success are g_device and *made set.
HRESULT CreateDevice(uint32_t adapter, void* window, uint32_t behaviour, PresentParameters* params, Device** made) {
    *made = nullptr;
    if (!g_interface) return D3DERR_INVALIDCALL;
    g_window = window ? static_cast<void*>(host::Window_SDLWindow(static_cast<host::HWND>(window))) : nullptr;
    if (!g_window) return D3DERR_NOTAVAILABLE;
    static bool faultsRead = false;
    if (!faultsRead) {
        faultsRead = true;
        ApplyFaultsFromEnvironment();
    }
    PresentParameters completed = *params;
    d3d::Device9* device9 = nullptr;
    HRESULT hr = g_interface->CreateDevice(adapter, d3d::D3DDEVTYPE_HAL, g_window, behaviour, H(&completed), &device9);
    if (!d3d::Failed(hr)) {
        g_device = device9;
        *made = &g_gl;
    }
    return hr;
}

// True only when WARPLINE_FAKE_DWMAPI is exactly "1"; unset or any other value gives false.
bool DwmLoaded() {
    const char* fake = std::getenv("WARPLINE_FAKE_DWMAPI");
    return fake && std::strcmp(fake, "1") == 0;
}

} // namespace gd
