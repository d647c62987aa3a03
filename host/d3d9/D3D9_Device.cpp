// D3D9_Device: the interface object, device creation on the window's GL context, the back
// buffer, Present, and the simulated loss and reset.
#include "d3d9/D3D9_Internal.h"
#include "win32/Win32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host::d3d9 {

namespace {
// The one live device: set by CreateDevice and cleared when that device's last reference is
// released.
Device9* g_current = nullptr;

using State = Device9::State;
State& S(Device9* d) { return DeviceAccess::S(d); }

// What the context can do, after the testing limits.
struct ContextFeatures {
    // Major times ten plus minor, as epoxy_gl_version reports it, so 2.1 is 21 and 4.5 is 45.
    int version = 0;
    bool fbo = false, bgra = false, clipControl = false, samplerObjects = false, provokingVertex = false;
    int glsl = 0; // e.g. 120, 450
};

ContextFeatures ReadFeatures() {
    ContextFeatures f;
    f.version = epoxy_gl_version();
    // A positive testing limit caps the version, and the features below then follow the capped
    // value.
    if (int limit = LimitedVersion(); limit > 0) f.version = std::min(f.version, limit);
    // A hidden extension counts as absent even when the driver reports it.
    auto has = [&](const char* ext) { return !ExtensionHidden(ext) && epoxy_has_gl_extension(ext); };
    f.fbo = f.version >= 30 || has("GL_ARB_framebuffer_object");
    f.bgra = f.version >= 32 || has("GL_ARB_vertex_array_bgra");
    f.clipControl = f.version >= 45 || has("GL_ARB_clip_control");
    f.samplerObjects = f.version >= 33 || has("GL_ARB_sampler_objects");
    f.provokingVertex = f.version >= 32 || has("GL_ARB_provoking_vertex");
    if (const char* v = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION))) {
        int major = 0, minor = 0;
        // "1.20" gives 1*100 + 20 = 120 and "4.50" gives 450; a string that does not parse leaves
        // 0, and the shader versions are then left out of the caps.
        if (std::sscanf(v, "%d.%d", &major, &minor) == 2) f.glsl = major * 100 + minor;
    }
    return f;
}

void FillCaps(const ContextFeatures& f, Caps* caps) {
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    // The defaults stand when a query leaves its output untouched.
    GLint maxTex = 2048, maxRts = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxRts);
    caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<DWORD>(maxTex);
    caps->RasterCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGVERTEX;
    caps->MaxSimultaneousTextures = MaxTextureStages;
    caps->MaxActiveLights = 8;
    caps->MaxPrimitiveCount = 0xFFFFF;
    // A context with 8 draw buffers reports 4, and one reporting 0 reports 1.
    caps->NumSimultaneousRTs = static_cast<DWORD>(std::clamp(maxRts, 1, 4));
    // Shader versions are reported only when GLSL 1.20 or later is there; otherwise they stay zero
    // from the memset.
    if (f.glsl >= 120) {
        caps->VertexShaderVersion = 0xFFFE0300;
        caps->PixelShaderVersion = 0xFFFF0300;
    }
}

// The context attributes of every context made here: a compatibility 2.1 context, double-buffered.
void AskForContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Caps and the sample limit without a device, read once: on a context of the window the device
// will be made on when it is known (that context is kept for the device), else on a hidden 1x1
// window of its own.
struct Probe { bool done = false, ok = false; Caps caps{}; GLint maxSamples = 0; char renderer[256] = {}; };
// Filled at most once between resets by Device_ForgetProbe; done stays false until the video
// subsystem is running.
Probe g_probe;
SDL_Window* g_deviceWindow = nullptr;
// The context the probe made on the device's window, not yet taken by a device.
struct Spare { SDL_Window* window = nullptr; SDL_GLContext context = nullptr; };
Spare g_spare;

// A spare context that is current is released first, so that no deleted context is left current.
void DropSpare() {
    if (!g_spare.context) return;
    if (SDL_GL_GetCurrentContext() == g_spare.context) SDL_GL_MakeCurrent(g_spare.window, nullptr);
    SDL_GL_DeleteContext(g_spare.context);
    g_spare = {};
}

