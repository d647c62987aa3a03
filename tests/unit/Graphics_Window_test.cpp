// Window positions to room positions through the view-mapping table and the letterbox; the
// frame's sizes come from a fixture instead of a device.
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Services.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
WindowMetrics g_metrics;
WindowMetrics Metrics() { return g_metrics; }

struct View {
    int32_t index;
    int32_t portX, portY, portWidth, portHeight, viewX, viewY, viewWidth, viewHeight;
    float angle;
};

struct ViewMapping_ : ::testing::Test {
    void SetUp() override {
        g_metrics = WindowMetrics();
        Graphics_WindowMetrics = Metrics;
        Graphics_ClearViewMappings();
        Graphics_SetPortScale(1, 1);
        IO_Clear();
    }
    void TearDown() override {
        Graphics_WindowMetrics = Graphics_CurrentWindowMetrics;
        Graphics_ClearViewMappings();
        IO_Clear();
    }
    static void Frame(int32_t baseW, int32_t baseH, int32_t clientW, int32_t clientH, int32_t lx = 0, int32_t ly = 0) {
        g_metrics.baseWidth = baseW, g_metrics.baseHeight = baseH;
        g_metrics.clientWidth = clientW, g_metrics.clientHeight = clientH;
        g_metrics.letterboxX = lx, g_metrics.letterboxY = ly;
    }
    static void Add(const View& v) {
        Graphics_SetViewMapping(v.index, v.portX, v.portY, v.portWidth, v.portHeight, v.viewX, v.viewY, v.viewWidth,
                                v.viewHeight, v.angle, -1);
    }
    static void Mouse(int32_t x, int32_t y) {
        IO_MouseMove(x, y);
        IO_Update();
    }
};
} // namespace

TEST_F(ViewMapping_, WithoutViewsTheRoomIsStretchedOverThePicture) {
    Frame(800, 608, 800, 608);
    g_metrics.roomCurrent = true, g_metrics.roomWidth = 3200, g_metrics.roomHeight = 2432;
    Mouse(400, 304);
    EXPECT_EQ(Graphics_GetMouseX(0), 1600);
    EXPECT_EQ(Graphics_GetMouseY(0), 1216);
    // Without a room the window position is the room position; other devices read 0.
    g_metrics.roomCurrent = false;
    EXPECT_EQ(Graphics_GetMouseX(0), 400);
    EXPECT_EQ(Graphics_GetMouseX(5), 0);
    EXPECT_EQ(Graphics_GetMouseY(-1), 0);
}

// A 640 x 480 picture shown in a 1000 x 600 client keeps its shape: 100-pixel borders left and
// right, scaled by 0.8. The views map from the picture, the borders taken off first.
TEST_F(ViewMapping_, ThroughALetterboxedScaledPicture) {
    struct Case {
        const char* what;
        std::vector<View> views;
        float scaleX, scaleY;
        int32_t mouseX, mouseY;
        int32_t roomX, roomY;
    } cases[] = {
        {"one view at half size", {{0, 0, 0, 640, 480, 100, 50, 320, 240, 0}}, 1, 1, 500, 300, 260, 170},
        {"picture's top-left", {{0, 0, 0, 640, 480, 100, 50, 320, 240, 0}}, 1, 1, 100, 0, 100, 50},
        {"a port placed right", {{0, 320, 0, 320, 480, 0, 0, 320, 480, 0}}, 1, 1, 500, 300, 0, 240},
        {"overlapping views: the higher one wins",
         {{0, 0, 0, 640, 480, 0, 0, 640, 480, 0}, {1, 0, 0, 640, 480, 1000, 1000, 640, 480, 0}}, 1, 1, 500, 300,
         1320, 1240},
        {"inside no view: the lowest view in use, outside it",
         {{2, 0, 0, 320, 240, 0, 0, 320, 240, 0}, {5, 320, 240, 320, 240, 500, 500, 320, 240, 0}}, 1, 1, 150, 450,
         40, 360},
        {"rotated 90 degrees: the port's centre is the view's centre",
         {{0, 0, 0, 640, 480, 100, 100, 200, 100, 90}}, 1, 1, 500, 300, 200, 150},
        {"rotated 90 degrees: off centre", {{0, 0, 0, 640, 480, 0, 0, 640, 480, 90}}, 1, 1, 580, 300, 320, 304},
        {"port scale 2: ports span twice the picture", {{0, 0, 0, 640, 480, 0, 0, 640, 480, 0}}, 2, 2, 500, 300,
         160, 120},
        {"a view far out, where floats hold no pixels",
         {{0, 0, 0, 640, 480, 999999456, -2147483647 - 1, 320, 240, 0}}, 1, 1, 500, 300, 999999616, -2147483528},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graphics_ClearViewMappings();
        Graphics_SetPortScale(c.scaleX, c.scaleY);
        Frame(640, 480, 1000, 600, 100, 0);
        for (const View& v : c.views) Add(v);
        Mouse(c.mouseX, c.mouseY);
        EXPECT_EQ(Graphics_GetMouseX(0), c.roomX);
        EXPECT_EQ(Graphics_GetMouseY(0), c.roomY);
    }
}

