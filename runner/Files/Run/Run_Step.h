// Run_Step: one step of the game: input, animation, then the event phases in their fixed
// order, the changes the events asked for applied after every phase, and the room drawn.
// A phase that leaves a room change pending ends the step (after its changes are applied).
#pragma once
#include <cstdint>

// Microseconds between the starts of the last two steps (delta_time).
extern uint64_t Run_DeltaTime;

void Run_Step();
// Applies the pending object changes, depth changes and (de)activations, in that order.
void Run_FlushPending();
void Run_ApplyObjectChanges();
void Run_ApplyDepthChanges();
// The motion pass: friction, gravity, paths and speeds; or the room's physics world steps
// instead (true), hasPath telling it whether any instance follows a path.
bool Run_MotionStep(bool hasPath);
