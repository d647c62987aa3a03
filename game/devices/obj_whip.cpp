// obj_whip: a chain of electric balls turning about its pivot while the level is played; the
// player dies on touching the chain. A whip claimed by a mechanic arm or base sits on its
// carrier's end point, in the editor as well as in play.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Moving_Devices.h"
#include "play/Play.h"

using namespace play;

namespace {
constexpr double kTurn = 0.5;         // degrees per step and unit of speed
constexpr double kBallStep = 0.1;     // animation frames per step
constexpr double kLastBallFrame = 2.5; // beyond it the animation starts over
constexpr double kBallSpacing = 16;
constexpr double kDepth = -10, kHoverDepth = -1330;
constexpr double kBlue = 16711680;

double Direction(CInstance* self) {
    return Game_GetVariable(self, BV_direction).real;
}

// The settings placed in the editor, on the whip's own cell.
void Restore(CInstance* self) {
    Game_Assign(Game_Slot(self, IV_rSpeed), Game_Slot(self, IV_start_rSpeed));
    Game_Assign(Game_Slot(self, IV_length), Game_Slot(self, IV_start_length));
    Game_SetVariable(self, BV_direction, *Game_Slot(self, IV_start_direction));
    SetX(self, Game_GetVariable(self, BV_xstart).real + 16);
    SetY(self, Game_GetVariable(self, BV_ystart).real + 16);
}

// The deadly segment reaches 16 pixels beyond the centre of the last ball.
void Kill(CInstance* self) {
    const double reach = Game_Real(self, IV_length) * kBallSpacing, direction = Direction(self);
    const double x = X(self), y = Y(self);
    const double hit = Game_Call(B_collision_line, self, self,
                                 {x, y, x + Math_LengthDirX(float(reach), float(direction)),
                                  y + Math_LengthDirY(float(reach), float(direction)), OBJ_player, 0, 0})
                           .real;
    if (!Game_True(hit) || !Game_Equal(Global(GV_reset), 0)) return;
    if (CInstance* player = Find(self, hit)) Game_Call(B_instance_destroy, player, self);
}

} // namespace

void dwl_Object_obj_whip_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_start_rSpeed, 1);
    Game_Set(self, IV_start_length, 5);
    Game_Set(self, IV_start_direction, 0);
    Game_Assign(Game_Slot(self, IV_rSpeed), Game_Slot(self, IV_start_rSpeed));
    Game_Assign(Game_Slot(self, IV_length), Game_Slot(self, IV_start_length));
    Game_SetVariable(self, BV_direction, *Game_Slot(self, IV_start_direction));
    Game_Set(self, IV_ballAnim, 0);
    Game_SetVariable(self, BV_image_blend, kBlue);
    SetX(self, X(self) + 16);
    SetY(self, Y(self) + 16);
    Game_Set(self, IV_parent, 0);
}

void dwl_Object_obj_whip_Step_0(CInstance* self, CInstance*) {
    if (play::Playing()) {
        Game_SetVariable(self, BV_direction, Direction(self) + Game_Real(self, IV_rSpeed) * kTurn);
        const double anim = Game_Real(self, IV_ballAnim) + kBallStep;
        Game_Set(self, IV_ballAnim, Game_Greater(anim, kLastBallFrame) ? 0 : anim);
        Kill(self);
    } else {
        Restore(self);
    }
    if (play::Resetting()) Restore(self);
    Game_SetVariable(self, BV_depth, Hovered(self) ? kHoverDepth : kDepth);
}

// Carried: on the centre of the cell at an arm's end, or on a base.
void dwl_Object_obj_whip_Step_2(CInstance* self, CInstance*) {
    moving::FollowCarrier(self);
}

void dwl_Object_obj_whip_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

// The pivot in the whip's colour, then the balls 16 pixels apart from the pivot outwards.
void dwl_Object_obj_whip_Draw_0(CInstance* self, CInstance* other) {
    const double x = X(self), y = Y(self), direction = Direction(self);
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_lazer, 0, x, y, 1, 1, 0, Game_GetVariable(self, BV_image_blend), 1});
    const double length = Game_Real(self, IV_length), anim = Game_Real(self, IV_ballAnim);
    for (int k = 0; Game_Less(k, length); ++k)
        DrawSprite(self, SPR_electroball, anim, x + Math_LengthDirX(float(k * kBallSpacing), float(direction)),
                   y + Math_LengthDirY(float(k * kBallSpacing), float(direction)));
    if (!Hovered(self)) return;
    moving::ValueBox(self, other, "Speed: " + Game_String(*Game_Slot(self, IV_start_rSpeed)), "up");
    moving::ValueBox(self, other, "Length: " + Game_String(*Game_Slot(self, IV_start_length)), "down");
}
