// obj_sparkle: a spark where a laser beam ends. It takes the colour of the nearest solid, jumps
// up, falls with air friction, and goes when it lands (on a solid or on top of a jump-through
// floor) or leaves the room or the view's width. Each live spark counts in the effects budget.
// The engine's default drawing shows it, tinted and faded as it was made.
#include "Game_Functions.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
constexpr double kGravity = 0.5, kFriction = 0.1;

double Sign(double v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
// Standing on a solid, or on the top of a jump-through floor rather than inside one.
bool Landed(CInstance* self) {
    const double x = X(self), y = Y(self);
    return Solid(self, x, y + 1) || (Meets(self, x, y + 1, OBJ_jumpthru) && !Meets(self, x, y, OBJ_jumpthru));
}
} // namespace

void dwl_Object_obj_sparkle_Create_0(CInstance* self, CInstance* other) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_hspd, Math_Random(8) - 4);
    Game_Set(self, IV_vspd, -Math_Random(8));
    Game_Set(self, IV_grav, 0);
    SetGlobal(GV_particlesTotal, Global(GV_particlesTotal) + 1);
    // With no solid at all there is nothing to copy: black and wholly transparent.
    const double nearest = Game_Call(B_instance_nearest, self, other, {X(self), Y(self), OBJ_solid_master}).real;
    CInstance* solid = Game_True(nearest) ? Find(self, nearest) : nullptr;
    Game_SetVariable(self, BV_image_blend, solid ? Game_Real(solid, IV_color) : 0);
    Game_SetVariable(self, BV_image_alpha, solid ? Game_GetVariable(solid, BV_image_alpha).real : 0);
}

void dwl_Object_obj_sparkle_Step_0(CInstance* self, CInstance*) {
    bool removed = false;
    auto remove = [&] {
        if (removed) return;
        removed = true;
        SetGlobal(GV_particlesTotal, Global(GV_particlesTotal) - 1);
        Destroy(self);
    };

    if (Landed(self)) {
        Game_Set(self, IV_grav, 0);
        Game_Set(self, IV_vspd, 0);
        Game_Set(self, IV_hspd, 0);
        remove();
    } else {
        Game_Set(self, IV_grav, kGravity);
        Game_Set(self, IV_vspd, Game_Real(self, IV_vspd) + kGravity);
        if (Game_Greater(Game_Real(self, IV_hspd), 0)) Game_Set(self, IV_hspd, Game_Real(self, IV_hspd) - kFriction);
        if (Game_Less(Game_Real(self, IV_hspd), 0)) Game_Set(self, IV_hspd, Game_Real(self, IV_hspd) + kFriction);
    }

    // Pixel by pixel: the fraction of a speed stays in it but is not moved.
    for (int n = int(std::trunc(std::fabs(Game_Real(self, IV_vspd)))); n > 0; --n) {
        const double vspd = Game_Real(self, IV_vspd);
        if (Game_Less(vspd, 0)) {
            if (Solid(self, X(self), Y(self) - 1))
                Game_Set(self, IV_vspd, 0);
            else
                SetY(self, Y(self) - 1);
        } else if (!Landed(self)) {
            SetY(self, Y(self) + Sign(vspd));
        }
    }
    for (int n = int(std::trunc(std::fabs(Game_Real(self, IV_hspd)))); n > 0; --n) {
        const double step = Sign(Game_Real(self, IV_hspd));
        if (!Solid(self, X(self) + step, Y(self))) SetX(self, X(self) + step);
    }

    const double x = X(self), y = Y(self);
    if (Game_Greater(y, Game_GetVariable(self, BV_room_height).real) || Game_Less(y, 0) ||
        Game_Greater(x, Game_GetVariable(self, BV_room_width).real) || Game_Less(x, 0))
        remove();
    const double left = Game_GetVariable(self, BV_view_xview).real;
    if (Game_Less(x, left) || Game_Greater(x, left + Game_GetVariable(self, BV_view_wview).real)) remove();
}
