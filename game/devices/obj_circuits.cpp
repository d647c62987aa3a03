// obj_circuits: the wire tile. In the editor and during a reset it picks the picture that joins
// it to its neighbours; in play it spreads the largest network id into the wires and devices
// around it, lights while a source of its network keeps refreshing it, and while lit holds
// open every door group it touches.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Circuit_Networks.h"
#include "devices/obj_master_circuits.h"

namespace {
constexpr double kWireOffset = 16, kBoxOffset = 24, kButtonOffset = 28, kSwitchOffset = 16;
constexpr int32_t kWires[4] = {IV_cir1, IV_cir2, IV_cir3, IV_cir4};
constexpr int32_t kDoors[4] = {IV_dor1, IV_dor2, IV_dor3, IV_dor4};
constexpr int32_t kBoxes[4] = {IV_box1, IV_box2, IV_box3, IV_box4};
constexpr int32_t kButtons[4] = {IV_but1, IV_but2, IV_but3, IV_but4};
constexpr int32_t kSwitches[4] = {IV_con1, IV_con2, IV_con3, IV_con4};

// The shape frame by the sides that hold a circuit piece, indexed by up*8 + down*4 + left*2 +
// right: crosses, T pieces, corners and straights. A lone tile and one with a single neighbour
// above or below show the cross; one with a single neighbour left or right the straight.
constexpr int kShapes[16] = {
    0,  // none
    9,  // right
    9,  // left
    9,  // left, right
    0,  // down
    8,  // down, right
    5,  // down, left
    4,  // down, left, right
    0,  // up
    7,  // up, right
    6,  // up, left
    2,  // up, left, right
    10, // up, down
    3,  // up, down, right
    1,  // up, down, left
    0,  // all four
};

void ChooseShape(CInstance* self, CInstance* other, double x, double y) {
    auto side = [&](double dx, double dy) {
        return Circuit_Meeting(self, other, x + dx, y + dy, OBJ_master_circuits);
    };
    const int up = side(0, -16), down = side(0, 16), left = side(-16, 0), right = side(16, 0);
    Game_SetVariable(self, BV_image_index, kShapes[up * 8 + down * 4 + left * 2 + right]);
}

// A lit wire holds open the whole group of every door it touches (those its scan found).
void DriveDoors(CInstance* self, CInstance* other, const CircuitFinds& doors) {
    for (CInstance* door : doors.instances) {
        if (!door) continue;
        Game_Set(self, IV_numb, Game_Real(door, IV_myCircuits));
        Circuit_Refresh(self, other, OBJ_door, Game_Real(self, IV_numb), CircuitRefresh::Open);
    }
}
} // namespace

void dwl_Object_obj_circuits_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_SetVariable(self, BV_image_index, 0);
    Game_Set(self, IV_myCircuits, Math_Random(999999) + 1);
    Game_Set(self, IV_powered, 0);
    Game_Set(self, IV_holdPower, 0);
    Circuit_Touched(self, OBJ_circuits);
}

void dwl_Object_obj_circuits_Step_0(CInstance* self, CInstance* other) {
    // The picture shows the power the previous step left.
    Circuit_SetSprite(self, Game_Equal(Game_Real(self, IV_powered), 0) ? SPR_circuits_off : SPR_circuits_on);

    // An id of 0 means none: the editor clears it in every step, so each start of play draws a
    // new one and the ids of the last play are forgotten.
    if (Game_Equal(Game_Real(self, IV_myCircuits), 0)) Game_Set(self, IV_myCircuits, Math_Random(999999) + 1);
    const bool editing = Circuit_Editing(), resetting = Circuit_Resetting();
    if (editing) {
        Game_Set(self, IV_myCircuits, 0);
        Game_Set(self, IV_holdPower, 0);
        Game_Set(self, IV_powered, 0);
    }
    if (resetting) {
        Game_Set(self, IV_holdPower, 0);
        Game_Set(self, IV_powered, 0);
    }
    const double hold = Game_Real(self, IV_holdPower) - 1;
    Game_Set(self, IV_holdPower, hold);
    Game_Set(self, IV_powered, Game_Greater(hold, 0) ? 1 : 0);
    Circuit_Touched(self, OBJ_circuits);

    if (editing || resetting)
        ChooseShape(self, other, Game_GetVariable(self, BV_x).real, Game_GetVariable(self, BV_y).real);
    if (Game_Equal(Game_Real(self, IV_myCircuits), 0)) return;

    Circuit_ScanAndRaise(self, other, OBJ_circuits, kWireOffset, kWires);
    const CircuitFinds doors = Circuit_Scan(self, other, OBJ_door, kWireOffset, kDoors);
    if (Game_Equal(Game_Real(self, IV_powered), 1)) DriveDoors(self, other, doors);
    Circuit_ScanAndRaise(self, other, OBJ_lazer_box, kBoxOffset, kBoxes);
    Circuit_ScanAndRaise(self, other, OBJ_button, kButtonOffset, kButtons);
    Circuit_ScanAndRaise(self, other, OBJ_switch, kSwitchOffset, kSwitches);
}

void dwl_Object_obj_circuits_Mouse_1(CInstance* self, CInstance* other) {
    Circuit_EditorDelete(self, other);
}

void dwl_Object_obj_circuits_Draw_0(CInstance* self, CInstance* other) {
    Game_Call(B_draw_sprite_ext, self, other,
              {Game_GetVariable(self, BV_sprite_index),
               double(int32_t(Game_GetVariable(self, BV_image_index).real)), Game_GetVariable(self, BV_x),
               Game_GetVariable(self, BV_y), 1, 1, 0, Game_GetVariable(self, BV_image_blend), 1});
}
