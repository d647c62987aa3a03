// Text on the game window under Xvfb: the default font's glyphs drawn in each form are read
// back and compared with its picture (point sampling, so each pixel is one texel of the
// picture), and drawing allocates nothing per character.
#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/IO/IO_Services.h"
#include "Files/IO/Run_Score.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Linux/IO_WindowM.h"
#include "Platform/MemoryManager.h"
#include "d3d9/testing.h"

#include "unit/Builtin_Call.h"
#include "window/Device_Window.h"
#include "window/Window_Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace host;

namespace {
constexpr int W = 96, H = 64;

// The ink of the default font's picture at (x, y).
bool Ink(int x, int y) {
    return x >= 0 && y >= 0 && x < kDebugFontWidth && y < kDebugFontHeight &&
           Font_DebugImage()[y * kDebugFontWidth + x] != 0;
}
const DebugFontCell& Cell(int code) { return DebugFontTable[code - kDebugFontFirst]; }

struct Text : ::testing::Test {
    static inline bool ready = false;

    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Text test", W, H);
    }
    static void TearDownTestSuite() {
        Graphics_FreeDefaultFont();
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
        Graphics_SetColour(0xFFFFFF);
        Graphics_SetFont(-1);
        Graphics_SetHalign(0);
        Graphics_SetValign(0);
    }
    // One frame cleared to black with draw() in it; the window's pixels afterwards.
    static Picture Frame(const std::function<void()>& draw) { return DrawFrame(W, H, draw); }
    // Pixels whose picture texel differs from the expected ink; place(i, j) gives the window
    // pixel of texel (i, j) of the glyph's cell.
    static int Mismatches(const Picture& p, int code, const std::function<void(int, int, int*, int*)>& place,
                          uint32_t ink = 0xFFFFFF) {
        const DebugFontCell& c = Cell(code);
        int bad = 0;
        for (int j = 0; j < c.height; ++j)
            for (int i = 0; i < c.width; ++i) {
                int x, y;
                place(i, j, &x, &y);
                uint32_t want = Ink(c.x + i, c.y + j) ? ink : 0;
                if (p.At(x, y) != want) ++bad;
            }
        return bad;
    }
};
// Pixels that differ from a glyph quad whose corners are top-left tl, top-right tr and
// bottom-left bl: the picture is sampled at each pixel's centre through the quad's affine
// map onto the cell widened by half a texel on every side (as glyph quads are drawn).
// Pixels whose sample lies on a texel's edge could show either texel and are not counted.
int QuadMismatches(const Picture& p, int code, const float tl[2], const float tr[2], const float bl[2]) {
    const DebugFontCell& c = Cell(code);
    const float ax = tr[0] - tl[0], ay = tr[1] - tl[1], bx = bl[0] - tl[0], by = bl[1] - tl[1];
    const float det = ax * by - ay * bx;
    int bad = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const float dx = x + 0.5f - tl[0], dy = y + 0.5f - tl[1];
            const float a = (dx * by - dy * bx) / det, b = (ax * dy - ay * dx) / det;
            const float u = c.x - 0.5f + a * (c.width + 1), v = c.y - 0.5f + b * (c.height + 1);
            auto onEdge = [](float t) { return std::fabs(t - std::nearbyint(t)) < 0.02f; };
            const bool inside = a > 0 && a < 1 && b > 0 && b < 1;
            if (onEdge(a * (c.width + 1)) || onEdge(b * (c.height + 1)) || (inside && (onEdge(u) || onEdge(v))))
                continue;
            const uint32_t want = inside && Ink(int(std::floor(u)), int(std::floor(v))) ? 0xFFFFFF : 0;
            if (p.At(x, y) != want) ++bad;
        }
    return bad;
}
} // namespace

TEST_F(Text, PlainTextShowsEachGlyphOfThePicture) {
    Picture p = Frame([] { Graphics_DrawText(10, 20, "AB#g", -1, -1); });
    EXPECT_EQ(Mismatches(p, 'A', [](int i, int j, int* x, int* y) { *x = 10 + i, *y = 20 + j; }), 0);
    // The pen moves by the advance (the cell width); the next line is 15 lower.
    EXPECT_EQ(Mismatches(p, 'B', [](int i, int j, int* x, int* y) { *x = 21 + i, *y = 20 + j; }), 0);
    EXPECT_EQ(Mismatches(p, 'g', [](int i, int j, int* x, int* y) { *x = 10 + i, *y = 35 + j; }), 0);
}

