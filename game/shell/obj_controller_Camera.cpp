// The controller Step's second half: view 0, the only view. While a level is played the camera
// eases after the player and leans towards the mouse, or stands on the replaying ghost; in the
// editor Space with the left button drags the view, Space with the right button pans it, and
// Control shows the whole level. A closed world keeps the camera inside the level; the
// hallucination zooms the view; while the player is dead the camera stands still.
#include "Game_Functions.h"
#include "play/Play.h"
#include "shell/Controller.h"

#include <cmath>
#include <string_view>

using controller::Global;
using controller::SetGlobal;
using controller::SetView;
using controller::View;

namespace {
constexpr int kSpace = 32;
constexpr int kLeftButton = 1, kRightButton = 2;

bool Is(int32_t slot, double value) {
    return Game_Equal(Global(slot), value);
}
bool Button(CInstance* self, int button) {
    return Game_True(Game_Call(B_mouse_check_button, self, self, {button}).real);
}
double RoomWidth(CInstance* self) {
    return Game_GetVariable(self, BV_room_width).real;
}
double RoomHeight(CInstance* self) {
    return Game_GetVariable(self, BV_room_height).real;
}

// Moves one view coordinate a sixteenth of the way to its target.
void Ease(CInstance* self, GameBuiltinVariable& v, double target) {
    if (Game_Less(View(self, v), target)) SetView(self, v, View(self, v) + (target - View(self, v)) / 16);
    if (Game_Greater(View(self, v), target)) SetView(self, v, View(self, v) - (View(self, v) - target) / 16);
}

void FollowPlay(CInstance* self) {
    CInstance* player = play::Find(self, OBJ_player);
    if (!player && !play::Exists(self, OBJ_replay_dummy)) return;
    const double w = View(self, BV_view_wview), h = View(self, BV_view_hview);
    if (player) {
        Ease(self, BV_view_xview, play::X(player) - w / 2);
        Ease(self, BV_view_yview, play::Y(player) - h / 2);
        // The view leans a sixty-fourth of the way towards the mouse.
        const double dx = Game_GetVariable(self, BV_mouse_x).real - play::X(player);
        const double dy = Game_GetVariable(self, BV_mouse_y).real - play::Y(player);
        SetView(self, BV_view_xview, View(self, BV_view_xview) + dx / 64);
        SetView(self, BV_view_yview, View(self, BV_view_yview) + dy / 64);
    } else {
        SetView(self, BV_view_xview, Global(GV_dummyX) - w / 2);
        SetView(self, BV_view_yview, Global(GV_dummyY) - h / 2);
    }
}

// The level's extent for the overview: its right-most x, and the height from its top-most y
// down to the room's bottom. The shell's own objects are not the level.
void MeasureLevel(CInstance* self, CInstance* other) {
    double lastx = 0, lasty = RoomHeight(self);
    Game_With(self, other, -3, [&](CInstance* inst, CInstance*) {
        const std::string_view name = Game_ObjectName(int32_t(Game_GetVariable(inst, BV_object_index).real));
        for (std::string_view shell :
             {"obj_controller", "obj_block_menu", "obj_level_menu", "btn_play_stop", "obj_mouse", "obj_background"})
            if (name == shell) return;
        if (Game_Less(lastx, play::X(inst))) lastx = play::X(inst);
        if (Game_Greater(lasty, play::Y(inst))) lasty = play::Y(inst);
    });
    SetGlobal(GV_lastx, lastx);
    SetGlobal(GV_lasty, RoomHeight(self) - lasty);
}

void Overview(CInstance* self, CInstance* other) {
    if (!Is(GV_play, 0) || !Is(GV_menu, 0) || play::Held(self, kSpace)) return;
    const double key = Global(GV_zoomKey);
    if (play::Pressed(self, key)) {
        Game_Set(self, IV_beforeZoomX, View(self, BV_view_xview));
        Game_Set(self, IV_beforeZoomY, View(self, BV_view_yview));
        MeasureLevel(self, other);
    }
    if (play::Held(self, key)) {
        const double screenx = Global(GV_screenx), screeny = Global(GV_screeny);
        SetView(self, BV_view_xview, 0);
        SetView(self, BV_view_yview,
                Game_Less(Global(GV_lasty), screeny) ? RoomHeight(self) - View(self, BV_view_hview)
                                                     : RoomHeight(self) - Global(GV_lasty));
        if (Game_Less(Global(GV_lastx), screenx)) SetGlobal(GV_lastx, screenx);
        SetView(self, BV_view_wview, Global(GV_lastx) + 32);
        if (Game_Less(Global(GV_lasty), screeny)) SetGlobal(GV_lasty, screeny);
        SetView(self, BV_view_hview, Global(GV_lasty));
    }
    if (play::Released(self, key)) {
        SetView(self, BV_view_xview, Game_Real(self, IV_beforeZoomX));
        SetView(self, BV_view_yview, Game_Real(self, IV_beforeZoomY));
        SetView(self, BV_view_wview, Global(GV_screenx));
        SetView(self, BV_view_hview, Global(GV_screeny));
    }
}

// In a closed world a dragged or panned view stays inside the room.
void HoldInsideRoom(CInstance* self) {
    if (!Is(GV_openMode, 0)) return;
    SetView(self, BV_view_xview,
            controller::Median(0, View(self, BV_view_xview), RoomWidth(self) - View(self, BV_view_wview)));
    SetView(self, BV_view_yview,
            controller::Median(0, View(self, BV_view_yview), RoomHeight(self) - View(self, BV_view_hview)));
}

bool Editing(CInstance* self) {
    return Is(GV_play, 0) && Is(GV_menu, 0) && play::Held(self, kSpace);
}

// Space and the left button: the view moves with the mouse, from the drag's second step on.
void Drag(CInstance* self, CInstance* other) {
    if (!Button(self, kLeftButton) || !Editing(self)) {
        Game_Set(self, IV_clicked, 0);
        return;
    }
    const double mx = Game_Call(B_window_mouse_get_x, self, other).real;
    const double my = Game_Call(B_window_mouse_get_y, self, other).real;
    if (Game_True(Game_Real(self, IV_clicked))) {
        SetView(self, BV_view_xview, View(self, BV_view_xview) + Game_Real(self, IV_last_x) - mx);
        SetView(self, BV_view_yview, View(self, BV_view_yview) + Game_Real(self, IV_last_y) - my);
        HoldInsideRoom(self);
    }
    Game_Set(self, IV_last_x, mx);
    Game_Set(self, IV_last_y, my);
    Game_Set(self, IV_clicked, 1);
}

// Space and the right button: the view slides an eighth of the way towards the mouse.
void Pan(CInstance* self, double centreX, double centreY) {
    if (!Button(self, kRightButton) || !Editing(self)) return;
    SetView(self, BV_view_xview, View(self, BV_view_xview) + (Game_GetVariable(self, BV_mouse_x).real - centreX) / 8);
    SetView(self, BV_view_yview, View(self, BV_view_yview) + (Game_GetVariable(self, BV_mouse_y).real - centreY) / 8);
    HoldInsideRoom(self);
}

// A closed world: the view keeps between the level's left edge and its right-most cell, and
// between its top-most cell and the room's bottom.
void ClosedWorld(CInstance* self) {
    if (!Is(GV_openMode, 0) || !(Is(GV_play, 1) || play::Held(self, Global(GV_zoomKey)))) return;
    const double screenx = Global(GV_screenx), screeny = Global(GV_screeny);
    double lastx = Global(GV_lastx);
    if (!Game_Equal(lastx, std::floor(lastx / 32) * 32)) lastx = std::floor(lastx / 32) * 32 + 32;
    if (Game_Greater(View(self, BV_view_xview) + View(self, BV_view_wview), lastx))
        SetView(self, BV_view_xview, lastx - screenx);
    if (Game_Less(View(self, BV_view_xview), 0)) SetView(self, BV_view_xview, 0);
    double lasty = Global(GV_lasty);
    if (!Game_Equal(lasty, std::ceil(lasty / 32) * 32)) lasty = std::ceil(lasty / 32) * 32 - 32;
    if (Game_Less(lasty, View(self, BV_view_hview))) lasty = View(self, BV_view_hview);
    if (Game_Less(View(self, BV_view_yview), lasty)) SetView(self, BV_view_yview, lasty);
    if (Game_Greater(View(self, BV_view_yview), RoomHeight(self) - screeny))
        SetView(self, BV_view_yview, RoomHeight(self) - screeny);
    SetGlobal(GV_lastx, lastx);
    SetGlobal(GV_lasty, lasty);
}

// The window's size while playing; the hallucination breathes the view in and out.
void ViewSize(CInstance* self) {
    const bool drug = Is(GV_drugMode, 1);
    if (drug || Is(GV_play, 1)) {
        SetView(self, BV_view_wview, Global(GV_screenx));
        SetView(self, BV_view_hview, Global(GV_screeny));
    }
    if (drug) {
        const double efficiency = Global(GV_efficiency);
        double zoom = Game_Real(self, IV_drugZoom);
        if (std::string_view(Game_Text(*Game_Slot(self, IV_drugZoomWay))) == "in") {
            if (Game_Greater(zoom, -10 * efficiency))
                zoom -= 0.1 * efficiency;
            else
                Game_Set(self, IV_drugZoomWay, "out");
        } else {
            if (!Game_Less(zoom, 0))
                Game_Set(self, IV_drugZoomWay, "in");
            else
                zoom += 0.1 * efficiency;
        }
        Game_Set(self, IV_drugZoom, zoom);
        SetView(self, BV_view_wview, View(self, BV_view_wview) + zoom);
        SetView(self, BV_view_hview, View(self, BV_view_hview) + zoom);
    }
    if (Is(GV_drugMode, 0)) SetView(self, BV_view_angle, 0);
}
} // namespace

void controller::CameraStep(CInstance* self, CInstance* other) {
    const double prevx = View(self, BV_view_xview), prevy = View(self, BV_view_yview);
    if (Is(GV_play, 1)) FollowPlay(self);
    Overview(self, other);
    Drag(self, other);
    const double centreX = View(self, BV_view_xview) + View(self, BV_view_wview) / 2;
    const double centreY = View(self, BV_view_yview) + View(self, BV_view_hview) / 2;
    Pan(self, centreX, centreY);
    ClosedWorld(self);
    ViewSize(self);
    // The camera waits where it was while the player is dead.
    if (!play::Exists(self, OBJ_player) && Is(GV_play, 1) && Is(GV_reset, 0) && Is(GV_victory, 0)) {
        SetView(self, BV_view_xview, prevx);
        SetView(self, BV_view_yview, prevy);
    }
}
