// obj_start, the spawn point: once the shell arms it (`active`), its next step in play makes the
// player in its cell and shows the spawn flash for 30 steps. Checkpoints spawn and draw the same
// way (obj_checkpoint.cpp).
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

void play::SpawnPlayer(CInstance* self, CInstance* other) {
    Game_Call(B_instance_create, self, other, {X(self) + 16, Y(self) + 16, OBJ_player});
    Game_Set(self, IV_active, 0);
    Game_Set(self, IV_effect, 30);
}

void play::DrawSpawnPoint(CInstance* self, CInstance* other) {
    DrawSprite(self, Game_GetVariable(self, BV_sprite_index).real, Game_GetVariable(self, BV_image_index).real, X(self),
               Y(self));
    if (!Game_Greater(Game_Real(self, IV_effect), 0)) return;
    // The flash flickers: a new size and strength in every step, drawn in this order.
    const double xscale = 1 + Math_Random(1), yscale = 1 + Math_Random(1), alpha = Math_Random(1);
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_start_effect, 0, X(self) + 16, Y(self) + 16, xscale, yscale,
               Game_GetVariable(self, BV_image_angle), 16777215, alpha});
}

void dwl_Object_obj_start_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0.1);
    Game_Set(self, IV_active, 0);
    Game_Set(self, IV_effect, 0);
}

void dwl_Object_obj_start_Alarm_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_active, 1);
}

void dwl_Object_obj_start_Step_0(CInstance* self, CInstance* other) {
    using namespace play;
    if (!Exists(self, OBJ_player) && Game_Equal(Game_Real(self, IV_active), 1) && Game_Equal(Global(GV_victory), 0) &&
        Game_Equal(Global(GV_play), 1))
        SpawnPlayer(self, other);
    Game_Set(self, IV_effect, Game_Real(self, IV_effect) - 1);
}

void dwl_Object_obj_start_Draw_0(CInstance* self, CInstance* other) {
    play::DrawSpawnPoint(self, other);
}