// The overlay's text draws from the same picture and cells as the default font.
TEST_F(Text, OverlayTextShowsTheDefaultFontsGlyphs) {
    ASSERT_NE(DebugOverlay_FontTexture(), nullptr);
    Picture p = Frame([] {
        Graphics_SaveOverlayState();
        DebugOverlay_DrawText(10, 20, 1, 1, 0xFFFFFFFF, "AB", 2);
        Graphics_RestoreOverlayState();
    });
    // The overlay places its quads by whole pixels without the room's half-pixel offset, so the
    // glyphs may sit a pixel off the text drawing's positions: the best placement must match.
    auto best = [&](int code, int x0, int y0) {
        int fewest = 1 << 30;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                fewest = std::min(fewest, Mismatches(p, code, [&](int i, int j, int* x, int* y) {
                                      *x = x0 + dx + i, *y = y0 + dy + j;
                                  }));
        return fewest;
    };
    EXPECT_EQ(best('A', 10, 20), 0);
    EXPECT_EQ(best('B', 21, 20), 0);
}

TEST_F(Text, ColourAndAlphaComeFromTheDrawingState) {
    Graphics_SetColour(0x0000FF);
    Picture p = Frame([] { Graphics_DrawText(10, 20, "A", -1, -1); });
    EXPECT_EQ(Mismatches(p, 'A', [](int i, int j, int* x, int* y) { *x = 10 + i, *y = 20 + j; }, 0xFF0000), 0);
}

TEST_F(Text, AlignmentMovesTheWholeText) {
    // "A" is 11 wide: centred at 40 it starts at 35; "AA" right-aligned at 40 starts at 18;
    // two lines middle-aligned at 30 start at 15.
    Picture left = Frame([] { Graphics_DrawText(35, 15, "A#AA", -1, -1); });
    Graphics_SetHalign(1);
    Graphics_SetValign(1);
    Picture centred = Frame([] { Graphics_DrawText(40, 30, "A", -1, -1); });
    EXPECT_EQ(Mismatches(centred, 'A', [](int i, int j, int* x, int* y) { *x = 35 + i, *y = 30 - 7 + j; }), 0);
    Graphics_SetHalign(2);
    Graphics_SetValign(2);
    Picture right = Frame([] { Graphics_DrawText(40, 30, "AA", -1, -1); });
    EXPECT_EQ(Mismatches(right, 'A', [](int i, int j, int* x, int* y) { *x = 18 + i, *y = 15 + j; }), 0);
    EXPECT_EQ(Mismatches(right, 'A', [](int i, int j, int* x, int* y) { *x = 29 + i, *y = 15 + j; }), 0);
    Graphics_SetHalign(0);
    Graphics_SetValign(1);
    Picture middle = Frame([] { Graphics_DrawText(35, 30, "A#AA", -1, -1); });
    EXPECT_EQ(middle, left);
}

TEST_F(Text, TransformedTextIsScaledAndTurned) {
    // Scaled: the cell 11 x 13 becomes 22 x 39 (widened by half a pixel each side, so the
    // texels do not fall on whole pixels): every inked pixel lies over an inked texel or its
    // neighbour, and the ink spans what the glyph's ink spans, scaled.
    Picture big = Frame([] { Graphics_DrawTextTransformed(10, 10, "A", -1, -1, 2, 3, 0); });
    const DebugFontCell& a = Cell('A');
    int box[4] = {W, H, -1, -1}, glyph[4] = {W, H, -1, -1}, stray = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!big.At(x, y)) continue;
            box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            const int i = (x - 10) / 2, j = (y - 10) / 3;
            bool near = false;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) near = near || Ink(a.x + i + di, a.y + j + dj);
            stray += !near;
        }
    for (int j = 0; j < a.height; ++j)
        for (int i = 0; i < a.width; ++i)
            if (Ink(a.x + i, a.y + j)) {
                glyph[0] = std::min(glyph[0], 10 + 2 * i), glyph[1] = std::min(glyph[1], 10 + 3 * j);
                glyph[2] = std::max(glyph[2], 11 + 2 * i), glyph[3] = std::max(glyph[3], 12 + 3 * j);
            }
    EXPECT_EQ(stray, 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], glyph[k], 1) << k;
    // A quarter turn counter-clockwise: the glyph's rows run up the window; the half-pixel
    // widening stays on the window's axes.
    Picture turned = Frame([] { Graphics_DrawTextTransformed(20, 40, "A", -1, -1, 1, 1, 90); });
    const float ttl[2] = {19.5f, 39.5f}, ttr[2] = {19.5f, 28.5f}, tbl[2] = {33.5f, 40.5f};
    EXPECT_EQ(QuadMismatches(turned, 'A', ttl, ttr, tbl), 0);
}

