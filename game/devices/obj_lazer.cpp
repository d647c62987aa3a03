// obj_lazer: the laser emitter, a turret at the centre of its cell that shoots a red beam in
// every frame, while the level is played and while it is edited. In play it turns at its set
// speed; in the editor and during a reset it stands at its placed direction. A carrier (a
// mechanic hand or a rail base) moves it but does not turn it. The beam itself is traced in
// the Draw event by the beam scripts; its editor delete is with the other pieces'.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Moving_Devices.h"
#include "devices/obj_master_circuits.h"

#include <cmath>
#include <initializer_list>

namespace {
constexpr double kDepth = -10;

double Global(int32_t slot) {
    return Game_Global(slot)->real;
}
double Get(CInstance* self, GameBuiltinVariable& v) {
    return Game_GetVariable(self, v).real;
}
// The first live instance of an object, null for none.
CInstance* First(CInstance* self, CInstance* other, int32_t object) {
    CInstance* found = nullptr;
    Game_With(self, other, object, [&](CInstance* i, CInstance*) {
        if (!found) found = i;
    });
    return found;
}

// A portal's position as the beam out of it reads it when it starts: 0 once the portal has gone
// (a beam that killed the player took the portals with him).
double PortalX(CInstance* self, CInstance* other, int32_t portal) {
    CInstance* p = First(self, other, portal);
    return p ? Get(p, BV_x) : 0;
}
double PortalY(CInstance* self, CInstance* other, int32_t portal) {
    CInstance* p = First(self, other, portal);
    return p ? Get(p, BV_y) : 0;
}

// Back to the placed speed, direction and cell.
void Restore(CInstance* self) {
    Game_Set(self, IV_rSpeed, Game_Real(self, IV_start_rSpeed));
    Game_SetVariable(self, BV_direction, Game_Real(self, IV_start_direction));
    Game_Set(self, IV_dir, Get(self, BV_direction));
    Game_SetVariable(self, BV_x, Get(self, BV_xstart) + 16);
    Game_SetVariable(self, BV_y, Get(self, BV_ystart) + 16);
}

// Calls a beam script with its nine arguments: start, direction, reach, blocker (the solids),
// a 4-pixel step, red, 4 pixels wide, and an alpha that flickers from frame to frame.
void Beam(NativeScriptFunction script, CInstance* self, CInstance* other, double x, double y, double direction) {
    GameArg args[9] = {x, y, direction, Game_Real(self, IV_SIGHTMAX), OBJ_solid_master, 4, 255, 4,
                       Math_Random(0.3) + 0.7};
    ScriptValue* pointers[9];
    for (int i = 0; i < 9; ++i)
        pointers[i] = &args[i].v;
    GameValue none;
    script(self, other, &none, 9, pointers);
}
} // namespace

void dwl_Object_obj_lazer_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_rSpeed, 1);
    Game_SetVariable(self, BV_direction, 0);
    const double w = Get(self, BV_room_width), h = Get(self, BV_room_height);
    Game_Set(self, IV_SIGHTMAX, std::sqrt(w * w + h * h));
    for (int32_t slot : {IV_xx, IV_yy, IV_prev, IV_collison})
        Game_Set(self, slot, 0);
    Game_Set(self, IV_start_rSpeed, Game_Real(self, IV_rSpeed));
    Game_Set(self, IV_start_direction, Get(self, BV_direction));
    Game_SetVariable(self, BV_image_blend, 255);
    Game_SetVariable(self, BV_x, Get(self, BV_x) + 16);
    Game_SetVariable(self, BV_y, Get(self, BV_y) + 16);
    Game_Set(self, IV_dir, Get(self, BV_direction));
    for (int32_t slot : {IV_blue, IV_orange, IV_blue_angle, IV_orange_angle, IV_parent})
        Game_Set(self, slot, 0);
}

void dwl_Object_obj_lazer_Step_0(CInstance* self, CInstance* other) {
    if (Game_Equal(Global(GV_play), 1)) {
        Game_SetVariable(self, BV_direction, Get(self, BV_direction) + Game_Real(self, IV_rSpeed) * 0.5);
        Game_Set(self, IV_dir, Get(self, BV_direction));
    } else {
        Restore(self);
    }
    // The portal countdowns fall in every step, below 0 without end.
    Game_Set(self, IV_orange, Game_Real(self, IV_orange) - 1);
    Game_Set(self, IV_blue, Game_Real(self, IV_blue) - 1);
    if (Game_Equal(Global(GV_reset), 1)) Restore(self);

    // A beam that enters one portal leaves the other turned by the sum of the two faces' angles.
    CInstance* blue = First(self, other, OBJ_portal_blue);
    CInstance* orange = First(self, other, OBJ_portal_orange);
    if (blue && orange) {
        const double blueAngle = Get(blue, BV_image_angle), orangeAngle = Get(orange, BV_image_angle);
        const double dir = Game_Real(self, IV_dir);
        Game_Set(self, IV_blue_angle, orangeAngle - dir + blueAngle);
        Game_Set(self, IV_orange_angle, blueAngle - dir + orangeAngle);
    }
    Circuit_HoverRaise(self, kDepth);
}

// A carried emitter stands on its carrier: at the end of a hand's arm, or on a rail base.
void dwl_Object_obj_lazer_Step_2(CInstance* self, CInstance*) {
    moving::FollowCarrier(self);
}

void dwl_Object_obj_lazer_Draw_0(CInstance* self, CInstance* other) {
    Beam(dwl_Script_draw_laser, self, other, Get(self, BV_x), Get(self, BV_y), Game_Real(self, IV_dir));
    // The beam's touch of a portal in this trace already counts: its continuation shows at once.
    if (First(self, other, OBJ_portal_blue) && First(self, other, OBJ_portal_orange)) {
        if (!Game_Less(Game_Real(self, IV_orange), 0))
            Beam(dwl_Script_draw_laser_portal_b, self, other, PortalX(self, other, OBJ_portal_blue),
                 PortalY(self, other, OBJ_portal_blue), Game_Real(self, IV_blue_angle));
        if (!Game_Less(Game_Real(self, IV_blue), 0))
            Beam(dwl_Script_draw_laser_portal_o, self, other, PortalX(self, other, OBJ_portal_orange),
                 PortalY(self, other, OBJ_portal_orange), Game_Real(self, IV_orange_angle));
    }
    // The turret over the beam's start; it never turns, the beam shows where it points.
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_lazer, 0, Get(self, BV_x), Get(self, BV_y), 1, 1, 0, Game_GetVariable(self, BV_image_blend), 1});
    if (Circuit_Hovered(self))
        Circuit_ValueBox(self, other, "Speed: " + Game_String(*Game_Slot(self, IV_start_rSpeed)));
}
