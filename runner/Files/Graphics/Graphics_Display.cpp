// Graphics_Display: device creation with its fallback, the adapter list, the reset sequence,
// leaving full screen, the first show, present, and the display-mode cores.
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The single device record: creation settings, present parameters, the adapter list, all sizes and
// the screen target. Graphics_Shutdown resets it to its defaults.
GraphicsDevice Graphics_Device;
// When set, a run whose window cannot be drawn into makes GR_D3D_Init answer false instead of
// carrying on without a device.
bool Graphics_FailInit = false;

namespace {
// Window styles.
constexpr uint32_t WS_VISIBLE = 0x10000000u, WS_POPUP = 0x80000000u, WS_CAPTION = 0x00C00000u,
                   WS_SYSMENU = 0x00080000u, WS_MINIMIZEBOX = 0x00020000u, WS_OVERLAPPEDWINDOW = 0x00CF0000u;

// ReadDesktop fills this afresh on each screen query; it is not a cache that lasts between
// queries.
gd::DisplayMode g_desktop{};

// Lines go through "%s", so any percent signs in the line are printed as they are and not read as
// format codes.
void Trace(const char* line) { TraceConsole->Output("%s", line); }

// Bits per pixel of a display format: X8R8G8B8 gives 32 and A4R4G4B4 gives 16. Any unlisted format
// gives 0, which GR_D3D_Init then rejects as an unsupported depth.
uint32_t ColourDepthOf(uint32_t format) {
    switch (format) {
    case gd::D3DFMT_A8R8G8B8:
    case gd::D3DFMT_X8R8G8B8: return 32;
    case gd::D3DFMT_A4R4G4B4: return 16;
    default: return 0;
    }
}

// The desktop as the first adapter sees it; false without an interface.
bool ReadDesktop() {
    // An interface is opened only when none exists, and only that one is released again, so a
    // query never closes the interface the device runs on.
    bool own = !gd::HasInterface();
    if (own && !gd::CreateInterface(false)) return false;
    gd::HRESULT hr = gd::GetAdapterDisplayMode(0, &g_desktop);
    if (own) gd::ReleaseInterface();
    return !gd::Failed(hr);
}
} // namespace

bool Graphics_HasDevice() { return gd::device != &gd::NullDevice(); }

// Without a readable desktop, width and height answer 0 and depth and frequency answer -1;
// Graphics_SetScreenSize treats 0 as having no desktop to limit to.
int32_t Display_GetScreenWidth() { return ReadDesktop() ? int32_t(g_desktop.width) : 0; }
int32_t Display_GetScreenHeight() { return ReadDesktop() ? int32_t(g_desktop.height) : 0; }
int32_t Display_GetColourDepth() { return ReadDesktop() ? int32_t(ColourDepthOf(g_desktop.format)) : -1; }
int32_t Display_GetFrequency() {
    if (!ReadDesktop()) return -1;
    // A refresh rate reported as 0 is given as 60.
    return g_desktop.refreshRate ? int32_t(g_desktop.refreshRate) : 60;
}

// The mode record sets only the fields asked for (greater than 0); the rest stay as they are.
bool Display_TestAll(int32_t width, int32_t height, int32_t frequency, int32_t bits) {
    // With test true, the display is only asked whether it has the mode; nothing changes. 0 means
    // it does.
    return gd::ChangeDisplayMode(width, height, frequency, bits, true) == 0;
}
bool Display_SetAll(int32_t width, int32_t height, int32_t frequency, int32_t bits) {
    // Either refusal, -1 or -2, ends here with false, and the adapter list is not read again.
    if (gd::ChangeDisplayMode(width, height, frequency, bits, false) != 0) return false;
    // The desktop size that full screen takes comes from the adapter list: read it again.
    if (gd::HasInterface()) Display_EnumerateAdapters();
    return true;
}
// Passing -1 leaves the other fields unasked, so only the size changes; the two setters below work
// the same way for their field.
bool Display_SetSize(int32_t width, int32_t height) { return Display_SetAll(width, height, -1, -1); }
bool Display_SetFrequency(int32_t frequency) { return Display_SetAll(-1, -1, frequency, -1); }
bool Display_SetColourDepth(int32_t bits) { return Display_SetAll(-1, -1, -1, bits); }

