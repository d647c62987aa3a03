// Sprites made from the picture on the game window under Xvfb: a surface and a screen
// rectangle become sprites that draw the same pixels back; a sprite drawn from a texture page
// gets its picture (with the trimmed border back) when duplicated and its masks from the page;
// draw_path strokes a path; draw_texture_flush frees the surfaces.
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"
#include "unit/Builtin_Call.h"
#include "window/Device_Window.h"
#include "window/Window_Picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <vector>

namespace {
constexpr int W = 64, H = 48;

// Texel (i, j) of the 4 x 4 test picture (0xRRGGBB).
uint32_t T(int i, int j) {
    return uint32_t(40 + 60 * i) << 16 | uint32_t(30 + 70 * j) << 8 | 5;
}

MathBuiltin* F(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id >= 0 ? (MathBuiltin*)BuiltinFunctions[id].function : nullptr;
}

struct MadeSprites : BuiltinTest {
    static inline bool ready = false;
    static inline int32_t texture = -1;

    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Sprite making test", W, H);
        if (!ready) return;
        Graphics_SetScreenSize(W, H);
        texture = Test_PatternTexture(T);
    }
    static void TearDownTestSuite() {
        Sprite_End();
        Surface_FreeAll();
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        BuiltinTest::SetUp();
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
        const int32_t view[4] = {0, 0, W, H};
        std::memcpy(Draw_CurrentViewArea, view, sizeof view);
        Sprite_RegisterFunctions();
        Primitive_RegisterFunctions();
        D3D_RegisterFunctions();
    }
    void TearDown() override {
        Code_Function_Free();
        BuiltinTest::TearDown();
    }
    // No error reported since the last check (the trace lines of making sprites are expected).
    static bool NoError() {
        const bool none = Output().find("ERROR!!! :: ") == std::string::npos;
        Output().clear();
        return none;
    }
    // Every pixel of the test picture drawn with its top-left corner at (x, y).
    static void ExpectPicture(const Picture& p, int x, int y) {
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(p.At(x + i, y + j), T(i, j)) << i << "," << j;
    }
};
} // namespace

TEST_F(MadeSprites, SurfaceAndScreenRectanglesDrawBackAsSprites) {
    // Screen reads are cut to the port being drawn: here the whole window, as outside a view.
    const int32_t whole[4] = {0, 0, W, H};
    std::copy(whole, whole + 4, Draw_CurrentPortRect);
    const int32_t surface = Surface_Create(6, 6);
    DrawFrame(W, H, [&] {
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        Graphics_Clear(0xFF0000FF, 1); // opaque red
        Texture_Draw(texture, 1, 1);
        Surface_ResetTarget();
        Texture_Draw(texture, 30, 20);
    });
    // The screen still holds the last frame's picture.
    const int32_t fromScreen = int32_t(Call(F("sprite_create_from_screen"), {30, 20, 4, 4, 0, 0, 0, 0}).Real());
    const int32_t fromSurface =
        int32_t(Call(F("sprite_create_from_surface"), {surface, 1, 1, 4, 4, 0, 0, 2, 2}).Real());
    ASSERT_EQ(Sprite_Data(fromSurface)->numFrames, 1);
    ASSERT_EQ(Sprite_Data(fromScreen)->numFrames, 1);
    EXPECT_EQ(Sprite_Data(fromSurface)->width, 4);
    // A second frame: the surface's red corner, stretched over the frame.
    Call(F("sprite_add_from_surface"), {fromSurface, surface, 0, 0, 1, 1, 0, 0});
    EXPECT_EQ(Sprite_Data(fromSurface)->numFrames, 2);
    EXPECT_TRUE(NoError());

    const Picture p = DrawFrame(W, H, [&] {
        Sprite_Data(fromSurface)->Draw(0, 12, 12); // origin (2, 2)
        Sprite_Data(fromScreen)->Draw(0, 40, 4);
        Sprite_Data(fromSurface)->Draw(1, 52, 32);
    });
    ExpectPicture(p, 10, 10);
    ExpectPicture(p, 40, 4);
    EXPECT_EQ(p.At(50, 30), 0xFF0000u);
    EXPECT_EQ(p.At(53, 33), 0xFF0000u);
    EXPECT_EQ(p.At(54, 34), 0u);
    Surface_Free(surface);
}

