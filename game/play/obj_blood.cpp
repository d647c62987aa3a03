// obj_blood: a drop of the spray a death leaves. It flies, falls and slides pixel by pixel
// against the solids and paints streaks on the blood surface where it meets a ceiling, a floor
// or the ground it lands on, and a dot on spikes. The stains stay on the surface when the drop
// is gone (it goes when it lands, ends buried, or leaves the level).
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
constexpr double kGravity = 0.25;

// One mark on the blood surface: the drop's frame stretched over a rectangle (nothing when it
// has no width or height) or, for a dot, centred on the drop.
void Streak(CInstance* self, double x, double y, double w, double h) {
    const ScriptValue& surf = *Game_Global(GV_surf);
    if (!Game_True(Game_Call(B_surface_set_target, self, self, {surf}).real)) return;
    Game_Call(B_draw_sprite_stretched_ext, self, self,
              {SPR_blood, Game_GetVariable(self, BV_image_index), x, y, w, h, 16777215,
               Game_GetVariable(self, BV_image_alpha)});
    Game_Call(B_surface_reset_target, self, self);
}
void Dot(CInstance* self) {
    const ScriptValue& surf = *Game_Global(GV_surf);
    if (!Game_True(Game_Call(B_surface_set_target, self, self, {surf}).real)) return;
    Game_Call(B_draw_sprite_ext, self, self,
              {SPR_blood, std::trunc(Game_GetVariable(self, BV_image_index).real), X(self), Y(self), 1, 1, 0, 16777215,
               Game_GetVariable(self, BV_image_alpha)});
    Game_Call(B_surface_reset_target, self, self);
}
// A streak's length: the speed stretched by a random factor kept in `rnd`.
double Stretch(CInstance* self, double speed) {
    Game_Set(self, IV_rnd, Math_RandomRange(1, 4));
    return std::fabs(speed * Game_Real(self, IV_rnd));
}

void MoveVertically(CInstance* self) {
    for (int n = int(std::trunc(std::fabs(Game_Real(self, IV_vspd)))); n > 0; --n) {
        const double vspd = Game_Real(self, IV_vspd);
        if (Game_Less(vspd, 0)) {
            if (Solid(self, X(self), Y(self) - 1)) {
                const double length = Stretch(self, vspd);
                Streak(self, X(self) - 3, Y(self) - 5 - length, 4, length + 2);
                Game_Set(self, IV_vspd, 0);
            } else {
                SetY(self, Y(self) - 1);
            }
        } else if (Solid(self, X(self), Y(self) + 1)) {
            Game_Set(self, IV_vspd, 0);
        } else {
            SetY(self, Y(self) + Math_Sign(vspd));
        }
    }
}

void MoveHorizontally(CInstance* self) {
    for (int n = int(std::trunc(std::fabs(Game_Real(self, IV_hspd)))); n > 0; --n) {
        const double step = Math_Sign(Game_Real(self, IV_hspd));
        if (Solid(self, X(self) + step, Y(self))) continue;
        SetX(self, X(self) + step);
        if (Solid(self, X(self), Y(self) - 1)) {
            const double length = Stretch(self, Game_Real(self, IV_hspd));
            Streak(self, X(self) - 8 - length, Y(self), length + 4, 4);
            Game_Set(self, IV_hspd, 0);
        }
        if (Solid(self, X(self), Y(self) + 1)) {
            const double length = Stretch(self, Game_Real(self, IV_hspd));
            Streak(self, X(self) + 2, Y(self), length + 4, 4);
            Game_Set(self, IV_hspd, 0);
        }
    }
}
} // namespace

void dwl_Object_obj_blood_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_SetVariable(self, BV_image_index, std::nearbyint(Math_Random(2)));
    Game_SetVariable(self, BV_image_alpha, Math_Random(0.5) + 0.5);
    Game_Set(self, IV_hspd, Math_Random(12) - 6);
    Game_Set(self, IV_vspd, -Math_Random(8));
    Game_Set(self, IV_grav, 0);
}

// A destroyed drop still finishes its step: it is removed at the step's end.
void dwl_Object_obj_blood_Step_0(CInstance* self, CInstance*) {
    if (Solid(self, X(self), Y(self))) Destroy(self);
    if (!Solid(self, X(self), Y(self) + 1)) {
        Game_Set(self, IV_grav, kGravity);
        Game_Set(self, IV_vspd, Game_Real(self, IV_vspd) + kGravity);
        if (Game_Greater(Game_Real(self, IV_hspd), 0)) Game_Set(self, IV_hspd, Game_Real(self, IV_hspd) - 0.05);
        if (Game_Less(Game_Real(self, IV_hspd), 0)) Game_Set(self, IV_hspd, Game_Real(self, IV_hspd) + 0.05);
    }
    MoveVertically(self);

    // Landing: a streak down from the drop, and it is gone.
    if (Solid(self, X(self), Y(self) + 1) && Game_Equal(Game_Real(self, IV_vspd), 0)) {
        Game_Set(self, IV_vspd, Game_Real(self, IV_vspd) - Math_Random(16) + 16);
        const double half = Game_GetVariable(self, BV_sprite_height).real / 2;
        Streak(self, X(self) - 3, Y(self) + half, 4,
               std::fabs(Game_Real(self, IV_vspd)) * Math_RandomRange(1, 1.5) + half);
        Destroy(self);
    }
    MoveHorizontally(self);

    // Contact marks, only while the drop moves downwards (a height not above 0 draws nothing).
    if (Solid(self, X(self), Y(self) - 1)) Streak(self, X(self) - 8, Y(self) - 2, 4, Game_Real(self, IV_vspd));
    if (Solid(self, X(self), Y(self) + 1)) Streak(self, X(self) + 2, Y(self) - 2, 4, Game_Real(self, IV_vspd));
    if (Meets(self, X(self), Y(self), OBJ_spike)) Dot(self);

    const double roomWidth = Game_GetVariable(self, BV_room_width).real;
    const double roomHeight = Game_GetVariable(self, BV_room_height).real;
    if (Game_Equal(Global(GV_openMode), 0)) {
        if (Game_Greater(Y(self), roomHeight) || Game_Greater(X(self), roomWidth) || Game_Less(X(self), 0)) Destroy(self);
    } else if (Game_Equal(Global(GV_openMode), 1)) {
        if (Game_Greater(Y(self), roomHeight + Game_GetVariable(self, BV_view_hview, 0).real / 2)) Destroy(self);
    }
}

void dwl_Object_obj_blood_Draw_0(CInstance* self, CInstance*) {
    const double frame = Game_GetVariable(self, BV_image_index).real;
    DrawSprite(self, SPR_blood, frame, X(self), Y(self));
    Game_Call(B_draw_sprite_ext, self, self,
              {SPR_blood, std::trunc(frame), Game_GetVariable(self, BV_xprevious), Game_GetVariable(self, BV_yprevious),
               Game_Real(self, IV_hspd) * 0.5, Game_Real(self, IV_vspd) * 0.5, 0, 16777215, 0.8});
}