void Display_SetMultisample(int32_t level) {
    // Only 2, 4, 8 or 16 samples are taken; any other level, such as 0, 3 or 32, turns
    // multisampling off. Multisampling is paired with discard swap and no multisampling with copy,
    // and WindowedMode applies both at the next reset.
    bool ok = level == 2 || level == 4 || level == 8 || level == 16;
    Graphics_Device.wantedMultisample = ok ? level : 0;
    Graphics_Device.wantedSwapEffect = ok ? gd::D3DSWAPEFFECT_DISCARD : gd::D3DSWAPEFFECT_COPY;
}

// This takes effect at the next reset, when WindowedMode copies it into the presentation interval.
void Display_SetVSync(bool on) { Graphics_Device.vsync = on; }
void Display_InitHook() {}

void Graphics_MessageBox(const char* text) { IO_ShowMessage(Graphics_GetCaption(), text); }

// Only hardware (HAL) adapters are kept, packed from index 0 up to the array's size, while ordinal
// keeps the platform's adapter number. For example, if adapter 0 is not HAL and adapter 1 is,
// adapters[0].ordinal is 1.
void Display_EnumerateAdapters() {
    GraphicsDevice& d = Graphics_Device;
    uint32_t n = gd::GetAdapterCount();
    d.adapterCount = 0;
    for (uint32_t i = 0; i < n && d.adapterCount < int32_t(std::size(d.adapters)); ++i) {
        AdapterInfo& a = d.adapters[d.adapterCount];
        // The slot is cleared first because a skipped non-HAL adapter left its caps here, and the
        // next adapter reuses the slot.
        a = AdapterInfo();
        gd::GetAdapterCaps(i, &a.caps);
        if (a.caps.deviceType != gd::D3DDEVTYPE_HAL) continue;
        a.ordinal = i;
        gd::GetAdapterName(i, &a.deviceName);
        gd::DisplayMode m{};
        if (!gd::Failed(gd::GetAdapterDisplayMode(i, &m))) {
            a.width = int32_t(m.width);
            a.height = int32_t(m.height);
            a.bitsPerPixel = int32_t(ColourDepthOf(m.format));
            a.frequency = m.refreshRate ? int32_t(m.refreshRate) : 60;
        } else {
            // An adapter whose mode cannot be read still counts, with 640x480, 8 bits and 60 Hz.
            a.width = 640, a.height = 480, a.bitsPerPixel = 8, a.frequency = 60;
        }
        ++d.adapterCount;
    }
}

