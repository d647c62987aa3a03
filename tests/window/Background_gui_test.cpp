// Backgrounds drawn on the game window under Xvfb: draw_background_tiled repeats the picture
// from the copy at its position over the room and no further, for a background with its own
// texture and for one on a texture page (a copy that starts inside the room is drawn whole); the
// pixels read back are those expected. A copy of a paged background takes its picture from the
// page; backgrounds are made from rectangles of the screen (cut to the port being drawn) and of
// surfaces.
#include "Files/Background/Background_Services.h"
#include "Files/Background/Function_Background.h"
#include "Files/Code/Code_Array.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Room/Room_Main.h"
#include "Linux/IO_WindowM.h"
#include "d3d9/testing.h"

#include "window/Device_Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace host;
namespace dt = host::d3d9::testing;

namespace {
constexpr int W = 48, H = 32;
// The room is smaller than the window: no copy starts beyond its edge.
constexpr int RoomW = 40, RoomH = 24;

// The 2 x 2 picture: texel (i, j) is red 40 + 100i, green 40 + 100j, blue 0x20.
uint32_t T(int i, int j) { return uint32_t(40 + 100 * i) << 16 | uint32_t(40 + 100 * j) << 8 | 0x20; }

struct BackgroundWindow : ::testing::Test {
    static inline bool ready = false;
    static inline int32_t page = -1;
    // On an 8 x 8 page: the picture at (4, 2), untrimmed, 2 x 2.
    static inline TexturePageEntry item{4, 2, 2, 2, 0, 0, 2, 2, 2, 2, 0};

    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Background test", W, H);
        if (!ready) return;
        std::vector<uint32_t> p(64, 0xFF000000u | 0x0000FF);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) p[size_t((2 + j) * 8 + 4 + i)] = 0xFF000000u | T(i, j);
        page = Texture_CreateFromPixels(8, 8, p.data(), 8 * 8 * 4);
        item.page = int16_t(page);
    }
    static void TearDownTestSuite() {
        Background_Clear();
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
        room.m_width = RoomW;
        room.m_height = RoomH;
        Run_Room = &room;
    }
    void TearDown() override { Run_Room = nullptr; }

    // draw_background_tiled(index, x, y) in a frame cleared to black; the window's pixels.
    static std::vector<uint8_t> DrawTiled(int32_t index, double x, double y) {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, W, H);
        Graphics_SetViewProjection(0, 0, W, H, 0);
        Graphics_Clear(0xFF000000, 1);
        ScriptValue args[3]{}, result{};
        args[0].real = index;
        args[1].real = x;
        args[2].real = y;
        F_DrawBackgroundTiled(&result, nullptr, nullptr, 3, args);
        Graphics_EndFrame(true);
        std::vector<uint8_t> bgra;
        int w = 0, h = 0;
        dt::ReadBackBuffer(bgra, w, h);
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        return bgra;
    }
    static uint32_t At(const std::vector<uint8_t>& bgra, int x, int y) {
        uint32_t c;
        std::memcpy(&c, bgra.data() + (size_t(y) * W + size_t(x)) * 4, 4);
        return c & 0xFFFFFF;
    }

    CRoom room;
};
} // namespace

TEST_F(BackgroundWindow, TiledRepeatsFromItsPositionOverTheRoomOnly) {
    // The same picture with a texture of its own and on the page.
    TBitmap bitmap;
    bitmap.SetWidth(2);
    bitmap.SetHeight(2);
    auto* px = (uint32_t*)bitmap.Lock(0, nullptr, nullptr);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) px[j * 2 + i] = 0xFF000000u | T(i, j);
    const int32_t own = Background_CreateEmpty();
    Background_Data(own)->CreateFromBitmap(&bitmap, false, false, false, true);
    const int32_t paged = Background_CreateEmpty();
    Background_Data(paged)->LoadFromItem(&item, false, false, false);
    ASSERT_EQ(Background_GetWidth(paged), 2);

    for (int32_t index : {own, paged}) {
        SCOPED_TRACE(index == own ? "own texture" : "page item");
        // Placed at (1, 2): pixel (x, y) shows texel ((x - 1) mod 2, (y - 2) mod 2).
        const std::vector<uint8_t> p = DrawTiled(index, 1, 2);
        for (int y = 0; y < RoomH; y += 5)
            for (int x = 0; x < RoomW; x += 3)
                ASSERT_EQ(At(p, x, y), T((x + 1) % 2, y % 2)) << x << "," << y;
        EXPECT_EQ(At(p, RoomW - 1, RoomH - 1), T(0, 1));
        EXPECT_EQ(At(p, RoomW, 0), T(1, 0)); // the copy at RoomW - 1 reaches past the room
        EXPECT_EQ(At(p, RoomW + 1, 0), 0u);
        EXPECT_EQ(At(p, 0, RoomH), 0u);
        EXPECT_EQ(At(p, W - 1, H - 1), 0u);
    }
}

