// Graphics_Profiler: markers and frame rates, the bars, the overlay's text in its own font, the
// tap sequences and the band.
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_DebugTable.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_DeviceM.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"

#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

// Bit set of OVERLAY_OPEN, OVERLAY_FPS_BUTTON and OVERLAY_BARS. DebugOverlay_HandleInput sets and
// toggles the bits, Profiler_EndFrame and DebugOverlay_DrawInfo read them, and Profiler_Reset
// clears them.
uint32_t DebugOverlayFlags = 0;
// Index of the next expected entry in whichever tap table is being matched. Both sequences share
// it, and DebugOverlay_MatchTap puts it back to 0 on a miss or on completion.
int32_t DebugOverlay_TapState = 0;
// When this is null, DebugOverlay_DrawInfo uses a default-constructed DebugOverlayGameInfo.
DebugOverlayGameInfo (*DebugOverlay_GameInfo)() = nullptr;

// Column | row << 8 | tolerance << 16 on the 10 x 10 grid. Opening: the top corners, back to
// the top-left, the bottom corners from the right, the bottom-right again, then the centre.
const uint32_t DebugOverlay_OpenTaps[7] = {0x010000, 0x010009, 0x010000, 0x010909, 0x010900, 0x010909, 0x010505};
// The FPS button: along the top row from the left, then the bottom corners and the centre.
const uint32_t DebugOverlay_FpsTaps[8] = {0x010000, 0x010002, 0x010004, 0x010006,
                                          0x010008, 0x010909, 0x010900, 0x010505};

namespace {
// With a 1280-pixel back buffer, a 16667 us phase spans 1280 * 16667 / 66666.664 = 320 pixels, a
// quarter of the width.
constexpr float kBarTimeScale = 66666.664f; // microseconds across the picture (1/15 s)
// A Profiler_Begin past this depth is recorded but not pushed. Its end stays at its start, and the
// next Profiler_End pops its parent instead.
constexpr int32_t kOpenDepth = 20;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// All profiler and overlay state. markers fills in Profiler_Begin order, so markers[0] is "Total"
// after Profiler_StartFrame. open is a stack of pointers into markers.
struct Profiler {
    bool frameStarted = false;
    uint64_t frameStart = 0;
    int32_t markerCount = 0;
    ProfilerMarker markers[PROFILER_MAX_MARKERS];
    ProfilerMarker* open[kOpenDepth] = {};
    int32_t depth = 0;
    float barTimeScale = kBarTimeScale;
    float lastFps = 0;
    ProfilerStats stats;
    // The window mouse scaled to the room or view port size; -1 when the window has no picture.
    int32_t overlayMouseX = 0, overlayMouseY = 0;
    // Kept across Profiler_Reset and freed only by DebugOverlay_Free.
    TextureM* fontTexture = nullptr;
};
Profiler g_profiler;

// Script layout 0xAABBGGRR to the device's 0xAARRGGBB.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF); }

// The table starts at code 32, so callers pass only 32..136.
const DebugFontCell& CellOf(int32_t code) { return DebugFontTable[code - 32]; }

// The pen advance of a character that draws nothing besides the tab: a space's.
int32_t BlankAdvance() { return CellOf(32).width; }

// A positive scene depth means a scene is open, so vertices can be queued.
bool Drawing() { return Graphics_Frame.sceneDepth > 0; }

// Writes two triangles (tl, tr, br and br, bl, tl) and returns the slot after the sixth vertex, so
// calls can be chained.
VertexPosColourUV* Quad(VertexPosColourUV* v, float x1, float y1, float x2, float y2, float z, uint32_t colour,
                        float u1, float v1, float u2, float v2) {
    const VertexPosColourUV tl{x1, y1, z, colour, u1, v1}, tr{x2, y1, z, colour, u2, v1};
    const VertexPosColourUV br{x2, y2, z, colour, u2, v2}, bl{x1, y2, z, colour, u1, v2};
    v[0] = tl, v[1] = tr, v[2] = br, v[3] = br, v[4] = bl, v[5] = tl;
    return v + 6;
}

RenderStateShadows g_savedShadows;

// The overlay's font picture: the embedded image when the program carries one, else the
// default font's picture (white, its coverage as alpha), which has the same cells.
TextureM* MakeFontTexture() {
    if (TextureM* embedded = Graphics_LoadEmbeddedImage(15)) return embedded;
    const uint8_t* coverage = Font_DebugImage();
    if (!coverage) return nullptr;
    std::vector<uint32_t> pixels(size_t(kDebugFontWidth) * kDebugFontHeight);
    // Coverage becomes alpha over white; a coverage of 0x80 gives 0x80FFFFFF.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(coverage[i]) << 24 | 0xFFFFFFu;
    return TextureM_CreateFromPixels(pixels.data(), kDebugFontWidth, kDebugFontHeight, nullptr);
}
} // namespace