// The flags bits as tested below: 1 full screen, 2 vsync, 4 software vertex processing, 8
// interpolation, 0x10 keep aspect.
bool Graphics_CreateDevice(void* window, int32_t w, int32_t h, uint32_t flags) {
    GraphicsDevice& d = Graphics_Device;
    d.window = window;
    // When the window manager's library loads, plainInterface is set false, which selects the
    // extended interface below.
    if (gd::DwmLoaded()) {
        Trace("Enable DwmEnableMMCSS\n");
        d.plainInterface = false;
    }
    d.vsync = flags & 2;
    Graphics_SetCreationInterpolation(flags & 8);
    d.interpolation = flags & 8;
    uint32_t behaviour = gd::D3DCREATE_FPU_PRESERVE |
                         (flags & 4 ? gd::D3DCREATE_SOFTWARE_VERTEXPROCESSING : gd::D3DCREATE_HARDWARE_VERTEXPROCESSING);
    d.keepAspect = flags & 0x10;
    if (d.plainInterface) {
        Trace("Create D3D9 interface\n");
        if (!gd::CreateInterface(false)) {
            Graphics_MessageBox("Failed to create Direct3D 9 device");
            return false;
        }
        // managedPool is 1 with the plain interface and 0 with the extended one, which has no
        // reset rule on live default-pool objects.
        d.managedPool = 1;
    } else {
        Trace("Create D3D9Ex interface\n");
        if (!gd::CreateInterface(true)) {
            Graphics_MessageBox("Failed to create Direct3D 9ex device");
            return false;
        }
        d.managedPool = 0;
    }
    // The window is told before any adapter is asked about, as the interface requires.
    gd::SetDeviceWindow(window);
    Trace("Enumerate Adapters\n");
    Display_EnumerateAdapters();
    // The device goes on the first HAL adapter, or on ordinal 0 when the list is empty.
    uint32_t adapter = d.adapterCount > 0 ? d.adapters[0].ordinal : 0;
    // Full screen takes the first adapter's desktop size over the size asked for; asking for
    // 1024x768 on a 1920x1080 desktop gives a 1920x1080 back buffer.
    if ((flags & 1) && d.adapterCount > 0) w = d.adapters[0].width, h = d.adapters[0].height;
    TraceConsole->Output("Selected Resolution: %dx%d\n", w, h);
    Trace("Get Current Desktop Display Mode\n");
    gd::DisplayMode mode{};
    if (gd::Failed(gd::GetAdapterDisplayMode(adapter, &mode))) {
        Graphics_MessageBox("Failed to retrieve display mode.");
        return false;
    }
    Trace("Prepare to create device\n");
    gd::PresentParameters& p = d.present;
    p = {};
    p.backBufferWidth = uint32_t(w);
    p.backBufferHeight = uint32_t(h);
    p.backBufferFormat = gd::D3DFMT_A8R8G8B8;
    p.backBufferCount = 1;
    p.swapEffect = gd::D3DSWAPEFFECT_COPY;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = gd::D3DFMT_D24S8;
    p.presentationInterval = d.vsync ? gd::D3DPRESENT_INTERVAL_DEFAULT : gd::D3DPRESENT_INTERVAL_IMMEDIATE;
    d.wantedMultisample = 0;
    d.wantedSwapEffect = gd::D3DSWAPEFFECT_COPY;
    d.fullScreen = flags & 1;
    p.windowed = d.fullScreen ? 0 : 1;
    TraceConsole->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                         behaviour & gd::D3DCREATE_SOFTWARE_VERTEXPROCESSING ? "Software vertex processing"
                                                                             : "Hardware vertex processing");
    gd::Device* made = nullptr;
    // If creation fails, it is retried with D16 depth, discard swap and behaviour 0x22, which is
    // FPU_PRESERVE (0x2) | SOFTWARE_VERTEXPROCESSING (0x20), whatever flags bit 4 asked for. A
    // second failure ends the process with -1.
    if (gd::Failed(gd::CreateDevice(adapter, window, behaviour, &p, &made))) {
        p.autoDepthStencilFormat = gd::D3DFMT_D16;
        p.swapEffect = gd::D3DSWAPEFFECT_DISCARD;
        Trace("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        if (gd::Failed(gd::CreateDevice(adapter, window, 0x22, &p, &made))) {
            Graphics_MessageBox("Failed to create Direct3D Screen requirements and that your drivers are up-to-date. "
                                "If your graphics card has little memory, try switching your computer to a lower "
                                "resolution.");
            std::exit(-1);
        }
    }
    // What the device in use made goes back to it: the run's vertices go to the new device's.
    VertexPool_FreeAll();
    gd::device = made;
    // The largest texture is known before the screen's target is made.
    gd::device->GetDeviceCaps(&d.caps);
    Trace("Creating screen render target\n");
    // The screen target is made at the base game size, while the back buffer takes w x h, the size
    // that may be limited to the desktop.
    d.drawingWidth = d.baseWidth;
    d.drawingHeight = d.baseHeight;
    d.backBufferWidth = w;
    d.backBufferHeight = h;
    TextureM_Free(d.screenTarget);
    d.screenTarget = TextureM_Create(d.baseWidth, d.baseHeight, 1, TEXTUREM_RENDER_TARGET, 6);
    if (!d.screenTarget) {
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to create a screen that is %d x %d - please ensure settings are correct",
                      w, h);
        Graphics_MessageBox(text);
        std::exit(-1);
    }
    Trace("Get Device Caps\n");
    gd::device->GetDeviceCaps(&d.caps);
    d.multisampleMask = 0;
    // Each sample count the display supports sets its own bit; supporting 2 and 4 gives a mask of
    // 6.
    for (int32_t n : {2, 4, 8, 16})
        if (gd::CheckDeviceMultiSampleType(0, mode.format, true, uint32_t(n)) == gd::D3D_OK) d.multisampleMask |= n;
    // The count of render targets is kept between 1 and 4: caps of 0 give 1 and caps of 8 give 4.
    d.renderTargetCount = int32_t(std::min<uint32_t>(4, std::max<uint32_t>(1, d.caps.numSimultaneousRTs)));
    // -1 means no size change is waiting for the next reset.
    d.pendingWidth = d.pendingHeight = -1;
    Trace("Graphics initialisation end...\n");
    return true;
}

