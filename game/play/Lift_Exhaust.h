// The exhaust a moving lift leaves behind: one small square (obj_elevator_trail) per call, made
// half-way down the lift's back edge (the horizontal lift's edge it moves away from, the middle
// of the vertical lift), while the particle budget allows.
#pragma once
#include "Game_Services.h"

namespace play {

// Called by obj_lift_horizontal and obj_lift_vertical once per step after they have moved;
// `self` is the lift, whose `spd` gives the horizontal lift's direction.
void LiftExhaust(CInstance* self, CInstance* other);

} // namespace play
