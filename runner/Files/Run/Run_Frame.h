// Run_Frame: frames paced to the room speed, the room-change request, and run control.
#pragma once
#include <cstdint>

// Room-change request values besides a room index (0 and above).
enum : int32_t {
    ROOM_CHANGE_NONE = -1,
    ROOM_CHANGE_END = -100,
    ROOM_CHANGE_RESTART = -200,
    ROOM_CHANGE_FATAL = -400,
};

extern int32_t Run_RoomChangeRequest;
extern int32_t Run_FramesPerSecond;   // what `fps` reads: the frames of the previous second
extern uint64_t Run_StepClock;        // when the step clock last started (microseconds)

// One frame; returns the room speed (at least 1), or 60 when the frame ended the run or
// there is no room.
int Run_Frame();
void Run_EnterMainLoop();
void Run_Start();
void Run_Quit();
void Run_Pause();
void Run_SingleStep();
void Run_DebugStep();

// The wait of one frame, in microseconds: period - time since the previous target, at
// least 0 and at most one second. speed must be at least 1.
uint64_t Run_FrameWait(uint64_t now, uint64_t previousTarget, int speed);

// The pacing state, for the tests and the debugger: previous target, fps-second start,
// frames counted in the current second.
struct RunFrameClock {
    uint64_t previousTarget = 0;
    uint64_t secondStart = 0;
    int32_t frameCounter = 0;
};
extern RunFrameClock Run_FrameClock;
