// obj_portalgun: the gun in the player's hands. Every step it finds its aim point, the first
// pixel along the line toward the mouse that lies inside a solid, and fires a blue shot on a
// left click and an orange one on a right click, made right at that point. The aim keeps its
// state from step to step: while the line meets nothing only the line test runs, and after a
// hit the next walk resumes at the last hit and first backs out of any solid it starts in.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Portals.h"

#include <cmath>

using namespace play;

namespace {
constexpr double kNoHitLength = 1000; // the Aim Helper's line while the aim meets nothing
constexpr int32_t kRed = 255;

// collision_line from the gun along its whole aim: any solid's box on the way (not the mask).
bool LineMeetsSolid(CInstance* self, double sight, double angle) {
    const double x = X(self), y = Y(self);
    const double found = Game_Call(B_collision_line, self, self,
                                   {x, y, x + LengthX(sight, angle), y + LengthY(sight, angle), OBJ_solid_master, 0, 1})
                             .real;
    return Game_True(found);
}

void Fire(CInstance* self, CInstance* other, double colour) {
    const double shot = Game_Call(B_instance_create, self, other,
                                  {Game_Real(self, IV_xx), Game_Real(self, IV_yy), OBJ_portalballs})
                            .real;
    // A shot that ended in its Create (fired from inside a vanish block) takes no settings.
    if (CInstance* made = Find(self, shot)) {
        SetBuiltin(made, BV_direction, Angle(self));
        SetBuiltin(made, BV_image_index, colour);
    }
    Script(dwl_Script_play_sound, self, other, {7, 10});
}
} // namespace

void dwl_Object_obj_portalgun_Create_0(CInstance* self, CInstance*) {
    const double w = Builtin(self, BV_room_width), h = Builtin(self, BV_room_height);
    const double squares = Game_Call(B_power, self, self, {w, 2}).real + Game_Call(B_power, self, self, {h, 2}).real;
    Game_Set(self, IV_SIGHTMAX, Game_Call(B_sqrt, self, self, {squares}).real);
    for (int32_t slot : {IV_xx, IV_yy, IV_len, IV_prev, IV_collison}) Game_Set(self, slot, 0);
    Game_Set(self, IV_yscale, 1);
}

void dwl_Object_obj_portalgun_Step_0(CInstance* self, CInstance* other) {
    const double x = X(self), y = Y(self), angle = Angle(self), sight = Game_Real(self, IV_SIGHTMAX);
    Game_Set(self, IV_yscale, Game_Less(x, Builtin(self, BV_mouse_x)) ? 1 : -1);

    double xx = x, yy = y, len = Game_Real(self, IV_len), prev = Game_Real(self, IV_prev);
    double collison = Game_Real(self, IV_collison);
    bool backward = false, finished = false;

    // Resume at the last hit, ready to back out of the solid it lies in.
    if (!Game_Equal(prev, 0)) {
        backward = true;
        xx += LengthX(prev, angle);
        yy += LengthY(prev, angle);
        prev = 0;
    }
    // Fast path: a line that meets nothing puts the aim at its far end.
    if (Game_Equal(collison, 1)) {
        if (LineMeetsSolid(self, sight, angle)) {
            collison = 0;
        } else {
            xx += LengthX(sight, angle);
            yy += LengthY(sight, angle);
        }
    }
    // The walk, one pixel at a time, to the first point inside a solid.
    if (Game_Equal(collison, 0)) {
        if (LineMeetsSolid(self, sight, angle)) {
            prev = 0;
            len = 0;
            xx = x;
            yy = y;
        }
        while (!finished) {
            bool inside;
            if (!backward) {
                xx += LengthX(1, angle);
                yy += LengthY(1, angle);
                len += 1;
                inside = SolidAt(self, xx, yy);
            } else {
                xx -= LengthX(1, angle);
                yy -= LengthY(1, angle);
                len -= 1;
                inside = SolidAt(self, xx, yy);
                if (!inside) backward = false;
            }
            if (inside && !backward) {
                finished = true;
                prev = len;
            } else if (Game_Greater(len, sight) && !backward) {
                finished = true;
                prev = 0;
                len = 0;
                collison = 1;
            }
        }
    }
    Game_Set(self, IV_xx, xx);
    Game_Set(self, IV_yy, yy);
    Game_Set(self, IV_len, len);
    Game_Set(self, IV_prev, prev);
    Game_Set(self, IV_collison, collison);

    // Both buttons in one step fire two shots at the same point, the blue one first.
    if (Game_True(Game_Call(B_mouse_check_button_pressed, self, other, {1}).real)) Fire(self, other, 0);
    if (Game_True(Game_Call(B_mouse_check_button_pressed, self, other, {2}).real)) Fire(self, other, 1);
}

// End step: turn toward the mouse from where the gun was, then follow the player.
void dwl_Object_obj_portalgun_Step_2(CInstance* self, CInstance*) {
    SetBuiltin(self, BV_image_angle,
               Math_PointDirection(float(X(self)), float(Y(self)), float(Builtin(self, BV_mouse_x)),
                                   float(Builtin(self, BV_mouse_y))));
    if (CInstance* player = Find(self, OBJ_player)) {
        SetX(self, X(player));
        SetY(self, Y(player));
    }
    if (Game_Equal(Game_Real(self, IV_len), 0)) Game_Set(self, IV_len, kNoHitLength);
}

void dwl_Object_obj_portalgun_Draw_0(CInstance* self, CInstance*) {
    const double x = X(self), y = Y(self), angle = Angle(self);
    DrawSpriteExt(self, SPR_portalgun, 0, x, y, Builtin(self, BV_image_xscale), Game_Real(self, IV_yscale), angle,
                  Builtin(self, BV_image_alpha));
    if (!Game_Equal(Global(GV_laserPointer), 1)) return;
    // The Aim Helper: a flickering red line to the aim point; the draw colour stays red.
    const double len = Game_Real(self, IV_len);
    Draw_SetColour(kRed);
    Draw_SetAlpha(float(Math_Random(0.7) + 0.3));
    Game_Call(B_draw_line, self, self, {x, y, x + LengthX(len, angle), y + LengthY(len, angle)});
    Draw_SetAlpha(1);
}
