// obj_mechanics: the mechanic hand, an arm of `len` pixels turning about its base cell. In the
// editor it stands at its start angle with its end snapped to the grid and claims what lies on
// its end cell: a saw blade, a laser, a whip, and other hands (never itself: a hand carrying
// itself would add its own arm to its base every step and wander off). While the level is
// played the arm turns, and the claimed pieces follow its end point in their End steps; a hand
// that is itself claimed moves its base with its carrier, in play only.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Moving_Devices.h"
#include "play/Play.h"

using namespace play;

namespace {
constexpr double kTurn = 0.5; // degrees per step and unit of speed
constexpr double kGrid = 32;
constexpr double kDepth = -3, kHoverDepth = -1330;

double Direction(CInstance* self) {
    return Game_GetVariable(self, BV_direction).real;
}
double ReachX(CInstance* arm) {
    return Math_LengthDirX(float(Game_Real(arm, IV_len)), float(Game_Real(arm, IV_dir)));
}
double ReachY(CInstance* arm) {
    return Math_LengthDirY(float(Game_Real(arm, IV_len)), float(Game_Real(arm, IV_dir)));
}
double Snap(CInstance* self, double v) {
    return Game_Call(B_round, self, self, {v / kGrid}).real * kGrid;
}
void StartAngle(CInstance* self) {
    Game_Assign(Game_Slot(self, IV_rSpeed), Game_Slot(self, IV_start_rSpeed));
    Game_SetVariable(self, BV_direction, *Game_Slot(self, IV_start_direction));
    Game_Set(self, IV_dir, Direction(self));
}

void ClaimAll(CInstance* self) {
    const double id = moving::Id(self), x2 = Game_Real(self, IV_x2), y2 = Game_Real(self, IV_y2);
    Game_Set(self, IV_prnt, moving::Claim(self, x2, y2, OBJ_sawblade, id));
    Game_Set(self, IV_lzr, moving::Claim(self, x2, y2, OBJ_lazer, id));
    Game_Set(self, IV_whp, moving::Claim(self, x2, y2, OBJ_whip, id));
    moving::ClaimHands(self, x2, y2, id, self);
}

} // namespace

void dwl_Object_obj_mechanics_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_rSpeed, 1);
    Game_SetVariable(self, BV_direction, 0);
    Game_Set(self, IV_dir, Direction(self));
    Game_Assign(Game_Slot(self, IV_start_rSpeed), Game_Slot(self, IV_rSpeed));
    Game_Set(self, IV_start_direction, Direction(self));
    Game_SetVariable(self, BV_image_speed, 0);
    const double x = X(self), y = Y(self);
    Game_Set(self, IV_x1, x);
    Game_Set(self, IV_y1, y);
    Game_Set(self, IV_x2, x);
    Game_Set(self, IV_y2, y);
    Game_Set(self, IV_len, 0);
    Game_Set(self, IV_parent, 0);
}

void dwl_Object_obj_mechanics_Step_0(CInstance* self, CInstance*) {
    if (play::Playing()) {
        Game_SetVariable(self, BV_direction, Direction(self) + Game_Real(self, IV_rSpeed) * kTurn);
        Game_Set(self, IV_dir, Direction(self));
        Game_Set(self, IV_x2, Game_Real(self, IV_x1) + ReachX(self));
        Game_Set(self, IV_y2, Game_Real(self, IV_y1) + ReachY(self));
    } else if (play::Editing() || play::Resetting()) {
        StartAngle(self);
        Game_Set(self, IV_x1, Game_GetVariable(self, BV_xstart).real);
        Game_Set(self, IV_y1, Game_GetVariable(self, BV_ystart).real);
        Game_Set(self, IV_x2, Snap(self, Game_Real(self, IV_x1) + ReachX(self)));
        Game_Set(self, IV_y2, Snap(self, Game_Real(self, IV_y1) + ReachY(self)));
        ClaimAll(self);
    }
    if (play::Resetting()) StartAngle(self);
    Game_SetVariable(self, BV_depth, Hovered(self) ? kHoverDepth : kDepth);
}

// Carried, in play: the base follows the carrying arm's end point (unsnapped) or sits on the
// corner of a carrying base's cell.
void dwl_Object_obj_mechanics_Step_2(CInstance* self, CInstance*) {
    if (!play::Playing()) return;
    moving::WithCarrier(self, OBJ_mechanics, [&](CInstance* arm) {
        Game_Set(self, IV_x1, Game_Real(arm, IV_x1) + ReachX(arm));
        Game_Set(self, IV_y1, Game_Real(arm, IV_y1) + ReachY(arm));
    });
    moving::WithCarrier(self, OBJ_mechanic_base, [&](CInstance* base) {
        Game_Set(self, IV_x1, X(base) - 16);
        Game_Set(self, IV_y1, Y(base) - 16);
    });
}

void dwl_Object_obj_mechanics_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

// The pipe from the base cell's centre to the end cell's centre, the base, the hand.
void dwl_Object_obj_mechanics_Draw_0(CInstance* self, CInstance* other) {
    const double x1 = Game_Real(self, IV_x1), y1 = Game_Real(self, IV_y1);
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_mechanics_pipe, 0, x1 + 16, y1 + 16, Game_Real(self, IV_len) / kGrid, 1, Game_Real(self, IV_dir),
               0xFFFFFF, Game_GetVariable(self, BV_image_alpha)});
    DrawSprite(self, SPR_mechanics_end, 0, x1, y1);
    DrawSprite(self, SPR_mechanics_end, 1, Game_Real(self, IV_x2), Game_Real(self, IV_y2));
    if (Hovered(self)) moving::ValueBox(self, other, "Speed: " + Game_String(*Game_Slot(self, IV_start_rSpeed)), "up");
}
