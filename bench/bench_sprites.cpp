// Sprite drawing: 10,000 rotated and scaled 32x32 sprites a frame from one texture page through
// CSprite::DrawExt, against the same quads asked of Texture_DrawItemExt directly (the sprite's
// own cost is frame reduction and culling); and the same sprites all outside the view, where
// culling must leave only a few comparisons. Then every textured quad form, page item and
// texture id, 10,000 quads a frame: items per second are quads per second through the batch.
// Frames are drawn into the game picture and flushed but not presented. Runs on the display in
// DISPLAY (scripts/bench starts Xvfb when there is none).
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Linux/IO_WindowM.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Width and Height give the viewport, the projection and the view area; quad i sits at ((i*37) %
// Width, (i*53) % Height), so i = 30 lands at (310, 390), and Sprites quads spread over the whole
// window each frame.
constexpr int Width = 800, Height = 600, Sprites = 10000;
// The one page item every item-form quad and the sprite draw; its page is filled in by main once
// the 32x32 texture exists.
TexturePageEntry g_item{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0};
CSprite* g_sprite = nullptr;

// Frames of Sprites quads, the i-th drawn by quad(i, x, y).
template <typename Quad> void Quads(benchmark::State& state, Quad quad) {
    // One iteration is one whole frame: begin, viewport and projection, then all Sprites quads, so
    // batch setup and flush are timed with the quads.
    for (auto _ : state) {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, Width, Height);
        Graphics_SetViewProjection(0, 0, Width, Height, 0);
        for (int i = 0; i < Sprites; ++i) quad(i, float((i * 37) % Width), float((i * 53) % Height));
        // false ends the frame with its batch flushed but not presented.
        Graphics_EndFrame(false);
    }
    // Items are counted per quad, so the items-per-second figure is quads per second.
    state.SetItemsProcessed(state.iterations() * Sprites);
}

void BM_Quad_Item(benchmark::State& s) { Quads(s, [](int, float x, float y) { Texture_DrawItem(&g_item, x, y); }); }
void BM_Quad_ItemPos(benchmark::State& s) {
    Quads(s, [](int, float x, float y) {
        // The four corners are given one by one: (x,y), (x+40,y+4), (x+36,y+44), (x-4,y+40) form a
        // square about 40 pixels a side, turned a little under 6 degrees.
        Texture_DrawItemPos(&g_item, x, y, x + 40, y + 4, x + 36, y + 44, x - 4, y + 40, 0xFFFFFF, 1);
    });
}
void BM_Quad_ItemPart(benchmark::State& s) {
    Quads(s, [](int, float x, float y) { Texture_DrawItemPart(&g_item, 4, 4, 24, 24, x, y, 1.5f, 1.5f, 0, 0xFFFFFF, 1); });
}
void BM_Quad_ItemGeneral(benchmark::State& s) {
    Quads(s, [](int i, float x, float y) {
        // The angle steps one degree per quad (i % 360) and is passed in radians, and the four
        // corners get four different colours.
        Texture_DrawItemGeneral(&g_item, 4, 4, 24, 24, x, y, 1.5f, 1.5f, float(i % 360) * 3.1415927f / 180, 0xFF0000,
                                0x00FF00, 0x0000FF, 0xFFFFFF, 1);
    });
}
// One tile a quad: the area is the tile's own rectangle.
void BM_Quad_ItemTiled(benchmark::State& s) {
    Quads(s, [](int, float x, float y) {
        Texture_DrawItemTiled(&g_item, 0, 0, x, y, 1, 1, true, true, x, y, 32, 32, 0xFFFFFF, 1);
    });
}
void BM_Quad_Texture(benchmark::State& s) {
    // The texture forms take the page id alone, with no page item around it.
    Quads(s, [](int, float x, float y) { Texture_Draw(g_item.page, x, y); });
}
void BM_Quad_TextureExt(benchmark::State& s) {
    Quads(s, [](int i, float x, float y) {
        // The 16,16 origin matches the sprite's own origin set in main.
        Texture_DrawExt(g_item.page, 16, 16, x, y, 1.5f, 1.5f, float(i % 360) * 3.1415927f / 180, 0xFFFFFF, 1);
    });
}
void BM_Quad_TexturePart(benchmark::State& s) {
    Quads(s, [](int, float x, float y) { Texture_DrawPart(g_item.page, 4, 4, 24, 24, x, y, 1.5f, 1.5f, 0, 0xFFFFFF, 1); });
}
void BM_Quad_TextureGeneral(benchmark::State& s) {
    Quads(s, [](int i, float x, float y) {
        Texture_DrawGeneral(g_item.page, 4, 4, 24, 24, x, y, 1.5f, 1.5f, float(i % 360) * 3.1415927f / 180, 0xFF0000,
                            0x00FF00, 0x0000FF, 0xFFFFFF, 1);
    });
}
void BM_Quad_TextureTiled(benchmark::State& s) {
    Quads(s, [](int, float x, float y) {
        Texture_DrawTiled(g_item.page, 0, 0, x, y, 1, 1, true, true, x, y, 32, 32, 0xFFFFFF, 1);
    });
}
BENCHMARK(BM_Quad_Item)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_ItemPos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_ItemPart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_ItemGeneral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_ItemTiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_Texture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_TextureExt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_TexturePart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_TextureGeneral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quad_TextureTiled)->Unit(benchmark::kMillisecond);

