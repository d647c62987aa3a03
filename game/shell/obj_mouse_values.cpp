// obj_mouse_values: the cursor's values for new pieces. Left and Right change the held piece's
// main value, Up and Down its second one; each change is followed by its limit.
#include "Mouse_Values.h"

#include <cstring>
#include <initializer_list>

namespace {
// Key codes for the keyboard checks: Tab and the four arrows.
constexpr int kTab = 9, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// Membership test over a short list of piece numbers.
bool Holds(int32_t piece, std::initializer_list<int32_t> pieces) {
    for (int32_t p : pieces)
        if (p == piece) return true;
    return false;
}
bool Pressed(CInstance* self, CInstance* other, int key) {
    return Game_True(Game_Call(B_keyboard_check_pressed, self, other, {key}).real);
}

// A value changes only while it holds a real (a string in its slot stays as it is).
void Add(CInstance* self, int32_t slot, double by) {
    ScriptValue* v = Game_Slot(self, slot);
    // The real is changed in place; a slot holding any other kind is left alone.
    if (Value_Kind(v) == VALUE_REAL) v->real += by;
}
// The limit and the replacement differ where a value wraps, so a colour number below 0 becomes 18.
void AtLeast(CInstance* self, int32_t slot, double low, double to) {
    if (Game_Less(Game_Real(self, slot), low)) Game_Set(self, slot, to);
}
void AtMost(CInstance* self, int32_t slot, double high, double to) {
    if (Game_Greater(Game_Real(self, slot), high)) Game_Set(self, slot, to);
}
void TogglePower(CInstance* self) {
    Game_Set(self, IV_isPowered, Game_Equal(Game_Real(self, IV_isPowered), 1) ? 0 : 1);
}

// The rows of one key for the held piece, in their order; sign -1 for Left, +1 for Right.
void SideKey(CInstance* self, int32_t piece, double sign) {
    const bool left = sign < 0;
    if (Holds(piece, {6, 7, 8})) {
        Add(self, IV_colorNumber, sign);
        // Worked: colour 0 with Left goes to -1, then wraps to 18; colour 18 with Right goes to
        // 19, then wraps to 0. The 19 values 0 to 18 cycle.
        left ? AtLeast(self, IV_colorNumber, 0, 18) : AtMost(self, IV_colorNumber, 18, 0);
    }
    // Steps of 0.1 with no limit either way.
    if (Holds(piece, {9, 10, 30})) Add(self, IV_rSpeed, 0.1 * sign);
    if (piece == 15) {
        Add(self, IV_seconds, sign);
        // Seconds stop at 0; Right has no upper limit.
        if (left) AtLeast(self, IV_seconds, 0, 0);
    }
    if (Holds(piece, {16, 17})) Add(self, IV_estart_speed, sign);
    if (piece == 18) {
        Add(self, IV_connections, sign);
        left ? AtLeast(self, IV_connections, 1, 1) : AtMost(self, IV_connections, 3, 3);
    }
    if (piece == 19) {
        Add(self, IV_tight, 0.5 * sign);
        if (left) AtLeast(self, IV_tight, 0.5, 0.5);
    }
    if (Holds(piece, {20, 21, 22})) {
        Add(self, IV_endurance, 0.5 * sign);
        if (left) AtLeast(self, IV_endurance, 0.5, 0.5);
    }
    if (piece == 23) {
        Add(self, IV_efficiency, sign);
        // Efficiency stays between 1 and 10.
        left ? AtLeast(self, IV_efficiency, 1, 1) : AtMost(self, IV_efficiency, 10, 10);
    }
    if (Holds(piece, {27, 29})) Add(self, IV_sSpeed, sign);
    if (piece == 28) Add(self, IV_astart_speed, sign);
    if (piece == 31) {
        // The even frames 0, 2, 4, 6, passing one press beyond either end before wrapping.
        const double frame = Game_Real(self, IV_spring_image);
        // Worked: from 6, Right gives 8, and the next Right gives 0. From 0, Left gives -2, and
        // the next Left gives 6.
        if (left)
            Game_Less(frame, 0) ? Game_Set(self, IV_spring_image, 6) : Add(self, IV_spring_image, -2);
        else
            Game_Greater(frame, 7) ? Game_Set(self, IV_spring_image, 0) : Add(self, IV_spring_image, 2);
    }
}
} // namespace

