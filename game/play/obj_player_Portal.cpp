// obj_player's passage through the portals: touching one portal while the other exists moves the
// player out of the other and throws it away from that portal's face. The contact comes from
// the collision phase (other: the touched portal) or from the physics step's fall onto a floor
// portal (other: the player itself). After a passage the cool-down keeps the player, which now
// overlaps the exit, from passing straight back.
#include "Game_Functions.h"
#include "play/Portals.h"

#include <cmath>

using namespace play;

namespace {
constexpr double kCoolDown = 4;
constexpr double kFlash = 20;

double Var(CInstance* self, int32_t slot) {
    return Game_Real(self, slot);
}
void Set(CInstance* self, int32_t slot, double v) {
    Game_Set(self, slot, v);
}

void Travel(CInstance* self, CInstance* other, int32_t exitObject) {
    if (!Game_Less(Var(self, IV_reportal), 0) || !Exists(self, exitObject)) return;
    for (int32_t portal : {OBJ_portal_orange, OBJ_portal_blue})
        Game_With(self, other, portal, [](CInstance* p, CInstance*) { Game_Set(p, IV_effect, kFlash); });
    Script(dwl_Script_play_sound, self, other, {6, 2});

    // A wall portal touched: the fall stops.
    const double touched = Angle(other);
    if (Game_Equal(touched, 90) || Game_Equal(touched, 270)) Set(self, IV_vspd, 0);
    // The entry speed goes by the player's own frame, which is always 0: so it is the fall speed.
    const double frame = Builtin(self, BV_image_index);
    const double e = Game_Equal(frame, 0) || Game_Equal(frame, 180) ? Var(self, IV_vspd) : Var(self, IV_hspd);
    Set(self, IV_portal, exitObject);
    Set(self, IV_reportal, kCoolDown);

    CInstance* exit = Find(self, exitObject);
    if (!exit) return;
    const double speed = std::fabs(e);
    if (Game_Equal(Angle(exit), 0)) {
        SetX(self, X(exit));
        SetY(self, Y(exit) - 17);
        Set(self, IV_vspd, -std::fabs(Var(self, IV_air) + speed));
    }
    if (Game_Equal(Angle(exit), 90)) {
        SetX(self, X(exit) - 17);
        SetY(self, Y(exit));
        Set(self, IV_hspd, -std::fabs(speed + Var(self, IV_hspd) + Var(self, IV_air)));
        Set(self, IV_air, Var(self, IV_hspd));
        Set(self, IV_vspd, 0);
    }
    if (Game_Equal(Angle(exit), 180)) {
        SetX(self, X(exit));
        SetY(self, Y(exit) + 16);
        Set(self, IV_vspd, std::fabs(Var(self, IV_air) + speed));
    }
    if (Game_Equal(Angle(exit), 270)) {
        SetX(self, X(exit) + 17);
        SetY(self, Y(exit));
        Set(self, IV_hspd, std::fabs(speed + Var(self, IV_hspd) + Var(self, IV_air)));
        Set(self, IV_air, Var(self, IV_hspd));
        Set(self, IV_vspd, 0);
    }
}
} // namespace

// Into the blue portal, out of the orange one.
void dwl_Object_obj_player_Collision_25(CInstance* self, CInstance* other) {
    Travel(self, other, OBJ_portal_orange);
}

// Into the orange portal, out of the blue one.
void dwl_Object_obj_player_Collision_26(CInstance* self, CInstance* other) {
    Travel(self, other, OBJ_portal_blue);
}
