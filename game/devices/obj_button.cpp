// obj_button: the timed button. The player's touch flips its output away from its start state
// for `baseSeconds` seconds (60 steps each, the step of the press included), after which it
// flips back by itself; the seconds left are drawn on it. While its output is on it refreshes
// every wire of its network.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "devices/obj_master_circuits.h"

namespace {
constexpr double kWallOffset = 16, kWireOffset = 28;
constexpr double kStepsPerSecond = 60;
constexpr int32_t kWires[4] = {IV_cir1, IV_cir2, IV_cir3, IV_cir4};

void Rest(CInstance* self) {
    Game_Set(self, IV_seconds, Game_Real(self, IV_baseSeconds));
    Game_Set(self, IV_ticks, kStepsPerSecond);
}

// One step of the running timer; when it ends the output goes back to `resting`.
void Count(CInstance* self, double resting) {
    const double ticks = Game_Real(self, IV_ticks) - 1;
    Game_Set(self, IV_ticks, ticks);
    if (!Game_Greater(ticks, 0)) {
        Game_Set(self, IV_ticks, kStepsPerSecond);
        Game_Set(self, IV_seconds, Game_Real(self, IV_seconds) - 1);
    }
    if (!Game_Greater(Game_Real(self, IV_seconds), 0)) {
        Game_Set(self, IV_powered, resting);
        Rest(self);
    }
}

// The press: only a resting button is pressed; the timer counts from the step of the press.
void PressAndCount(CInstance* self, CInstance* other, double x, double y) {
    const bool startsOff = Game_Equal(Game_Real(self, IV_isPowered), 0);
    const double resting = startsOff ? 0 : 1, pressed = startsOff ? 1 : 0;
    if (Game_Equal(Game_Real(self, IV_powered), resting) && Circuit_Meeting(self, other, x, y, OBJ_player))
        Game_Set(self, IV_powered, pressed);
    if (Game_Equal(Game_Real(self, IV_powered), pressed)) Count(self, resting);
}
} // namespace

void dwl_Object_obj_button_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_myCircuits, Math_Random(100000) + 1);
    Game_Set(self, IV_powered, 0);
    Game_Set(self, IV_baseSeconds, 3);
    Game_Set(self, IV_seconds, *Game_Slot(self, IV_baseSeconds));
    Game_Set(self, IV_ticks, kStepsPerSecond);
    Game_Set(self, IV_isPowered, 1);
}

void dwl_Object_obj_button_Step_0(CInstance* self, CInstance* other) {
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    const bool restore = Circuit_Editing() || Circuit_Resetting();
    if (restore) {
        // The side a solid touches; 4 when none does.
        const int frame = Circuit_WallFrame(self, other, kWallOffset);
        Game_SetVariable(self, BV_image_index, frame >= 0 ? frame : 4);
    }
    PressAndCount(self, other, x, y);
    if (restore) {
        Rest(self);
        Game_Set(self, IV_powered, *Game_Slot(self, IV_isPowered));
    }
    Circuit_ScanAndRaise(self, other, OBJ_circuits, kWireOffset, kWires);
    if (Game_Equal(Game_Real(self, IV_powered), 1))
        Circuit_Feed(self, other, OBJ_circuits, Game_Real(self, IV_myCircuits));
    Circuit_HoverRaise(self, 0);
}

void dwl_Object_obj_button_Mouse_1(CInstance* self, CInstance* other) {
    Circuit_EditorDelete(self, other);
}

void dwl_Object_obj_button_Draw_0(CInstance* self, CInstance* other) {
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    Game_Call(B_draw_sprite, self, other,
              {Game_GetVariable(self, BV_sprite_index), Game_GetVariable(self, BV_image_index), x, y});
    Game_Call(B_draw_text, self, other, {x, y, Game_String(*Game_Slot(self, IV_seconds))});
    if (Circuit_Hovered(self))
        Circuit_ValueBox(self, other, "Start On: " + Game_String(*Game_Slot(self, IV_isPowered)));
}
