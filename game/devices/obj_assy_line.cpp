// obj_assy_line: the conveyor belt, a solid strip on the upper half of its cell. The belt never
// moves anything: the player finds it underfoot and moves by its `spd`. The belt only animates,
// at spd / 10 frames a step as last set in the editor, and shows its speed when hovered there.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "devices/Moving_Devices.h"
#include "play/Play.h"

using namespace play;

namespace {
constexpr double kAnimationDivisor = 10; // speed per frame of animation a step
constexpr double kHoverDepth = -1330;

// The hover square is the whole cell, though the belt fills only its upper half.
} // namespace

void dwl_Object_obj_assy_line_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_color, 0);
    Game_Set(self, IV_spd, 3);
    Game_SetVariable(self, BV_image_speed, 0.5);
}

void dwl_Object_obj_assy_line_Step_0(CInstance* self, CInstance*) {
    if (play::Editing()) Game_SetVariable(self, BV_image_speed, Game_Real(self, IV_spd) / kAnimationDivisor);
    Game_SetVariable(self, BV_depth, Hovered(self) ? kHoverDepth : 0);
}

void dwl_Object_obj_assy_line_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

void dwl_Object_obj_assy_line_Draw_0(CInstance* self, CInstance* other) {
    DrawSprite(self, Game_GetVariable(self, BV_sprite_index).real, Game_GetVariable(self, BV_image_index).real, X(self),
               Y(self));
    if (Hovered(self)) moving::ValueBox(self, other, "Speed: " + Game_String(*Game_Slot(self, IV_spd)), "up");
}
