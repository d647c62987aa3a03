// Text drawing: 100 strings of 40 characters a frame with the default font, drawn with
// draw_text's path (split, glyph search, six vertices a character into the open batch) into a
// 640x480 game picture. Prints the median frame time with GL finished, the engine's share of it
// (the text calls alone), the cost per glyph, and the allocations a frame (the split allocates
// a buffer and one node per line; nothing is allocated per glyph).
// Runs on the display in DISPLAY (scripts/bench starts Xvfb when there is none).
#include "Bench_Paired.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Linux/IO_WindowM.h"
#include "Platform/MemoryManager.h"
#include "d3d9/testing.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace dt = host::d3d9::testing;

namespace {
constexpr int Width = 640, Height = 480, Strings = 100, Length = 40, Frames = 300;
} // namespace

int main() {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (!std::getenv("DISPLAY") || !host::EventPump_Start()) {
        std::printf("no GL display: nothing measured\n");
        return 0;
    }
    host::RegisterClassEx("KXDrellwickKX", Window_Proc);
    host::HWND window = host::CreateWindowEx("KXDrellwickKX", "Text", host::WS_POPUP, 0, 0, Width, Height);
    if (!window || !GR_D3D_Init(window, Width, Height, 0) || !Graphics_HasDevice()) {
        std::printf("no device: nothing measured\n");
        return 1;
    }
    std::vector<std::string> texts;
    for (int i = 0; i < Strings; ++i) {
        std::string s;
        for (int k = 0; k < Length; ++k) s += char(33 + (i * 7 + k * 13) % 94);
        texts.push_back(s);
    }
    Graphics_SetColour(0xFFFFFF);
    Graphics_SetFont(-1);
    std::vector<double> frameMs, textMs;
    uint64_t allocations = 0;
    for (int f = 0; f < Frames + 10; ++f) {
        double t0 = bench::NowMs();
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, Width, Height);
        Graphics_SetViewProjection(0, 0, Width, Height, 0);
        Graphics_Clear(0xFF000000, 1);
        uint64_t a0 = MemoryManager_AllocationCount();
        double t1 = bench::NowMs();
        for (int i = 0; i < Strings; ++i)
            Graphics_DrawText(float(i % 2 * 300), float(i % 32 * 15), texts[size_t(i)].c_str(), -1, -1);
        double t2 = bench::NowMs();
        allocations = MemoryManager_AllocationCount() - a0;
        Graphics_FlushBatch();
        dt::Finish();
        double t3 = bench::NowMs();
        Graphics_EndFrame(false);
        if (f >= 10) {
            frameMs.push_back(t3 - t0);
            textMs.push_back(t2 - t1);
        }
    }
    double frame = bench::Median(frameMs), text = bench::Median(textMs);
    std::printf("%-52s %10s\n", "100 strings x 40 characters, default font, 640x480", "median");
    std::printf("%-52s %10.3f\n", "frame with GL finished: ms", frame);
    std::printf("%-52s %10.3f\n", "the text calls alone: ms", text);
    std::printf("%-52s %10.1f\n", "per glyph: ns", text * 1e6 / (Strings * Length));
    std::printf("%-52s %10llu\n", "memory-manager allocations a frame", (unsigned long long)allocations);
    Graphics_FreeDefaultFont();
    Texture_Shutdown();
    Graphics_Shutdown();
    host::EventPump_Stop();
    return 0;
}
