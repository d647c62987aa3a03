// Surfaces and screen grabs on the game window under Xvfb: a picture drawn into a surface reads
// back, saves as a PNG in the save folder that decodes to the same pixels, and draws onto the
// screen; the target slots push the device's targets once and a full stack refuses them; a device
// reset frees every surface; screen_save_part cuts its rectangle to the picture.
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Linux/IO_WindowM.h"
#include "window/Device_Window.h"
#include "d3d9/testing.h"
#include "unit/Builtin_Call.h"
#include "unit/File_Test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace host;
namespace dt = host::d3d9::testing;

namespace {
constexpr int W = 64, H = 48;

// The 4 x 4 texture drawn into surfaces: texel (i, j) is red 40 + 60i, green 30 + 70j, blue 5.
uint32_t T(int i, int j) { return uint32_t(40 + 60 * i) << 16 | uint32_t(30 + 70 * j) << 8 | 5; }
// The same colour as scripts write it (0xBBGGRR).
int32_t Script(uint32_t rgb) { return int32_t((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF)); }

struct Png {
    std::vector<uint32_t> pixels; // 0xAARRGGBB
    int32_t w = -1, h = -1;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
};

struct Surfaces : FileFoldersT<BuiltinTest> {
    static inline bool ready = false;
    static inline int32_t texture = -1;

    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Surface test", W, H);
        if (!ready) return;
        Graphics_SetScreenSize(W, H);
        texture = Test_PatternTexture(T);
    }
    static void TearDownTestSuite() {
        Surface_FreeAll();
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        FileFoldersT<BuiltinTest>::SetUp();
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
        Output().clear(); // the folders' own trace lines
    }
    // A frame over the whole picture, cleared to black, with draw() in it.
    static void Frame(const std::function<void()>& draw) {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, W, H);
        Graphics_SetViewProjection(0, 0, W, H, 0);
        Graphics_Clear(0xFF000000, 1);
        draw();
        Graphics_EndFrame(true);
    }
    // The save-folder file of that name, decoded.
    Png ReadPng(const std::string& name) {
        Png p;
        const std::string bytes = Read(save / name);
        if (bytes.empty()) return p;
        const uint32_t* pixels =
            Image_DecodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), &p.w, &p.h);
        if (pixels) p.pixels.assign(pixels, pixels + size_t(p.w) * size_t(p.h));
        Image_FreePNG();
        return p;
    }
};
} // namespace

TEST_F(Surfaces, APictureDrawnIntoASurfaceReadsBackSavesAndDrawsTheSame) {
    const int32_t s = int32_t(Call(F_SurfaceCreate, {12, 8}).Real());
    ASSERT_GE(s, 0);
    // A new surface is transparent black.
    TBitmap* fresh = Surface_CopyToBitmap(s, 0, 0, 12, 8);
    ASSERT_NE(fresh, nullptr);
    const uint8_t* bits = fresh->GetBlock() + kBitmapHeaderSize;
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 12 * 8 * 4), std::vector<uint8_t>(12 * 8 * 4, 0));
    delete fresh;

    Frame([&] {
        EXPECT_EQ(Call(F_SurfaceSetTarget, {s}).Real(), 1);
        Graphics_Clear(0xFF0000FF, 1); // opaque red
        Texture_Draw(texture, 2, 1);
        EXPECT_EQ(Call(F_SurfaceResetTarget, {}).Real(), 1);
        Call(F_DrawSurface, {s, 10.7, 20});
    });

    // Read back one pixel at a time, as a bitmap and as a saved PNG file.
    EXPECT_EQ(Call(F_SurfaceGetpixel, {s, 0, 0}).Real(), 0x0000FF);
    EXPECT_EQ(Call(F_SurfaceGetpixel, {s, 2, 1}).Real(), Script(T(0, 0)));
    EXPECT_EQ(Call(F_SurfaceGetpixel, {s, 5, 4}).Real(), Script(T(3, 3)));
    std::unique_ptr<TBitmap> bitmap(Surface_CopyToBitmap(s, 2, 1, 4, 4));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetFormat(), BITMAP_FORMAT_32);
    Call(F_SurfaceSave, {s, "shots/surface.png"});
    Png png = ReadPng("shots/surface.png");
    ASSERT_EQ(png.w, 12);
    ASSERT_EQ(png.h, 8);
    EXPECT_EQ(png.At(0, 0), 0xFFFF0000u);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            uint32_t word;
            std::memcpy(&word, bitmap->GetBlock() + kBitmapHeaderSize + (j * 4 + i) * 4, 4);
            EXPECT_EQ(word, 0xFF000000u | T(i, j)) << i << "," << j;
            EXPECT_EQ(png.At(2 + i, 1 + j), 0xFF000000u | T(i, j)) << i << "," << j;
        }
    // A part reaching past the surface keeps the requested size; the outside is zero.
    Call(F_SurfaceSavePart, {s, "part.png", 10, 6, 4, 4});
    png = ReadPng("part.png");
    ASSERT_EQ(png.w, 4);
    EXPECT_EQ(png.At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(png.At(2, 2), 0u);
    // draw_surface floored 10.7 to 10.
    EXPECT_EQ(Graphics_GetPixel(10, 20), Script(0xFF0000));
    EXPECT_EQ(Graphics_GetPixel(12, 21), Script(T(0, 0)));
    EXPECT_EQ(Graphics_GetPixel(22, 20), 0);
    EXPECT_EQ(Call(F_DrawGetpixel, {15.2, 24.4}).Real(), Script(T(3, 3)));
    EXPECT_TRUE(Quiet());
    Call(F_SurfaceFree, {s});
}