const Probe& ProbeAdapter() {
    if (g_probe.done) return g_probe;
    // Before SDL video is initialised the probe reports ok false without being marked done, so a
    // later call tries again.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return g_probe; // try again once the video layer runs
    g_probe.done = true;
    SDL_Window* prevWin = SDL_GL_GetCurrentWindow();
    SDL_GLContext prevCtx = SDL_GL_GetCurrentContext();
    // The device's window is used only when it was created for OpenGL; otherwise a hidden 1x1
    // window is made and destroyed here.
    bool own = g_deviceWindow && (SDL_GetWindowFlags(g_deviceWindow) & SDL_WINDOW_OPENGL);
    SDL_Window* win = own ? g_deviceWindow : SDL_CreateWindow("probe", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (win) {
        AskForContext();
        if (SDL_GLContext ctx = SDL_GL_CreateContext(win)) {
            ContextFeatures f = ReadFeatures();
            FillCaps(f, &g_probe.caps);
            // Without framebuffer objects the sample limit stays 0, so any request above 1 sample
            // is not available.
            if (f.fbo) glGetIntegerv(GL_MAX_SAMPLES, &g_probe.maxSamples);
            if (const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
                std::snprintf(g_probe.renderer, sizeof g_probe.renderer, "%s", r);
            g_probe.ok = true;
            // A context on the device's window is kept as the spare for CreateDevice to take
            // instead of deleting it.
            if (own) g_spare = {win, ctx};
            else SDL_GL_DeleteContext(ctx);
        }
        if (!own) SDL_DestroyWindow(win);
    }
    // With no previous context, a probe context kept as the spare may still be current.
    if (prevCtx) SDL_GL_MakeCurrent(prevWin, prevCtx);
    return g_probe;
}

bool ValidBackBufferFormat(Format f) {
    // D3DFMT_UNKNOWN is accepted because CompleteParams replaces it with D3DFMT_X8R8G8B8.
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_UNKNOWN;
}

// Fills a zero back-buffer size from the window, as a windowed device does.
void CompleteParams(SDL_Window* win, PresentParameters& pp) {
    // A 0x600 request on an 800x600 drawable becomes 800x600; a drawable reported as 0 still
    // yields at least 1.
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(win, &w, &h);
        if (pp.BackBufferWidth == 0) pp.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
        if (pp.BackBufferHeight == 0) pp.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
    }
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
}

void ApplyPresentation(State& s) {
    // Only D3DPRESENT_INTERVAL_IMMEDIATE turns vsync off; every other interval syncs to one
    // refresh.
    SDL_GL_SetSwapInterval(s.pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    bool fullscreen = (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN) != 0;
    // Full screen is the desktop stretched, unless the display was changed to a mode of its own.
    uint32_t full = SDL_GetWindowData(s.window, DisplayModeWindowData) ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The window's full-screen state is changed only when it differs from what the parameters ask
    // for.
    if (fullscreen != !s.pp.Windowed) SDL_SetWindowFullscreen(s.window, s.pp.Windowed ? 0 : full);
}

GLuint NewRenderbuffer(GLenum internal, UINT w, UINT h, int samples) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // A sample count of 0 gives single-sampled storage; the renderbuffer binding is cleared
    // afterwards.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, static_cast<GLsizei>(w),
                                     static_cast<GLsizei>(h));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return rb;
}
} // namespace

Device9* CurrentDevice() { return g_current; }

// ---------------------------------------------------------------------------------------------
// Reference counts