TEST_F(BackgroundWindow, TextureAndUVsNameThePageItemOrTheOwnTexture) {
    const int32_t paged = Background_CreateEmpty();
    Background_Data(paged)->LoadFromItem(&item, false, false, false);
    const int32_t own = Background_CreateEmpty();
    Background_Data(own)->CreateColour(3, 3, 0xFFFFFF, false);
    auto call = [](BuiltinFunction f, int32_t index, ScriptValue* result) {
        ScriptValue arg{};
        arg.real = index;
        f(result, nullptr, nullptr, 1, &arg);
    };
    auto uvs = [&](int32_t index) {
        ScriptValue result{};
        call(F_BackgroundGetUVs, index, &result);
        std::vector<double> out;
        for (int32_t i = 0; i < 4; ++i) {
            ScriptValue e{};
            Code_GetArrayElement(&e, &result, i);
            out.push_back(e.real);
        }
        Code_FreeValue(&result);
        return out;
    };
    ScriptValue handle{};
    call(F_BackgroundGetTexture, paged, &handle);
    EXPECT_EQ(TexturePage_Find(int32_t(handle.real)), &item);
    call(F_BackgroundGetTexture, own, &handle);
    EXPECT_EQ(handle.real, Background_Data(own)->Texture());
    EXPECT_TRUE(Texture_Exists(int32_t(handle.real)));

    // Measured by the device textures' sizes, which may be larger than the images.
    const TextureM* pageTexture = Texture_GetDeviceTexture(page);
    const TextureM* ownTexture = Texture_GetDeviceTexture(Background_Data(own)->Texture());
    ASSERT_TRUE(pageTexture && ownTexture);
    const double pw = pageTexture->Width(), ph = pageTexture->Height();
    EXPECT_EQ(uvs(paged), (std::vector<double>{4 / pw, 2 / ph, 6 / pw, 4 / ph}));
    EXPECT_EQ(uvs(own), (std::vector<double>{0, 0, float(3 / double(ownTexture->Width())),
                                             float(3 / double(ownTexture->Height()))}));
}

TEST_F(BackgroundWindow, ACopyOfAPagedBackgroundOwnsItsPictureWithTheTrimmedMarginsClear) {
    // The same 2 x 2 picture trimmed out of a 4 x 3 frame at (1, 1).
    static TexturePageEntry trimmed{4, 2, 2, 2, 1, 1, 2, 2, 4, 3, 0};
    trimmed.page = int16_t(page);
    const int32_t plain = Background_CreateEmpty();
    Background_Data(plain)->LoadFromItem(&item, false, false, false);
    const int32_t framed = Background_CreateEmpty();
    Background_Data(framed)->LoadFromItem(&trimmed, true, false, false);

    const int32_t copy = Background_Duplicate(plain);
    const CBackground* c = Background_Data(copy);
    ASSERT_NE(c->Bitmap(), nullptr);
    EXPECT_EQ(c->PageItem(), nullptr);
    EXPECT_EQ(c->GetPageItem(), c->Texture());
    EXPECT_GE(c->Texture(), 0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_EQ(c->Bitmap()->GetPixel(i, j), 0xFF000000u | T(i, j)) << i << "," << j;
    // It draws as its source does, from its own texture.
    EXPECT_EQ(DrawTiled(copy, 1, 2), DrawTiled(plain, 1, 2));

    const CBackground* f = Background_Data(Background_Duplicate(framed));
    ASSERT_NE(f->Bitmap(), nullptr);
    EXPECT_EQ(f->GetWidth(), 4);
    EXPECT_EQ(f->GetHeight(), 3);
    EXPECT_TRUE(f->GetTransparent());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(f->Bitmap()->GetPixel(x, y), inside ? 0xFF000000u | T(x - 1, y - 1) : 0u) << x << "," << y;
        }
    // A background with a picture of its own is not copied again.
    CBackground* own = Background_Data(copy);
    EXPECT_FALSE(own->CopyPageToBitmap());
}

