// obj_lazer_box: the power source, a box against a wall. At rest its output is its "Start On"
// setting; a laser beam on it (in the drawing phase) inverts the output and gives a hold of 2,
// which lasts until the second step after the last hit. While its output is on it refreshes
// every wire and door of its network.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Circuit_Networks.h"
#include "devices/obj_master_circuits.h"

namespace {
constexpr double kOffset = 24;
constexpr int32_t kWires[4] = {IV_cir1, IV_cir2, IV_cir3, IV_cir4};
} // namespace

void dwl_Object_obj_lazer_box_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_powered, 0);
    Game_Set(self, IV_holdPower, 0);
    Game_Set(self, IV_myCircuits, Math_Random(100000) + 1);
    Circuit_IdWritten(self, OBJ_lazer_box);
    Game_Set(self, IV_isPowered, 1);
}

void dwl_Object_obj_lazer_box_Step_0(CInstance* self, CInstance* other) {
    // The wall the box is fixed to; with none on any side the frame stays.
    if (Circuit_Editing() || Circuit_Resetting()) {
        const int frame = Circuit_WallFrame(self, other, kOffset);
        if (frame >= 0) Game_SetVariable(self, BV_image_index, frame);
    }

    // Once the hold has run out the output falls back to the resting state; any other resting
    // value leaves the output as it is.
    const double hold = Game_Real(self, IV_holdPower) - 1;
    Game_Set(self, IV_holdPower, hold);
    if (!Game_Greater(hold, 0)) {
        const double resting = Game_Real(self, IV_isPowered);
        if (Game_Equal(resting, 0)) Game_Set(self, IV_powered, 0);
        if (Game_Equal(resting, 1)) Game_Set(self, IV_powered, 1);
    }

    Circuit_ScanAndRaise(self, other, OBJ_circuits, kOffset, kWires);

    if (Game_Equal(Game_Real(self, IV_powered), 1)) {
        Circuit_SetSprite(self, SPR_lazer_box_on);
        const double network = Game_Real(self, IV_myCircuits);
        Circuit_Feed(self, other, OBJ_circuits, network);
        Circuit_Feed(self, other, OBJ_door, network);
    } else {
        Circuit_SetSprite(self, SPR_lazer_box);
    }
    Circuit_HoverRaise(self, 0);
}

void dwl_Object_obj_lazer_box_Mouse_1(CInstance* self, CInstance* other) {
    Circuit_EditorDelete(self, other);
}

void dwl_Object_obj_lazer_box_Draw_0(CInstance* self, CInstance* other) {
    Game_Call(B_draw_sprite, self, other,
              {Game_GetVariable(self, BV_sprite_index), Game_GetVariable(self, BV_image_index),
               Game_GetVariable(self, BV_x), Game_GetVariable(self, BV_y)});
    if (Circuit_Hovered(self))
        Circuit_ValueBox(self, other, "Start On: " + Game_String(*Game_Slot(self, IV_isPowered)));
}