Resource::Resource(Device9* device, Pool pool, const char* kind, Resource* owner, bool deviceOwned)
    : device_(device), pool_(pool), id_(Repeat_NewId()), kind_(kind) {
    // A sub-object with an owner takes no device reference and is not linked into the device's
    // list; its counts are forwarded to the owner.
    if (owner) {
        owner_ = owner;
        refs_ = 0;
        return;
    }
    State& s = S(device);
    next_ = s.resources;
    if (next_) next_->prev_ = this;
    s.resources = this;
    // A device-owned object starts with one bind and no caller references, so it keeps itself
    // alive without holding the device.
    if (deviceOwned) {
        refs_ = 0;
        binds_ = 1;
    } else {
        // A caller-made object adds one device reference, the same one Release gives back when the
        // object's count reaches zero.
        ++s.refs;
    }
    ++MutableCounters().live[pool];
}

Resource::~Resource() {
    // Only an object that is its own owner was linked into the list and counted in live, so only
    // it undoes them.
    if (owner_ != this) return;
    State& s = S(device_);
    if (prev_) prev_->next_ = next_;
    else s.resources = next_;
    if (next_) next_->prev_ = prev_;
    --MutableCounters().live[pool_];
}

// A resource holds a device reference while callers hold it; the device's own bindings keep the
// object alive but not the device.
ULONG Resource::AddRef() {
    Resource* o = owner_;
    // Only the change from zero to one takes a device reference, so a device released by its
    // callers stays alive while a resource is still held.
    if (o->refs_++ == 0) o->device_->AddRef();
    return o->refs_;
}

ULONG Resource::Release() {
    Resource* o = owner_;
    // Extra Releases past zero return 0 and change nothing.
    if (o->refs_ == 0) return 0;
    ULONG n = --o->refs_;
    if (n > 0) return n;
    // The device is read before the object may be deleted, and released afterwards; a still-bound
    // object survives until Unbind.
    Device9* d = o->device_;
    if (o->binds_ == 0) delete o;
    d->Release();
    return 0;
}

void Resource::Unbind() {
    Resource* o = owner_;
    // The object is freed when the last binding goes and no caller holds it.
    if (--o->binds_ == 0 && o->refs_ == 0) delete o;
}

// ---------------------------------------------------------------------------------------------
// The interface object

Direct3D9* Direct3D9::Create(bool extended) { return new Direct3D9(extended); }

ULONG Direct3D9::Release() {
    if (refs_ == 0) return 0;
    ULONG n = --refs_;
    if (n == 0) {
        // Without an interface no device follows: the window told and its context are let go.
        if (!g_current) {
            DropSpare();
            g_deviceWindow = nullptr;
        }
        delete this;
    }
    return n;
}

UINT Direct3D9::GetAdapterCount() { return 1; }

HRESULT Direct3D9::GetAdapterIdentifier(UINT adapter, DWORD flags, AdapterIdentifier* id) {
    if (adapter != 0 || !id) D3D_RETURN("GetAdapterIdentifier", D3DERR_INVALIDCALL, "%u, %u", adapter, flags);
    std::memset(id, 0, sizeof *id);
    // SDL's name for display 0 when video is up, else "display 0"; the description is the probed
    // GL renderer string, or "OpenGL" when the probe failed.
    const char* name = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetDisplayName(0) : nullptr;
    std::snprintf(id->DeviceName, sizeof id->DeviceName, "%s", name ? name : "display 0");
    std::snprintf(id->Driver, sizeof id->Driver, "OpenGL");
    const Probe& p = ProbeAdapter();
    std::snprintf(id->Description, sizeof id->Description, "%s", p.ok ? p.renderer : "OpenGL");
    D3D_RETURN("GetAdapterIdentifier", D3D_OK, "%u, %u", adapter, flags);
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT adapter, DisplayMode* mode) {
    SDL_DisplayMode dm{};
    if (adapter != 0 || !mode || !SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetCurrentDisplayMode(0, &dm) != 0)
        D3D_RETURN("GetAdapterDisplayMode", D3DERR_INVALIDCALL, "%u", adapter);
    mode->Width = static_cast<UINT>(dm.w);
    mode->Height = static_cast<UINT>(dm.h);
    // A refresh rate that SDL reports as 0 or unknown is given as 60.
    mode->RefreshRate = dm.refresh_rate > 0 ? static_cast<UINT>(dm.refresh_rate) : 60;
    mode->Format = D3DFMT_X8R8G8B8;
    D3D_RETURN("GetAdapterDisplayMode", D3D_OK, "%u", adapter);
}

