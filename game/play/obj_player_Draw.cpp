// The player's picture, put together from a torso, legs chosen by its motion, a head turned to
// the mouse, a mask and a hat; and the trail images that hallucination leaves behind, copies of
// the figure that fade out.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
// A part drawn white with the instance's own y scale, angle and alpha.
void DrawPart(CInstance* self, CInstance* other, double sprite, double frame, double xscale) {
    Game_Call(B_draw_sprite_ext, self, other,
              {sprite, frame, X(self), Y(self), xscale, Game_GetVariable(self, BV_image_yscale),
               Game_GetVariable(self, BV_image_angle), 16777215, Game_GetVariable(self, BV_image_alpha)});
}
// Legs in motion: rising, falling or running.
void DrawMovingLegs(CInstance* self, CInstance* other) {
    const double vspd = Game_Real(self, IV_vspd), xscale = Game_Real(self, IV_xscale);
    if (Game_Less(vspd, 0))
        DrawPart(self, other, SPR_player_legs_jump, 0, xscale);
    else if (Game_Greater(vspd, 0))
        DrawPart(self, other, SPR_player_legs_fall, 0, xscale);
    else
        DrawPart(self, other, SPR_player_legs_run, std::trunc(Game_Real(self, IV_legs_index)), xscale);
}
double ImageXscale(CInstance* self) {
    return Game_GetVariable(self, BV_image_xscale).real;
}
} // namespace

void dwl_Object_obj_player_Draw_0(CInstance* self, CInstance* other) {
    Game_Set(self, IV_xscale, 1);
    Game_Set(self, IV_legs_index, Game_Real(self, IV_legs_index) + std::fabs(Game_Real(self, IV_hspd) * 0.25));
    const bool left = Held(self, Global(GV_left1)), right = Held(self, Global(GV_right1));
    if (left) Game_Set(self, IV_xscale, -1);
    if (right) Game_Set(self, IV_xscale, 1);

    DrawPart(self, other, SPR_player_torso, 0, Game_Real(self, IV_xscale));
    if (left || right)
        DrawMovingLegs(self, other);
    else
        DrawPart(self, other, SPR_player_legs_idle, 0, ImageXscale(self));
    DrawSprite(self, SPR_player_head, Game_Real(self, IV_head_index), X(self) - 16, Y(self) - 16);
    DrawSprite(self, SPR_masks, Global(GV_mask), X(self), Y(self) - 16);
    DrawSprite(self, SPR_hats, Global(GV_hat), X(self), Y(self) - (Game_Equal(Global(GV_mask), 0) ? 16 : 28));
}

void dwl_Object_obj_player_trail_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_alpha, 1);
    Game_Set(self, IV_xscale, 1);
    Game_Set(self, IV_vspd, 0);
    Game_Set(self, IV_legs_index, 0);
    Game_Set(self, IV_head_index, 0);
    Game_Set(self, IV_idle, 0);
}

// A trail image fades over 100 steps, and goes at once when hallucination ends.
void dwl_Object_obj_player_trail_Step_0(CInstance* self, CInstance*) {
    const double alpha = Game_GetVariable(self, BV_image_alpha).real - 0.01;
    Game_SetVariable(self, BV_image_alpha, alpha);
    if (!Game_Greater(alpha, 0)) Destroy(self);
    if (Game_Equal(Global(GV_drugMode), 0)) Destroy(self);
}

void dwl_Object_obj_player_trail_Draw_0(CInstance* self, CInstance* other) {
    if (!Exists(self, OBJ_player)) return;
    DrawPart(self, other, SPR_player_torso, 0, Game_Real(self, IV_xscale));
    if (Game_Equal(Game_Real(self, IV_idle), 0))
        DrawPart(self, other, SPR_player_legs_idle, 0, ImageXscale(self));
    else
        DrawMovingLegs(self, other);
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_player_head, std::trunc(Game_Real(self, IV_head_index)), X(self) - 16, Y(self) - 16,
               ImageXscale(self), Game_GetVariable(self, BV_image_yscale), Game_GetVariable(self, BV_image_angle),
               16777215, Game_GetVariable(self, BV_image_alpha)});
}