// Keeps an existing font texture, so a repeated Init does not create a second one.
void Profiler_Init() {
    Profiler& p = g_profiler;
    p.barTimeScale = kBarTimeScale;
    p.depth = 0;
    if (!p.fontTexture) p.fontTexture = MakeFontTexture();
    p.frameStarted = false;
}

// Resets every field to its default but carries the font pointer over, so it is neither lost nor
// rebuilt. Clearing the flags and tap state also closes the overlay.
void Profiler_Reset() {
    TextureM* font = g_profiler.fontTexture;
    g_profiler = Profiler();
    g_profiler.fontTexture = font;
    DebugOverlayFlags = 0;
    DebugOverlay_TapState = 0;
}

TextureM* DebugOverlay_FontTexture() { return g_profiler.fontTexture; }

// Prints the statistics before freeing anything. The pointers are nulled afterwards, so a later
// call passes null.
void DebugOverlay_Free() {
    Profiler_PrintFpsStats();
    TextureM_Free(g_profiler.fontTexture);
    g_profiler.fontTexture = nullptr;
    TextureM_Free(Graphics_Device.screenTarget);
    Graphics_Device.screenTarget = nullptr;
}

// Empties the marker list and frame statistics, then opens "Total" as markers[0], which
// Profiler_EndFrame reads for the frame time.
void Profiler_StartFrame() {
    Profiler& p = g_profiler;
    p.depth = 0;
    p.frameStarted = true;
    p.frameStart = Common_TimeMicroseconds();
    p.markerCount = 0;
    Graphics_FrameStats = GraphicsFrameStats();
    Profiler_Begin(0xFF000080u, "Total");
}

// Starts a frame lazily. When the buffer is full it returns null without pushing, so the caller's
// matching Profiler_End closes the enclosing marker.
ProfilerMarker* Profiler_Begin(uint32_t colour, const char* name) {
    Profiler& p = g_profiler;
    if (!p.frameStarted) Profiler_StartFrame();
    if (p.markerCount >= PROFILER_MAX_MARKERS) return nullptr;
    ProfilerMarker* m = &p.markers[p.markerCount++];
    // Deeper nesting than the stack holds is recorded but closed with its parent.
    if (p.depth < kOpenDepth) p.open[p.depth++] = m;
    m->start = Common_TimeMicroseconds();
    // A marker that is never closed keeps zero length and draws an empty bar.
    m->end = m->start;
    m->colour = colour;
    m->name = name;
    return m;
}

// Pops the innermost open marker; an unmatched call does nothing.
void Profiler_End() {
    Profiler& p = g_profiler;
    if (p.depth <= 0) return;
    p.open[--p.depth]->end = Common_TimeMicroseconds();
}

