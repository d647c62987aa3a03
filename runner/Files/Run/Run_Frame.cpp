// Run_Frame: the frame loop. Each frame is due one period after the previous frame was due,
// so a late frame does not push the following ones back.
#include "Files/Run/Run_Frame.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Services.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Support/Support_Services.h"

// Paces frames to the room speed. Run_Frame waits out the rest of the period, measured from the
// previous frame's due time, and ticks sound. Unless paused, it then steps and draws, and acts on
// the room-change request the step left. Run_EnterMainLoop resets the shared Run_FrameClock, and
// the run-control calls switch RunGlobal's running and paused flags.
int32_t Run_RoomChangeRequest = ROOM_CHANGE_NONE;
int32_t Run_FramesPerSecond = 0;
uint64_t Run_StepClock = 0;
RunFrameClock Run_FrameClock;

namespace {
// At least 1, so Run_FrameWait never divides by zero; 60 when there is no room.
int RoomSpeed() {
    if (!Run_Room) return 60;
    return Run_Room->m_speed < 1 ? 1 : Run_Room->m_speed;
}

// Acts on the request a step left; false when it ended the run.
bool ActOnRoomChange() {
    // RESTART ends and restarts the whole game, a room index leaves the current room for that one,
    // and ROOM_CHANGE_NONE does nothing.
    int32_t request = Run_RoomChangeRequest;
    if (request == ROOM_CHANGE_END || request == ROOM_CHANGE_FATAL) {
        RunGlobal.running = 0;
        return false;
    }
    if (request == ROOM_CHANGE_RESTART) {
        EndGame();
        StartGame();
    } else if (request >= 0) {
        Run_EndRoom(false);
        Run_GotoRoom(request, false);
    }
    return true;
}
} // namespace

// At speed 60 the period is 16666 us: 5000 us after the previous target the wait is 11666 us, and
// 20000 us after it the wait is 0.
uint64_t Run_FrameWait(uint64_t now, uint64_t previousTarget, int speed) {
    double wait = 1000000.0 / speed - (double(now) - double(previousTarget));
    if (wait < 0) wait = 0;
    uint64_t us = uint64_t(wait);
    return us > 1000000u ? 1000000u : us;
}

int Run_Frame() {
    RunFrameClock& clock = Run_FrameClock;
    uint64_t now = Common_TimeMicroseconds();
    if (now < clock.previousTarget) clock.previousTarget = now;
    if (Run_Room && Run_Room->m_speed <= 0) Run_Room->m_speed = 1;

    uint64_t wait = Run_FrameWait(now, clock.previousTarget, RoomSpeed());
    Common_Wait(wait);
    // The next wait counts from this due time, so the step's own duration comes out of the next
    // period instead of pushing frames back.
    uint64_t target = now + wait;
    clock.previousTarget = target;

    if (target < clock.secondStart) clock.secondStart = target;
    // Publishes the count when the target enters a new whole second, e.g. going from 2.99 s to
    // 3.005 s.
    if (target / 1000000u > clock.secondStart / 1000000u) {
        Run_FramesPerSecond = clock.frameCounter;
        clock.frameCounter = 0;
        clock.secondStart = target;
    }
    ++clock.frameCounter;

    Sound_Tick();

    if (!RunGlobal.paused) {
        if (Graphics_DisplayResetRequest) {
            Graphics_DisplayResetRequest = false;
            Graphics_ResetDevice();
        }
        Graphics_BeginFrame();
        Run_Step();
        IO_DrawVirtualButtons();
        // Presents unless a room index is requested; the end, restart and fatal values are
        // negative and still present.
        Graphics_EndFrame(Run_RoomChangeRequest < 0 && RunGlobal.drawEnabled);
        if (!ActOnRoomChange()) return 60;
    }

    Debug_ServerStep();
    return RoomSpeed();
}

void Run_EnterMainLoop() {
    Common_StartTimer();
    uint64_t now = Common_TimeMicroseconds();
    Run_FrameClock.previousTarget = now;
    Run_FrameClock.secondStart = now;
    Run_FrameClock.frameCounter = 0;
    Run_FramesPerSecond = 0;
    PumpMessages();
    TraceConsole->Output("**********************************.\n");
    TraceConsole->Output("Entering main loop.\n");
    TraceConsole->Output("**********************************.\n");
    Run_StepClock = now;
}

void Run_Start() {
    if (!RunGlobal.running) {
        RunGlobal.running = 1;
        StartGame();
    }
    RunGlobal.running = 1;
    RunGlobal.paused = 0;
    Run_EnterMainLoop();
}

void Run_Quit() {
    RunGlobal.running = 0;
    RunGlobal.paused = 0;
    // In debug mode the game is neither ended nor closed, only stopped.
    if (Runner_Switches.debugMode) return;
    EndGame();
    PostQuit();
}

void Run_Pause() { RunGlobal.paused = 1; }

void Run_SingleStep() {
    if (RunGlobal.running && RunGlobal.paused) Run_DebugStep();
}

void Run_DebugStep() {
    PumpMessages();
    Run_Step();
    // Ends the frame the step drew and begins the next one, only when no change at all is
    // requested.
    if (Run_RoomChangeRequest == ROOM_CHANGE_NONE && RunGlobal.drawEnabled) {
        Graphics_EndFrame(true);
        Graphics_BeginFrame();
    }
    if (!ActOnRoomChange()) return;
    PumpMessages();
}
