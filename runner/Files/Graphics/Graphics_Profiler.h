// Graphics_Profiler: the frame profiler and the debug overlay. Named markers time the phases of
// a frame; when the frame ends the profiler takes its frame rate (fps_real), keeps the minimum,
// maximum and average, and draws, when asked, one bar per marker along the top of the picture.
// A hidden sequence of taps opens a band with the runner's and the game's versions, a CLOSE
// button and a button that switches the bars on and off.
#pragma once
#include <cstdint>

struct TextureM;

struct ProfilerMarker {
    uint64_t start = 0, end = 0;
    uint32_t colour = 0; // 0xAABBGGRR
    const char* name = nullptr;
};
constexpr int32_t PROFILER_MAX_MARKERS = 1024;

// Overlay flags: bit 0 (1) the band is open, bit 1 (2) the bars are shown, bit 3 (8) the FPS
// button is shown.
extern uint32_t DebugOverlayFlags;
constexpr uint32_t OVERLAY_OPEN = 1, OVERLAY_BARS = 2, OVERLAY_FPS_BUTTON = 8;

void Profiler_Init();
void Profiler_StartFrame();
ProfilerMarker* Profiler_Begin(uint32_t colour, const char* name);
void Profiler_End();
void Profiler_EndFrame();
void Profiler_PrintFpsStats();

// What the profiler measured: the last frame's rate (fps_real), the statistics over the frames
// after the first 101, the markers of the frame being timed.
float Profiler_GetLastFps();
struct ProfilerStats {
    int32_t frames = 0;
    int32_t minFps = 2147483647, maxFps = -2147483647 - 1, averageFps = 30;
};
ProfilerStats Profiler_GetStats();
int32_t Profiler_MarkerCount();
const ProfilerMarker* Profiler_Marker(int32_t index);
uint64_t Profiler_FrameStart();
// Back to the start-of-run state (tests).
void Profiler_Reset();

// Screen-space drawing at the end of a frame: (0, 0) the picture's top-left pixel, y down.
void Graphics_SaveOverlayState();
void Graphics_RestoreOverlayState();
// The overlay font texture (made by Profiler_Init; null when the program carries no image).
TextureM* DebugOverlay_FontTexture();

void DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                           int32_t maxCharacters);
void DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_PrintShadowed(float x, float y, uint32_t shadow, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_PrintCentred(float y, int32_t width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The width of a text in overlay cells.
int32_t DebugOverlay_TextWidth(const char* text);

void DebugOverlay_HandleInput();
bool DebugOverlay_MatchTap(int32_t* state, const uint32_t* table, int32_t count);
void DebugOverlay_DrawInfo();
void Profiler_DrawBars();
// Where a marker's bar runs across the picture (x from and to).
void Profiler_BarExtent(const ProfilerMarker& marker, float* x1, float* x2);
// The shared position in the current tap sequence, and the two sequences (column | row << 8 |
// tolerance << 16 on a 10 x 10 grid over the picture): 7 taps open the band, 8 more show the
// FPS button.
extern int32_t DebugOverlay_TapState;
extern const uint32_t DebugOverlay_OpenTaps[7];
extern const uint32_t DebugOverlay_FpsTaps[8];
// The overlay mouse of this frame (window mouse scaled to the room or view 0's port).
int32_t DebugOverlay_MouseX();
int32_t DebugOverlay_MouseY();

// What the band shows of the game; start-up sets the source once the resource file is read.
struct DebugOverlayGameInfo {
    bool headerLoaded = false;
    const char* fileName = "";
    int32_t versionMajor = 0, versionMinor = 0;
    bool flaggedObject = false; // an object record's sprite word carried the marker bit
};
extern DebugOverlayGameInfo (*DebugOverlay_GameInfo)();