bool GR_D3D_Init(void* window, int32_t width, int32_t height, int32_t infoFlags) {
    GraphicsDevice& d = Graphics_Device;
    d.headerFlags = uint32_t(infoFlags);
    // The sizes are set before the drawable check, so a run without a device still reports the
    // size it asked for.
    d.baseWidth = width, d.baseHeight = height;
    d.drawingWidth = width, d.drawingHeight = height;
    // A window nothing can be drawn into (none, or the headless twin's): the run goes on without
    // a device, frames are counted and nothing is drawn.
    if (!gd::WindowDrawable(window)) {
        d.screenWidth = width, d.screenHeight = height;
        return !Graphics_FailInit;
    }
    // The screen is limited to the desktop: asking for 2560x1440 on a 1920x1080 desktop gives
    // 1920x1080.
    d.screenWidth = std::min(width, Display_GetScreenWidth());
    d.screenHeight = std::min(height, Display_GetScreenHeight());
    int32_t depth = Display_GetColourDepth();
    // Any depth other than 16 or 32 stops here, including -1 when no desktop can be read and 0 for
    // an unlisted format.
    if (depth != 16 && depth != 32) {
        Graphics_MessageBox("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change "
                            "this in your display properties and run again.");
        return false;
    }
    // The result is returned only at the end. The setup below runs even when creation failed, on
    // gd::device as it was, because a failure returns before gd::device is replaced.
    bool result = Graphics_CreateDevice(window, d.screenWidth, d.screenHeight, uint32_t(infoFlags));
    GraphicsMatrix identity;
    Matrix_Identity(&identity);
    Graphics_SetMatrix(2, &identity);
    Graphics_ApplyDefaultStates();
    Graphics_Clear(0, 7);
    Graphics_SetViewport(0, 0, d.drawingWidth, d.drawingHeight);
    Graphics_SetViewProjection(0, 0, float(d.drawingWidth), float(d.drawingHeight), 0);
    Graphics_FinishInit();
    Profiler_Init();
    return result;
}