TEST_F(Text, ColourFormsBlendTheCornerColours) {
    // Red on the left corners, blue on the right: the gradient runs across the whole line.
    auto reds = [](const Picture& p, int x0, int x1, int y0, int y1, bool wantRed) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint32_t c = p.At(x, y);
                if (!c) continue;
                int r = c >> 16 & 0xFF, b = c & 0xFF;
                EXPECT_EQ(wantRed, r > b) << x << ", " << y;
                ++n;
            }
        return n;
    };
    Picture flat = Frame([] { Graphics_DrawTextColour(10, 10, "AA", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1); });
    EXPECT_GT(reds(flat, 10, 20, 10, 23, true), 0);
    EXPECT_GT(reds(flat, 22, 32, 10, 23, false), 0);
    // Same-coloured corners draw the glyphs as the plain form does in that colour.
    Picture same = Frame([] { Graphics_DrawTextColour(10, 10, "A", -1, -1, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 1); });
    EXPECT_EQ(Mismatches(same, 'A', [](int i, int j, int* x, int* y) { *x = 10 + i, *y = 10 + j; }, 0x00FF00), 0);
    Picture turned = Frame([] {
        Graphics_DrawTextTransformedColour(10, 10, "A", -1, -1, 2, 2, 0, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 1);
    });
    EXPECT_EQ(Mismatches(turned, 'A', [](int i, int j, int* x, int* y) { *x = 10 + 2 * i, *y = 10 + 2 * j; }, 0x00FF00),
              0);
}