void Frame(benchmark::State& state, bool direct, float offset) {
    const int32_t view[4] = {0, 0, Width, Height};
    // The view area is set to the whole window before any frame, so the sprite path culls against
    // an 800x600 view.
    std::memcpy(Draw_CurrentViewArea, view, sizeof view);
    for (auto _ : state) {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, Width, Height);
        Graphics_SetViewProjection(0, 0, Width, Height, 0);
        for (int i = 0; i < Sprites; ++i) {
            // a stays in degrees for the sprite path; only the direct path converts it to radians
            // below.
            float x = float((i * 37) % Width) + offset, y = float((i * 53) % Height), a = float(i % 360);
            if (direct)
                Texture_DrawItemExt(&g_item, 16, 16, x, y, 1.5f, 1.5f, a * 3.1415927f / 180, 0xFFFFFF, 1);
            else
                g_sprite->DrawExt(i, x, y, 1.5f, 1.5f, a, 0xFFFFFF, 1);
        }
        Graphics_EndFrame(false);
    }
    state.SetItemsProcessed(state.iterations() * Sprites);
}

void BM_SpriteDrawExt(benchmark::State& state) { Frame(state, false, 0); }
void BM_QuadDrawItemExt(benchmark::State& state) { Frame(state, true, 0); }
// An offset of 4*Width moves every x into 3200..3999, wholly right of the 800-pixel view.
void BM_SpriteDrawExtOffView(benchmark::State& state) { Frame(state, false, 4 * Width); }
BENCHMARK(BM_SpriteDrawExt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadDrawItemExt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteDrawExtOffView)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // With no display or no event pump nothing is measured, and the exit code stays 0.
    if (!std::getenv("DISPLAY") || !host::EventPump_Start()) {
        std::printf("no GL display: nothing measured\n");
        return 0;
    }
    host::RegisterClassEx("KXDrellwickKX", Window_Proc);
    host::HWND window = host::CreateWindowEx("KXDrellwickKX", "Sprites", host::WS_POPUP, 0, 0, Width, Height);
    // Once the event pump is running, a missing window or device ends the run with exit code 1.
    if (!window || !GR_D3D_Init(window, Width, Height, 0) || !Graphics_HasDevice()) {
        std::printf("no device: nothing measured\n");
        return 1;
    }
    std::vector<uint32_t> texels(32 * 32);
    // Bit 2 of row plus column chooses one of two texel values, giving diagonal bands 4 texels
    // wide.
    for (int i = 0; i < 32 * 32; ++i) texels[size_t(i)] = ((i / 32 + i % 32) & 4) ? 0xFFFFFFFFu : 0xC0FF8040u;
    // The size passed is 32*32*4 = 4096 bytes, four bytes a texel.
    g_item.page = int16_t(Texture_CreateFromPixels(32, 32, texels.data(), 32 * 32 * 4));
    int32_t index = Sprite_CreateEmpty();
    g_sprite = Sprite_Data(index);
    g_sprite->width = g_sprite->height = 32;
    g_sprite->xorigin = g_sprite->yorigin = 16;
    g_sprite->numFrames = 1;
    // A one-slot array of page-item pointers, matching numFrames = 1.
    g_sprite->pageItems = (TexturePageEntry**)MM_ALLOC(sizeof(TexturePageEntry*), true);
    g_sprite->pageItems[0] = &g_item;
    g_sprite->ComputeRadius();

    // The benchmarks start only here, after g_item.page and g_sprite are set, because every one of
    // them draws through them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Teardown runs in the reverse order of setup: sprite, textures, graphics, then the event
    // pump.
    Sprite_End();
    Texture_Shutdown();
    Graphics_Shutdown();
    host::EventPump_Stop();
    return 0;
}
