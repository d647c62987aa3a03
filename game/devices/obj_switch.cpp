// obj_switch: the two-state switch. The player flips it with the use key while overlapping it;
// while it is on it refreshes every wire of its network. A prompt naming the use key fades in
// above it while the player overlaps it.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/obj_master_circuits.h"

namespace {
constexpr double kWireOffset = 28;
constexpr double kYellow = 65535;
constexpr double kLeverSound = 3, kLeverPriority = 11;
constexpr int32_t kWires[4] = {IV_cir1, IV_cir2, IV_cir3, IV_cir4};

void PlayLeverSound(CInstance* self, CInstance* other) {
    GameArg args[2] = {GameArg(kLeverSound), GameArg(kLeverPriority)};
    ScriptValue* argv[2] = {&args[0].v, &args[1].v};
    GameValue none;
    dwl_Script_play_sound(self, other, &none, 2, argv);
}

// Flips frame and output together (each from its own value, so a start state other than 0 and
// 1 leaves them apart until the next restore).
void Use(CInstance* self, CInstance* other) {
    const double frame = Game_GetVariable(self, BV_image_index).real;
    Game_SetVariable(self, BV_image_index, Game_Equal(frame, 0) ? 1 : 0);
    Game_Set(self, IV_powered, Game_Equal(Game_Real(self, IV_powered), 1) ? 0 : 1);
    PlayLeverSound(self, other);
}
} // namespace

void dwl_Object_obj_switch_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_myCircuits, Math_Random(100000) + 1);
    Game_Set(self, IV_powered, 0);
    Game_Set(self, IV_isPowered, 0);
    Game_Set(self, IV_alpha, 0);
}

void dwl_Object_obj_switch_Step_0(CInstance* self, CInstance* other) {
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    if (Circuit_Meeting(self, other, x, y, OBJ_player) &&
        Game_True(Game_Call(B_keyboard_check_pressed, self, other, {*Game_Global(GV_use1)}).real))
        Use(self, other);
    if (Circuit_Editing() || Circuit_Resetting()) {
        const ScriptValue& start = *Game_Slot(self, IV_isPowered);
        Game_Set(self, IV_powered, start);
        Game_SetVariable(self, BV_image_index, Game_Equal(start.real, 0) ? 0 : 1);
    }
    Circuit_ScanAndRaise(self, other, OBJ_circuits, kWireOffset, kWires);
    if (Game_Equal(Game_Real(self, IV_powered), 1))
        Circuit_Feed(self, other, OBJ_circuits, Game_Real(self, IV_myCircuits));
    Circuit_HoverRaise(self, 0);
}

void dwl_Object_obj_switch_Mouse_1(CInstance* self, CInstance* other) {
    Circuit_EditorDelete(self, other);
}

void dwl_Object_obj_switch_Draw_0(CInstance* self, CInstance* other) {
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_switch, Game_GetVariable(self, BV_image_index), x, y, 1, 1, 0,
               Game_GetVariable(self, BV_image_blend), 1});

    double alpha = Game_Real(self, IV_alpha);
    if (Circuit_Meeting(self, other, x, y, OBJ_player)) {
        alpha += 0.1;
        if (Game_Greater(alpha, 1)) alpha = 1;
    } else {
        alpha -= 0.1;
        if (Game_Less(alpha, 0)) alpha = 0;
    }
    Game_Set(self, IV_alpha, alpha);

    // The prompt is made and drawn only while it can be seen: most switches stand far from the
    // player, their prompt faded out.
    if (Game_AlphaShows(alpha)) {
        Game_Call(B_draw_set_halign, self, other, {1});
        const std::string prompt = std::string("Use '") + Game_String(*Game_Global(GV_use_label)) + "'";
        Game_Call(B_draw_text_color, self, other,
                  {x + 16, y - 32, prompt, kYellow, kYellow, kYellow, kYellow, alpha});
    }
    Game_Call(B_draw_set_halign, self, other, {0});
    if (Circuit_Hovered(self))
        Circuit_ValueBox(self, other, "Start On: " + Game_String(*Game_Slot(self, IV_isPowered)));
}
