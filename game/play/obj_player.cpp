// obj_player's movement: its Create, the lift carry of its begin step and the physics step.
// The figure moves one pixel at a time against solid ground: a speed's whole pixels are moved
// each step and its fraction stays in the speed without being moved.
#include "Game_Functions.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
constexpr double kGravity = 0.2;
constexpr double kJumpSpeed = -6;
constexpr double kTerminalSpeed = 32;
constexpr double kJumpWindow = 15;

double Sign(double v) {
    return Math_Sign(v);
}
// The number of single-pixel moves of a speed: its whole part.
int Repeats(double v) {
    return int(std::trunc(std::fabs(v)));
}
double Var(CInstance* self, int32_t slot) {
    return Game_Real(self, slot);
}
void Set(CInstance* self, int32_t slot, double v) {
    Game_AssignReal(Game_Slot(self, slot), v);
}
double Key(int32_t slot) {
    return Global(slot);
}
double TrailDelay() {
    return 30 / (0.5 * Global(GV_efficiency));
}
bool Found(double id) {
    return id > 0.5;
}
bool OnJumpthru(CInstance* self, double x, double y) {
    return Meets(self, x, y + 1, OBJ_jumpthru) && !Meets(self, x, y, OBJ_jumpthru);
}

// Rule 6: the vertical movement, one pixel per repetition; a floor portal under the player
// passes it on to the portal's contact event, which may move it.
void MoveVertically(CInstance* self) {
    const int count = Repeats(Var(self, IV_vspd));
    for (int i = 0; i < count; ++i) {
        const double x = X(self), y = Y(self), dir = Sign(Var(self, IV_vspd));
        if (dir < 0) {
            if (Solid(self, x, y - 1))
                Set(self, IV_vspd, 0);
            else
                SetY(self, y + dir);
            continue;
        }
        const bool bothPortals = Exists(self, OBJ_portal_blue) && Exists(self, OBJ_portal_orange);
        if (bothPortals && Meets(self, x, y + 1, OBJ_portal_blue))
            Game_Call(B_event_perform, self, self, {4, OBJ_portal_blue});
        else if (bothPortals && Meets(self, x, y + 1, OBJ_portal_orange))
            Game_Call(B_event_perform, self, self, {4, OBJ_portal_orange});
        else if (!Solid(self, x, y + 1) && (!Meets(self, x, y + 1, OBJ_jumpthru) || Meets(self, x, y, OBJ_jumpthru)))
            SetY(self, y + dir);
    }
}
} // namespace

void dwl_Object_obj_player_Create_0(CInstance* self, CInstance* other) {
    Set(self, IV_grav, 0);
    Set(self, IV_vspd, 0);
    Set(self, IV_hspd, 0);
    Set(self, IV_frct, 1);
    Set(self, IV_air, 0);
    Set(self, IV_icy, 0);
    Set(self, IV_reportal, 2);
    Set(self, IV_canJump, kJumpWindow);
    Set(self, IV_lineSpd, 0);
    Set(self, IV_inLift, 0);
    Set(self, IV_head_index, 0);
    Set(self, IV_legs_index, 0);
    Set(self, IV_xscale, 1);
    Set(self, IV_trail_delay, TrailDelay());

    const double x = X(self), y = Y(self);
    Game_Call(B_instance_create, self, other, {x + 16, y + 16, OBJ_portalgun});
    Game_Call(B_instance_create, self, other, {x, y, OBJ_cursor});
    Game_SetVariable(self, BV_view_xview, x - 0.5 * Game_GetVariable(self, BV_view_wview, 0).real, 0);
    Game_SetVariable(self, BV_view_yview, y - 0.5 * Game_GetVariable(self, BV_view_hview, 0).real, 0);
}

// Begin step: horizontal and vertical lifts under the player carry it.
void dwl_Object_obj_player_Step_1(CInstance* self, CInstance*) {
    Game_AssignReal(Game_Slot(self, IV_lifth), Place(self, X(self), Y(self) + 1, OBJ_lift_horizontal));
    if (CInstance* lift = Found(Var(self, IV_lifth)) ? Find(self, Var(self, IV_lifth)) : nullptr) {
        const double xx = Var(lift, IV_xx);
        if (!Game_Equal(xx, 0) && Free(self, X(self) + xx, Y(self))) SetX(self, X(self) + xx);
    }
    Game_AssignReal(Game_Slot(self, IV_liftv), Place(self, X(self), Y(self) + 1, OBJ_lift_vertical));
    if (CInstance* lift = Found(Var(self, IV_liftv)) ? Find(self, Var(self, IV_liftv)) : nullptr) {
        const double yy = Var(lift, IV_yy);
        if (!Game_Equal(yy, 0) && Free(self, X(self), Y(self) + yy)) SetY(self, Y(self) + yy);
    }
}