void Profiler_EndFrame() {
    Profiler& p = g_profiler;
    if (!p.frameStarted) Profiler_StartFrame();
    // A step that returned early (a room change) leaves its phase open: close everything, so
    // that "Total" always ends here.
    while (p.depth > 0) Profiler_End();
    const ProfilerMarker& total = p.markers[0];
    // A frame measured as taking no time counts as 1 us.
    uint64_t us = total.end - total.start + Graphics_Frame.presentMicroseconds;
    float fps = float(1000000.0 / double(us ? us : 1));
    int32_t ifps = Code_TruncToInt(fps);
    ProfilerStats& s = p.stats;
    // Frames 0..100 are not counted. The average halves toward each new value: 60 then 50 gives
    // 55, so recent frames weigh most.
    if (s.frames > 100) {
        if (ifps < s.minFps) s.minFps = ifps;
        if (ifps > s.maxFps) s.maxFps = ifps;
        s.averageFps = int32_t((int64_t(s.averageFps) + ifps) / 2);
    }
    ++s.frames;
    p.depth = 0;
    // Input is handled before drawing, so a tap that opens or toggles something shows in this same
    // frame.
    DebugOverlay_HandleInput();
    p.lastFps = fps;
    // Outside a scene nothing is drawn, but the statistics and input above still update.
    if (Drawing()) {
        Graphics_SaveOverlayState();
        if (DebugOverlayFlags & OVERLAY_BARS) {
            Profiler_DrawBars();
            DebugOverlay_PrintShadowed(0, 0, 0xFF000000u, kWhite, "%dfps\t\t(%d)(%d)", ifps,
                                       Graphics_FrameStats.textureSwaps, Graphics_FrameStats.batches);
        }
        if (DebugOverlayFlags & OVERLAY_OPEN) DebugOverlay_DrawInfo();
        Graphics_RestoreOverlayState();
    }
    // Cleared so the next Profiler_Begin or Profiler_EndFrame starts a new frame.
    p.frameStarted = false;
}

void Profiler_PrintFpsStats() {
    const ProfilerStats& s = g_profiler.stats;
    TraceConsole->Output("---------------------------------------------------------------\n");
    TraceConsole->Output("minFPS, maxFPS, avgFPS\n");
    TraceConsole->Output("%d, %d, %d\n", s.minFps, s.maxFps, s.averageFps);
    TraceConsole->Output("---------------------------------------------------------------\n");
}

float Profiler_GetLastFps() { return g_profiler.lastFps; }
ProfilerStats Profiler_GetStats() { return g_profiler.stats; }
int32_t Profiler_MarkerCount() { return g_profiler.markerCount; }
// Returns null for an index outside 0..markerCount-1.
const ProfilerMarker* Profiler_Marker(int32_t index) {
    return index >= 0 && index < g_profiler.markerCount ? &g_profiler.markers[index] : nullptr;
}
uint64_t Profiler_FrameStart() { return g_profiler.frameStart; }

// ---- Screen-space state ------------------------------------------------------------------------

void Graphics_SaveOverlayState() {
    // Flushes first, so vertices already queued draw under the game's transforms before they are
    // replaced.
    Graphics_FlushBatch();
    g_savedShadows = RenderState_Shadows;
    int32_t w = Graphics_Device.drawingWidth, h = Graphics_Device.drawingHeight;
    // A zero-size picture falls back to 1 x 1 and avoids dividing by zero below.
    if (w <= 0 || h <= 0) w = h = 1;
    GraphicsMatrix view, projection, identity;
    Matrix_Identity(&view);
    // Uses integer halving: with w 1024 the x offset is -512 - 1/1024 = -512.0009765625.
    view.m[3][0] = float(-(w / 2)) - 1.0f / float(w);
    view.m[3][1] = float(-(h / 2)) + 1.0f / float(h);
    // Sits inside the 1..32000 depth range passed to the projection below.
    view.m[3][2] = 16000;
    gd::device->SetTransform(gd::D3DTS_VIEW, &view.m[0][0]);
    Graphics_Frame.deviceViewFromOrigin = false; // the overlay's own, in window pixels
    Graphics_BuildOrthoMatrix(&projection, float(w), -float(h), 1, 32000);
    gd::device->SetTransform(gd::D3DTS_PROJECTION, &projection.m[0][0]);
    Matrix_Identity(&identity);
    gd::device->SetTransform(gd::D3DTS_WORLD, &identity.m[0][0]);
    // Turns off culling, depth test, lighting and fog, so the overlay draws over the scene
    // whatever state the game left. Blending stays on for the font's alpha.
    RenderState_Set(RS_CULLMODE, 0);
    RenderState_Set(RS_ZENABLE, 0);
    RenderState_Set(RS_LIGHTING, 0);
    RenderState_Set(RS_FOGENABLE, 0);
    RenderState_Set(RS_ALPHABLENDENABLE, 1);
    Texture_Bind(0, g_profiler.fontTexture);
}

