// obj_select_block: one entry of the block palette, offering one kind of piece. It rides with
// the sliding palette, shows its kind's picture (colour pictures step through the colour table,
// the hallucination picture pulses), puts its kind's description in the palette's bar when the
// mouse enters it, and hands its kind to the editor's cursor on a click; a click on the entry
// already chosen closes the palette. Without a palette it destroys itself.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Services.h"
#include "Game_Sprites.h"
#include "shell/Mouse_Values.h"
#include "shell/Piece_Pictures.h"

namespace {
// Piece kinds with behaviour of their own here: a click on kind 11 also empties the typed text,
// and each step on kind 23 pulses the preview.
constexpr int32_t kSign = 11, kHallucination = 23;

// Indexed by piece kind, 0 to 33; the mouse-enter handler copies the entry for this palette
// entry's kind into the shared description bar.
const char* const kDescriptions[34] = {
    "Normal block: Shoot your portals here.",
    "Start: Player spawn.",
    "Exit: This is your main goal.",
    "Spiky: Don't touch or you will be dead.",
    "Semi-solid block: You can go through it.",
    "Solid block: Prevents your movements.",
    "Solid Color Block: Use switch to change state.",
    "Non-Solid Color Block: Use switch to change state.",
    "Lever: Use to control solid and non-solid blocks.",
    "Laser: Don't touch. Can be used to power circuits.",
    "Whip: It's a me, whippie! Deadly.",
    "Sign: Type your text here.",
    "Power source: Powers circuits when detecting laser.",
    "Door: Use circuits to open.",
    "Circuits: Form your electrical network.",
    "Button: Touch to activate for given time.",
    "Elevator: Going left and right.",
    "Elevator: Going up and down.",
    "Connector: Needs one or more connections to give electricity.",
    "Ice: Slippery, so be aware! Can be melt with lasers.",
    "Fade block: Losing its durability when player is standing top of it.",
    "Weak block: Starts collapsing when player touches its top.",
    "Sand block: Starts losing its durability when the level starts.",
    "Hallucination block: Makes your head feel dizzy.",
    "Clear block: Clears your head.",
    "Vanisher block: If player enters, portals will vanish!",
    "Rails: Rails for deadly objects, like saw blades.",
    "Saw blade: Don't touch it, seriously.",
    "Assembly Line: Will move things on it.",
    "Mechanic base: Put on rails and insert laser, whip or even mechanic hand!",
    "Mechanic hand: Rotates. Can take the form of creepiest machine ever made.",
    "Springler: Will give you nice aerial boost.",
    "Checkpoint: For those who don't look challenge.",
    "Switch: Power on, power off. Click and clack.",
};

// True while any OBJ_block_menu instance exists; the step event uses it both to follow the palette
// and to decide whether the entry outlives it.
bool PaletteExists(CInstance* self, CInstance* other) {
    return Game_True(Game_Call(B_instance_exists, self, other, {OBJ_block_menu}).real);
}
} // namespace

// Starting state: not selected, colour index 0, and a 60-step countdown before the colour picture
// moves to the next colour.
void dwl_Object_obj_select_block_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_piece, 0);
    Game_Set(self, IV_select, 0);
    Game_Set(self, IV_fade, "in");
    Game_Set(self, IV_rgb, 128);
    Game_Set(self, IV_rgb_fade, "in");
    Game_Set(self, IV_nextColor, 60);
    Game_Set(self, IV_colorNumber, 0);
    Piece_SetColours(self, false);
}

