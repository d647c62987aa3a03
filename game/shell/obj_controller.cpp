// obj_controller: the game's one controller. Its Create makes the shell's objects, gives the
// game's globals and its own variables their first values, makes the blood and light surfaces
// and reads the options file, which scales the window.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Services.h"
#include "shell/Options_File.h"

namespace {
// Writes one game global by copying the argument's value into the slot that Game_Global gives for
// it.
void SetGlobal(int32_t slot, const GameArg& value) {
    Game_Assign(Game_Global(slot), &value.v);
}
// Makes one instance of the given object at (0, 0) through the instance_create builtin.
void Create(CInstance* self, CInstance* other, int32_t object) {
    Game_Call(B_instance_create, self, other, {0, 0, object});
}
} // namespace

void dwl_Object_obj_controller_Create_0(CInstance* self, CInstance* other) {
    Create(self, other, OBJ_block_menu);
    Create(self, other, OBJ_level_menu);
    Create(self, other, OBJ_background);

    const double roomWidth = Game_GetVariable(self, BV_room_width).real;
    const double roomHeight = Game_GetVariable(self, BV_room_height).real;
    // View 0's top-left is stored first and then read back from the globals. Both menus start 32
    // pixels inside it.
    SetGlobal(GV_xv, Game_GetVariable(self, BV_view_xview, 0));
    SetGlobal(GV_yv, Game_GetVariable(self, BV_view_yview, 0));
    const double xv = Game_Global(GV_xv)->real, yv = Game_Global(GV_yv)->real;
    Game_Set(self, IV_beforeZoomX, 0);
    // This is the restore point for the overview. The Camera step overwrites it whenever the zoom
    // key is pressed. In a room 1024 high it starts at 416.
    Game_Set(self, IV_beforeZoomY, roomHeight - 608);
    // The Camera and Draw steps read this slot each frame as the key that holds the level
    // overview.
    SetGlobal(GV_zoomKey, 17);
    SetGlobal(GV_block_menu_xx, xv + 32);
    SetGlobal(GV_block_menu_yy, yv + 32);
    SetGlobal(GV_description, "");
    SetGlobal(GV_level_menu_xx, xv + 32);
    SetGlobal(GV_level_menu_yy, yv + 32);
    SetGlobal(GV_lastx, 0);
    // MeasureLevel derives lastx and lasty again from the level's pieces when the overview opens.
    SetGlobal(GV_lasty, roomHeight);

    Game_Set(self, IV_level, "");
    Game_Set(self, IV_levelName, "");
    Game_Set(self, IV_message, "");
    Game_Set(self, IV_replayCount, 0);
    // Element 0 is written only here. Record raises replayCount before each write, so samples fill
    // indices 1 to 30000.
    Game_SetElement(Game_Slot(self, IV_replayX), 0, GameArg(0).v);
    Game_SetElement(Game_Slot(self, IV_replayY), 0, GameArg(0).v);

    SetGlobal(GV_dummyX, 0);
    SetGlobal(GV_dummyY, 0);
    SetGlobal(GV_checknumber, 0);
    SetGlobal(GV_checkreset, 0);
    // Alarm 1 and ContinueAfterWin both index this list by currentLevel.
    SetGlobal(GV_playlist, Game_Call(B_ds_list_create, self, other));
    SetGlobal(GV_currentLevel, 0);

    Game_Set(self, IV_dip, "");
    Game_Set(self, IV_dipAlpha, 0);
    Create(self, other, BTN_play_stop);

    SetGlobal(GV_esc, 0);
    Game_Set(self, IV_escMessage, 0);
    SetGlobal(GV_clear, 0);
    Game_Set(self, IV_clearMessage, 0);

    SetGlobal(GV_surf, Game_Call(B_surface_create, self, other, {roomWidth, roomHeight}));
    // The light surface is twice the room on each axis. Draw places it at minus half the room, so
    // a 1024×768 room gets a 2048×1536 surface drawn from (-512, -384).
    SetGlobal(GV_light, Game_Call(B_surface_create, self, other, {roomWidth * 2, roomHeight * 2}));

    SetGlobal(GV_light_level, 1);
    SetGlobal(GV_color, 16777215);
    SetGlobal(GV_play, 0);
    SetGlobal(GV_grid, 0);
    SetGlobal(GV_snapGrid, 1);
    SetGlobal(GV_menu, 0);
    SetGlobal(GV_menuPhase, 0);
    SetGlobal(GV_victory, 0);
    // Counters lowers this each step. ContinueAfterWin waits until it drops below 0.
    SetGlobal(GV_victoryTimer, 60);
    SetGlobal(GV_reset, 0);
    // Counters counts this down while reset is 1. At 0 it puts back 3 and clears reset.
    SetGlobal(GV_resetTimer, 3);
    SetGlobal(GV_drugMode, 0);
    SetGlobal(GV_efficiency, 1);

    Game_Set(self, IV_drugWay, "left");
    Game_Set(self, IV_drugZoom, 0);
    Game_Set(self, IV_drugZoomWay, "in");
    // One draw after another, in this order, so the random sequence is the same from run to run.
    Game_Set(self, IV_dred, Math_Random(255));
    Game_Set(self, IV_dblue, Math_Random(255));
    Game_Set(self, IV_dgreen, Math_Random(255));

    SetGlobal(GV_mask, 0);
    SetGlobal(GV_hat, 0);
    Game_Set(self, IV_minutes, 0);
    Game_Set(self, IV_seconds, 0);
    Game_Set(self, IV_tenSeconds, 0);

    // This runs after every default above has been set.
    Options_Load(self, other);
}