// Flushes the overlay's vertices while its transforms are still set, then puts back the saved
// states and the view, projection and world from Graphics_Frame slots 0, 1 and 2. Blending is left
// on rather than restored.
void Graphics_RestoreOverlayState() {
    Graphics_FlushBatch();
    Texture_Bind(0, nullptr);
    RenderState_Set(RS_ALPHABLENDENABLE, 1);
    RenderState_Set(RS_CULLMODE, g_savedShadows.cull);
    RenderState_Set(RS_ZENABLE, g_savedShadows.zTest);
    RenderState_Set(RS_LIGHTING, g_savedShadows.lighting);
    RenderState_Set(RS_FOGENABLE, g_savedShadows.fog);
    gd::device->SetTransform(gd::D3DTS_PROJECTION, &Graphics_Frame.slots[1].m[0][0]);
    gd::device->SetTransform(gd::D3DTS_VIEW, &Graphics_Frame.slots[0].m[0][0]);
    Graphics_Frame.deviceViewFromOrigin = false;
    gd::device->SetTransform(gd::D3DTS_WORLD, &Graphics_Frame.slots[2].m[0][0]);
    // Marks every state dirty so the next draw sends them all again.
    RenderStates.MarkAllDirty();
}

// ---- Text ----------------------------------------------------------------------------------------

void DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                           int32_t maxCharacters) {
    if (!text || maxCharacters <= 0 || !Drawing()) return;
    int32_t n = int32_t(std::strlen(text));
    if (n > maxCharacters) n = maxCharacters;
    if (n == 0) return;
    // Reserves six vertices per character up front; blanks give theirs back at the end.
    auto* v = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(4, g_profiler.fontTexture, 24, n * 6));
    if (!v) return;
    uint32_t device = SwapRedBlue(colour);
    // Truncates the pen to a whole pixel before any character is drawn.
    float penX = float(Code_TruncToInt(x)), penY = float(Code_TruncToInt(y));
    int32_t unused = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t c = static_cast<unsigned char>(text[i]);
        // Codes 33..136 have cells in a 256 x 128 picture. A cell at x 16 with width 8 maps to u
        // 0.0625..0.09375.
        if (c >= 33 && c <= 136) {
            const DebugFontCell& cell = CellOf(c);
            float w = cell.width * xscale, h = cell.height * yscale;
            v = Quad(v, penX, penY, penX + w, penY + h, 0.7f, device, cell.x / 256.0f, cell.y / 128.0f,
                     (cell.x + cell.width) / 256.0f, (cell.y + cell.height) / 128.0f);
            penX += w;
            continue;
        }
        // A tab moves the pen to the next multiple of 64, unscaled: 70 gives 128, and 64 stays at
        // 64.
        if (c == 9) penX = float(Code_TruncToInt((penX + 63) / 64) * 64);
        else penX += float(BlankAdvance()) * xscale;
        unused += 6;
    }
    if (unused) Graphics_ReturnVertices(unused);
}

// Unscaled width. Unlike DebugOverlay_DrawText, a tab counts as a space here; null text gives 0.
int32_t DebugOverlay_TextWidth(const char* text) {
    int32_t w = 0;
    for (const char* s = text; s && *s; ++s) {
        int32_t c = static_cast<unsigned char>(*s);
        w += c >= 33 && c <= 136 ? CellOf(c).width : BlankAdvance();
    }
    return w;
}

namespace {
// The print forms format into 2048 bytes first.
struct Formatted {
    char text[2048];
    // Output longer than 2047 characters is cut off and still terminated.
    Formatted(const char* format, va_list args) { std::vsnprintf(text, sizeof text, format, args); }
    void Draw(float x, float y, uint32_t colour) const {
        DebugOverlay_DrawText(x, y, 1, 1, colour, text, int32_t(sizeof text));
    }
};
} // namespace

void DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Formatted f(format, args);
    va_end(args);
    f.Draw(x, y, colour);
}