HRESULT Direct3D9::GetDeviceCaps(UINT adapter, DevType type, Caps* caps) {
    if (adapter != 0 || !caps || type != D3DDEVTYPE_HAL)
        D3D_RETURN("GetDeviceCaps", D3DERR_INVALIDCALL, "%u, %u", adapter, type);
    // With a live device its own context answers; the probe is used only when there is none.
    if (Device9* d = g_current) D3D_RETURN("GetDeviceCaps", d->GetDeviceCaps(caps), "%u, %u", adapter, type);
    const Probe& p = ProbeAdapter();
    if (!p.ok) D3D_RETURN("GetDeviceCaps", D3DERR_NOTAVAILABLE, "%u, %u", adapter, type);
    *caps = p.caps;
    D3D_RETURN("GetDeviceCaps", D3D_OK, "%u, %u", adapter, type);
}

HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT adapter, DevType type, Format format, BOOL windowed,
                                              MultiSample samples, DWORD* quality) {
    HRESULT hr = D3D_OK;
    // With 8 samples asked and a limit of 4 the answer is not available; 0 or 1 sample is always
    // accepted, and more than 16 is an invalid call.
    GLint maxSamples = g_current ? S(g_current).maxSamples : ProbeAdapter().maxSamples;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || samples > 16) hr = D3DERR_INVALIDCALL;
    else if (samples > 1 && static_cast<GLint>(samples) > maxSamples) hr = D3DERR_NOTAVAILABLE;
    // One quality level is reported on success and none on failure.
    if (quality) *quality = hr == D3D_OK ? 1 : 0;
    D3D_RETURN("CheckDeviceMultiSampleType", hr, "%u, %u, %u, %d, %u", adapter, type, format, windowed, samples);
}

// The next ProbeAdapter call probes the context afresh.
void Device_ForgetProbe() {
    DropSpare();
    g_probe = {};
}

void Direct3D9::SetDeviceWindow(WindowHandle window) {
    g_deviceWindow = static_cast<SDL_Window*>(window);
    // A spare made on another window can no longer be taken, so it is deleted.
    if (g_spare.window != g_deviceWindow) DropSpare();
}