// A surface that holds only its clear at alpha 0 changes no pixel in the normal blend mode: it
// is not drawn, and its pixels wait until something is drawn into it (they read as the clear).
// Under a blend mode where alpha 0 still changes the picture, and once drawn into, it is drawn.
TEST_F(Surfaces, ASurfaceIsDrawnWhereItCanChangeThePicture) {
    const int32_t s = int32_t(Call(F_SurfaceCreate, {12, 8}).Real());
    ASSERT_GE(s, 0);
    dt::ResetCounters();
    Frame([&] { Call(F_DrawSurface, {s, 10, 20}); });
    EXPECT_EQ(dt::GetCounters().unchanged, 1u);
    EXPECT_EQ(dt::GetCounters().storages, 0u);
    EXPECT_EQ(Graphics_GetPixel(12, 21), 0);
    EXPECT_EQ(Call(F_SurfaceGetpixel, {s, 3, 3}).Real(), 0);

    // White at alpha 0 subtracted from red leaves black.
    ASSERT_EQ(Call(F_SurfaceSetTarget, {s}).Real(), 1);
    Call(F_DrawClearAlpha, {0xFFFFFF, 0});
    ASSERT_EQ(Call(F_SurfaceResetTarget, {}).Real(), 1);
    dt::ResetCounters();
    Frame([&] {
        Graphics_Clear(0xFF0000FF, 1);
        Call(F_DrawSetBlendMode, {3}); // bm_subtract
        Call(F_DrawSurface, {s, 10, 20});
        Call(F_DrawSetBlendMode, {0});
    });
    EXPECT_EQ(dt::GetCounters().unchanged, 0u);
    EXPECT_EQ(Graphics_GetPixel(12, 21), 0);
    EXPECT_EQ(Graphics_GetPixel(8, 21), Script(0xFF0000));

    // Drawn into, it is drawn in the normal mode too.
    Frame([&] {
        EXPECT_EQ(Call(F_SurfaceSetTarget, {s}).Real(), 1);
        Call(F_DrawClearAlpha, {0, 0});
        Texture_Draw(texture, 2, 1);
        EXPECT_EQ(Call(F_SurfaceResetTarget, {}).Real(), 1);
        Call(F_DrawSurface, {s, 10, 20});
    });
    EXPECT_EQ(Graphics_GetPixel(12, 21), Script(T(0, 0)));
    EXPECT_EQ(Graphics_GetPixel(10, 20), 0);
    EXPECT_EQ(Call(F_SurfaceGetpixel, {s, 3, 2}).Real(), Script(T(1, 1)));
    EXPECT_TRUE(Quiet());
    Call(F_SurfaceFree, {s});
}

