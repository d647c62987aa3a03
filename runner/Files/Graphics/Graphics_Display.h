// Graphics_Display: the device and the display modes. The device is made once at start-up on
// the game window, switched between windowed and full screen and rebuilt after a loss by one
// reset sequence (WindowedMode), and released at exit. It also makes the screen render target,
// the game picture every frame draws into.
#pragma once
#include "Files/Graphics/Graphics_DeviceM.h"

#include <cstdint>
#include <string>

struct TextureM;

struct AdapterInfo {
    uint32_t ordinal = 0;
    gd::Caps caps{};
    std::string deviceName;
    int32_t x = 0, y = 0, width = 0, height = 0, bitsPerPixel = 0, frequency = 0;
};

struct GraphicsDevice {
    bool plainInterface = true;
    int32_t managedPool = 1;
    void* window = nullptr;
    gd::PresentParameters present{};
    int32_t wantedMultisample = 0;
    uint32_t wantedSwapEffect = gd::D3DSWAPEFFECT_COPY;
    bool vsync = false;
    gd::Caps caps{};
    int32_t multisampleMask = 0;
    int32_t renderTargetCount = 1;
    AdapterInfo adapters[8];
    int32_t adapterCount = 0;
    TextureM* screenTarget = nullptr;
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    bool keepAspect = false;
    bool interpolation = false;
    bool firstShowPending = true;
    // Kept by the window and display state; read and written here.
    int32_t baseWidth = 0, baseHeight = 0;
    int32_t drawingWidth = 0, drawingHeight = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t pendingWidth = -1, pendingHeight = -1;
    bool keepPosition = false;
    bool fullScreen = false;
    uint32_t windowStyle = 0;
    uint32_t headerFlags = 0;
    // A reset that failed twice: try again when the next frame begins.
    bool resetFailed = false;
};
extern GraphicsDevice Graphics_Device;
// Fails the next start of a run without a device (tests of the failed-graphics path).
extern bool Graphics_FailInit;
// Frees what must go before a reset (surfaces, frozen vertex buffers); set by their owners.
extern void (*Graphics_FreeDeviceResourcesHook)();

bool GR_D3D_Init(void* window, int32_t width, int32_t height, int32_t infoFlags);
bool Graphics_CreateDevice(void* window, int32_t width, int32_t height, uint32_t flags);
void Display_EnumerateAdapters();
bool WindowedMode();
bool Graphics_ResetDevice();
bool Graphics_LeaveFullScreen();
bool Graphics_ShowWindowOnce();
bool Graphics_Present();
bool Graphics_ShadersSupported();
void Graphics_SetScreenSize(int32_t width, int32_t height);
void Graphics_GetScreenSize(int32_t* width, int32_t* height);
void Graphics_MessageBox(const char* text);
void DebugOverlay_Free();
void Graphics_Shutdown();
// Whether the platform's device draws (false while the null device stands in: before the start,
// after the end, and through a run with nothing to draw into). The graphics modules never ask:
// the null device answers their calls; tests and benchmarks ask whether a window came up.
bool Graphics_HasDevice();

int32_t Display_GetScreenWidth();
int32_t Display_GetScreenHeight();
int32_t Display_GetColourDepth();
int32_t Display_GetFrequency();
bool Display_TestAll(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);
bool Display_SetAll(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);
bool Display_SetSize(int32_t width, int32_t height);
bool Display_SetFrequency(int32_t frequency);
bool Display_SetColourDepth(int32_t bitsPerPixel);
void Display_SetMultisample(int32_t level);
void Display_SetVSync(bool on);
void Display_InitHook();
