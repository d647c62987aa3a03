// The profiler on a clock the test moves, and the overlay's tap sequences through the input
// state (no device: nothing is drawn).
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/IO/IO_Services.h"

#include <gtest/gtest.h>

namespace {
uint64_t g_now = 0;
uint64_t Now() { return g_now; }
void Sleep(uint64_t) {}
const CommonClockSource kClock{Now, Sleep};

struct Profiler_ : ::testing::Test {
    void SetUp() override {
        Common_SetClockSource(&kClock);
        g_now = 1000000;
        Profiler_Reset();
        Graphics_Frame.presentMicroseconds = 0;
        GraphicsDevice& d = Graphics_Device;
        d.baseWidth = d.drawingWidth = 640;
        d.baseHeight = d.drawingHeight = 480;
        IO_Clear();
    }
    void TearDown() override {
        Common_SetClockSource(nullptr);
        Profiler_Reset();
        Graphics_Device = GraphicsDevice();
        IO_Clear();
    }
    // One frame that lasts us microseconds; body runs inside it.
    template <class F>
    static void Frame(uint64_t us, F body) {
        Profiler_StartFrame();
        body();
        g_now += us;
        Profiler_EndFrame();
    }
    static void Frame(uint64_t us) {
        Frame(us, [] {});
    }
    // A click released at (x, y) of the window, seen by the next frame's end.
    static void Tap(int32_t x, int32_t y) {
        IO_MouseMove(x, y);
        IO_MouseDown(1);
        IO_Update();
        IO_MouseUp(1);
        IO_Update();
        Frame(16666);
    }
    // The centre of a cell of the 10 x 10 grid over the 640 x 480 picture.
    static void TapCell(uint32_t entry) { Tap(int32_t(entry & 0xFF) * 64 + 32, int32_t(entry >> 8 & 0xFF) * 48 + 24); }
};
} // namespace

TEST_F(Profiler_, FrameRateOfTheLastFrameIncludesThePresent) {
    Frame(20000);
    EXPECT_FLOAT_EQ(Profiler_GetLastFps(), 50);
    Graphics_Frame.presentMicroseconds = 5000;
    Frame(20000);
    EXPECT_FLOAT_EQ(Profiler_GetLastFps(), 40);
    // A phase left open (a step that ended early for a room change) still ends with the frame.
    Graphics_Frame.presentMicroseconds = 0;
    Frame(25000, [] { Profiler_Begin(0xFF0000FFu, "Update"); });
    EXPECT_FLOAT_EQ(Profiler_GetLastFps(), 40);
    EXPECT_EQ(Profiler_Marker(1)->end, Profiler_Marker(0)->end);
    // A frame that took no time at all counts as 1 us, not as a division by zero.
    Frame(0);
    EXPECT_FLOAT_EQ(Profiler_GetLastFps(), 1000000);
}

TEST_F(Profiler_, StatisticsStartAfterTheFirst101Frames) {
    for (int i = 0; i < 101; ++i) Frame(10000);
    ProfilerStats s = Profiler_GetStats();
    EXPECT_EQ(s.frames, 101);
    EXPECT_EQ(s.minFps, 2147483647);
    EXPECT_EQ(s.maxFps, -2147483647 - 1);
    EXPECT_EQ(s.averageFps, 30);
    Frame(20000);
    Frame(10000);
    Frame(40000);
    s = Profiler_GetStats();
    EXPECT_EQ(s.minFps, 25);
    EXPECT_EQ(s.maxFps, 100);
    EXPECT_EQ(s.averageFps, 47); // ((30 + 50) / 2 + 100) / 2 = 70, then (70 + 25) / 2
}

TEST_F(Profiler_, MarkersAndTheirBars) {
    // Only "Total": one bar from 0 to the frame's length (the picture spans 1/15 s).
    Frame(25000);
    ASSERT_EQ(Profiler_MarkerCount(), 1);
    EXPECT_STREQ(Profiler_Marker(0)->name, "Total");
    float x1, x2;
    Profiler_BarExtent(*Profiler_Marker(0), &x1, &x2);
    EXPECT_FLOAT_EQ(x1, 0);
    EXPECT_NEAR(x2, 240, 0.01);
    // A marker of 1/30 s spans half the picture, starting where it was opened.
    Frame(40000, [] {
        g_now += 5000;
        Profiler_Begin(0xFF00FF00u, "Update");
        g_now += 33333;
        Profiler_End();
    });
    ASSERT_EQ(Profiler_MarkerCount(), 2);
    Profiler_BarExtent(*Profiler_Marker(1), &x1, &x2);
    EXPECT_NEAR(x1, 48, 0.01);
    EXPECT_NEAR(x2 - x1, 320, 0.01);
}

TEST_F(Profiler_, MarkersPast1024AreNotRecorded) {
    Frame(1000, [] {
        for (int i = 1; i < PROFILER_MAX_MARKERS; ++i) {
            ASSERT_NE(Profiler_Begin(0xFFFFFFFFu, "Inner"), nullptr);
            Profiler_End();
        }
        ProfilerMarker* outer = const_cast<ProfilerMarker*>(Profiler_Marker(1));
        EXPECT_EQ(Profiler_Begin(0xFFFFFFFFu, "Lost"), nullptr);
        g_now += 7;
        Profiler_End(); // closes "Total", the marker still open
        EXPECT_EQ(Profiler_Marker(0)->end, g_now);
        EXPECT_NE(outer->end, g_now);
    });
    EXPECT_EQ(Profiler_MarkerCount(), PROFILER_MAX_MARKERS);
}

TEST_F(Profiler_, TapSequencesOpenTheBandAndItsButtons) {
    for (uint32_t t : DebugOverlay_OpenTaps) {
        EXPECT_FALSE(DebugOverlayFlags & OVERLAY_OPEN);
        TapCell(t);
    }
    EXPECT_EQ(DebugOverlayFlags, OVERLAY_OPEN);
    for (uint32_t t : DebugOverlay_FpsTaps) TapCell(t);
    EXPECT_EQ(DebugOverlayFlags, OVERLAY_OPEN | OVERLAY_FPS_BUTTON);
    Tap(40, 18); // the FPS button
    EXPECT_TRUE(DebugOverlayFlags & OVERLAY_BARS);
    Tap(600, 88); // CLOSE: the band and its button go, the bars stay
    EXPECT_EQ(DebugOverlayFlags, OVERLAY_BARS);
}

TEST_F(Profiler_, AWrongTapStartsOverATapOffTheGridChangesNothing) {
    TapCell(DebugOverlay_OpenTaps[0]);
    TapCell(DebugOverlay_OpenTaps[1]);
    EXPECT_EQ(DebugOverlay_TapState, 2);
    Tap(-100, 100); // left of the picture (in the letterbox)
    Tap(100, 500); // below it
    EXPECT_EQ(DebugOverlay_TapState, 2);
    TapCell(0x000404); // the middle, not the next corner
    EXPECT_EQ(DebugOverlay_TapState, 0);
    for (uint32_t t : DebugOverlay_OpenTaps) TapCell(t);
    EXPECT_TRUE(DebugOverlayFlags & OVERLAY_OPEN);
}