TEST_F(Surfaces, ErrorsAndIdsFollowTheTable) {
    EXPECT_EQ(Call(F_SurfaceCreate, {0, 10}).Real(), 0);
    EXPECT_TRUE(Reported("Invalid surface dimensions"));
    EXPECT_EQ(Call(F_SurfaceCreate, {0.5, 10}).Real(), -1); // rounds to no width at all
    const int32_t a = int32_t(Call(F_SurfaceCreate, {8, 8}).Real());
    const int32_t b = int32_t(Call(F_SurfaceCreate, {8, 8}).Real());
    EXPECT_EQ(b, a + 1);
    Call(F_SurfaceFree, {a});
    EXPECT_EQ(Call(F_SurfaceExists, {a}).Real(), 0);
    EXPECT_EQ(Call(F_SurfaceGetWidth, {a}).Real(), -1);
    EXPECT_EQ(Call(F_SurfaceCreate, {5, 6}).Real(), a);
    EXPECT_EQ(Call(F_SurfaceGetHeight, {a}).Real(), 6);

    const std::vector<std::function<void()>> missing = {
        [] { Call(F_DrawSurface, {99, 0, 0}); },
        [] { Call(F_DrawSurfaceExt, {99, 0, 0, 1, 1, 0, 0xFFFFFF, 1}); },
        [] { Call(F_SurfaceGetpixel, {99, 0, 0}); },
        [] { Call(F_SurfaceSave, {99, "x.png"}); },
        [b] { Call(F_SurfaceCopy, {b, 0, 0, 99}); },
    };
    for (const auto& call : missing) {
        call();
        EXPECT_TRUE(Reported("Trying to use non-existing surface."));
    }
    Call(F_SurfaceSave, {b, ""});
    EXPECT_TRUE(Reported("Trying to save surface to empty image file name."));
    Call(F_ScreenSave, {""});
    EXPECT_TRUE(Reported("Trying to save screen to empty image file name."));
    Surface_FreeAll();
}