void dwl_Object_obj_select_block_Step_0(CInstance* self, CInstance* other) {
    if (PaletteExists(self, other)) {
        // Position is the entry's start point plus the palette's current offset, so every entry
        // slides with the palette; without a palette the entry keeps its last place.
        Game_SetVariable(self, BV_x, Game_GetVariable(self, BV_xstart).real + Game_Global(GV_block_menu_xx)->real);
        Game_SetVariable(self, BV_y, Game_GetVariable(self, BV_ystart).real + Game_Global(GV_block_menu_yy)->real);
    }
    // Colour countdown: from 60 it reaches 0 on the sixtieth step, is reset to 60 and moves the
    // colour index on by one, wrapping to 0 when it reaches kPieceColours.
    Game_Set(self, IV_nextColor, Game_Real(self, IV_nextColor) - 1);
    if (!Game_Greater(Game_Real(self, IV_nextColor), 0)) {
        Game_Set(self, IV_nextColor, 60);
        Game_Set(self, IV_colorNumber, Game_Real(self, IV_colorNumber) + 1);
        if (Game_Equal(Game_Real(self, IV_colorNumber), kPieceColours)) Game_Set(self, IV_colorNumber, 0);
    }
    // Checked after the colour update, so the entry still finishes this step's counters before it
    // is destroyed.
    if (!PaletteExists(self, other)) Game_Call(B_instance_destroy, self, other);
    if (Mouse_Piece(self) == kHallucination) Mouse_PreviewPulse(self);
}

void dwl_Object_obj_select_block_Mouse_10(CInstance* self, CInstance*) {
    // Negative kinds leave the description bar as it was.
    const int32_t piece = Mouse_Piece(self);
    if (piece >= 0) Game_AssignString(Game_Global(GV_description), kDescriptions[piece]);
}

void dwl_Object_obj_select_block_Mouse_7(CInstance* self, CInstance* other) {
    // Clicking the entry that is already chosen sets the menu phase to 0 before the selection is
    // redone below.
    if (Game_Equal(Game_Real(self, IV_select), 1)) Game_AssignReal(Game_Global(GV_menuPhase), 0);
    // Every entry, this one included, is cleared first and then this one is set, so at most one
    // entry shows as chosen.
    Game_With(self, other, OBJ_select_block, [](CInstance* entry, CInstance*) { Game_Set(entry, IV_select, 0); });
    Game_Set(self, IV_select, 1);
    GameValue piece;
    // The kind is copied once into a local and captured by reference, so each cursor instance
    // receives the same value.
    Game_Assign(&piece, Game_Slot(self, IV_piece));
    Game_With(self, other, OBJ_mouse, [&](CInstance* cursor, CInstance*) { Game_Set(cursor, IV_piece, piece); });
    // Choosing the sign also empties keyboard_string, so typing for a new sign starts from
    // nothing.
    if (Mouse_Piece(self) == kSign) Game_SetVariable(self, BV_keyboard_string, "");
}

void dwl_Object_obj_select_block_Draw_0(CInstance* self, CInstance* other) {
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    const int32_t piece = Mouse_Piece(self);
    // Piece_DrawPicture draws the kinds it knows and returns false for the rest; only those fall
    // through to this switch, and kinds not listed draw nothing.
    if (!Piece_DrawPicture(self, other, piece, x, y)) switch (piece) {
        case 9:
            // Beam stretched five times wide, its alpha 0.7 plus Math_Random(0.3), so it flickers
            // from frame to frame; both sprites sit 16 pixels right of and below the entry's
            // corner.
            Piece_DrawExt(self, other, SPR_beam, 0, x + 16, y + 16, 5, 1, 0, 0x0000FF, 0.7 + Math_Random(0.3));
            Piece_DrawExt(self, other, SPR_lazer, 0, x + 16, y + 16, 1, 1, 0, 0x0000FF, 1);
            break;
        case 10:
            Piece_DrawExt(self, other, SPR_lazer, 0, x + 16, y + 16, 1, 1, 0, 0xFF0000, 1);
            Piece_Draw(self, other, SPR_electroball, 0, x + 16, y + 16);
            break;
        case kSign: Piece_Draw(self, other, SPR_sign, 0, x, y); break;
        case 27: Piece_DrawExt(self, other, SPR_blade, 0, x + 16, y + 16, 0.5, 0.5, 0, 0xFFFFFF, 1); break;
        case 30: Piece_Draw(self, other, SPR_mechanics_end, 0, x, y); break;
        case 31: Piece_Draw(self, other, SPR_spring, 1, x, y); break;
        default: break;
        }
    // The highlight is drawn last, 8 pixels up and left of the entry, so it lies over the picture.
    if (Game_Equal(Game_Real(self, IV_select), 1)) Piece_Draw(self, other, SPR_selected_block, 0, x - 8, y - 8);
}
