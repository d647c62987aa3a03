// obj_connector: a gate between wire networks. It takes no part in the exchange of network ids,
// so the runs on its sides stay separate. It records the first networks that light up beside
// it as its inputs (as many as `maxConnections` asks for, at most three), counts its sides
// whose wire is lit and recorded, and once the count reaches `maxConnections` it powers every
// other network that touches it, from its End step.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "devices/Circuit_Networks.h"
#include "devices/obj_master_circuits.h"

namespace {
constexpr double kOffset = 16;
constexpr int32_t kWires[4] = {IV_cir1, IV_cir2, IV_cir3, IV_cir4};
constexpr int32_t kSideIds[4] = {IV_my1, IV_my2, IV_my3, IV_my4};
constexpr int32_t kRecords[3] = {IV_array1, IV_array2, IV_array3};

// The lit state and network id of the wire on a side (0 and 0 for a side without one).
struct SideWire {
    double powered = 0, id = 0;
};
SideWire Side(CInstance* self, CInstance* other, int32_t slot) {
    SideWire side;
    Circuit_WithId(self, other, Game_Real(self, slot), [&](CInstance* wire) {
        side.powered = Game_Real(wire, IV_powered);
        side.id = Game_Real(wire, IV_myCircuits);
    });
    return side;
}

bool Recorded(CInstance* self, double id) {
    for (int32_t slot : kRecords)
        if (Game_Equal(Game_Real(self, slot), id)) return true;
    return false;
}

// A lit network takes the first free record it is allowed: a second only while two or more
// inputs are asked for, a third only while three are.
void Record(CInstance* self, double id) {
    const double a1 = Game_Real(self, IV_array1), a2 = Game_Real(self, IV_array2),
                 a3 = Game_Real(self, IV_array3);
    const double wanted = Game_Real(self, IV_maxConnections);
    if (Game_Equal(a1, 0))
        Game_Set(self, IV_array1, id);
    else if (Game_Equal(a2, 0) && !Game_Equal(id, a1) && wanted > 2 - Math_Epsilon)
        Game_Set(self, IV_array2, id);
    else if (Game_Equal(a3, 0) && !Game_Equal(id, a2) && !Game_Equal(id, a1) && Game_Equal(wanted, 3))
        Game_Set(self, IV_array3, id);
}
} // namespace

void dwl_Object_obj_connector_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_SetVariable(self, BV_image_index, 0);
    Game_Set(self, IV_powered, 0);
    Game_Set(self, IV_maxConnections, 2);
    Game_Set(self, IV_connections, 0);
    for (int32_t slot : kRecords)
        Game_Set(self, slot, 0);
}

void dwl_Object_obj_connector_Step_0(CInstance* self, CInstance* other) {
    Game_Set(self, IV_connections, 0);
    const double play = Game_Global(GV_play)->real;
    if (Game_Equal(play, 0)) {
        Game_Set(self, IV_powered, 0);
        for (int32_t slot : kRecords)
            Game_Set(self, slot, 0);
    }
    if (Game_Equal(play, 1)) {
        Circuit_Scan(self, other, OBJ_circuits, kOffset, kWires);
        for (int32_t slot : kWires) {
            const SideWire side = Side(self, other, slot);
            if (Game_Equal(side.powered, 1)) Record(self, side.id);
        }
        int connections = 0;
        for (int32_t slot : kWires) {
            const SideWire side = Side(self, other, slot);
            if (Game_Equal(side.powered, 1) && Recorded(self, side.id)) ++connections;
        }
        Game_Set(self, IV_connections, connections);
    }
    Circuit_HoverRaise(self, -1);
}

void dwl_Object_obj_connector_Step_2(CInstance* self, CInstance* other) {
    const bool open = !Game_Greater(Game_Real(self, IV_maxConnections) - Game_Real(self, IV_connections), 0);
    Game_Set(self, IV_powered, open ? 1 : 0);
    Game_SetVariable(self, BV_image_index, open ? 1 : 0);
    if (!open) return;

    Circuit_Scan(self, other, OBJ_circuits, kOffset, kWires);
    for (int k = 0; k < 4; ++k)
        Game_Set(self, kSideIds[k], Side(self, other, kWires[k]).id);
    // Every output side's whole network is fed; a recorded input never is.
    for (int k = 0; k < 4; ++k) {
        if (!Game_True(Game_Real(self, kWires[k]))) continue;
        const double network = Game_Real(self, kSideIds[k]);
        if (Game_Equal(Game_Real(self, IV_powered), 1) && !Recorded(self, network))
            Circuit_Refresh(self, other, OBJ_circuits, network, CircuitRefresh::Hold);
    }
}

void dwl_Object_obj_connector_Mouse_1(CInstance* self, CInstance* other) {
    Circuit_EditorDelete(self, other);
}

void dwl_Object_obj_connector_Draw_0(CInstance* self, CInstance* other) {
    Game_Call(B_draw_sprite_ext, self, other,
              {Game_GetVariable(self, BV_sprite_index), Game_GetVariable(self, BV_image_index),
               Game_GetVariable(self, BV_x), Game_GetVariable(self, BV_y), 1, 1, 0,
               Game_GetVariable(self, BV_image_blend), 1});
    if (Circuit_Hovered(self))
        Circuit_ValueBox(self, other, "Connections: " + Game_String(*Game_Slot(self, IV_maxConnections)));
}
