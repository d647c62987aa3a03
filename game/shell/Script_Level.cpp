// The scripts that act on the whole level at once: scr_move_blocks shifts every piece a cell,
// wrapping round the room's edges, and scr_clear_all empties the level and makes the editor's
// shell anew.
#include "Game_Functions.h"
#include "menus/Level_File.h"
#include "play/Play.h"

#include <string_view>

namespace {
// The shell's own objects stay where they are when the level shifts.
bool IsShell(std::string_view name) {
    for (std::string_view shell :
         {"obj_controller", "obj_mouse", "btn_play_stop", "obj_block_menu", "obj_level_menu", "obj_background"})
        if (name == shell) return true;
    return false;
}

double Get(CInstance* inst, GameBuiltinVariable& v) {
    return Game_GetVariable(inst, v).real;
}

// One correction at most, tried in this order: a piece off one edge comes back by a room size.
void Wrap(CInstance* inst, double roomWidth, double roomHeight) {
    const double x = Get(inst, BV_x), y = Get(inst, BV_y);
    if (Game_Less(y, 0))
        play::SetY(inst, y + roomHeight);
    else if (!Game_Less(y, roomHeight))
        play::SetY(inst, y - roomHeight);
    else if (Game_Less(x, 0))
        play::SetX(inst, x + roomWidth);
    else if (!Game_Less(x, roomWidth))
        play::SetX(inst, x - roomWidth);
}
} // namespace

// scr_move_blocks(direction): "up", "down", "left" or "right"; another text moves nothing, but
// pieces outside the room still come back.
ScriptValue* dwl_Script_scr_move_blocks(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                        ScriptValue** arguments) {
    const std::string_view direction = Game_Text(Game_Arg(argumentCount, arguments, 0));
    double dx = 0, dy = 0;
    if (direction == "up") dy = -32;
    if (direction == "down") dy = 32;
    if (direction == "left") dx = -32;
    if (direction == "right") dx = 32;
    const double roomWidth = Get(self, BV_room_width), roomHeight = Get(self, BV_room_height);
    // A mechanic hand's anchor moves with it (its variables, by name: the hand's own code
    // declares them).
    const int32_t anchorX = Game_InstanceSlot("x1"), anchorY = Game_InstanceSlot("y1");
    Game_With(self, other, -3, [&](CInstance* inst, CInstance*) {
        const std::string_view name = Game_ObjectName(int32_t(Get(inst, BV_object_index)));
        if (!IsShell(name)) {
            play::SetX(inst, Get(inst, BV_x) + dx);
            play::SetY(inst, Get(inst, BV_y) + dy);
            Wrap(inst, roomWidth, roomHeight);
        }
        // The start position follows what the instance moved since the step began, so a level
        // saved now stores the shifted positions.
        Game_SetVariable(inst, BV_xstart, Get(inst, BV_xstart) + Get(inst, BV_x) - Get(inst, BV_xprevious));
        Game_SetVariable(inst, BV_ystart, Get(inst, BV_ystart) + Get(inst, BV_y) - Get(inst, BV_yprevious));
        if (name == "obj_mechanics" && anchorX >= 0 && anchorY >= 0) {
            Game_Set(inst, anchorX, Get(inst, BV_x));
            Game_Set(inst, anchorY, Get(inst, BV_y));
        }
    });
    return result;
}

// scr_clear_all(): a new empty playlist, every instance but the caller gone, and the shell made
// again. What has deactivated itself (the panels, the cursor while playing) goes too, so exactly
// one of each shell object is left.
ScriptValue* dwl_Script_scr_clear_all(CInstance* self, CInstance* other, ScriptValue* result, int32_t, ScriptValue**) {
    Game_Call(B_ds_list_destroy, self, other, {*Game_Global(GV_playlist)});
    GameValue playlist = Game_Call(B_ds_list_create, self, other);
    Game_Assign(Game_Global(GV_playlist), &playlist);
    Game_AssignReal(Game_Global(GV_currentLevel), 0);

    Game_Call(B_instance_activate_object, self, other, {OBJ_mouse});
    Game_WithActivated(self, other, OBJ_mouse,
                       [](CInstance* mouse, CInstance* caller) { Game_Call(B_instance_destroy, mouse, caller); });
    Level_Clear(self, other);

    auto create = [&](double x, double y, int32_t object) {
        Game_Call(B_instance_create, self, other, {x, y, object});
    };
    create(0, 0, OBJ_background);
    create(0, 0, BTN_play_stop);
    create(Get(self, BV_mouse_x), Get(self, BV_mouse_y), OBJ_mouse);
    create(0, Game_GetVariable(self, BV_view_hview, 0).real, OBJ_level_menu);
    create(0, 0, OBJ_block_menu);
    return result;
}
