// obj_spring: throws the player the way it faces with its force, then stays stretched and
// deaf for 10 steps. Its facing is its frame: 0 up, 2 right, 4 down, 6 left, each followed by
// its stretched frame. The push moves every player one pixel at once and gives it the speed;
// the player's own movement does the rest. It has no Draw: the engine draws its frame. The
// editor delete is in Editor_Delete.cpp.
#include "Game_Functions.h"
#include "play/Play.h"

using namespace play;

namespace {
constexpr double kStartForce = 10;
constexpr double kStretchSteps = 10;
constexpr double kSpringSound = 8, kSpringPriority = 10;

// The push of a facing: the pixel the player moves at once, and whether the force goes to the
// vertical speed (vspd) or to the speed given from outside (air).
struct Push {
    double frame;
    double dx, dy, sign;
    int32_t speed;
};
constexpr Push kPushes[] = {
    {0, 0, -1, -1, IV_vspd},
    {2, 1, 0, 1, IV_air},
    {4, 0, 1, 1, IV_vspd},
    {6, -1, 0, -1, IV_air},
};

void Fire(CInstance* self, CInstance* other) {
    Put(self, IV_obj, OBJ_player);
    const int32_t target = int32_t(Real(self, IV_obj));
    const double frame = Game_GetVariable(self, BV_image_index).real, force = Real(self, IV_force);
    for (const Push& p : kPushes) {
        if (!Game_Equal(frame, p.frame)) continue;
        // Every player takes the first player's position moved by the pixel.
        CInstance* first = Find(self, target);
        if (!first) break;
        const double x = X(first) + p.dx, y = Y(first) + p.dy;
        Game_With(self, other, target, [&](CInstance* player, CInstance*) {
            if (p.dx != 0) SetX(player, x);
            if (p.dy != 0) SetY(player, y);
            Put(player, p.speed, p.sign * force);
        });
        break;
    }
    Put(self, IV_springAnim, kStretchSteps);
    Script(dwl_Script_play_sound, self, other, {kSpringSound, kSpringPriority});
}
} // namespace

void dwl_Object_obj_spring_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_SetVariable(self, BV_image_index, 0);
    Put(self, IV_force, kStartForce);
    Put(self, IV_springAnim, 0);
}

void dwl_Object_obj_spring_Step_0(CInstance* self, CInstance* other) {
    if (Place(self, X(self), Y(self), OBJ_player) > 0.5 && !Game_Greater(Real(self, IV_springAnim), 0))
        Fire(self, other);
    Put(self, IV_springAnim, Real(self, IV_springAnim) - 1);
    // Stretched while the wait lasts, at rest after it, in the same facing.
    const double frame = Game_GetVariable(self, BV_image_index).real;
    const bool stretched = Game_Greater(Real(self, IV_springAnim), 0);
    for (double rest : {0.0, 2.0, 4.0, 6.0}) {
        if (stretched && Game_Equal(frame, rest)) Game_SetVariable(self, BV_image_index, rest + 1);
        if (!stretched && Game_Equal(frame, rest + 1)) Game_SetVariable(self, BV_image_index, rest);
    }
}