// The sequence: pop targets, check multisampling, free the screen target, set the window style and
// back buffer, reset (retried once), then sizes, window placement, a new screen target, a clear
// and the default states. It answers false when no adapter mode can be read or both resets fail.
bool WindowedMode() {
    GraphicsDevice& d = Graphics_Device;
    Trace("--Reset Begin\n");
    Trace("Restore Target\n");
    RenderTarget_PopAll();
    // Without the platform's interface (a run with nothing to draw into) there is no mode to change.
    gd::DisplayMode mode{};
    if (gd::Failed(gd::GetAdapterDisplayMode(0, &mode))) return false;
    Trace("Check Display Mode\n");
    // A sample count the display lacks, 0 included, falls back to none with copy swap before the
    // reset.
    if (gd::CheckDeviceMultiSampleType(0, mode.format, true, uint32_t(d.wantedMultisample)) != gd::D3D_OK) {
        d.wantedMultisample = 0;
        d.wantedSwapEffect = gd::D3DSWAPEFFECT_COPY;
    }
    d.present.presentationInterval = d.vsync ? gd::D3DPRESENT_INTERVAL_DEFAULT : gd::D3DPRESENT_INTERVAL_IMMEDIATE;
    Trace("Free Screen Texture\n");
    int32_t noteW = -1, noteH = -1;
    // freed records that a target existed to remake after the reset, and its size is noted so the
    // new one matches.
    bool freed = d.screenTarget != nullptr;
    if (d.screenTarget) {
        noteW = d.screenTarget->Width();
        noteH = d.screenTarget->Height();
        TextureM_Free(d.screenTarget);
        d.screenTarget = nullptr;
    } else if (d.resetFailed) {
        // The target of a reset that failed twice was remade at the base size; keep that size.
        noteW = d.baseWidth, noteH = d.baseHeight;
    }
    Trace("Toggle Fullscreen/windowed mode settings\n");
    // A size counts as pending only when both dimensions are positive; the -1 set after each reset
    // means none.
    bool pending = d.pendingWidth > 0 && d.pendingHeight > 0;
    int32_t newW = pending ? d.pendingWidth : noteW, newH = pending ? d.pendingHeight : noteH;
    if (!d.fullScreen) {
        d.windowStyle = (d.headerFlags & 0x40) ? WS_VISIBLE | WS_OVERLAPPEDWINDOW
                                               : WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        d.present.windowed = 1;
        Window_SetStyle(d.windowStyle);
        // The back buffer takes the pending size, or else the freed target's size; when there is
        // neither, it keeps its size.
        if (newW > 0) d.backBufferWidth = newW, d.backBufferHeight = newH;
    } else {
        d.windowStyle = WS_POPUP | WS_VISIBLE;
        d.present.windowed = 0;
        Window_SetStyle(d.windowStyle);
        // Full screen takes the first adapter's desktop size; with no adapters the back buffer
        // keeps its size.
        if (d.adapterCount > 0) {
            d.backBufferWidth = d.adapters[0].width;
            d.backBufferHeight = d.adapters[0].height;
        }
    }
    d.present.multiSampleType = uint32_t(d.wantedMultisample);
    d.present.swapEffect = d.wantedSwapEffect;
    // Never below 1, so a back-buffer size of 0 or -1 still gives 1x1.
    d.present.backBufferWidth = uint32_t(std::max(1, d.backBufferWidth));
    d.present.backBufferHeight = uint32_t(std::max(1, d.backBufferHeight));
    Trace("Execute Reset()\n");
    gd::HRESULT hr = gd::device->Reset(&d.present);
    if (gd::Failed(hr)) {
        TraceConsole->Output("Reset() Failed: %X\n", uint32_t(hr));
        // The retry uses discard swap and no multisampling, and these also become the wanted
        // settings for later resets.
        d.wantedSwapEffect = d.present.swapEffect = gd::D3DSWAPEFFECT_DISCARD;
        d.wantedMultisample = 0;
        d.present.multiSampleType = 0;
        Trace("Change SWAP+Multisample type effect, try Reset() again\n");
        if (gd::Failed(gd::device->Reset(&d.present))) {
            // The frame still needs a target: remake the picture at the size it had and try the
            // reset again when the next frame begins.
            d.resetFailed = true;
            int32_t w = noteW > 0 ? noteW : d.baseWidth, h = noteH > 0 ? noteH : d.baseHeight;
            d.screenTarget = TextureM_Create(w, h, 1, TEXTUREM_RENDER_TARGET, 6);
            if (d.screenTarget && Graphics_Frame.sceneDepth > 0) {
                RenderTarget_Push();
                RenderTarget_Set(0, d.screenTarget);
            }
            return false;
        }
    }
    // This is cleared only once a reset has succeeded.
    d.resetFailed = false;
    if (pending) {
        d.drawingWidth = d.pendingWidth;
        d.drawingHeight = d.pendingHeight;
        Graphics_SetScreenSize(d.pendingWidth, d.pendingHeight);
    }
    if (!d.fullScreen) {
        Trace("WindowedMode: Setup window prefs\n");
        // A pending size becomes the base size in both modes; in windowed mode, the client area
        // and back buffer follow the base size.
        if (pending) d.baseWidth = d.pendingWidth, d.baseHeight = d.pendingHeight;
        d.clientWidth = d.baseWidth;
        d.clientHeight = d.baseHeight;
        d.backBufferWidth = d.baseWidth;
        d.backBufferHeight = d.baseHeight;
        // The client area keeps its outer corner when the built-ins moved or sized the window,
        // else it is centred on the desktop.
        int32_t x, y;
        if (!d.keepPosition || !Window_GetPosition(&x, &y)) {
            // Centring example: a 1920x1080 desktop and a 1280x720 base give x 320 and y 180.
            x = (Display_GetScreenWidth() - d.baseWidth) / 2;
            y = (Display_GetScreenHeight() - d.baseHeight) / 2;
        }
        Window_Place(x, y, d.baseWidth, d.baseHeight);
        // keepPosition holds for one reset only.
        d.keepPosition = false;
    } else if (pending) {
        d.baseWidth = d.pendingWidth, d.baseHeight = d.pendingHeight;
    }
    // The target is remade when one was freed, when the size changed, or when there is none.
    // Inside a scene it is pushed as target 0, so the frame that is under way keeps drawing into
    // it.
    if (freed || pending || !d.screenTarget) {
        Trace("Recreate screen texture\n");
        TextureM_Free(d.screenTarget);
        int32_t w = newW > 0 ? newW : d.baseWidth, h = newH > 0 ? newH : d.baseHeight;
        d.screenTarget = TextureM_Create(w, h, 1, TEXTUREM_RENDER_TARGET, 6);
        if (d.screenTarget && Graphics_Frame.sceneDepth > 0) {
            RenderTarget_Push();
            RenderTarget_Set(0, d.screenTarget);
        }
    }
    Graphics_Clear(0, 7);
    // The pending size has been used, so it is marked as none.
    d.pendingWidth = d.pendingHeight = -1;
    Trace("--Reset End\n");
    Graphics_ApplyDefaultStates();
    return true;
}

