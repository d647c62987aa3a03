// draw_getpixel on the game window under Xvfb: what a script reads back at a room position is
// what was drawn there, wherever the view stands, also where a float holds only every 8th or
// 64th room pixel.
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Services.h"
#include "window/Device_Window.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr int W = 160, H = 160;
// Script colours (0xBBGGRR).
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00;

struct ScreenGrab : BuiltinTest {
    static inline bool ready = false;

    static void SetUpTestSuite() {
        int32_t id;
        if (!Code_Function_Find("draw_rectangle", &id)) Primitive_RegisterFunctions();
        ready = Test_OpenDeviceWindow("Read-back test", W, H);
        if (!ready) return;
        Graphics_SetScreenSize(W, H);
    }
    static void TearDownTestSuite() { Test_CloseDeviceWindow(); }
    void SetUp() override {
        BuiltinTest::SetUp();
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
    }
    void TearDown() override {
        Graphics_ClearViewMapping(0);
        BuiltinTest::TearDown();
    }
};
} // namespace

// A red rectangle from the view's corner + (100, 100) to + (140, 140), both corners inclusive,
// on green; view 0 of the view's size fills the window, as the run loop draws and maps it.
TEST_F(ScreenGrab, DrawGetpixelReadsWhatWasDrawnAtAnyViewPosition) {
    struct Probe {
        double x, y; // from the view's corner
        int32_t colour;
    };
    const std::vector<Probe> probes = {
        {100, 100, kRed},  {140, 140, kRed},   {120.4, 139.6, kRed}, {99, 100, kGreen},
        {100, 99, kGreen}, {141, 140, kGreen}, {140, 141, kGreen},   {99.4, 120, kGreen},
    };
    const double corners[][2] = {{0, 0}, {1e8, 1e8}, {1e9, 1e9}, {-1e9, 1e8}};
    for (const auto& corner : corners) {
        const double vx = corner[0], vy = corner[1];
        SCOPED_TRACE(testing::Message() << "view at " << vx << ", " << vy);
        Graphics_SetViewMapping(0, 0, 0, W, H, int32_t(vx), int32_t(vy), W, H, 0, -1);
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, W, H);
        Graphics_SetViewProjection(vx, vy, W, H, 0);
        Graphics_Clear(0xFF00FF00, 1);
        Call(F_DrawSetColour, {kRed});
        CallNamed("draw_rectangle", {vx + 100, vy + 100, vx + 140, vy + 140, 0});
        Graphics_EndFrame(true);
        for (const Probe& p : probes)
            EXPECT_EQ(Call(F_DrawGetpixel, {vx + p.x, vy + p.y}).Real(), p.colour)
                << "at + " << p.x << ", " << p.y;
    }
    EXPECT_TRUE(Quiet());
}