// Sizes from a script that no texture can have: beyond the device's largest texture they are
// its failure (-1); sizes that are no whole number at all are invalid dimensions. Nothing is
// allocated for either, and surfaces go on being made.
TEST_F(Surfaces, HugeAndNonFiniteSizesFailAndTheGameGoesOn) {
    const double inf = INFINITY, nan = std::nan("");
    const struct {
        double w, h;
        double result;
    } cases[] = {{1e5, 1e5, -1}, {2147483647, 1, -1}, {1, 2147483647, -1}, {1e300, 8, 0},
                 {inf, 8, 0},    {8, inf, 0},         {nan, 8, 0},          {8, nan, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(Call(F_SurfaceCreate, {c.w, c.h}).Real(), c.result);
        EXPECT_EQ(Reported("Invalid surface dimensions"), c.result == 0);
    }
    const int32_t s = int32_t(Call(F_SurfaceCreate, {8, 8}).Real());
    EXPECT_GE(s, 0);
    EXPECT_EQ(Call(F_SurfaceGetWidth, {s}).Real(), 8);
    Surface_FreeAll();
}

TEST_F(Surfaces, TargetsPushOnceRestoreTheViewAndAFullStackRefuses) {
    const int32_t a = Surface_Create(8, 6), b = Surface_Create(8, 6);
    Graphics_BeginFrame();
    Graphics_SetViewport(0, 0, W, H);
    Graphics_SetViewProjection(0, 0, W, H, 0);
    const int32_t depth = RenderTarget_Depth();
    EXPECT_EQ(Call(F_SurfaceResetTarget, {}).Real(), 0); // nothing bound: the frame's target stays
    EXPECT_EQ(RenderTarget_Depth(), depth);

    ASSERT_EQ(Call(F_SurfaceSetTarget, {a}).Real(), 1);
    EXPECT_EQ(Graphics_Frame.viewport[2], 8);
    EXPECT_EQ(Call(F_SurfaceSetTarget, {a}).Real(), 1);
    EXPECT_EQ(RenderTarget_Depth(), depth + 1);
    if (Graphics_Device.renderTargetCount > 1) {
        // Another slot keeps a's view and pushes nothing more, however often it is set.
        for (int i = 0; i < 10; ++i) Call(F_SurfaceSetTargetExt, {1, i % 2 ? a : b});
        EXPECT_EQ(RenderTarget_Depth(), depth + 1);
        EXPECT_EQ(Graphics_Frame.viewport[2], 8);
    }
    // Slot 0 again resets first: still one entry.
    EXPECT_EQ(Call(F_SurfaceSetTarget, {b}).Real(), 1);
    EXPECT_EQ(RenderTarget_Depth(), depth + 1);
    EXPECT_TRUE(D3D_ViewOverride);
    EXPECT_EQ(Call(F_SurfaceResetTarget, {}).Real(), 1);
    EXPECT_EQ(RenderTarget_Depth(), depth);
    EXPECT_EQ(Graphics_Frame.viewport[2], W);
    EXPECT_EQ(Graphics_Frame.viewArea[3], float(H));
    EXPECT_FALSE(D3D_ViewOverride);

    // A stack filled by others refuses the surface with an error and changes nothing.
    int pushed = 0;
    while (RenderTarget_Push()) ++pushed;
    EXPECT_EQ(Call(F_SurfaceSetTarget, {a}).Real(), 0);
    EXPECT_TRUE(Reported("Surface target stack is full"));
    EXPECT_EQ(Surface_Targets.ids[0], -1);
    EXPECT_EQ(Graphics_Frame.viewport[2], W);
    for (int i = 0; i < pushed; ++i) RenderTarget_Pop();

    // A frame that ends with a surface bound composites its own picture and forgets the slots.
    ASSERT_EQ(Call(F_SurfaceSetTarget, {a}).Real(), 1);
    Graphics_Clear(0xFFFFFFFF, 1);
    Graphics_EndFrame(true);
    EXPECT_EQ(Surface_Targets.ids[0], -1);
    EXPECT_EQ(Graphics_GetPixel(0, 0), 0);
    EXPECT_EQ(Call(F_SurfaceGetpixel, {a, 0, 0}).Real(), 0xFFFFFF);
    Surface_FreeAll();
}

TEST_F(Surfaces, ADeviceResetFreesEverySurfaceAndNewOnesTakeTheirIds) {
    const int32_t a = Surface_Create(8, 8), b = Surface_Create(16, 16);
    Frame([&] { ASSERT_TRUE(Surface_SetTarget(0, b)); });
    ASSERT_TRUE(Surface_Exists(a));
    dt::ForceDeviceLost(1);
    Frame([] {}); // lost: the plain interface waits
    EXPECT_TRUE(Surface_Exists(a));
    Frame([&] { EXPECT_EQ(Surface_SetTarget(0, b), false); }); // reset, then the frame
    EXPECT_FALSE(Surface_Exists(a));
    EXPECT_FALSE(Surface_Exists(b));
    int32_t again = -1;
    Frame([&] {
        again = Surface_Create(4, 4);
        ASSERT_TRUE(Surface_SetTarget(0, again));
        Graphics_Clear(0xFF00FF00, 1);
        Surface_ResetTarget();
        Surface_Draw(again, 0, 0);
    });
    EXPECT_EQ(again, a);
    EXPECT_EQ(Graphics_GetPixel(3, 3), Script(0x00FF00));
    Surface_FreeAll();
}

TEST_F(Surfaces, CopiesAreCutToBothTextures) {
    const int32_t dest = Surface_Create(128, 4), source = Surface_Create(64, 4);
    Frame([&] {
        Surface_SetTarget(0, source);
        Graphics_Clear(0xFFFFFFFF, 1);
        Surface_ResetTarget();
        Call(F_SurfaceCopyPart, {dest, 100, 0, source, -5, 0, 50, 4}); // 28 columns fit
        Call(F_SurfaceCopy, {dest, 0, 2, source});
    });
    EXPECT_EQ(Call(F_SurfaceGetpixel, {dest, 99, 0}).Real(), 0);
    EXPECT_EQ(Call(F_SurfaceGetpixel, {dest, 100, 0}).Real(), 0xFFFFFF);
    EXPECT_EQ(Call(F_SurfaceGetpixel, {dest, 127, 1}).Real(), 0xFFFFFF);
    EXPECT_EQ(Call(F_SurfaceGetpixel, {dest, 63, 3}).Real(), 0xFFFFFF);
    EXPECT_EQ(Call(F_SurfaceGetpixel, {dest, 64, 3}).Real(), 0);
    Surface_FreeAll();
}

TEST_F(Surfaces, ScreenSavePartCutsItsRectangleToThePicture) {
    Frame([] {
        Graphics_Clear(0xFF0000FF, 1);
        Texture_Draw(texture, 0, 0);
    });
    Call(F_ScreenSave, {"screen.png"});
    Png whole = ReadPng("screen.png");
    EXPECT_EQ(whole.w, W);
    EXPECT_EQ(whole.h, H);
    EXPECT_EQ(whole.At(W - 1, H - 1), 0xFFFF0000u);

    Call(F_ScreenSavePart, {"part.png", -10, 1, 50, 2});
    Png part = ReadPng("part.png");
    ASSERT_EQ(part.w, 40);
    ASSERT_EQ(part.h, 2);
    EXPECT_EQ(part.At(0, 0), 0xFF000000u | T(0, 1));
    EXPECT_EQ(part.At(3, 1), 0xFF000000u | T(3, 2));
    EXPECT_EQ(part.At(4, 0), 0xFFFF0000u);

    Call(F_ScreenSavePart, {"outside.png", W, 0, 10, 10});
    Call(F_ScreenSavePart, {"../escape.png", 0, 0, 4, 4});
    EXPECT_FALSE(std::filesystem::exists(save / "outside.png"));
    EXPECT_FALSE(std::filesystem::exists(base / "escape.png"));
    // Nothing is left under a temporary name.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(save)) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
    EXPECT_TRUE(Quiet());
}