// Set by the surfaces and the script vertex buffers: what must go before a reset.
void (*Graphics_FreeDeviceResourcesHook)() = nullptr;

// Device resources go before the reset: first the hook's surfaces and script buffers, then the
// pool's device buffers. When WindowedMode fails, the clear and default states here are skipped.
bool Graphics_ResetDevice() {
    Trace("Free all surfaces\n");
    if (Graphics_FreeDeviceResourcesHook) Graphics_FreeDeviceResourcesHook();
    VertexPool_ReleaseDeviceBuffers();
    Trace("Graphics::Reset()\n");
    if (!WindowedMode()) return false;
    Trace("Graphics::Clear()\n");
    Graphics_Clear(0, 7);
    Trace("D3D Settings Init\n");
    Graphics_ApplyDefaultStates();
    return true;
}

bool Graphics_ShowWindowOnce() {
    // Only the first call shows the window and answers true; every later call answers false.
    if (!Graphics_Device.firstShowPending) return false;
    Window_ShowOnce();
    Graphics_Device.firstShowPending = false;
    return true;
}

bool Graphics_LeaveFullScreen() {
    Graphics_ShowWindowOnce();
    // Answers false when already windowed. Inside a scene, the frame is ended before the reset and
    // a new one begun after it, so the reset never runs in the middle of a scene.
    if (!Graphics_Device.fullScreen) return false;
    Graphics_Device.fullScreen = false;
    if (Graphics_Frame.sceneDepth > 0) {
        Graphics_EndFrame(false);
        WindowedMode();
        Graphics_BeginFrame();
    } else {
        WindowedMode();
    }
    return true;
}

bool Graphics_Present() {
    Graphics_ShowWindowOnce();
    // Answers true when Present succeeds; on the null device it always does.
    return !gd::Failed(gd::device->Present());
}

bool Graphics_ShadersSupported() {
    // The low 16 bits hold the version, with the major number in the high byte, so 0x200 is 2.0.
    // Both stages need 2.0 or above; the null device's zeroed caps fail this.
    return (Graphics_Device.caps.vertexShaderVersion & 0xFFFF) >= 0x200 &&
           (Graphics_Device.caps.pixelShaderVersion & 0xFFFF) >= 0x200;
}

// The size is limited to the desktop when one exists; an unchanged size returns before the
// viewport and projection are touched.
void Graphics_SetScreenSize(int32_t width, int32_t height) {
    GraphicsDevice& d = Graphics_Device;
    // Without a desktop (a run with no display) there is nothing to limit the size to.
    if (int32_t w = Display_GetScreenWidth(); w > 0) width = std::min(width, w);
    if (int32_t h = Display_GetScreenHeight(); h > 0) height = std::min(height, h);
    if (width == d.screenWidth && height == d.screenHeight) return;
    d.screenWidth = width;
    d.screenHeight = height;
    Graphics_SetViewport(0, 0, width, height);
    Graphics_SetViewProjection(0, 0, float(width), float(height), 0);
}

void Graphics_GetScreenSize(int32_t* width, int32_t* height) {
    *width = Graphics_Device.screenWidth;
    *height = Graphics_Device.screenHeight;
}

// Targets are popped before the screen target is freed. Textures, vertex buffers and shaders then
// go back to the device that made them before that device is released and the interface closed,
// and the record returns to its defaults.
void Graphics_Shutdown() {
    RenderTarget_PopAll();
    TextureM_Free(Graphics_Device.screenTarget);
    Graphics_Device.screenTarget = nullptr;
    TextureM_FreeAll();
    VertexPool_FreeAll();
    Shader_FreeAll();
    gd::device->ReleaseDevice();
    // The null device is put back before the interface goes, so gd::device is never null after
    // shutdown either.
    gd::device = &gd::NullDevice();
    gd::ReleaseInterface();
    Graphics_Device = GraphicsDevice();
}
