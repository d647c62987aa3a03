// obj_controller's alarms: Alarm 1 moves a playlist on to its next level, played at once.
#include "Game_Functions.h"
#include "Game_Services.h"

// Alarm 1: the next level of the playlist replaces the won one; play goes on, the pieces
// reset while the view brightens, and the start spawns the player after 30 steps.
void dwl_Object_obj_controller_Alarm_1(CInstance* self, CInstance* other) {
    Game_AssignString(Game_Slot(self, IV_dip), "out");
    Game_AssignReal(Game_Global(GV_victory), 0);
    Game_AssignReal(Game_Global(GV_currentLevel), Game_Global(GV_currentLevel)->real + 1);

    GameValue next =
        Game_Call(B_ds_list_find_value, self, other, {*Game_Global(GV_playlist), *Game_Global(GV_currentLevel)});
    Game_Assign(Game_Slot(self, IV_levelToLoad), &next);
    {
        GameValue none;
        ScriptValue* argument = Game_Slot(self, IV_levelToLoad);
        dwl_Script_load_level(self, other, &none, 1, &argument);
    }
    Game_With(self, other, Game_ObjectIndex("obj_mouse"),
              [](CInstance* mouse, CInstance* caller) { Game_Call(B_instance_destroy, mouse, caller); });

    Game_AssignReal(Game_Global(GV_reset), 1);
    Game_AssignReal(Game_Global(GV_resetTimer), 30);
    Game_With(self, other, Game_ObjectIndex("obj_start"), [](CInstance* start, CInstance*) {
        Game_SetVariable(start, BV_alarm, 30, 0);
        const double x = Game_GetVariable(start, BV_x).real, y = Game_GetVariable(start, BV_y).real;
        Game_SetVariable(start, BV_view_xview, x - Game_GetVariable(start, BV_view_wview, 0).real / 2, 0);
        Game_SetVariable(start, BV_view_yview, y - Game_GetVariable(start, BV_view_hview, 0).real / 2, 0);
    });
    Game_AssignReal(Game_Global(GV_checknumber), 0);
    Game_AssignReal(Game_Global(GV_checkreset), 0);
    Game_AssignReal(Game_Slot(self, IV_minutes), 0);
    Game_AssignReal(Game_Slot(self, IV_seconds), 0);
    Game_AssignReal(Game_Slot(self, IV_tenSeconds), 0);
}