// The physics step, its rules in order; each sees what the ones before it changed.
void dwl_Object_obj_player_Step_0(CInstance* self, CInstance* other) {
    // 1. Ground: a solid right below, or the top of a jump-through floor the player is not inside.
    if (Solid(self, X(self), Y(self) + 1) || OnJumpthru(self, X(self), Y(self))) {
        Set(self, IV_vspd, 0);
        Set(self, IV_grav, 0);
        Set(self, IV_air, 0);
        Set(self, IV_canJump, kJumpWindow);
    } else if (Game_Equal(Var(self, IV_inLift), 0)) {
        Set(self, IV_grav, kGravity);
        Set(self, IV_vspd, Var(self, IV_vspd) + kGravity);
    }

    // 2. Jump, within the window after leaving the ground; 3. a short jump on release;
    // 4. terminal speed.
    if (Pressed(self, Key(GV_up1)) && Game_Greater(Var(self, IV_canJump), 0)) {
        if (Game_Equal(Var(self, IV_inLift), 0)) Set(self, IV_vspd, kJumpSpeed);
        Set(self, IV_canJump, 0);
        Script(dwl_Script_play_sound, self, other, {4, 1});
    }
    Set(self, IV_canJump, Var(self, IV_canJump) - 1);
    if (Released(self, Key(GV_up1)) && Game_Less(Var(self, IV_vspd), 0)) Set(self, IV_vspd, Var(self, IV_vspd) / 2);
    if (Game_Greater(Var(self, IV_vspd) - kTerminalSpeed, 0)) Set(self, IV_vspd, kTerminalSpeed);

    // 5. Riding a vertical lift: a jump leaves it, raising the player one pixel (once, however
    // many lifts the room holds: lifts far away must not lift it into a ceiling).
    if (!Game_Equal(Var(self, IV_inLift), 0)) {
        Set(self, IV_vspd, 0);
        Set(self, IV_canJump, kJumpWindow);
        if (Pressed(self, Key(GV_up1))) {
            Set(self, IV_inLift, 0);
            Set(self, IV_canJump, 0);
            if (Exists(self, OBJ_lift_vertical)) {
                SetY(self, Y(self) - 1);
                Set(self, IV_vspd, kJumpSpeed);
            }
        }
        if (!Found(Place(self, X(self), Y(self) + 32, OBJ_lift_vertical))) Set(self, IV_inLift, 0);
    }

    MoveVertically(self);

    // 7. A vertical lift just below: hit from below it throws the player back, else it holds it.
    const double liftId = Place(self, X(self), Y(self) + (Game_Greater(Var(self, IV_vspd), 0) ? 2 : 1),
                                OBJ_lift_vertical);
    Game_AssignReal(Game_Slot(self, IV_lift), liftId);
    if (CInstance* lift = Found(liftId) ? Find(self, liftId) : nullptr) {
        if (Game_Greater(Y(self) - Y(lift), 0))
            Set(self, IV_vspd, -Var(self, IV_vspd));
        else
            Set(self, IV_inLift, Game_GetVariable(lift, BV_id).real);
    }
    // 8. Standing in a lift.
    Game_With(self, other, OBJ_lift_vertical, [&](CInstance* lift, CInstance*) {
        if (Game_Equal(Game_GetVariable(lift, BV_id).real, Var(self, IV_inLift))) SetY(self, Y(lift) - 9);
    });

    // 9. A wall stops momentum; 10. the keys (or the momentum) give the horizontal speed.
    if (Solid(self, X(self) + 1, Y(self)) || Solid(self, X(self) - 1, Y(self))) Set(self, IV_air, 0);
    const bool right = Held(self, Key(GV_right1)), left = Held(self, Key(GV_left1));
    if (Game_Equal(Var(self, IV_air), 0))
        Set(self, IV_hspd, ((right ? 1 : 0) - (left ? 1 : 0)) * Var(self, IV_frct));
    else
        Set(self, IV_hspd, Var(self, IV_air));

    // 11. Horizontal movement; the run ramp counts the pixels actually moved.
    for (int i = 0, n = Repeats(Var(self, IV_hspd)); i < n; ++i) {
        const double dir = Sign(Var(self, IV_hspd));
        if (Solid(self, X(self) + dir, Y(self))) continue;
        Set(self, IV_frct, Var(self, IV_frct) + 1);
        if (!Game_Less(Var(self, IV_frct) - 4, 0)) Set(self, IV_frct, 4);
        SetX(self, X(self) + dir);
        Set(self, IV_icy, Var(self, IV_hspd));
    }

    // 12. Ice: with no direction key held the kept speed slides the player on ice and decays
    // everywhere.
    if (!right && !left) {
        Set(self, IV_frct, 1);
        for (int i = 0, n = Repeats(Var(self, IV_icy)); i < n; ++i) {
            const double dir = Sign(Var(self, IV_icy));
            if (!Solid(self, X(self) + dir, Y(self)) && Meets(self, X(self), Y(self) + 1, OBJ_ice))
                SetX(self, X(self) + dir);
        }
        if (Game_Greater(Var(self, IV_icy), 0)) Set(self, IV_icy, Var(self, IV_icy) - 0.1);
        if (Game_Less(Var(self, IV_icy), 0)) Set(self, IV_icy, Var(self, IV_icy) + 0.1);
    }

    // 13. Dropping through a jump-through floor.
    if (Meets(self, X(self), Y(self) + 1, OBJ_jumpthru) && !Solid(self, X(self), Y(self) + 1) &&
        Held(self, Key(GV_down1)))
        SetY(self, Y(self) + 1);

    // 14. Momentum decays; the portal cool-down runs.
    if (Game_Greater(Var(self, IV_air), 0)) Set(self, IV_air, Var(self, IV_air) - 0.2);
    if (Game_Less(Var(self, IV_air), 0)) Set(self, IV_air, Var(self, IV_air) + 0.2);
    Set(self, IV_reportal, Var(self, IV_reportal) - 1);

    // 15. Inside a vertical lift: on top of one going up, under one going down.
    const double elevId = Place(self, X(self), Y(self), OBJ_lift_vertical);
    Game_AssignReal(Game_Slot(self, IV_elev), elevId);
    if (CInstance* elev = Found(elevId) ? Find(self, elevId) : nullptr) {
        if (Game_Less(Var(elev, IV_yy), 0)) {
            SetY(self, Y(elev) - 16);
            Set(self, IV_vspd, 0);
        }
        if (Game_Greater(Var(elev, IV_yy), 0)) {
            SetY(self, Y(elev) + 48 + Var(elev, IV_yy));
            Set(self, IV_vspd, Var(elev, IV_yy) + 1);
        }
    }

    // 16, 17, 18. A conveyor belt underneath carries the player.
    const double assyId = Place(self, X(self), Y(self) + 1, OBJ_assy_line);
    Game_AssignReal(Game_Slot(self, IV_assy), assyId);
    if (CInstance* belt = Found(assyId) ? Find(self, assyId) : nullptr) {
        const double spd = Var(belt, IV_spd);
        if (!Game_Equal(spd, 0)) Set(self, IV_lineSpd, spd);
        Set(self, IV_air, spd);
    }
    if (!Game_Equal(Var(self, IV_lineSpd), 0)) {
        const double dir = Game_Less(Var(self, IV_lineSpd), 0) ? -1 : 1;
        for (int i = 0, n = Repeats(Var(self, IV_lineSpd)); i < n; ++i)
            if (Free(self, X(self) + dir, Y(self))) SetX(self, X(self) + dir);
    }
    Set(self, IV_lineSpd, 0);

    // 19. Pushed up out of a lift it sank into.
    if (!Game_Equal(Var(self, IV_inLift), 0) && Solid(self, X(self), Y(self)) &&
        Game_Less(Game_GetVariable(self, BV_yprevious).real, Y(self))) {
        while (Solid(self, X(self), Y(self))) SetY(self, Y(self) - 1);
        Set(self, IV_inLift, 0);
    }

    // 20, 21. Crushed inside a solid, or fallen below the room: both tests run, and the rest of
    // the step still runs on a destroyed player.
    if (Solid(self, X(self), Y(self))) Destroy(self);
    if (Game_Greater(Y(self), Game_GetVariable(self, BV_room_height).real)) Destroy(self);

    // 22. Hallucination trail images.
    Set(self, IV_trail_delay, Var(self, IV_trail_delay) - 1);
    if (Game_Equal(Global(GV_drugMode), 1) && !Game_Greater(Var(self, IV_trail_delay), 0)) {
        const double trl = Game_Call(B_instance_create, self, other, {X(self), Y(self), OBJ_player_trail}).real;
        Set(self, IV_trl, trl);
        if (CInstance* trail = Find(self, trl)) {
            for (int32_t slot : {IV_xscale, IV_vspd, IV_legs_index, IV_head_index}) Set(trail, slot, Var(self, slot));
            Set(trail, IV_idle, X(self) - Game_GetVariable(self, BV_xprevious).real);
        }
        Set(self, IV_trail_delay, TrailDelay());
    }

    // 23. The head turns towards the mouse: 18 directions of 20 degrees.
    const double direction = Math_PointDirection(float(X(self)), float(Y(self)),
                                                 float(Game_GetVariable(self, BV_mouse_x).real),
                                                 float(Game_GetVariable(self, BV_mouse_y).real));
    Set(self, IV_head_index, std::floor(direction / 20));
}
