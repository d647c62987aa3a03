// obj_controller's Step: the game's shared state moves on here once a frame. First the window
// follow, the level timer, the editor's menus and icon strip, the exit and clear questions, the
// recording of the player's path, the grid keys, the counters, the fade, what follows a won
// level and the shift of the whole level; then the camera (obj_controller_Camera.cpp).
#include "Game_Functions.h"
#include "play/Play.h"
#include "shell/Controller.h"

#include <algorithm>
#include <string_view>

using controller::Global;
using controller::SetGlobal;
using controller::View;
using controller::SetView;

namespace {
constexpr int kEscape = 27, kSpace = 32, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr int kKeyB = 66, kKeyG = 71, kKeyN = 78, kKeyY = 89, kAnyKey = 1;
constexpr int kLeftButton = 1, kRightButton = 2;
constexpr double kRecordSize = 30000;

bool Is(int32_t slot, double value) {
    return Game_Equal(Global(slot), value);
}
bool True(GameBuiltin& f, CInstance* self, CInstance* other, std::initializer_list<GameArg> args = {}) {
    return Game_True(Game_Call(f, self, other, args).real);
}
bool ButtonReleased(CInstance* self, CInstance* other, int button) {
    return True(B_mouse_check_button_released, self, other, {button});
}
double MouseX(CInstance* self) {
    return Game_GetVariable(self, BV_mouse_x).real;
}
double MouseY(CInstance* self) {
    return Game_GetVariable(self, BV_mouse_y).real;
}
// `toggle = (toggle != 1)`: a switch kept as a real.
void Toggle(int32_t slot) {
    SetGlobal(slot, Is(slot, 1) ? 0 : 1);
}
void CallScript(NativeScriptFunction script, CInstance* self, CInstance* other, std::initializer_list<GameArg> args = {}) {
    play::Script(script, self, other, args);
}
// Every live editor cursor leaves its sign text: a question takes the keys.
void StopTextEntry(CInstance* self, CInstance* other) {
    Game_With(self, other, OBJ_mouse, [](CInstance* mouse, CInstance*) { Game_Set(mouse, IV_editText, 0); });
}

// A question is up: no menu stays open under it.
void CloseMenus(CInstance* self, CInstance* other) {
    SetGlobal(GV_menu, 0);
    SetGlobal(GV_menuPhase, 0);
    StopTextEntry(self, other);
}

// The window's size, when it changed, becomes the view's and the screen's.
void FollowWindow(CInstance* self, CInstance* other) {
    if (!Is(GV_fullscreen, 0)) return;
    const double w = Game_Call(B_window_get_width, self, other).real;
    const double h = Game_Call(B_window_get_height, self, other).real;
    if (Game_Equal(w, View(self, BV_view_wview)) && Game_Equal(h, View(self, BV_view_hview))) return;
    SetView(self, BV_view_wview, w);
    SetGlobal(GV_screenx, w);
    SetView(self, BV_view_hview, h);
    SetGlobal(GV_screeny, h);
}

// 165 hundredths of a hundred a step: 9900 make a second at 60 steps a second.
void CountTime(CInstance* self) {
    if (Is(GV_play, 1) && Is(GV_victory, 0)) {
        Game_Set(self, IV_tenSeconds, Game_Real(self, IV_tenSeconds) + 165);
        if (!Game_Less(Game_Real(self, IV_tenSeconds), 9900)) {
            Game_Set(self, IV_seconds, Game_Real(self, IV_seconds) + 1);
            Game_Set(self, IV_tenSeconds, 0);
        }
        if (!Game_Less(Game_Real(self, IV_seconds), 60)) {
            Game_Set(self, IV_seconds, 0);
            Game_Set(self, IV_minutes, Game_Real(self, IV_minutes) + 1);
        }
    } else if (Is(GV_victory, 0)) {
        for (int32_t slot : {IV_tenSeconds, IV_seconds, IV_minutes}) Game_Set(self, slot, 0);
    }
}

// A click beside the open menus closes them, unless it lands on the icon strip.
void CloseMenusOnClickBeside(CInstance* self, CInstance* other) {
    if (!Is(GV_play, 0)) return;
    const double vx = View(self, BV_view_xview), vy = View(self, BV_view_yview), vw = View(self, BV_view_wview);
    const double mx = MouseX(self), my = MouseY(self);
    const double centre = vx + vw / 2;
    const bool inMenus = Game_Less(centre - 360, mx) && Game_Less(mx, centre + 360) && Game_Less(vy + 32, my) &&
                         Game_Less(my, vy + 512);
    if (inMenus || !ButtonReleased(self, other, kLeftButton)) return;
    const bool onIcons = Game_Greater(mx, vx + vw - 128) && Game_Less(my, vy + 32);
    if (!onIcons) SetGlobal(GV_menuPhase, 0);
}

// The icon strip along the view's top right corner: palette, level menu, clear, save page.
void IconStrip(CInstance* self, CInstance* other) {
    if (!ButtonReleased(self, other, kLeftButton)) return;
    const double xv = Global(GV_xv), yv = Global(GV_yv);
    const double r = xv + View(self, BV_view_wview);
    const double mx = MouseX(self), my = MouseY(self);
    if (!(Game_Less(yv, my) && Game_Less(my, yv + 32))) return;
    auto in = [&](double from, double to) { return Game_Less(from, mx) && Game_Less(mx, to); };
    if (in(r - 64, r - 32)) {
        SetGlobal(GV_menuPhase, Is(GV_menuPhase, -1) ? 0 : -1);
    } else if (in(r - 32, r)) {
        SetGlobal(GV_menuPhase, Is(GV_menuPhase, 1) ? 0 : 1);
    } else if (in(r - 96, r - 64)) {
        SetGlobal(GV_clear, 1);
    } else if (in(r - 128, r - 96)) {
        if (Is(GV_menuPhase, 1)) {
            SetGlobal(GV_menuPhase, 0);
            return;
        }
        // The level menu opens on its save page.
        SetGlobal(GV_menuPhase, 1);
        Game_Call(B_instance_activate_object, self, other, {OBJ_level_menu});
        Game_WithActivated(self, other, OBJ_level_menu, [](CInstance* menu, CInstance*) { Game_Set(menu, IV_menu, 4); });
    }
}

// The wheel moves between the palette (-1), none (0) and the level menu (1).
void Wheel(CInstance* self, CInstance* other) {
    if (True(B_mouse_wheel_down, self, other)) {
        SetGlobal(GV_menuPhase, Global(GV_menuPhase) - 1);
        if (Is(GV_menuPhase, -2)) SetGlobal(GV_menuPhase, -1);
    }
    if (True(B_mouse_wheel_up, self, other) && Game_Less(Global(GV_menuPhase), 1)) {
        SetGlobal(GV_menuPhase, Global(GV_menuPhase) + 1);
        Game_SetVariable(self, BV_keyboard_string, "");
    }
}

void OpenMenus(CInstance* self, CInstance* other) {
    if (Is(GV_menuPhase, 0)) SetGlobal(GV_menu, 0);
    if (Is(GV_menuPhase, -1)) {
        SetGlobal(GV_menu, 1);
        Game_Call(B_instance_activate_object, self, other, {OBJ_block_menu});
    }
    if (Is(GV_menuPhase, 1)) {
        SetGlobal(GV_menu, 1);
        Game_Call(B_instance_activate_object, self, other, {OBJ_level_menu});
    }
}

// Escape shows or hides the exit question (with a new text each time); Y ends the game.
void ExitQuestion(CInstance* self, CInstance* other) {
    if (play::Released(self, kEscape)) {
        SetGlobal(GV_esc, Is(GV_esc, 0) ? 1 : 0);
        Game_Set(self, IV_escMessage, play::Choose({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
    if (!Is(GV_esc, 1)) return;
    CloseMenus(self, other);
    SetGlobal(GV_clear, 0);
    if (play::Released(self, kKeyY)) Game_Call(B_game_end, self, other);
    if (play::Released(self, kKeyN)) SetGlobal(GV_esc, 0);
}

void ClearQuestion(CInstance* self, CInstance* other) {
    if (!Is(GV_clear, 1) || !Is(GV_esc, 0)) return;
    CloseMenus(self, other);
    if (play::Released(self, kKeyY)) {
        CallScript(dwl_Script_scr_clear_all, self, other);
        SetGlobal(GV_clear, 0);
    }
    if (play::Released(self, kKeyN)) SetGlobal(GV_clear, 0);
}

// One sample of the player's position a step, 30000 at most: past that the last is rewritten.
void Record(CInstance* self) {
    CInstance* player = play::Find(self, OBJ_player);
    if (!player) return;
    const double count = std::min(Game_Real(self, IV_replayCount) + 1, kRecordSize);
    Game_Set(self, IV_replayCount, count);
    Game_SetElement(Game_Slot(self, IV_replayX), int32_t(count), GameArg(play::X(player)).v);
    Game_SetElement(Game_Slot(self, IV_replayY), int32_t(count), GameArg(play::Y(player)).v);
}

// G and B switch the grid and its snap while nothing else takes the keys.
void GridKeys(CInstance* self, CInstance* other) {
    if (!Is(GV_menu, 0) || !Is(GV_play, 0)) return;
    Game_Set(self, IV_editText, 0);
    Game_With(self, other, OBJ_mouse, [&](CInstance* mouse, CInstance*) {
        Game_Assign(Game_Slot(self, IV_editText), Game_Slot(mouse, IV_editText));
    });
    if (Game_True(Game_Real(self, IV_editText))) return;
    if (play::Pressed(self, kKeyG)) Toggle(GV_grid);
    if (play::Pressed(self, kKeyB)) Toggle(GV_snapGrid);
}

void Counters(CInstance* self) {
    if (Game_Less(Global(GV_particlesTotal), 0)) SetGlobal(GV_particlesTotal, 0);
    if (Is(GV_play, 0) || Is(GV_reset, 1)) SetGlobal(GV_particlesTotal, 0);
    if (Is(GV_reset, 1)) SetGlobal(GV_resetTimer, Global(GV_resetTimer) - 1);
    if (!Game_Greater(Global(GV_resetTimer), 0)) {
        SetGlobal(GV_resetTimer, 3);
        SetGlobal(GV_reset, 0);
    }
    const char* dip = Game_Text(*Game_Slot(self, IV_dip));
    const double alpha = Game_Real(self, IV_dipAlpha);
    if (std::string_view(dip) == "in")
        Game_Set(self, IV_dipAlpha, Game_Greater(alpha + 0.04, 1) ? 1 : alpha + 0.04);
    else if (std::string_view(dip) == "out")
        Game_Set(self, IV_dipAlpha, Game_Less(alpha - 0.04, 0) ? 0 : alpha - 0.04);
    SetGlobal(GV_victoryTimer, Global(GV_victoryTimer) - 1);
}

// After a won level a click or a key goes on: back to the editor, or to the playlist's next
// level after a fade.
void ContinueAfterWin(CInstance* self, CInstance* other) {
    if (!Is(GV_victory, 1) || !Game_Less(Global(GV_victoryTimer), 0)) return;
    if (!ButtonReleased(self, other, kLeftButton) && !ButtonReleased(self, other, kRightButton) &&
        !play::Released(self, kAnyKey))
        return;
    controller::EndAttempts(self, other);
    Game_With(self, other, OBJ_start, [](CInstance* start, CInstance*) { Game_Set(start, IV_active, 0); });
    const double size = Game_Call(B_ds_list_size, self, other, {*Game_Global(GV_playlist)}).real;
    if (!Game_Greater(size - 1 - Global(GV_currentLevel), 0)) {
        SetGlobal(GV_victory, 0);
        SetGlobal(GV_play, 0);
        Game_Call(B_instance_activate_object, self, other, {OBJ_mouse});
        Game_With(self, other, BTN_play_stop,
                  [](CInstance* button, CInstance*) { Game_SetVariable(button, BV_image_index, 0); });
    } else {
        Game_Set(self, IV_dip, "in");
        Game_SetVariable(self, BV_alarm, 30, 1);
        SetGlobal(GV_victoryTimer, 30);
    }
    CallScript(dwl_Script_scr_add_light, self, other);
}

// Space with an arrow shifts the whole level a cell, one direction a step.
void ShiftLevel(CInstance* self, CInstance* other) {
    if (!Is(GV_play, 0) || !Is(GV_menu, 0) || !Is(GV_esc, 0) || !play::Held(self, kSpace)) return;
    const char* direction = play::Released(self, kUp)      ? "up"
                            : play::Released(self, kDown)  ? "down"
                            : play::Released(self, kLeft)  ? "left"
                            : play::Released(self, kRight) ? "right"
                                                           : nullptr;
    if (direction) CallScript(dwl_Script_scr_move_blocks, self, other, {direction});
}
} // namespace

double controller::Median(double a, double b, double c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

void controller::EndAttempts(CInstance* self, CInstance* other) {
    for (int32_t object : {OBJ_player, OBJ_portal_blue, OBJ_portal_orange, OBJ_replay_dummy, OBJ_blood})
        Game_DestroyAll(self, other, object);
    const ScriptValue& surf = *Game_Global(GV_surf);
    if (!True(B_surface_exists, self, other, {surf})) return;
    Game_Call(B_surface_set_target, self, other, {surf});
    Game_Call(B_draw_clear_alpha, self, other, {0, 0});
    Game_Call(B_surface_reset_target, self, other);
}

void dwl_Object_obj_controller_Step_0(CInstance* self, CInstance* other) {
    if (Is(GV_play, 0) && Is(GV_victory, 0)) SetGlobal(GV_checknumber, 0);
    FollowWindow(self, other);
    CountTime(self);
    CloseMenusOnClickBeside(self, other);
    const bool zoom = play::Held(self, Global(GV_zoomKey));
    if (Is(GV_play, 0) && !zoom) {
        IconStrip(self, other);
        Wheel(self, other);
    }
    OpenMenus(self, other);
    ExitQuestion(self, other);
    ClearQuestion(self, other);
    Record(self);
    GridKeys(self, other);
    Counters(self);
    ContinueAfterWin(self, other);
    ShiftLevel(self, other);
    controller::CameraStep(self, other);
}