HRESULT Direct3D9::CreateDevice(UINT adapter, DevType type, WindowHandle window, DWORD behaviour,
                                PresentParameters* params, Device9** out) {
#define CREATE_RETURN(hr) D3D_RETURN("CreateDevice", hr, "%u, %u, %p, 0x%x", adapter, type, window, behaviour)
    // *out is cleared first, so every failure leaves it null.
    if (out) *out = nullptr;
    if (!out || !params || !window || adapter != 0 || type != D3DDEVTYPE_HAL ||
        !ValidBackBufferFormat(params->BackBufferFormat))
        CREATE_RETURN(D3DERR_INVALIDCALL);
    // A testing hook can make this call fail with a chosen result before any GL work is done.
    if (HRESULT hr; TakeCreateFailure(testing::Kind::Device, &hr)) CREATE_RETURN(hr);
    auto* win = static_cast<SDL_Window*>(window);

    // The probe's context on this window, when it made one, becomes the device's.
    SDL_GLContext ctx = nullptr;
    if (g_spare.window == win) {
        ctx = g_spare.context;
        g_spare = {};
    }
    // After a spare has been taken this does nothing; otherwise it deletes a spare made on a
    // different window.
    DropSpare();
    if (!ctx) {
        AskForContext();
        ctx = SDL_GL_CreateContext(win);
    }
    if (!ctx) {
        std::fprintf(stderr, "d3d9: no GL context on the window: %s\n", SDL_GetError());
        CREATE_RETURN(D3DERR_NOTAVAILABLE);
    }
    SDL_GL_MakeCurrent(win, ctx);
    ContextFeatures f = ReadFeatures();
    // Version 2.1, framebuffer objects and BGRA vertex attributes are needed; the reason for
    // refusing is printed and the context deleted.
    if (f.version < 21 || !f.fbo || !f.bgra) {
        std::fprintf(stderr, "d3d9: the GL context lacks %s\n",
                     f.version < 21 ? "version 2.1" : !f.fbo ? "framebuffer objects" : "BGRA vertex attributes");
        SDL_GL_DeleteContext(ctx);
        CREATE_RETURN(D3DERR_NOTAVAILABLE);
    }

    Device9* d = DeviceAccess::Make();
    State& s = S(d);
    s.d3d = this;
    // The device holds a reference on the interface, given back as the last step of its own
    // Release.
    AddRef();
    s.window = win;
    s.context = ctx;
    s.extended = extended_;
    s.clipControl = f.clipControl;
    s.samplerObjects = f.samplerObjects;
    s.provokingVertex = f.provokingVertex;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &s.maxDrawBuffers);
    glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s.maxTextureSize);
    s.pp = *params;
    CompleteParams(win, s.pp);
    *params = s.pp;

    glGenFramebuffers(1, &s.drawFbo);
    glGenFramebuffers(1, &s.readFbo);
    glGenFramebuffers(1, &s.blitFbo);
    // Depth 0..1 as on Direct3D (without clip control the vertex epilogue remaps it); the
    // epilogue also turns y over so that row 0 is the top of every target.
    if (s.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    if (s.provokingVertex) glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // An alignment of 1 lets pixel rows of any width be uploaded and read back with no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    g_current = d;
    // On failure Release frees the partial back buffer, the context and g_current.
    if (!Device_BuildBackBuffer(d)) {
        d->Release();
        CREATE_RETURN(D3DERR_OUTOFVIDEOMEMORY);
    }
    ApplyPresentation(s);
    Device_ApplyDefaults(d);
    *out = d;
    CREATE_RETURN(D3D_OK);
#undef CREATE_RETURN
}

// ---------------------------------------------------------------------------------------------
// The device

Device9::Device9() : s_(new State) {}

Device9::~Device9() { delete s_; }

ULONG Device9::AddRef() { return ++s_->refs; }

ULONG Device9::Release() {
    State& s = *s_;
    if (s.refs == 0) return 0;
    ULONG n = --s.refs;
    if (n > 0) return n;
    // The last reference: resources are all gone (each held one), only the device's own remain.
    s.refs = 1; // keep the count above zero while the device's own objects let go of it
    Repeat_Drop(this);
    Device_FreeBackBuffer(this);
    Device_FreePrograms(this);
    Device_FreeSampledCopies(this);
    for (auto& [key, sampler] : s.samplers) glDeleteSamplers(1, &sampler);
    GLuint fbos[] = {s.drawFbo, s.readFbo, s.blitFbo};
    glDeleteFramebuffers(3, fbos);
    SDL_GL_MakeCurrent(s.window, nullptr);
    SDL_GL_DeleteContext(s.context);
    if (g_current == this) g_current = nullptr;
    Direct3D9* d3d = s.d3d;
    delete this;
    d3d->Release();
    return 0;
}