void DebugOverlay_PrintShadowed(float x, float y, uint32_t shadow, uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Formatted f(format, args);
    va_end(args);
    // Four shadow copies go left, right, up and two pixels down before the text is drawn on top.
    const float offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 2}};
    for (const auto& o : offsets) f.Draw(x + o[0], y + o[1], shadow);
    f.Draw(x, y, colour);
}

void DebugOverlay_PrintCentred(float y, int32_t width, uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Formatted f(format, args);
    va_end(args);
    // Example: width 640 and text 100 wide give x = (641 - 100) / 2 = 270.5.
    f.Draw(float(width + 1 - DebugOverlay_TextWidth(f.text)) * 0.5f, y, colour);
}

// ---- Taps ----------------------------------------------------------------------------------------

int32_t DebugOverlay_MouseX() { return g_profiler.overlayMouseX; }
int32_t DebugOverlay_MouseY() { return g_profiler.overlayMouseY; }

// Divides the back buffer into a 10 x 10 grid. On an 800-pixel width, mouse x 799 gives 9.98,
// which falls in column 9.
bool DebugOverlay_MatchTap(int32_t* state, const uint32_t* table, int32_t count) {
    int32_t bw = Graphics_GetBackBufferWidth(), bh = Graphics_GetBackBufferHeight();
    // An invalid state or an empty back buffer fails without resetting the state.
    if (bw <= 0 || bh <= 0 || *state < 0 || *state >= count) return false;
    int32_t column = Code_TruncToInt(float(g_profiler.overlayMouseX) / float(bw) * 10);
    int32_t row = Code_TruncToInt(float(g_profiler.overlayMouseY) / float(bh) * 10);
    // A release off the grid fails but keeps the progress made so far.
    if (column < 0 || column > 9 || row < 0 || row > 9) return false;
    uint32_t entry = table[*state];
    int32_t ec = int32_t(entry & 0xFF), er = int32_t(entry >> 8 & 0xFF), tolerance = int32_t(entry >> 16 & 0xFF);
    if (std::abs(column - ec) <= tolerance && std::abs(row - er) <= tolerance) {
        // The last entry completes the sequence, reports true once and starts over.
        if (++*state == count) {
            *state = 0;
            return true;
        }
        return false;
    }
    *state = 0;
    return false;
}

// Maps the window mouse into room or view-port units, then on a mouse release advances the open
// sequence, then the CLOSE box, the FPS sequence and the FPS toggle.
void DebugOverlay_HandleInput() {
    Profiler& p = g_profiler;
    const GraphicsDevice& d = Graphics_Device;
    int32_t a = d.drawingWidth, b = d.drawingHeight;
    if (Graphics_ViewInfo) {
        GraphicsViewInfo info = Graphics_ViewInfo();
        if (info.roomCurrent) {
            a = info.roomWidth, b = info.roomHeight;
            if (info.viewsEnabled && info.view0Visible) a = info.portWidth, b = info.portHeight;
        }
    }
    // A window with no picture (minimised) maps nothing: the taps miss the grid.
    p.overlayMouseX = p.overlayMouseY = -1;
    if (d.drawingWidth > 0 && d.drawingHeight > 0) {
        // Example: drawing width 1280, room width 640 and mouse x 1000 give 500. The 64-bit
        // product avoids overflow.
        p.overlayMouseX = int32_t(int64_t(Graphics_GetWindowMouseX()) * a / d.drawingWidth);
        p.overlayMouseY = int32_t(int64_t(Graphics_GetWindowMouseY()) * b / d.drawingHeight);
    }
    // Taps count only on a release reported by IO_MouseButtonReleased(1, 0).
    if (!IO_MouseButtonReleased(1, 0)) return;
    int32_t* state = &DebugOverlay_TapState;
    if (!(DebugOverlayFlags & OVERLAY_OPEN)) {
        if (DebugOverlay_MatchTap(state, DebugOverlay_OpenTaps, 7)) DebugOverlayFlags |= OVERLAY_OPEN;
        return;
    }
    int32_t w = Graphics_GetBackBufferWidth(), x = p.overlayMouseX, y = p.overlayMouseY;
    // Hit box around the CLOSE text printed at (w - 80, 80). Both bits are cleared, so this same
    // release is then matched against the FPS sequence.
    if (w - 80 < x && x < w - 16 && y >= 81 && y <= 95) DebugOverlayFlags &= ~(OVERLAY_OPEN | OVERLAY_FPS_BUTTON);
    if (!(DebugOverlayFlags & OVERLAY_FPS_BUTTON)) {
        if (DebugOverlay_MatchTap(state, DebugOverlay_FpsTaps, 8)) DebugOverlayFlags |= OVERLAY_FPS_BUTTON;
    } else if (x >= 11 && x <= 73 && y >= 11 && y <= 25) {
        DebugOverlayFlags ^= OVERLAY_BARS;
    }
}