TEST_F(MadeSprites, PageSpritesGetTheirPictureAndMasksFromThePage) {
    // A 5 x 5 frame trimmed to its 4 x 4 content at (1, 0), which lies at (2, 3) of an 8 x 8
    // page whose other pixels are transparent.
    std::vector<uint32_t> pagePixels(64, 0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) pagePixels[size_t(3 + j) * 8 + size_t(2 + i)] = 0xFF000000u | T(i, j);
    pagePixels[3 * 8 + 2] = 0; // one transparent texel inside the content
    const int32_t page = Texture_CreateFromPixels(8, 8, pagePixels.data(), 256);
    ASSERT_GE(page, 0);
    static TexturePageEntry item{2, 3, 4, 4, 1, 0, 4, 4, 5, 5, 0};
    item.page = int16_t(page);
    const int32_t s = Sprite_CreateEmpty();
    CSprite* loaded = Sprite_Data(s);
    loaded->width = loaded->height = 5;
    loaded->numFrames = 1;
    loaded->precise = false;
    loaded->pageItems = (TexturePageEntry**)MM_ALLOC(sizeof(TexturePageEntry*), true);
    loaded->pageItems[0] = &item;
    loaded->masks = (uint8_t*)MM_ALLOC(25, false);
    std::memset(loaded->masks, 1, 25); // as loaded: solid everywhere
    loaded->numMasks = 1;

    const int32_t copy = int32_t(Call(F("sprite_duplicate"), {s}).Real());
    const CSprite* c = Sprite_Data(copy);
    ASSERT_EQ(c->numBitmaps, 1);
    EXPECT_TRUE(c->pageItemsOwned);
    EXPECT_EQ(c->bitmaps[0]->GetWidth(), 5);
    EXPECT_EQ(c->bitmaps[0]->GetPixel(0, 0), 0u); // the trimmed border, transparent
    EXPECT_EQ(c->bitmaps[0]->GetPixel(1, 0), 0u);
    EXPECT_EQ(c->bitmaps[0]->GetPixel(2, 0), 0xFF000000u | T(1, 0));
    EXPECT_EQ(c->bitmaps[0]->GetPixel(4, 3), 0xFF000000u | T(3, 3));
    EXPECT_EQ(c->bitmaps[0]->GetPixel(4, 4), 0u);
    // The copy draws like its source.
    const Picture a = DrawFrame(W, H, [&] { loaded->Draw(0, 10, 10); });
    const Picture b = DrawFrame(W, H, [&] { Sprite_Data(copy)->Draw(0, 10, 10); });
    EXPECT_EQ(a.At(12, 11), T(1, 1));
    EXPECT_TRUE(a == b);

    // Precise masks come from the page's alpha, not dropped; so does a precise collision mask.
    Call(F("sprite_set_precise"), {s, 1});
    ASSERT_EQ(loaded->numMasks, 1);
    const int32_t box[4] = {0, 0, 4, 4};
    EXPECT_FALSE(loaded->CollidePoint(0, box, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(loaded->CollidePoint(0, box, 0, 0, 1, 1, 0, 1, 0));
    EXPECT_TRUE(loaded->CollidePoint(0, box, 0, 0, 1, 1, 0, 2, 0));
    Call(F("sprite_collision_mask"), {s, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(loaded->CollidePoint(0, box, 0, 0, 1, 1, 0, 1, 0));
    EXPECT_TRUE(loaded->CollidePoint(0, box, 0, 0, 1, 1, 0, 4, 3));
    // The copy's frame saves and its pixels are its own.
    EXPECT_NE(c->GetFrameTexture(0), loaded->GetFrameTexture(0));
    Sprite_Delete(s);
    Texture_Free(page);
}

TEST_F(MadeSprites, DrawPathStrokesThePathAndTextureFlushFreesSurfaces) {
    const int32_t index = Path_Add();
    CPath* path = Path_Data(index);
    path->SetClosed(false);
    path->AddControlPoint(8, 30, 100);
    path->AddControlPoint(48, 30, 100);
    auto lit = [](const Picture& p, int x, int y) { return p.At(x, y - 1) | p.At(x, y) | p.At(x, y + 1); };
    // Where the path lies, then moved so that it starts at (4, 10).
    Graphics_SetColour(0xFFFFFF);
    Picture p = DrawFrame(W, H, [&] { Call(F("draw_path"), {index, 0, 0, 1}); });
    EXPECT_NE(lit(p, 20, 30), 0u);
    EXPECT_NE(lit(p, 46, 30), 0u);
    EXPECT_EQ(lit(p, 20, 10), 0u);
    p = DrawFrame(W, H, [&] { Call(F("draw_path"), {index, 4, 10, 0}); });
    EXPECT_NE(lit(p, 20, 10), 0u);
    EXPECT_EQ(lit(p, 20, 30), 0u);
    EXPECT_TRUE(NoError());
    Call(F("draw_path"), {index + 1, 0, 0, 1});
    EXPECT_TRUE(Reported("Trying to drawn non-existing path."));
    Path_Clear();

    const int32_t surface = Surface_Create(4, 4);
    ASSERT_TRUE(Surface_Exists(surface));
    Call(F("draw_texture_flush"), {});
    EXPECT_FALSE(Surface_Exists(surface));
}
