// Textured quads on the game window under Xvfb: every emitter form draws a small texture or a
// page item into a frame, and the pixels read back from the window are those expected (point
// sampling, so each pixel is one texel). The texture table's slots and sizes are checked on the
// same device.
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_PageDecode.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Linux/IO_WindowM.h"
#include "window/Device_Window.h"
#include "d3d9/testing.h"
#include "window/Window_Picture.h"
#include "unit/Image_Test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace host;
namespace dt = host::d3d9::testing;

namespace {
constexpr int W = 64, H = 48;
constexpr uint32_t kBlack = 0;

// The 4 x 4 texture: texel (i, j) is red 10 + 60i, green 10 + 60j, blue 0x80.
uint32_t T(int i, int j) { return uint32_t(10 + 60 * i) << 16 | uint32_t(10 + 60 * j) << 8 | 0x80; }
// The 16 x 16 page: texel (x, y) is red 16x, green 16y, blue 0x40.
uint32_t P(int x, int y) { return uint32_t(16 * x) << 16 | uint32_t(16 * y) << 8 | 0x40; }

struct Probe {
    int x, y;
    uint32_t rgb;
};


struct Quads : ::testing::Test {
    static inline bool ready = false;
    static inline int32_t texture = -1, page = -1;
    // On the page: content 4 x 4 at (4, 4), placed at (1, 2) inside an 8 x 8 frame.
    static inline TexturePageEntry item{4, 4, 4, 4, 1, 2, 4, 4, 8, 8, 0};

    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Quads test", W, H);
        if (!ready) return;
        std::vector<uint32_t> p;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) p.push_back(0xFF000000u | P(x, y));
        texture = Test_PatternTexture(T);
        page = Texture_CreateFromPixels(16, 16, p.data(), 16 * 16 * 4);
        item.page = int16_t(page);
    }
    static void TearDownTestSuite() {
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
        Texture_SetCornerId(false);
    }
    // One frame cleared to black with draw() in it; the window's pixels afterwards.
    static Picture Frame(const std::function<void()>& draw) { return DrawFrame(W, H, draw); }
};
} // namespace

TEST_F(Quads, EveryFormDrawsTheExpectedPixels) {
    TexturePageEntry* it = &item;
    const float halfTurn = 3.1415927f / 2;
    struct Case {
        const char* name;
        std::function<bool()> draw;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"whole texture", [] { return Texture_Draw(texture, 10, 10); },
         {{10, 10, T(0, 0)}, {13, 10, T(3, 0)}, {13, 13, T(3, 3)}, {14, 10, kBlack}, {9, 10, kBlack}, {10, 14, kBlack}}},
        {"whole item at its target place", [it] { return Texture_DrawItem(it, 20, 5); },
         {{21, 7, P(4, 4)}, {24, 10, P(7, 7)}, {20, 7, kBlack}, {21, 6, kBlack}, {25, 7, kBlack}}},
        {"texture scaled 2 from its origin", [] { return Texture_DrawExt(texture, 1, 1, 12, 12, 2, 2, 0, 0xFFFFFF, 1); },
         {{10, 10, T(0, 0)}, {11, 11, T(0, 0)}, {12, 10, T(1, 0)}, {17, 17, T(3, 3)}, {18, 18, kBlack}, {9, 10, kBlack}}},
        {"texture tinted red", [] { return Texture_DrawExt(texture, 0, 0, 10, 10, 1, 1, 0, 0x0000FF, 1); },
         {{10, 10, T(0, 0) & 0xFF0000}, {13, 13, T(3, 3) & 0xFF0000}}},
        {"texture turned a quarter counter-clockwise",
         [=] { return Texture_DrawExt(texture, 0, 0, 20, 20, 1, 1, halfTurn, 0xFFFFFF, 1); },
         {{20, 19, T(0, 0)}, {20, 16, T(3, 0)}, {23, 19, T(0, 3)}, {23, 16, T(3, 3)}, {20, 20, kBlack}}},
        {"item mirrored", [it] { return Texture_DrawItemExt(it, 0, 0, 30, 30, -1, 1, 0, 0xFFFFFF, 1); },
         {{28, 32, P(4, 4)}, {25, 32, P(7, 4)}, {29, 32, kBlack}}},
        {"texture part", [] { return Texture_DrawPart(texture, 1, 1, 2, 2, 30, 30, 1, 1, 0, 0xFFFFFF, 1); },
         {{30, 30, T(1, 1)}, {31, 31, T(2, 2)}, {32, 30, kBlack}, {30, 32, kBlack}}},
        {"item part of the whole frame", [it] { return Texture_DrawItemPart(it, 0, 0, 8, 8, 40, 10, 1, 1, 0, 0xFFFFFF, 1); },
         {{41, 12, P(4, 4)}, {44, 15, P(7, 7)}, {40, 12, kBlack}, {45, 12, kBlack}}},
        {"item part cut inside the content",
         [it] { return Texture_DrawItemPart(it, 2, 3, 2, 2, 40, 30, 1, 1, 0, 0xFFFFFF, 1); },
         {{40, 30, P(5, 5)}, {41, 31, P(6, 6)}, {42, 30, kBlack}, {40, 32, kBlack}}},
        {"texture general, all corners lime",
         [] { return Texture_DrawGeneral(texture, 0, 0, 4, 4, 50, 2, 1, 1, 0, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 1); },
         {{50, 2, T(0, 0) & 0x00FF00}, {53, 5, T(3, 3) & 0x00FF00}, {54, 2, kBlack}}},
        {"item general, all corners blue",
         [it] { return Texture_DrawItemGeneral(it, 0, 0, 8, 8, 50, 20, 1, 1, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 1); },
         {{51, 22, P(4, 4) & 0xFF}, {54, 25, P(7, 7) & 0xFF}, {50, 22, kBlack}}},
        {"item over four corners", [it] { return Texture_DrawItemPos(it, 50, 30, 58, 30, 58, 38, 50, 38, 0xFFFFFF, 1); },
         {{50, 30, P(4, 4)}, {51, 31, P(4, 4)}, {57, 37, P(7, 7)}, {58, 30, kBlack}}},
    };
    for (const Case& c : cases) {
        bool drawn = false;
        Picture p = Frame([&] { drawn = c.draw(); });
        EXPECT_TRUE(drawn) << c.name;
        ASSERT_EQ(p.w, W);
        for (const Probe& pr : c.probes)
            EXPECT_EQ(p.At(pr.x, pr.y), pr.rgb) << c.name << " at " << pr.x << "," << pr.y;
    }
}