// A font from a sprite of two white 8 x 8 frames ('A' and 'B', 8 wide each): the colour forms
// blend the four corner colours over each frame, the horizontal blend running across the line.
TEST_F(Text, SpriteFontsBlendTheCornerColoursAcrossTheLine) {
    const int32_t view[4] = {0, 0, W, H};
    std::memcpy(Draw_CurrentViewArea, view, sizeof view);
    const int32_t sprite = Sprite_CreateEmpty();
    CSprite* s = Sprite_Data(sprite);
    s->width = s->height = 8;
    s->numFrames = s->numBitmaps = 2;
    s->bitmaps = (CBitmap32**)MM_ALLOC(2 * sizeof(CBitmap32*), true);
    for (int i = 0; i < 2; ++i) s->bitmaps[i] = CBitmap32::InitColour(8, 8, 0xFFFFFF);
    s->InitTextures();
    s->InitLocalTPE();
    s->ComputeBoundingBox();
    const int32_t font = Font_AddSpriteExt(sprite, "AB", false, 0);
    ASSERT_TRUE(Font_Exists(font));
    Graphics_SetFont(font);
    // Red top-left, green top-right, blue bottom-right, black bottom-left.
    const int32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, black = 0;
    struct Case {
        const char* form;
        int scale;
        std::function<void()> draw;
    } cases[] = {
        {"colour", 1, [&] { Graphics_DrawTextColour(10, 10, "AB", -1, -1, red, green, blue, black, 1); }},
        {"transformed", 2,
         [&] { Graphics_DrawTextTransformedColour(10, 10, "AB", -1, -1, 2, 2, 0, red, green, blue, black, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Picture p = Frame(c.draw);
        const int right = 10 + 16 * c.scale - 1, bottom = 10 + 8 * c.scale - 1;
        auto channels = [&](int x, int y) {
            const uint32_t v = p.At(x, y);
            return std::vector<int>{int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
        };
        const std::vector<int> tl = channels(10, 10), tr = channels(right, 10), br = channels(right, bottom),
                               bl = channels(10, bottom);
        EXPECT_GT(tl[0], 200) << tl[1] << " " << tl[2];
        EXPECT_GT(tr[1], 200) << tr[0] << " " << tr[2];
        EXPECT_GT(br[2], 200) << br[0] << " " << br[1];
        EXPECT_LT(*std::max_element(bl.begin(), bl.end()), 40);
        for (const auto& k : {tl, tr, br})
            EXPECT_LT(k[0] + k[1] + k[2] - *std::max_element(k.begin(), k.end()), 60);
    }
    Graphics_SetFont(-1);
    Font_Clear();
    Sprite_End();
}

TEST_F(Text, DrawingAllocatesNothingPerCharacter) {
    const std::string shortText(4, 'x'), longText(200, 'x');
    auto allocations = [](const std::string& text) {
        uint64_t before = 0, after = 0;
        Frame([&] {
            Graphics_DrawText(0, 0, text.c_str(), -1, -1);
            before = MemoryManager_AllocationCount();
            Graphics_DrawText(0, 0, text.c_str(), -1, -1);
            Graphics_DrawTextTransformed(0, 0, text.c_str(), -1, -1, 1, 1, 30);
            after = MemoryManager_AllocationCount();
        });
        return after - before;
    };
    EXPECT_EQ(allocations(longText), allocations(shortText));
}

// Text at alpha 0 costs no drawing where it would change no pixel (the blend keeps the target
// there): no draw reaches the device. Under any other state it is drawn as ever: it shows, or
// writes depth.
TEST_F(Text, TextAtAlphaZeroIsDrawnOnlyWhereItWouldChangePixels) {
    struct Case {
        const char* name;
        std::function<void()> state;
        std::function<void()> draw;
        bool drawn, shows;
    };
    const auto plain = [] { Graphics_DrawText(10, 20, "AB", -1, -1); };
    const Case cases[] = {
        {"normal blend", [] {}, plain, false, false},
        {"additive blend", [] { Graphics_SetBlendMode(1); }, plain, false, false},
        {"colour form", [] { Graphics_SetAlpha(1); },
         [] { Graphics_DrawTextColour(10, 20, "AB", -1, -1, 0xFF, 0xFF00, 0xFF, 0xFF00, 0); }, false, false},
        {"transformed form", [] {}, [] { Graphics_DrawTextTransformed(10, 20, "AB", -1, -1, 2, 1, 30); },
         false, false},
        {"source taken whole", [] { Graphics_SetBlendFactors(2, 1); }, plain, true, true}, // one, zero
        {"subtracting blend", [] { Graphics_SetBlendMode(3); }, plain, true, true}, // zero, 1 - source
        {"alpha from the texture", [] { Graphics_SetTextureBlending(false); }, plain, true, true},
        {"depth written", [] { Graphics_Set3DMode(true); }, plain, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int draws = 0;
        auto frame = [&](bool text) {
            return Frame([&] {
                Graphics_Clear(0xFF808080, 1);
                Graphics_SetAlpha(0);
                c.state();
                Graphics_FlushBatch();
                host::d3d9::testing::SetCallLog([&](const host::d3d9::testing::Call& call) {
                    draws += std::strcmp(call.name, "DrawPrimitive") == 0;
                });
                if (text) c.draw();
                Graphics_FlushBatch();
                host::d3d9::testing::SetCallLog({});
                Test_PlainDrawingState();
                Graphics_SetTextureBlending(true);
                Graphics_Set3DMode(false);
                Graphics_SetColour(0xFFFFFF);
            });
        };
        const Picture without = frame(false), with = frame(true);
        EXPECT_EQ(draws, c.drawn ? 1 : 0);
        EXPECT_EQ(with == without, !c.shows);
    }
}

// A line is given its room in the vertex batch a piece at a time; the glyphs on either side of
// a piece's end stand where they belong, also where a glyph the font lacks is left out just before it.
TEST_F(Text, AVeryLongLineDrawsEveryGlyphAcrossItsPieces) {
    // Glyphs 0 .. 2729 fill the first piece: 'A' (11 wide) up to a 'B' that ends it, then 'g', 'A'.
    std::string line(2732, 'A');
    line[2729] = 'B', line[2730] = 'g';
    const float before = -2729.0f * 11;
    Picture plain = Frame([&] { Graphics_DrawText(10 + before, 20, line.c_str(), -1, -1); });
    const int b = Cell('B').width, g = Cell('g').width;
    EXPECT_EQ(Mismatches(plain, 'B', [](int i, int j, int* x, int* y) { *x = 10 + i, *y = 20 + j; }), 0);
    EXPECT_EQ(Mismatches(plain, 'g', [&](int i, int j, int* x, int* y) { *x = 10 + b + i, *y = 20 + j; }), 0);
    EXPECT_EQ(Mismatches(plain, 'A', [&](int i, int j, int* x, int* y) { *x = 10 + b + g + i, *y = 20 + j; }),
              0);
    // The turned form gives a missing glyph's room back (and does not move on): one in the first
    // piece leaves every glyph of the second in place.
    line[2728] = '\x01';
    Picture turned =
        Frame([&] { Graphics_DrawTextTransformed(21 + before, 20, line.c_str(), -1, -1, 1, 1, 0); });
    EXPECT_EQ(turned, plain);
}

// The highscore table: one row per place, the name at the left edge and the score ending at x2.
TEST_F(Text, HighscoreTableRowsEndAtTheRightEdge) {
    int32_t id = -1;
    if (!Code_Function_Find("draw_highscore", &id)) Interaction_RegisterFunctions();
    ASSERT_TRUE(Code_Function_Find("draw_highscore", &id));
    HighscoreClear();
    HighscoreAdd("Ann", 900);
    HighscoreAdd("Bo", 75);
    // Rows 20 pixels apart from y = 2: the first three fall inside the window, the rest below it.
    Picture p = Frame([&] { Call(BuiltinFunctions[id].function, {4, 2, 84, 202}); });
    for (int row = 0; row < 3; ++row) {
        int left = W, right = -1;
        for (int y = 2 + 20 * row; y < 2 + 20 * row + 20; ++y)
            for (int x = 0; x < W; ++x)
                if (p.At(x, y)) left = std::min(left, x), right = std::max(right, x);
        EXPECT_GE(left, 4) << row;
        EXPECT_LE(left, 6) << row;
        EXPECT_LE(right, 83) << row;
        EXPECT_GE(right, 78) << row;
    }
    HighscoreClear();
}
