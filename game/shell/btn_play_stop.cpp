// btn_play_stop: the switch between editing a level and playing it. The play key starts and
// stops play, Escape always stops it; a hint naming the play key blinks at the top of the view
// while the level is edited. The pieces follow the global `play` themselves.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Services.h"
#include "shell/Controller.h"

#include <string>

namespace {
constexpr int kEscape = 27;

double Global(int32_t slot) {
    return Game_Global(slot)->real;
}
bool Key(GameBuiltin& check, CInstance* self, CInstance* other, double key) {
    return Game_True(Game_Call(check, self, other, {key}).real);
}

void SetActive(CInstance* self, CInstance* other, double active) {
    Game_With(self, other, OBJ_start, [&](CInstance* start, CInstance*) { Game_Set(start, IV_active, active); });
}

// Whether an object is one of the kinds a level is made of (what the editor's cursor places):
// the shell's objects, the background, the palette entries and what play produces are not.
bool IsLevelPiece(int32_t object) {
    switch (object) {
    case OBJ_block: case OBJ_start: case OBJ_exit: case OBJ_spike: case OBJ_jumpthru: case OBJ_solid:
    case OBJ_blockS: case OBJ_blockT: case OBJ_lever: case OBJ_lazer: case OBJ_whip: case OBJ_sign:
    case OBJ_lazer_box: case OBJ_door: case OBJ_circuits: case OBJ_button: case OBJ_lift_horizontal:
    case OBJ_lift_vertical: case OBJ_connector: case OBJ_ice: case OBJ_fadeblock: case OBJ_weakblock:
    case OBJ_sandblock: case OBJ_mindblock: case OBJ_clearblock: case OBJ_vanishblock: case OBJ_blade_rails:
    case OBJ_sawblade: case OBJ_assy_line: case OBJ_mechanic_base: case OBJ_mechanics: case OBJ_spring:
    case OBJ_checkpoint: case OBJ_switch: return true;
    default: return false;
    }
}

void StartPlay(CInstance* self, CInstance* other) {
    Game_AssignReal(Game_Global(GV_play), 1);
    Game_Call(B_instance_deactivate_object, self, other, {OBJ_mouse});
    SetActive(self, other, 1);
    // The level's extent, for the camera: its right-most x and top-most y, over the level's
    // own pieces only (the background at (0, 0) would make every level reach the room's top).
    double lastx = 0, lasty = Game_GetVariable(self, BV_room_height).real;
    Game_With(self, other, -3, [&](CInstance* i, CInstance*) {
        if (!IsLevelPiece(int32_t(Game_GetVariable(i, BV_object_index).real))) return;
        const double x = Game_GetVariable(i, BV_x).real, y = Game_GetVariable(i, BV_y).real;
        if (Game_Less(lastx, x)) lastx = x;
        if (Game_Greater(lasty, y)) lasty = y;
    });
    Game_AssignReal(Game_Global(GV_lastx), lastx);
    Game_AssignReal(Game_Global(GV_lasty), lasty);
}

void StopPlay(CInstance* self, CInstance* other) {
    Game_AssignReal(Game_Global(GV_play), 0);
    Game_Call(B_instance_activate_object, self, other, {OBJ_mouse});
    SetActive(self, other, 0);
    controller::EndAttempts(self, other);
}

void AddLight(CInstance* self, CInstance* other) {
    GameValue none;
    dwl_Script_scr_add_light(self, other, &none, 0, nullptr);
}
} // namespace

void dwl_Object_btn_play_stop_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_SetVariable(self, BV_image_index, 0);
    Game_Set(self, IV_alpha, 0);
    Game_Set(self, IV_showText, 360);
}

void dwl_Object_btn_play_stop_Step_0(CInstance* self, CInstance* other) {
    const bool won = !Game_Equal(Global(GV_victory), 0);
    Game_SetVariable(self, BV_visible, won ? 0 : 1);

    // The hint: hidden for 360 steps, then 60 steps of rising and 60 of falling alpha.
    if (Game_Equal(Global(GV_play), 0)) {
        Game_Set(self, IV_showText, Game_Real(self, IV_showText) - 1);
    } else {
        Game_Set(self, IV_showText, 360);
        Game_Set(self, IV_alpha, 0);
    }
    const double showText = Game_Real(self, IV_showText);
    if (!Game_Less(showText, -60) && Game_Less(showText, 0)) Game_Set(self, IV_alpha, Game_Real(self, IV_alpha) + 0.05);
    if (Game_Less(showText, -60)) Game_Set(self, IV_alpha, Game_Real(self, IV_alpha) - 0.05);
    if (!Game_Greater(showText, -120)) Game_Set(self, IV_showText, 360);

    if (Key(B_keyboard_check_pressed, self, other, Global(GV_playButton)) && Game_Equal(Global(GV_menu), 0) &&
        !won && !Key(B_keyboard_check, self, other, Global(GV_zoomKey))) {
        if (Game_Equal(Global(GV_play), 0))
            StartPlay(self, other);
        else if (Game_Equal(Global(GV_play), 1))
            StopPlay(self, other);
        AddLight(self, other);
    }
    if (Key(B_keyboard_check_released, self, other, kEscape)) {
        StopPlay(self, other);
        AddLight(self, other);
    }
}

void dwl_Object_btn_play_stop_Draw_0(CInstance* self, CInstance* other) {
    const double xview = Game_GetVariable(self, BV_view_xview, 0).real;
    const double yview = Game_GetVariable(self, BV_view_yview, 0).real;
    Game_SetVariable(self, BV_x, xview);
    Game_SetVariable(self, BV_y, yview);
    Draw_SetColour(0x00FFFF);
    Draw_SetAlpha(float(Game_Real(self, IV_alpha)));
    Game_Call(B_draw_set_halign, self, other, {1});
    const std::string label = Game_String(Game_Call(B_string_upper, self, other, {*Game_Global(GV_play_label)}));
    Game_Call(B_draw_text, self, other,
              {xview + Game_GetVariable(self, BV_view_wview, 0).real * 0.5, yview, "Press " + label + " to play/stop"});
    Draw_SetAlpha(1);
}