// ---- Drawing -------------------------------------------------------------------------------------

void Profiler_BarExtent(const ProfilerMarker& m, float* x1, float* x2) {
    const Profiler& p = g_profiler;
    // Pixels per microsecond, measured from the frame start.
    float k = float(Graphics_GetBackBufferWidth()) / p.barTimeScale;
    *x1 = float(m.start - p.frameStart) * k;
    *x2 = float(m.end - p.frameStart) * k;
}

void Profiler_DrawBars() {
    const Profiler& p = g_profiler;
    int32_t w = Graphics_GetBackBufferWidth();
    for (int32_t i = 0; i < p.markerCount; ++i) {
        const ProfilerMarker& m = p.markers[i];
        // Each marker gets its own six-vertex allocation. A failed allocation stops the bars and
        // the ticks.
        auto* v = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(4, nullptr, 24, 6));
        if (!v) return;
        float x1, x2;
        Profiler_BarExtent(m, &x1, &x2);
        // Bars sit at y 10..20 with zero UVs, since no texture is bound for them.
        Quad(v, x1, 10, x2, 20, 0.5f, SwapRedBlue(m.colour), 0, 0, 0, 0);
    }
    // Five ticks from x 0 to w, each 8..20 high and a quarter of the width apart, which is
    // 16666.67 us at the default scale.
    auto* v = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(2, nullptr, 24, 10));
    if (!v) return;
    int32_t g = w / 4;
    for (int32_t i = 0; i < 5; ++i) {
        float x = float(i * g);
        v[2 * i] = VertexPosColourUV{x, 8, 0.4f, kWhite, 0, 0};
        v[2 * i + 1] = VertexPosColourUV{x, 20, 0.4f, kWhite, 0, 0};
    }
}

void DebugOverlay_DrawInfo() {
    float w = float(Graphics_GetBackBufferWidth());
    // A translucent band over the top 100 pixels, full width, behind the text.
    if (auto* v = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(5, nullptr, 24, 4))) {
        const uint32_t band = 0xC0000000u;
        v[0] = {0, 100, 0, band, 0, 0};
        v[1] = {0, 0, 0, band, 0, 0};
        v[2] = {w, 100, 0, band, 0, 0};
        v[3] = {w, 0, 0, band, 0, 0};
    }
    DebugOverlayGameInfo game = DebugOverlay_GameInfo ? DebugOverlay_GameInfo() : DebugOverlayGameInfo();
    int32_t iw = Graphics_GetBackBufferWidth();
    // '*' is appended when the game reports flaggedObject.
    DebugOverlay_PrintCentred(40, iw, kWhite, "Vexo Games Runner v%d.%d(%d)[%s]%c", 1, 2, 0, "r0",
                              game.flaggedObject ? '*' : ' ');
    if (game.headerLoaded)
        DebugOverlay_PrintCentred(54, iw, kWhite, "Game : %s v%d.%d", game.fileName ? game.fileName : "",
                                  game.versionMajor, game.versionMinor);
    // Drawn where the CLOSE hit box in DebugOverlay_HandleInput expects it.
    DebugOverlay_Print(w - 80, 80, kWhite, "CLOSE");
    // Shown only after the FPS sequence; the label reflects OVERLAY_BARS.
    if (DebugOverlayFlags & OVERLAY_FPS_BUTTON)
        DebugOverlay_Print(10, 10, kWhite, (DebugOverlayFlags & OVERLAY_BARS) ? "FPS : ON" : "FPS : OFF");
}