bool Device_BuildBackBuffer(Device9* d) {
    State& s = S(d);
    const PresentParameters& pp = s.pp;
    // The sample count is clamped to the context's limit: 4 samples with a limit of 8 gives 4, 16
    // gives 8, and 0 or 1 gives single-sampled.
    int samples = pp.MultiSampleType > 1 ? std::min<int>(static_cast<int>(pp.MultiSampleType), s.maxSamples) : 0;
    auto* bb = new Surface9(d, D3DPOOL_DEFAULT, Surface9::Kind::Colour, "BackBuffer", nullptr, true);
    bb->desc_ = {pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                 pp.MultiSampleType, 0, pp.BackBufferWidth, pp.BackBufferHeight};
    // A single-sampled back buffer and the automatic depth surface take their storage when first
    // attached (the software driver fills storage when it is made, and a frame that is a copy of
    // a whole surface never needs the back buffer's own pixels); the back buffer owes black.
    if (samples > 0) bb->renderbuffer_ = NewRenderbuffer(GL_RGBA8, pp.BackBufferWidth, pp.BackBufferHeight, samples);
    else bb->storageOwed_ = true;
    s.backBuffer = bb;
    // A multisampled back buffer has a single-sampled companion of the same size, which Present
    // resolves into before the flip to the window.
    if (samples > 0) s.resolveRb = NewRenderbuffer(GL_RGBA8, pp.BackBufferWidth, pp.BackBufferHeight, 0);
    if (pp.EnableAutoDepthStencil) {
        Format f = pp.AutoDepthStencilFormat;
        // D16 and D32 map to their own depth formats; every other format gets packed 24-bit depth
        // with 8-bit stencil.
        GLenum internal = f == D3DFMT_D16 ? GL_DEPTH_COMPONENT16 : f == D3DFMT_D32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH24_STENCIL8;
        auto* ds = new Surface9(d, D3DPOOL_DEFAULT, Surface9::Kind::Depth, "AutoDepthStencil", nullptr, true);
        ds->desc_ = {f, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, pp.MultiSampleType, 0,
                     pp.BackBufferWidth, pp.BackBufferHeight};
        if (samples > 0) {
            ds->renderbuffer_ = NewRenderbuffer(internal, pp.BackBufferWidth, pp.BackBufferHeight, samples);
        } else {
            glGenRenderbuffers(1, &ds->renderbuffer_);
            ds->storageOwed_ = true;
        }
        s.autoDepth = ds;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    // Marking the GL state cache invalid makes later draws reapply the state instead of trusting
    // values from before the rebuild.
    s.gl.valid = false;
    s.gl.drawFbo = s.drawFbo;
    s.fboDirty = true;
    if (samples == 0) {
        // The single-sampled path never checks framebuffer completeness; it records a black fill
        // owed to the back buffer and always succeeds.
        s.owed = State::Owed::Fill;
        s.owedSource = nullptr;
        const GLfloat black[4] = {0, 0, 0, 1};
        std::copy(black, black + 4, s.owedFill);
        return true;
    }
    // Check the pair once; start from black.
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    Surface_Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, bb);
    // The depth-stencil point is cleared first, so no earlier depth surface stays attached.
    Surface_Attach(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, nullptr);
    if (s.autoDepth) {
        // D24S8 goes on the combined depth-stencil point; D16 and D32 on depth alone.
        bool packed = s.autoDepth->desc_.Format == D3DFMT_D24S8;
        Surface_Attach(GL_FRAMEBUFFER, packed ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, s.autoDepth);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    s.gl.valid = false;
    s.gl.drawFbo = s.drawFbo;
    s.fboDirty = true;
    return complete;
}

void Device_FreeBackBuffer(Device9* d) {
    State& s = S(d);
    // Any owed colour or copy source is dropped, since the back buffer it refers to goes away.
    s.owed = State::Owed::None; // the back buffer's colour goes with it
    s.owedSource = nullptr;
    for (Surface9*& rt : s.rt) {
        if (rt) static_cast<Resource*>(rt)->Unbind();
        rt = nullptr;
    }
    if (s.depth) static_cast<Resource*>(s.depth)->Unbind();
    s.depth = nullptr;
    for (Texture9*& t : s.textures) {
        if (t) static_cast<Resource*>(t)->Unbind();
        t = nullptr;
    }
    if (s.stream) static_cast<Resource*>(s.stream)->Unbind();
    s.stream = nullptr;
    // The declaration and program are Released rather than Unbound, unlike the other bindings
    // above.
    if (s.decl) s.decl->Release();
    s.decl = nullptr;
    if (s.program) s.program->Release();
    s.program = nullptr;
    // The device's own surfaces: freed now unless a caller still holds them (then at their Release).
    for (Surface9** own : {&s.backBuffer, &s.autoDepth}) {
        if (!*own) continue;
        Surface9* surf = *own;
        *own = nullptr;
        // The GL storage goes now even when a caller still holds the surface object, since a
        // rebuild makes a new back buffer.
        glDeleteRenderbuffers(1, &surf->renderbuffer_);
        surf->renderbuffer_ = 0;
        ColourStorage_Free(d, surf);
        static_cast<Resource*>(surf)->Unbind();
    }
    if (s.resolveRb) glDeleteRenderbuffers(1, &s.resolveRb);
    s.resolveRb = 0;
    s.fboDirty = true;
}

HRESULT Device9::TestCooperativeLevel() {
    State& s = *s_;
    HRESULT hr = D3D_OK;
    if (s.loss == State::Loss::Lost) {
        // Each call while lost counts lostPolls down: with 2, two calls return DEVICELOST and
        // every later one DEVICENOTRESET until a Reset succeeds.
        if (s.lostPolls > 0) {
            --s.lostPolls;
            hr = D3DERR_DEVICELOST;
        } else {
            s.loss = State::Loss::NotReset;
        }
    }
    if (s.loss == State::Loss::NotReset) hr = D3DERR_DEVICENOTRESET;
    D3D_RETURN("TestCooperativeLevel", hr, "%s", "");
}

HRESULT Device9::Reset(PresentParameters* params) {
    State& s = *s_;
#define RESET_RETURN(hr) D3D_RETURN("Reset", hr, "%ux%u, ms %u, swap %u, windowed %d, interval 0x%x", \
        params ? params->BackBufferWidth : 0, params ? params->BackBufferHeight : 0,                     \
        params ? params->MultiSampleType : 0, params ? params->SwapEffect : 0,                          \
        params ? params->Windowed : 0, params ? params->PresentationInterval : 0)
    if (!params || !ValidBackBufferFormat(params->BackBufferFormat) || params->MultiSampleType > 16)
        RESET_RETURN(D3DERR_INVALIDCALL);
    if (HRESULT hr; TakeResetFailure(&hr)) RESET_RETURN(hr);
    // The plain interface cannot be reset while still lost; the extended one can.
    if (!s.extended && s.loss == State::Loss::Lost) RESET_RETURN(D3DERR_DEVICELOST);
    // The plain interface's targets lose their pixels in a reset: a recorded pass is let go of
    // (before the check of what is still held) rather than made.
    if (s.extended) Repeat_Settle(this);
    else Repeat_Drop(this);
    if (!s.extended) {
        std::vector<std::string> held = testing::LiveDefaultResources();
        // With DEFAULT-pool objects still held, the reset is refused and their names are printed,
        // as "A, B", with the old back buffer left in place.
        if (!held.empty()) {
            std::string list;
            for (const std::string& h : held) list += (list.empty() ? "" : ", ") + h;
            std::fprintf(stderr, "d3d9: Reset refused: DEFAULT-pool objects still held: %s\n", list.c_str());
            RESET_RETURN(D3DERR_INVALIDCALL);
        }
    }
    Device_FreeBackBuffer(this);
    s.pp = *params;
    CompleteParams(s.window, s.pp);
    *params = s.pp;
    bool built = Device_BuildBackBuffer(this);
    Device_ApplyDefaults(this); // targets stay bound to the device's surfaces either way
    // A failed rebuild leaves the device needing another Reset.
    if (!built) {
        s.loss = State::Loss::NotReset;
        RESET_RETURN(D3DERR_OUTOFVIDEOMEMORY);
    }
    ApplyPresentation(s);
    s.loss = State::Loss::Ok;
    s.lostPolls = 0;
    // A successful reset also ends any scene that was open.
    s.inScene = false;
    RESET_RETURN(D3D_OK);
#undef RESET_RETURN
}