// The mouse standing still reads anew whatever it is mapped through: a view moved, the port
// scale changed, a view gone, the picture's size.
TEST_F(ViewMapping_, AStillMouseFollowsEveryChangeOfItsMapping) {
    Frame(640, 480, 640, 480);
    Add({0, 0, 0, 640, 480, 100, 0, 640, 480, 0});
    Mouse(200, 100);
    EXPECT_EQ(Graphics_GetMouseX(0), 300);
    Add({0, 0, 0, 640, 480, 500, 0, 640, 480, 0});
    EXPECT_EQ(Graphics_GetMouseX(0), 700) << "the view moved";
    Graphics_SetPortScale(2, 2);
    EXPECT_EQ(Graphics_GetMouseX(0), 600) << "the port scale";
    Graphics_SetPortScale(1, 1);
    Frame(640, 480, 1280, 960);
    EXPECT_EQ(Graphics_GetMouseY(0), 50) << "the window twice the picture";
    Graphics_ClearViewMapping(0);
    EXPECT_EQ(Graphics_GetMouseX(0), 200) << "no view: the window position";
}

TEST_F(ViewMapping_, TheTableAndItsCount) {
    Frame(640, 480, 640, 480);
    Add({3, 0, 0, 640, 480, 0, 0, 640, 480, 0});
    Add({3, 0, 0, 640, 480, 0, 0, 640, 480, 0}); // set again: still one
    Add({32, 0, 0, 640, 480, 0, 0, 640, 480, 0});
    Add({-1, 0, 0, 640, 480, 0, 0, 640, 480, 0});
    EXPECT_EQ(Graphics_ViewMappingsInUse(), 1);
    Graphics_ClearViewMapping(3);
    Graphics_ClearViewMapping(3);
    Graphics_ClearViewMapping(40);
    EXPECT_EQ(Graphics_ViewMappingsInUse(), 0);
}

TEST_F(ViewMapping_, OneViewsMouseAndRoomToScreen) {
    Frame(640, 480, 640, 480);
    Add({1, 320, 0, 320, 240, 1000, 0, 640, 480, 0});
    Mouse(400, 100);
    EXPECT_EQ(Graphics_GetViewMouseX(1), 1160);
    EXPECT_EQ(Graphics_GetViewMouseY(1), 200);
    // A view that is not in use, or out of the table, reads 0.
    EXPECT_EQ(Graphics_GetViewMouseX(0), 0);
    EXPECT_EQ(Graphics_GetViewMouseY(32), 0);
    int32_t x = -1, y = -1;
    Graphics_RoomToScreen(1, 1160, 200, &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 100);
    Graphics_RoomToScreen(0, 12.5f, 13.5f, &x, &y); // no entry: the position rounded, halves to even
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 14);
}

TEST_F(ViewMapping_, WindowToGameUndoesTheLetterboxAndTheScale) {
    Frame(640, 480, 1000, 600, 100, 0);
    int32_t x = -1, y = -1;
    Graphics_WindowToGame(500, 300, &x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    Graphics_WindowToGame(50, 0, &x, &y); // in the border: left of the picture
    EXPECT_EQ(x, -40);
}

// A minimised window has no client area: nothing maps, nothing divides by zero.
TEST_F(ViewMapping_, AMinimisedWindowMapsNothing) {
    Frame(640, 480, 0, 0);
    Mouse(10, 10);
    EXPECT_EQ(Graphics_GetMouseX(0), 0);
    Add({0, 0, 0, 640, 480, 0, 0, 640, 480, 0});
    EXPECT_EQ(Graphics_GetMouseY(0), 0);
    int32_t x = 7, y = 7;
    Graphics_WindowToGame(10, 10, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
}
