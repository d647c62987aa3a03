// obj_elevator_trail: a lift's exhaust, a small blue or aqua square that rises 4 pixels a step
// and fades out in 20 steps; it counts in the particle budget from its Create until it goes,
// faded out or out of view 0 to the left or right. The lifts make it through LiftExhaust.
#include "Game_Functions.h"
#include "play/Lift_Exhaust.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
constexpr double kAqua = 16776960; // 0xFFFF00
constexpr double kBlue = 16711680; // 0xFF0000

void Gone(CInstance* self) {
    SetGlobal(GV_particlesTotal, Global(GV_particlesTotal) - 1);
    Destroy(self);
}
} // namespace

void play::LiftExhaust(CInstance* self, CInstance* other) {
    if (!Game_Greater(Global(GV_particles), 0) || !Game_Less(Global(GV_particlesTotal), Global(GV_particles))) return;
    const double x = X(self), y = Y(self);
    const double object = Game_GetVariable(self, BV_object_index).real;
    double tx = x + 16;
    if (Game_Equal(object, OBJ_lift_horizontal)) tx = Game_Greater(Real(self, IV_spd), 0) ? x : x + 32;
    Make(self, other, tx, y + 16, OBJ_elevator_trail);
}

void dwl_Object_obj_elevator_trail_Create_0(CInstance* self, CInstance*) {
    Put(self, IV_rnd, std::nearbyint(Math_Random(2)));
    Game_SetVariable(self, BV_image_blend, Game_Equal(Real(self, IV_rnd), 1) ? kAqua : kBlue);
    Put(self, IV_way, 4 - std::nearbyint(8.0));
    SetGlobal(GV_particlesTotal, Global(GV_particlesTotal) + 1);
}

void dwl_Object_obj_elevator_trail_Step_0(CInstance* self, CInstance*) {
    const double alpha = Game_GetVariable(self, BV_image_alpha).real - 0.05;
    Game_SetVariable(self, BV_image_alpha, alpha);
    if (!Game_Greater(alpha, 0)) return Gone(self);
    SetY(self, Y(self) + Real(self, IV_way));
    // Only the sides of the view count: a trail above or below it stays.
    const double left = Game_GetVariable(self, BV_view_xview, 0).real;
    const double x = X(self);
    if (Game_Less(x, left) || Game_Greater(x, left + Game_GetVariable(self, BV_view_wview, 0).real)) Gone(self);
}
