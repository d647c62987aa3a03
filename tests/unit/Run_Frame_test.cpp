// Frame pacing on a fake clock, the fps count, the present rule and the end requests.
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Support/Support_Services.h"

#include <gtest/gtest.h>

namespace {
// Time moves only by sleeping and by one microsecond per reading, so the spin ends.
struct FakeClock {
    static inline uint64_t now = 0;
    static inline uint64_t slept = 0;
    static uint64_t Now() { return now++; }
    static void Sleep(uint64_t us) {
        slept += us;
        now += us;
    }
};
const CommonClockSource kFake{FakeClock::Now, FakeClock::Sleep};

struct FrameLoop : ::testing::Test {
    void SetUp() override {
        Common_SetClockSource(&kFake);
        FakeClock::now = 1000000;
        FakeClock::slept = 0;
        Run_Room = nullptr;
        RunGlobal_Init();
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        GR_D3D_Init(nullptr, 640, 480, 0);
        Graphics_FrameCounts = {};
    }
    void TearDown() override {
        EndGame();
        Common_SetClockSource(nullptr);
        RunGlobal_Free();
        Graphics_Shutdown();
        Run_Room = nullptr;
    }
    // The previous frame was due at `due`; this frame begins `work` microseconds later.
    uint64_t FrameAfterWork(uint64_t due, uint64_t work) {
        Run_FrameClock.previousTarget = due;
        FakeClock::now = due + work;
        FakeClock::slept = 0;
        Run_Frame();
        return Run_FrameClock.previousTarget;
    }
};
} // namespace

TEST(FrameWait, Arithmetic) {
    EXPECT_EQ(Run_FrameWait(10000, 0, 60), 6666u);
    EXPECT_EQ(Run_FrameWait(40000, 0, 60), 0u);
    EXPECT_EQ(Run_FrameWait(0, 0, 1), 1000000u);
    EXPECT_EQ(Run_FrameWait(500, 0, 1), 999500u);
}

TEST_F(FrameLoop, WaitsThePeriodLessTheWork) {
    const uint64_t due = 5000000;
    uint64_t target = FrameAfterWork(due, 10000);
    EXPECT_EQ(target, due + 16666);              // due one period after the previous due time
    EXPECT_EQ(FakeClock::slept, 6666u - 1000u);  // all but the last millisecond asleep
    EXPECT_GE(FakeClock::now, due + 16666);      // and the rest spun

    // A frame 40 ms late waits nothing; the next one is due a period after this one's due time.
    target = FrameAfterWork(target, 40000);
    EXPECT_EQ(FakeClock::slept, 0u);
    EXPECT_EQ(target, due + 16666 + 40000);
}

TEST_F(FrameLoop, RoomSpeedZeroIsOne) {
    CRoom room;
    room.m_speed = 0;
    Run_Room = &room;
    uint64_t target = FrameAfterWork(3000000, 0);
    EXPECT_EQ(room.m_speed, 1);
    EXPECT_EQ(target, 3000000u + 1000000u);
    EXPECT_EQ(Run_Frame(), 1);
    Run_Room = nullptr; // the room ends with this scope, before TearDown ends the game
}

TEST_F(FrameLoop, ClockResetMakesNowTheTarget) {
    Run_FrameClock.previousTarget = 9000000;
    FakeClock::now = 2000000; // earlier than the previous target
    Run_Frame();
    EXPECT_EQ(Run_FrameClock.previousTarget, 2000000u + 16666u);
}

TEST_F(FrameLoop, FpsChangesOnlyOnWholeSeconds) {
    FakeClock::now = 0; // the engine clock starts at 0
    Run_EnterMainLoop();
    Run_FramesPerSecond = -1;
    // 60 frames due within the first second of the clock: the count is not shown yet.
    uint64_t due = Run_FrameClock.previousTarget;
    int boundaries = 0;
    for (int i = 0; i < 200; ++i) {
        due = FrameAfterWork(due, 0);
        if (i > 0 && Run_FrameClock.frameCounter == 1) { // the count was taken and restarted this frame
            ++boundaries;
            EXPECT_LT(due % 1000000, 16667u) << "fps taken inside a second at " << due;
        } else if (boundaries == 0) {
            EXPECT_EQ(Run_FramesPerSecond, -1) << "fps changed inside the first second";
        }
    }
    EXPECT_EQ(boundaries, 3); // 200 frames at 60 fps cross three second boundaries
    EXPECT_GE(Run_FramesPerSecond, 59);
    EXPECT_LE(Run_FramesPerSecond, 61);
}

TEST_F(FrameLoop, PresentRuleAndRequests) {
    struct Case {
        int32_t request;
        bool drawEnabled;
        bool presented;
        bool running;
        int returns;
    } cases[] = {
        {ROOM_CHANGE_NONE, true, true, true, 60},
        {ROOM_CHANGE_NONE, false, false, true, 60},
        {ROOM_CHANGE_END, true, true, false, 60},
        {ROOM_CHANGE_FATAL, true, true, false, 60},
        {ROOM_CHANGE_RESTART, true, true, true, 60},
        // A change to another room is not presented; room 3 is not in the file, so it is a
        // blank room at the default speed.
        {3, true, false, true, 30},
    };
    for (const Case& c : cases) {
        RunGlobal.running = 1;
        RunGlobal.drawEnabled = c.drawEnabled;
        Graphics_FrameCounts = {};
        int served = Debug_ServerStepCount;
        int ticks = Sound_TickCount;
        // Run_Step is where a request is made; set it before the frame as the step would.
        Run_RoomChangeRequest = c.request;
        int speed = Run_Frame();
        EXPECT_EQ(Graphics_FrameCounts.presented, c.presented ? 1 : 0) << c.request;
        EXPECT_EQ(RunGlobal.running != 0, c.running) << c.request;
        EXPECT_EQ(speed, c.returns);
        EXPECT_EQ(Sound_TickCount, ticks + 1);
        // An ended run does not serve the debugger in that frame.
        EXPECT_EQ(Debug_ServerStepCount, served + (c.running ? 1 : 0)) << c.request;
    }
}

TEST_F(FrameLoop, PausedFramesWaitTickAndServeButDoNotStep) {
    RunGlobal.running = 1;
    RunGlobal.paused = 1;
    Run_RoomChangeRequest = ROOM_CHANGE_END;
    int ticks = Sound_TickCount, served = Debug_ServerStepCount;
    Run_Frame();
    EXPECT_EQ(Graphics_FrameCounts.begun, 0);
    EXPECT_EQ(RunGlobal.running, 1); // the request waits until the game runs again
    EXPECT_EQ(Sound_TickCount, ticks + 1);
    EXPECT_EQ(Debug_ServerStepCount, served + 1);
}

TEST(CommonWait, SleepsAllButTheLastMillisecondAndCaps) {
    Common_SetClockSource(&kFake);
    struct Case {
        uint64_t wait, slept;
    } cases[] = {{1500, 0}, {16666, 15666}, {10000000, 2999000}, {0, 0}};
    for (const Case& c : cases) {
        FakeClock::now = 100;
        FakeClock::slept = 0;
        Common_WaitMicroseconds(c.wait);
        EXPECT_EQ(FakeClock::slept, c.slept) << c.wait;
        uint64_t expected = 100 + (c.wait > 3000000 ? 3000000 : c.wait);
        EXPECT_GE(FakeClock::now, expected) << c.wait;
        EXPECT_LE(FakeClock::now, expected + 3) << c.wait;
    }
    Common_SetClockSource(nullptr);
}
