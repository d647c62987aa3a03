// obj_controller's alarms: Alarm 0 brings the player back after a death, Alarm 1 moves a
// playlist on to its next level, played at once, and Alarm 10 rebuilds the light surface; the
// HTTP event stores nothing.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Services.h"
#include "menus/Level_File.h"
#include "menus/Picked_Files.h"

#include <string>

// Alarm 0, 60 steps after a death: every primed checkpoint is armed, or the start when none is;
// the level's pieces then reset. Nothing while editing or while a player lives.
void dwl_Object_obj_controller_Alarm_0(CInstance* self, CInstance* other) {
    if (!Game_Equal(Game_Global(GV_play)->real, 1)) return;
    if (Game_True(Game_Call(B_instance_exists, self, other, {OBJ_player}).real)) return;
    Game_Set(self, IV_isStart, 1);
    Game_With(self, other, OBJ_checkpoint, [&](CInstance* checkpoint, CInstance*) {
        if (!Game_Equal(Game_Real(checkpoint, IV_prime), 1)) return;
        Game_Set(self, IV_isStart, 0);
        Game_Set(checkpoint, IV_active, 1);
    });
    if (Game_True(Game_Call(B_instance_exists, self, other, {OBJ_start}).real) &&
        Game_Equal(Game_Real(self, IV_isStart), 1))
        Game_With(self, other, OBJ_start, [](CInstance* start, CInstance*) { Game_Set(start, IV_active, 1); });
    Game_AssignReal(Game_Global(GV_reset), 1);
}

// Alarm 10, after a lamp went: the light surface is drawn again.
void dwl_Object_obj_controller_Alarm_10(CInstance* self, CInstance* other) {
    GameValue none;
    dwl_Script_scr_add_light(self, other, &none, 0, nullptr);
}

// Alarm 1: the next level of the playlist replaces the won one; play goes on, the pieces
// reset while the view brightens, and the start spawns the player after 30 steps.
void dwl_Object_obj_controller_Alarm_1(CInstance* self, CInstance* other) {
    Game_AssignString(Game_Slot(self, IV_dip), "out");
    Game_AssignReal(Game_Global(GV_victory), 0);
    Game_AssignReal(Game_Global(GV_currentLevel), Game_Global(GV_currentLevel)->real + 1);

    const ScriptValue& playlist = *Game_Global(GV_playlist);
    const double current = Game_Global(GV_currentLevel)->real;
    GameValue next = Game_Call(B_ds_list_find_value, self, other, {playlist, current});
    Game_Assign(Game_Slot(self, IV_levelToLoad), &next);
    // From the level file behind the entry, which its name alone need not find.
    const std::string file =
        PickedFiles_EntryFile(Picked::PlayedEntries, PickedFiles_Controller(self, other), playlist, current);
    Level_Load(self, other, *Game_Slot(self, IV_levelToLoad), file);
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

// The asynchronous HTTP event. The game starts no request of its own, so any result that
// arrives belongs to some other code; a body nobody here asked for is never stored as a level
// file.
void dwl_Object_obj_controller_Other_62(CInstance*, CInstance*) {}
