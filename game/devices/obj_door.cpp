// obj_door: the door tile. Touching doors form a run with one group id (the smallest id of the
// run spreads through it) that opens while a lit wire touches any door of the run. A closed
// door is a full solid tile; an open one keeps only the bars where its run meets the wall, and
// the frame that says where it lies in its run is worked out while editing and during a reset.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Circuit_Networks.h"
#include "devices/obj_master_circuits.h"

namespace {
constexpr double kShapeOffset = 16, kGroupOffset = 24;
constexpr double kSparkColour = 4235519; // orange sparks where a beam ends on a door
constexpr int32_t kDoors[4] = {IV_cir1, IV_cir2, IV_cir3, IV_cir4};

// The frame by the door's place in its run: ends, middles, and single doors between walls.
// A single door with neither pair of walls keeps its frame.
void ChooseShape(CInstance* self, CInstance* other, double x, double y) {
    auto door = [&](double dx, double dy) { return Circuit_Meeting(self, other, x + dx, y + dy, OBJ_door); };
    auto free = [&](double dx, double dy) { return Circuit_Free(self, other, x + dx, y + dy); };
    int frame = -1;
    if (door(0, 16) && door(0, -16))
        frame = 6;
    else if (door(16, 0) && door(-16, 0))
        frame = 7;
    else if (door(0, -16) && !door(0, 16))
        frame = 0;
    else if (door(0, 16) && !door(0, -16))
        frame = 2;
    else if (door(-16, 0) && !door(16, 0))
        frame = 3;
    else if (door(16, 0) && !door(-16, 0))
        frame = 1;
    else if (!free(0, -16) && !free(0, 16))
        frame = 4;
    else if (!free(-16, 0) && !free(16, 0))
        frame = 5;
    if (frame >= 0) Game_SetVariable(self, BV_image_index, frame);
}
} // namespace

void dwl_Object_obj_door_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_color, kSparkColour);
    Game_Set(self, IV_powered, 0);
    Game_Set(self, IV_myCircuits, Math_Random(999999));
    Game_Set(self, IV_holdPower, 0);
    Circuit_Touched(self, OBJ_door);
}

void dwl_Object_obj_door_Step_0(CInstance* self, CInstance* other) {
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    if (Circuit_Editing() || Circuit_Resetting()) ChooseShape(self, other, x, y);

    const double hold = Game_Real(self, IV_holdPower) - 1;
    Game_Set(self, IV_holdPower, hold);
    Game_Set(self, IV_powered, Game_Greater(hold, 0) ? 1 : 0);
    Circuit_Touched(self, OBJ_door);

    // The group id: the lower id spreads into the doors beside, so a run settles on its smallest.
    const double mine = Game_Real(self, IV_myCircuits);
    if (!Game_Equal(mine, 0)) {
        for (CInstance* door : Circuit_Scan(self, other, OBJ_door, kGroupOffset, kDoors).instances)
            if (door && Game_Greater(Game_Real(door, IV_myCircuits), mine)) {
                Game_Set(door, IV_myCircuits, mine);
                Circuit_Touched(door, OBJ_door);
            }
    }

    Circuit_SetSprite(self, Game_Equal(Game_Real(self, IV_powered), 1) ? SPR_door_open : SPR_door_close);
}

void dwl_Object_obj_door_Mouse_1(CInstance* self, CInstance* other) {
    Circuit_EditorDelete(self, other);
}

void dwl_Object_obj_door_Draw_0(CInstance* self, CInstance* other) {
    Game_Call(B_draw_sprite, self, other,
              {Game_GetVariable(self, BV_sprite_index), Game_GetVariable(self, BV_image_index),
               Game_GetVariable(self, BV_x), Game_GetVariable(self, BV_y)});
}
