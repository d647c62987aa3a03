// obj_blade_rails: one cell of the track that saw blades and mechanic bases ride. A piece works
// out its shape from which of its four neighbours are rail pieces too, while the level is edited
// or put back, and shows it as its frame; riders read the frame to know where to turn.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "devices/Moving_Devices.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
// The frame of each combination of neighbours, indexed by R + 2 L + 4 D + 8 U: the cross for
// none or all four, a straight along the axis of one neighbour or of two opposite ones, a
// corner for two that meet, a T for three.
constexpr int kShape[16] = {
    0,  // none
    9,  // R
    9,  // L
    9,  // R L
    10, // D
    8,  // R D
    5,  // L D
    4,  // R L D
    10, // U
    7,  // R U
    6,  // L U
    2,  // R L U
    10, // D U
    3,  // R D U
    1,  // L D U
    0,  // all four
};
} // namespace

void dwl_Object_obj_blade_rails_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_SetVariable(self, BV_image_index, 0);
}

// The mask fills the cell, so a shift of half a cell still meets a piece on the next cell of that
// side, but neither one two cells away nor one on a diagonal.
void dwl_Object_obj_blade_rails_Step_0(CInstance* self, CInstance*) {
    if (!play::Editing() && !play::Resetting()) return;
    const double x = X(self), y = Y(self);
    const int r = Meets(self, x + 16, y, OBJ_blade_rails), l = Meets(self, x - 16, y, OBJ_blade_rails),
              d = Meets(self, x, y + 16, OBJ_blade_rails), u = Meets(self, x, y - 16, OBJ_blade_rails);
    Game_SetVariable(self, BV_image_index, kShape[r + 2 * l + 4 * d + 8 * u]);
}

void dwl_Object_obj_blade_rails_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

void dwl_Object_obj_blade_rails_Draw_0(CInstance* self, CInstance* other) {
    Game_Call(B_draw_sprite_ext, self, other,
              {Game_GetVariable(self, BV_sprite_index), std::trunc(Game_GetVariable(self, BV_image_index).real),
               X(self), Y(self), 1, 1, 0, Game_GetVariable(self, BV_image_blend), 1});
}
