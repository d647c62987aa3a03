// Sprites drawn on the game window under Xvfb: draw_sprite_ext places, scales and tints a
// run-time sprite's frame, frame -1 is the last frame, and sprite_get_uvs measures a page item
// on its page.
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Linux/IO_WindowM.h"
#include "Platform/MemoryManager.h"
#include "d3d9/testing.h"

#include "window/Device_Window.h"
#include "window/Window_Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace host;

namespace {
// Opens one device window for the whole suite and skips every test when no display could be
// opened, then resets the drawing state and view area before each test. TwoFrameSprite assembles a
// run-time sprite by hand: bitmaps, then textures, its own page entries and a bounding box. The
// draw test renders that sprite through draw_sprite_ext and CSprite::Draw, and Frame reads the
// pixels back. The uv test hangs a static page entry on an empty sprite and checks what
// sprite_get_uvs and sprite_get_texture report for it.
constexpr int W = 64, H = 48;

struct SpriteWindow : ::testing::Test {
    static inline bool ready = false;

    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Sprite test", W, H);
    }
    static void TearDownTestSuite() {
        Sprite_End();
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
        // Every test starts with the view area covering the whole 64 x 48 window.
        const int32_t view[4] = {0, 0, W, H};
        std::memcpy(Draw_CurrentViewArea, view, sizeof view);
    }
    // The window's pixel (0xRRGGBB) after one frame cleared to black with draw() in it.
    static std::function<uint32_t(int, int)> Frame(const std::function<void()>& draw) {
        // The picture sits in a shared_ptr so that the returned lambda stays copyable, as
        // std::function needs, and keeps reading the same pixels after Frame returns.
        auto picture = std::make_shared<Picture>(DrawFrame(W, H, draw));
        return [picture](int x, int y) { return picture->At(x, y); };
    }
    static BuiltinFunction Builtin(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        // An unregistered name fails the expectation and gives a null function.
        return id >= 0 ? BuiltinFunctions[id].function : nullptr;
    }
};

// A run-time sprite of two 2 x 2 frames: frame 0 all grey, frame 1 red, green / blue, white.
int32_t TwoFrameSprite() {
    int32_t index = Sprite_CreateEmpty();
    CSprite* s = Sprite_Data(index);
    s->width = s->height = 2;
    // The origin is the middle of the 2 x 2 frame, so a draw at (x, y) puts texel (0, 0) at (x -
    // 1, y - 1).
    s->xorigin = s->yorigin = 1;
    s->numFrames = s->numBitmaps = 2;
    s->bitmaps = (CBitmap32**)MM_ALLOC(2 * sizeof(CBitmap32*), true);
    s->bitmaps[0] = CBitmap32::InitColour(2, 2, 0x808080);
    s->bitmaps[1] = CBitmap32::InitColour(2, 2, 0);
    // Full-alpha ARGB texels, row by row: red and green on top, blue and white below.
    const uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::memcpy(s->bitmaps[1]->Pixels(), pixels, sizeof pixels);
    s->InitTextures();
    s->InitLocalTPE();
    s->ComputeBoundingBox();
    return index;
}
} // namespace

TEST_F(SpriteWindow, DrawSpriteExtScalesAndTintsTheWrappedFrame) {
    const int32_t s = TwoFrameSprite();
    Sprite_RegisterDrawFunctions();
    BuiltinFunction ext = Builtin("draw_sprite_ext");
    // Frame 3 of 2 is frame 1; scaled 2 about the origin (1, 1) at (20, 20): 18..21, tinted
    // with yellow (blue removed).
    auto at = Frame([&] {
        ScriptValue args[9] = {};
        // Arguments are sprite, frame, x, y, x scale, y scale, rotation, colour and alpha; frame 3
        // wraps to 3 mod 2 = 1.
        const double values[9] = {double(s), 3, 20, 20, 2, 2, 0, 0x00FFFF, 1};
        for (int i = 0; i < 9; ++i) args[i].real = values[i];
        ScriptValue result{};
        ext(&result, nullptr, nullptr, 9, args);
    });
    EXPECT_EQ(at(18, 18), 0xFF0000u);
    EXPECT_EQ(at(19, 19), 0xFF0000u);
    // Texel (1, 0), green, covers x 20..21 and y 18..19 at scale 2.
    EXPECT_EQ(at(20, 18), 0x00FF00u);
    EXPECT_EQ(at(18, 20), 0x000000u); // blue tinted away
    EXPECT_EQ(at(21, 21), 0xFFFF00u);
    // Columns 17 and 22 lie just outside the scaled 18..21 span.
    EXPECT_EQ(at(17, 18), 0x000000u);
    EXPECT_EQ(at(22, 18), 0x000000u);

    // -1 is the last frame; the plain form places the origin at the point.
    at = Frame([&] { Sprite_Data(s)->Draw(-1, 40, 10); });
    // Origin (1, 1) at (40, 10): red texel (0, 0) lands on (39, 9) and white texel (1, 1) on (40,
    // 10).
    EXPECT_EQ(at(39, 9), 0xFF0000u);
    EXPECT_EQ(at(40, 10), 0xFFFFFFu);
    // Counting back, -2 reaches frame 0, the grey one.
    at = Frame([&] { Sprite_Data(s)->Draw(-2, 40, 10); });
    EXPECT_EQ(at(39, 9), 0x808080u);
    Code_Function_Free();
}

TEST_F(SpriteWindow, UvsOfAPageItemOnItsPage) {
    const int32_t page = Texture_Create(1024, 1024, false);
    ASSERT_GE(page, 0);
    // The entry is static so the pointer the sprite keeps stays valid beyond this scope.
    static TexturePageEntry item{64, 32, 32, 16, 0, 0, 32, 16, 32, 16, 0};
    item.page = int16_t(page);
    const int32_t index = Sprite_CreateEmpty();
    CSprite* s = Sprite_Data(index);
    s->numFrames = 1;
    s->pageItems = (TexturePageEntry**)MM_ALLOC(sizeof(TexturePageEntry*), true);
    s->pageItems[0] = &item;
    Sprite_RegisterTextureFunctions();
    ScriptValue args[2] = {};
    args[0].real = index;
    ScriptValue result{};
    Builtin("sprite_get_uvs")(&result, nullptr, nullptr, 2, args);
    // The item's corners over the 1024 page: 64/1024 = 0.0625, 32/1024 = 0.03125, (64+32)/1024 =
    // 0.09375, (32+16)/1024 = 0.046875.
    const double expected[4] = {0.0625, 0.03125, 0.09375, 0.046875};
    for (int i = 0; i < 4; ++i) {
        ScriptValue v{};
        ASSERT_TRUE(Code_GetArrayElement(&v, &result, i));
        EXPECT_DOUBLE_EQ(v.real, expected[i]) << i;
    }
    // The result holds an array, freed here once its elements have been checked.
    Code_FreeValue(&result);
    ScriptValue handle{};
    Builtin("sprite_get_texture")(&handle, nullptr, nullptr, 2, args);
    // The handle from sprite_get_texture maps back to this same page entry.
    EXPECT_EQ(TexturePage_Find(int32_t(handle.real)), &item);
    Sprite_Delete(index);
    Texture_Free(page);
    Code_Function_Free();
}