namespace {
// The end of Present: the window's buffers swap.
HRESULT Swap(Device9* d) {
    State& s = S(d);
    SDL_GL_SwapWindow(s.window);
    // The draw framebuffer is rebound after the swap, since Present leaves the window's
    // framebuffer bound for drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo);
    s.gl.drawFbo = s.drawFbo;
    ++MutableCounters().frames;
    D3D_RETURN("Present", D3D_OK, "%s", "");
}
} // namespace

HRESULT Device9::Present(const Rect* src, const Rect* dst, WindowHandle override, const void* dirty) {
    State& s = *s_;
    // Only whole-surface presents are taken; any source or destination rectangle, override window
    // or dirty region is an invalid call.
    if (src || dst || override || dirty) D3D_RETURN("Present", D3DERR_INVALIDCALL, "%p, %p, %p, %p", src, dst, override, dirty);
    if (s.loss != State::Loss::Ok) D3D_RETURN("Present", D3DERR_DEVICELOST, "%s", "");
    Repeat_Settle(this);
    GLint w = static_cast<GLint>(s.pp.BackBufferWidth), h = static_cast<GLint>(s.pp.BackBufferHeight);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(s.window, &dw, &dh);
    // When the back buffer still owes a fill or a copy, that is drawn straight to the window and
    // swapped, skipping the blits below.
    if (BackBuffer_PresentOwed(this, dw, dh)) return Swap(this);
    BackBuffer_Settle(this);
    glDisable(GL_SCISSOR_TEST); // blits obey the scissor
    s.gl.scissor = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.readFbo);
    Surface_Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s.backBuffer);
    // A multisampled back buffer is resolved into resolveRb first, and that single-sampled copy
    // becomes the read source for the flip.
    if (s.resolveRb) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.blitFbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.resolveRb);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.resolveRb);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window's row 0 is its bottom: flip while stretching to the drawable.
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                      (dw == w && dh == h) ? GL_NEAREST : GL_LINEAR);
    return Swap(this);
}