// The whole item unscaled is written straight into the batch: its six vertices must be the
// four-corner form's over the same corners, white with the drawing alpha, at the drawing depth
// with the corner marks when they are on.
TEST_F(Quads, ThePlainItemQuadHasTheFourCornerFormsVertices) {
    struct Case {
        const char* name;
        TexturePageEntry item;
        float x, y, alpha, depth;
        bool cornerIds;
    };
    const TexturePageEntry untrimmed{4, 4, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
    const Case cases[] = {
        {"trimmed item at whole pixels", item, 20, 5, 1, 0, false},
        {"untrimmed item between pixels, partly off the left", untrimmed, -1.25f, 3.5f, 1, 0, false},
        {"half the drawing alpha", item, 3, 4, 0.5f, 0, false},
        {"at a drawing depth", item, 3, 4, 1, 250, false},
        {"with the corner marks", item, 3, 4, 1, 0, true},
    };
    using V = VertexPosColourUV;
    // The last six vertices of the open batch, read through an empty request that extends it.
    auto lastSix = [](TexturePageEntry* it, std::vector<V>* out) {
        const int32_t batches = Graphics_FrameStats.batches;
        auto* end = static_cast<V*>(Graphics_AllocVertices(4, Texture_GetEntry(it->page)->texture, 24, 0));
        ASSERT_EQ(Graphics_FrameStats.batches, batches) << "the batch was still open";
        out->assign(end - 6, end);
    };
    for (const Case& c : cases) {
        TexturePageEntry it = c.item;
        std::vector<V> plain, general;
        Frame([&] {
            Graphics_SetAlpha(c.alpha);
            Graphics_Set3DMode(c.depth != 0); // the drawing depth is 0 outside 3-D mode
            Graphics_SetDepth(c.depth);
            Texture_SetCornerId(c.cornerIds);
            EXPECT_TRUE(Texture_DrawItem(&it, c.x, c.y)) << c.name;
            lastSix(&it, &plain);
            const float l = c.x + it.tx, t = c.y + it.ty, r = l + it.tw, b = t + it.th;
            EXPECT_TRUE(Texture_DrawItemPos(&it, l, t, r, t, r, b, l, b, 0xFFFFFF, c.alpha)) << c.name;
            lastSix(&it, &general);
        });
        Texture_SetCornerId(false);
        Graphics_SetAlpha(1);
        Graphics_Set3DMode(false);
        ASSERT_EQ(plain.size(), 6u) << c.name;
        ASSERT_EQ(general.size(), 6u) << c.name;
        for (size_t i = 0; i < 6; ++i) {
            const V &p = plain[i], &g = general[i];
            EXPECT_TRUE(p.x == g.x && p.y == g.y && p.z == g.z && p.u == g.u && p.v == g.v) << c.name << " vertex " << i;
            EXPECT_EQ(p.colour, g.colour) << c.name << " vertex " << i;
            EXPECT_EQ(p.z, c.depth) << c.name;
        }
    }
}

TEST_F(Quads, TiledFormsStartWhereTheirGridsDo) {
    // Texture tiles at x = 10 start at -2 (the first tile reaching 0), one row at y = 40.
    Picture p = Frame([] { Texture_DrawTiled(texture, 0, 0, 10, 40, 1, 1, true, false, 0, 0, W, H, 0xFFFFFF, 1); });
    EXPECT_EQ(p.At(0, 40), T(2, 0));
    EXPECT_EQ(p.At(2, 40), T(0, 0));
    EXPECT_EQ(p.At(63, 43), T(1, 3));
    EXPECT_EQ(p.At(0, 44), kBlack);
    EXPECT_EQ(p.At(0, 39), kBlack);
    // Item tiles: the 8 x 8 frame anchored at (3, 0) puts content at x 4 + 8k, y 2 + 8k,
    // over the area (0, 0)-(16, 16) only.
    TexturePageEntry* it = &item;
    p = Frame([it] { Texture_DrawItemTiled(it, 0, 0, 3, 0, 1, 1, true, true, 0, 0, 16, 16, 0xFFFFFF, 1); });
    const std::vector<Probe> probes = {{4, 2, P(4, 4)},  {12, 10, P(4, 4)}, {15, 13, P(7, 7)}, {0, 0, kBlack},
                                       {8, 2, kBlack},   {4, 6, kBlack},    {20, 2, kBlack},   {4, 18, kBlack}};
    for (const Probe& pr : probes) EXPECT_EQ(p.At(pr.x, pr.y), pr.rgb) << pr.x << "," << pr.y;
}

TEST_F(Quads, UnknownTexturesDrawNothing) {
    TexturePageEntry orphan{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 999};
    Picture p = Frame([&] {
        EXPECT_FALSE(Texture_Draw(999, 0, 0));
        EXPECT_FALSE(Texture_DrawExt(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
        EXPECT_FALSE(Texture_DrawItem(nullptr, 0, 0));
        EXPECT_FALSE(Texture_DrawItem(&orphan, 0, 0));
        EXPECT_FALSE(Texture_DrawTiled(texture, 0, 0, 0, 0, 0.1f, 1, true, true, 0, 0, W, H, 0xFFFFFF, 1));
    });
    EXPECT_EQ(p.At(0, 0), kBlack);
    EXPECT_EQ(p.At(2, 2), kBlack);
}

TEST_F(Quads, ZeroTargetSizesDrawOnePixelAndAreStoredBack) {
    TexturePageEntry thin{4, 4, 4, 4, 0, 0, 0, 3, 4, 4, int16_t(page)};
    Picture p = Frame([&] { Texture_DrawItem(&thin, 30, 30); });
    EXPECT_EQ(thin.tw, 1);
    EXPECT_NE(p.At(30, 30), kBlack);
    EXPECT_EQ(p.At(31, 30), kBlack);
}

TEST_F(Quads, TableSlotsAreReusedLowestFirstAndSizesCoverTheirTextures) {
    const int32_t a = Texture_Create(100, 50, false), b = Texture_Create(100, 50, false), c = Texture_Create(100, 50, true);
    ASSERT_TRUE(a >= 0 && b > a && c > b);
    EXPECT_FLOAT_EQ(Texture_GetWidth(a), 0.78125f); // 100 of 128
    EXPECT_FLOAT_EQ(Texture_GetHeight(a), 0.78125f); // 50 of 64
    EXPECT_FLOAT_EQ(Texture_GetWidth(c), 1.0f);     // render targets are their own size
    Texture_Free(b);
    EXPECT_FALSE(Texture_Exists(b));
    EXPECT_EQ(Texture_Create(8, 8, false), b);
    const int32_t d = Texture_Create(8, 8, false);
    EXPECT_EQ(d, Texture_Count() - 1);
    for (int32_t id : {a, b, c, d}) Texture_Free(id);
    EXPECT_FLOAT_EQ(Texture_GetWidth(texture), 4.0f / 64); // raw pixels in a 64 x 64 texture
}

TEST_F(Quads, ImagePagesOfTheResourceFileBecomeTexturesOfTheirOwnSize) {
    std::vector<uint32_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px.push_back(0xFF000000u | P(x, y));
    const std::string png = Test_EncodePNGPixels(px, 16, 16, true);
    const int32_t id = Texture_CreateFromData((const uint8_t*)png.data(), int32_t(png.size()), 0, 0);
    ASSERT_TRUE(Texture_Exists(id));
    EXPECT_EQ(Texture_GetWidth(id), 1.0f);
    EXPECT_EQ(Texture_GetHeight(id), 1.0f);
    TexturePageEntry onPage{8, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id)};
    Picture p = Frame([&] { EXPECT_TRUE(Texture_DrawItem(&onPage, 2, 2)); });
    EXPECT_EQ(p.At(2, 2), P(8, 0));
    EXPECT_EQ(p.At(5, 5), P(11, 3));
    // A page that is no image keeps its id (the items after it keep theirs) and draws nothing.
    const std::string junk = "not an image";
    const int32_t broken = Texture_CreateFromData((const uint8_t*)junk.data(), int32_t(junk.size()), 0, 0);
    EXPECT_TRUE(Texture_Exists(broken));
    EXPECT_NE(broken, id);
    TexturePageEntry onBroken{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(broken)};
    EXPECT_FALSE(Texture_DrawItem(&onBroken, 0, 0));
    Texture_Free(id);
    Texture_Free(broken);
}

// Pages decoded ahead of the load: the same textures as pages decoded at load, in either pool,
// and a page that does not decode says so when its texture is made, not before.
TEST_F(Quads, PagesDecodedAheadMakeTheTexturesAPageDecodedAtLoadMakes) {
    std::vector<uint32_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px.push_back(0xFF000000u | P(x, y));
    const std::string png = Test_EncodePNGPixels(px, 16, 16, true);
    std::string corrupt = png;
    corrupt[corrupt.size() / 2] ^= 0x55;
    const PageBytes pages[] = {{(const uint8_t*)png.data(), int32_t(png.size())},
                               {(const uint8_t*)corrupt.data(), int32_t(corrupt.size())}};
    struct Said {
        tagIConsole* saved = TraceConsole;
        TErrStreamConsole console;
        Said() { TraceConsole = &console; }
        ~Said() { TraceConsole = saved; }
        std::string Text() const { return std::string(console.m_text, console.m_length); }
    };
    const int32_t managed = Graphics_Device.managedPool;
    for (int32_t pool : {1, 0}) {
        SCOPED_TRACE(pool ? "managed pool" : "default pool");
        Graphics_Device.managedPool = pool;
        PageDecode_Start(pages, 2);
        int32_t id, broken;
        {
            Said said;
            id = Texture_CreateFromData(pages[0].bytes, pages[0].size, 0, 0);
            EXPECT_EQ(said.Text(), "");
            broken = Texture_CreateFromData(pages[1].bytes, pages[1].size, 0, 0);
            EXPECT_EQ(said.Text(), "ReadPNG :: a PNG error occured\n");
        }
        EXPECT_FALSE(PageDecode_Pending());
        ASSERT_TRUE(Texture_Exists(id));
        EXPECT_EQ(Texture_GetWidth(id), 1.0f);
        TexturePageEntry onPage{8, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id)};
        Picture p = Frame([&] { EXPECT_TRUE(Texture_DrawItem(&onPage, 2, 2)); });
        EXPECT_EQ(p.At(2, 2), P(8, 0));
        EXPECT_EQ(p.At(5, 5), P(11, 3));
        EXPECT_TRUE(Texture_Exists(broken));
        EXPECT_EQ(Texture_GetDeviceTexture(broken), nullptr);
        Texture_Free(id);
        Texture_Free(broken);
    }
    Graphics_Device.managedPool = managed;
    // A device that makes no texture for a page decoded ahead: the page has none, and its pixels
    // are freed (the leak checker sees them otherwise).
    PageDecode_Start(pages, 1);
    dt::FailNextCreates(dt::Kind::Texture, 1);
    const int32_t refused = Texture_CreateFromData(pages[0].bytes, pages[0].size, 0, 0);
    EXPECT_EQ(Texture_GetDeviceTexture(refused), nullptr);
    Texture_Free(refused);
}
