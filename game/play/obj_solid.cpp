// The plain solids: obj_solid_master, the parent that means "any solid"; obj_solid, the wall
// tile that joins with its neighbours and casts a shadow; obj_block, the portal surface, which
// sits at its cell's centre and casts a shadow but does not join. Their editor delete is in
// Editor_Delete.cpp.
#include "Game_Functions.h"
#include "play/Play.h"

namespace {
constexpr double kGrey = 4210752;     // 0x404040: the sparks of a wall
constexpr double kDarkBlue = 8388608; // 0x800000: the sparks of a portal surface

void DrawSelfAndShadow(CInstance* self, CInstance* other, double shadowX, double shadowY) {
    play::DrawSprite(self, Game_GetVariable(self, BV_sprite_index).real, Game_GetVariable(self, BV_image_index).real,
                     play::X(self), play::Y(self));
    if (Game_Equal(Game_Real(self, IV_shadow_y), 1))
        play::Script(dwl_Script_scr_shadow_draw, self, other, {shadowX, shadowY});
}
} // namespace

void dwl_Object_obj_solid_master_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_color, kGrey);
}

void dwl_Object_obj_solid_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_color, kGrey);
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_shadow_y, 0);
}

void dwl_Object_obj_solid_Step_0(CInstance* self, CInstance* other) {
    play::Script(dwl_Script_scr_smooth_edges, self, other, {OBJ_solid});
    play::Script(dwl_Script_scr_shadow_calculate, self, other);
}

void dwl_Object_obj_solid_Draw_0(CInstance* self, CInstance* other) {
    DrawSelfAndShadow(self, other, play::X(self), play::Y(self));
}

void dwl_Object_obj_block_Create_0(CInstance* self, CInstance*) {
    play::SetX(self, play::X(self) + 16);
    play::SetY(self, play::Y(self) + 16);
    Game_Set(self, IV_shadow_y, 0);
    Game_Set(self, IV_color, kDarkBlue);
}

void dwl_Object_obj_block_Step_0(CInstance* self, CInstance* other) {
    play::Script(dwl_Script_scr_shadow_calculate, self, other);
}

void dwl_Object_obj_block_Draw_0(CInstance* self, CInstance* other) {
    DrawSelfAndShadow(self, other, play::X(self) - 16, play::Y(self) - 16);
}
