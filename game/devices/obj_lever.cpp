// obj_lever: a coloured lever the player pulls with the use key while standing on it. A pull
// flips its picture and asks every colour block of its colour to swap for its twin; the blocks
// step before the lever, so they swap in the next frame. A yellow hint naming the use key fades
// in above the lever while the player stands on it. The editor delete is in
// play/Editor_Delete.cpp.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

using namespace play;

namespace {
constexpr double kYellow = 65535; // 0x00FFFF
constexpr double kLeverSound = 3, kLeverPriority = 11;
constexpr double kHintFade = 0.1;

// Every block of this object whose colour is the lever's is asked to swap.
void AskToSwap(CInstance* self, CInstance* other, GameObject object, double colour) {
    Game_With(self, other, object, [&](CInstance* block, CInstance*) {
        if (Game_Equal(Game_GetVariable(block, BV_image_blend).real, colour)) Put(block, IV_active, 1);
    });
}
} // namespace

void dwl_Object_obj_lever_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_SetVariable(self, BV_image_index, 0);
    Put(self, IV_alpha, 0);
}

void dwl_Object_obj_lever_Step_0(CInstance* self, CInstance* other) {
    if (Meets(self, X(self), Y(self), OBJ_player) && Pressed(self, Global(GV_use1))) {
        SetGlobal(GV_color, Game_GetVariable(self, BV_image_blend).real);
        const bool down = Game_Equal(Game_GetVariable(self, BV_image_index).real, 0);
        Game_SetVariable(self, BV_image_index, down ? 1 : 0);
        AskToSwap(self, other, OBJ_blockS, Global(GV_color));
        AskToSwap(self, other, OBJ_blockT, Global(GV_color));
        Script(dwl_Script_play_sound, self, other, {kLeverSound, kLeverPriority});
    }
    HoverRaise(self, -1);
}

void dwl_Object_obj_lever_Draw_0(CInstance* self, CInstance* other) {
    const double x = X(self), y = Y(self);
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_lever, Game_GetVariable(self, BV_image_index), x, y, 1, 1, 0,
               Game_GetVariable(self, BV_image_blend), 1});
    double alpha = Real(self, IV_alpha);
    if (Meets(self, x, y, OBJ_player)) {
        alpha += kHintFade;
        if (Game_Greater(alpha, 1)) alpha = 1;
    } else {
        alpha -= kHintFade;
        if (Game_Less(alpha, 0)) alpha = 0;
    }
    Put(self, IV_alpha, alpha);
    // Only a hint that can be seen is made and drawn.
    if (Game_AlphaShows(alpha)) {
        Game_Call(B_draw_set_halign, self, other, {1});
        Game_Call(B_draw_text_color, self, other,
                  {x + 16, y - 32, "Use '" + Game_String(*Game_Global(GV_use_label)) + "'", kYellow, kYellow,
                   kYellow, kYellow, alpha});
    }
    Game_Call(B_draw_set_halign, self, other, {0});
}