// Returns 0 to 33 only when IV_piece equals that whole number. A fraction or an out-of-range value
// gives -1, and no row in SideKey or the key handlers matches -1.
int32_t Mouse_Piece(CInstance* cursor) {
    const double piece = Game_Real(cursor, IV_piece);
    for (int32_t n = 0; n < 34; ++n)
        if (Game_Equal(piece, n)) return n;
    return -1;
}

void Mouse_ValueKeys(CInstance* self, CInstance* other) {
    const int32_t piece = Mouse_Piece(self);
    // If Left and Right are both pressed in one step, both run, each followed by its own limit.
    if (Pressed(self, other, kLeft)) SideKey(self, piece, -1);
    if (Pressed(self, other, kRight)) SideKey(self, piece, +1);
    if (Pressed(self, other, kUp)) {
        if (piece == 10) Add(self, IV_length, 1);
        // Up and Down both simply flip power, so either key toggles it.
        if (Holds(piece, {12, 15, 33})) TogglePower(self);
        if (piece == 27) Add(self, IV_size, 0.1);
        if (piece == 31) Add(self, IV_spring_force, 1);
    }
    if (Pressed(self, other, kDown)) {
        if (piece == 10) {
            Add(self, IV_length, -1);
            AtLeast(self, IV_length, 0, 0);
        }
        if (Holds(piece, {12, 15, 33})) TogglePower(self);
        if (piece == 27) Add(self, IV_size, -0.1);
        if (piece == 31 && Game_Greater(Game_Real(self, IV_spring_force), 0)) Add(self, IV_spring_force, -1);
    }
    // Whatever the piece, whichever key.
    AtLeast(self, IV_size, 0.1, 0.1);
}

void Mouse_SignText(CInstance* self, CInstance* other) {
    ScriptValue* editText = Game_Slot(self, IV_editText);
    // Editing ends whenever the held piece isn't a sign, a menu is open, or GV_play is nonzero.
    if (Mouse_Piece(self) != 11 || !Game_Equal(Game_Global(GV_menu)->real, 0) ||
        !Game_Equal(Game_Global(GV_play)->real, 0)) {
        Game_AssignReal(editText, 0);
        return;
    }
    if (Game_True(Game_Call(B_keyboard_check_released, self, other, {kTab}).real)) {
        if (Game_Equal(editText->real, 1)) {
            Game_AssignReal(editText, 0);
        } else {
            Game_AssignReal(editText, 1);
            // Typing goes on from the text the signs get now.
            Game_SetVariable(self, BV_keyboard_string, *Game_Slot(self, IV_text));
        }
    }
    // Each step while editing, the typed text becomes IV_text, so a sign placed now gets exactly
    // what is shown.
    if (Game_Equal(editText->real, 1)) {
        GameValue typed = Game_GetVariable(self, BV_keyboard_string);
        Game_Assign(Game_Slot(self, IV_text), &typed);
    }
}

void Mouse_PreviewPulse(CInstance* self) {
    // Every piece except 23 resets the alpha to 1, so no pulse is left over after switching
    // pieces.
    if (Mouse_Piece(self) != 23) {
        Game_SetVariable(self, BV_image_alpha, 1);
        return;
    }
    const bool rising = std::strcmp(Game_Text(*Game_Slot(self, IV_rgb_fade)), "in") == 0;
    // IV_rgb moves 1 per step between 0 and 255; from its start at 128 it reaches 255 after 127
    // steps and then turns down.
    Add(self, IV_rgb, rising ? 1 : -1);
    if (!Game_Less(Game_Real(self, IV_rgb), 255)) Game_AssignString(Game_Slot(self, IV_rgb_fade), "out");
    if (!Game_Greater(Game_Real(self, IV_rgb), 0)) Game_AssignString(Game_Slot(self, IV_rgb_fade), "in");

    ScriptValue* fade = Game_Slot(self, IV_fade);
    // Alpha rises 0.02 per step to 1, then falls to 0.5. Both blocks can run in one step: the step
    // that reaches 1 flips the fade to "out", and the second block then lowers the alpha straight
    // back to 0.98.
    if (std::strcmp(Game_Text(*fade), "in") == 0) {
        const double alpha = Game_GetVariable(self, BV_image_alpha).real + 0.02;
        Game_SetVariable(self, BV_image_alpha, alpha);
        if (!Game_Less(alpha, 1)) Game_AssignString(fade, "out");
    }
    if (std::strcmp(Game_Text(*fade), "out") == 0) {
        const double alpha = Game_GetVariable(self, BV_image_alpha).real - 0.02;
        Game_SetVariable(self, BV_image_alpha, alpha);
        if (!Game_Greater(alpha, 0.5)) Game_AssignString(fade, "in");
    }
}