TEST_F(BackgroundWindow, ScreenAndSurfaceRectanglesBecomeBackgrounds) {
    auto call = [](BuiltinFunction f, std::vector<double> values) {
        std::vector<ScriptValue> args(values.size());
        for (size_t i = 0; i < values.size(); ++i) args[i].real = values[i];
        ScriptValue result{};
        f(&result, nullptr, nullptr, int32_t(args.size()), args.data());
        return int32_t(result.real);
    };
    auto pixel = [](int32_t index, int x, int y) { return Background_Data(index)->Bitmap()->GetPixel(x, y); };
    // The page drawn whole at (10, 6): its blue border around the picture at (14, 8).
    const std::vector<int32_t> port(Draw_CurrentPortRect, Draw_CurrentPortRect + 4);
    int32_t fromScreen = -1, cut = -1, past = -1, empty = -1;
    Graphics_BeginFrame();
    Graphics_SetViewport(0, 0, W, H);
    Graphics_SetViewProjection(0, 0, W, H, 0);
    Graphics_Clear(0xFF000000, 1);
    Texture_Draw(page, 10, 6);
    const int32_t whole[4] = {0, 0, W, H};
    std::copy(whole, whole + 4, Draw_CurrentPortRect);
    fromScreen = call(F_BackgroundCreateFromScreen, {13, 7, 4, 4, 0, 0.5});
    empty = call(F_BackgroundCreateFromScreen, {13, 7, 0, 4, 0, 0});
    // A port of 16 x 10 cuts the rectangle to its size, wherever the port lies.
    const int32_t small[4] = {20, 20, 36, 30};
    std::copy(small, small + 4, Draw_CurrentPortRect);
    cut = call(F_BackgroundCreateFromScreen, {13, 7, 8, 8, 0, 0});
    past = call(F_BackgroundCreateFromScreen, {16, 0, 4, 4, 0, 0});
    Graphics_EndFrame(true);
    std::copy(port.begin(), port.end(), Draw_CurrentPortRect);

    ASSERT_NE(Background_Data(fromScreen)->Bitmap(), nullptr);
    EXPECT_EQ(Background_GetWidth(fromScreen), 4);
    EXPECT_FALSE(Background_Data(fromScreen)->GetSmooth()); // 0.5 is not set for these flags
    EXPECT_FALSE(Background_Data(fromScreen)->GetPreload());
    EXPECT_EQ(pixel(fromScreen, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(fromScreen, 1, 1), 0xFF000000u | T(0, 0));
    EXPECT_EQ(pixel(fromScreen, 2, 2), 0xFF000000u | T(1, 1));
    EXPECT_EQ(pixel(fromScreen, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(Background_GetWidth(cut), 3);
    EXPECT_EQ(Background_GetHeight(cut), 3);
    EXPECT_EQ(pixel(cut, 1, 1), 0xFF000000u | T(0, 0));
    // An empty rectangle still gives a new, empty background.
    for (int32_t index : {empty, past}) {
        EXPECT_TRUE(Background_Exists(index));
        EXPECT_EQ(Background_GetWidth(index), 0);
        EXPECT_EQ(Background_Data(index)->Bitmap(), nullptr);
    }

    // A surface holding the page: its rectangle with the background colour removed.
    const int32_t s = Surface_Create(8, 8);
    ASSERT_GE(s, 0);
    Graphics_BeginFrame();
    ASSERT_TRUE(Surface_SetTarget(0, s));
    Graphics_Clear(0xFF000000, 1);
    Texture_Draw(page, 0, 0);
    Surface_ResetTarget();
    Graphics_EndFrame(true);
    const int32_t fromSurface = call(F_BackgroundCreateFromSurface, {double(s), 3, 1, 4, 4, 1, 0});
    ASSERT_NE(Background_Data(fromSurface)->Bitmap(), nullptr);
    EXPECT_EQ(Background_GetWidth(fromSurface), 4);
    EXPECT_TRUE(Background_Data(fromSurface)->GetTransparent());
    // The bottom-left pixel's colour (the blue border) is gone; the picture stays.
    EXPECT_EQ(pixel(fromSurface, 0, 0) >> 24, 0u);
    EXPECT_EQ(pixel(fromSurface, 1, 1), 0xFF000000u | T(0, 0));
    EXPECT_EQ(Background_GetWidth(call(F_BackgroundCreateFromSurface, {99, 0, 0, 4, 4, 0, 0})), 0);
    Surface_Free(s);
}