HRESULT Device9::BeginScene() {
    // A nested BeginScene is reported as an invalid call, but the scene stays open.
    HRESULT hr = s_->inScene ? D3DERR_INVALIDCALL : D3D_OK;
    s_->inScene = true;
    D3D_RETURN("BeginScene", hr, "%s", "");
}

HRESULT Device9::EndScene() {
    HRESULT hr = s_->inScene ? D3D_OK : D3DERR_INVALIDCALL;
    s_->inScene = false;
    D3D_RETURN("EndScene", hr, "%s", "");
}

HRESULT Device9::GetDeviceCaps(Caps* caps) {
    if (!caps) D3D_RETURN("GetDeviceCaps", D3DERR_INVALIDCALL, "%s", "");
    FillCaps(ReadFeatures(), caps);
    // The draw-target count comes from the value read when the device was made, clamped to 1 to 4.
    caps->NumSimultaneousRTs = static_cast<DWORD>(std::clamp<GLint>(s_->maxDrawBuffers, 1, 4));
    D3D_RETURN("GetDeviceCaps", D3D_OK, "%s", "");
}

HRESULT Device9::GetDisplayMode(UINT swapChain, DisplayMode* mode) {
    if (swapChain != 0 || !mode) D3D_RETURN("GetDisplayMode", D3DERR_INVALIDCALL, "%u", swapChain);
    SDL_DisplayMode dm{};
    int index = SDL_GetWindowDisplayIndex(s_->window);
    // A negative display index falls back to display 0, and a failed query reports the back-buffer
    // size.
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &dm) != 0) {
        dm.w = static_cast<int>(s_->pp.BackBufferWidth);
        dm.h = static_cast<int>(s_->pp.BackBufferHeight);
    }
    mode->Width = static_cast<UINT>(dm.w);
    mode->Height = static_cast<UINT>(dm.h);
    mode->RefreshRate = dm.refresh_rate > 0 ? static_cast<UINT>(dm.refresh_rate) : 60;
    mode->Format = D3DFMT_X8R8G8B8;
    D3D_RETURN("GetDisplayMode", D3D_OK, "%u", swapChain);
}

HRESULT Device9::GetDirect3D(Direct3D9** d3d) {
    if (!d3d) D3D_RETURN("GetDirect3D", D3DERR_INVALIDCALL, "%s", "");
    *d3d = s_->d3d;
    // The caller gets a reference of its own and must Release it.
    s_->d3d->AddRef();
    D3D_RETURN("GetDirect3D", D3D_OK, "%s", "");
}

} // namespace host::d3d9
