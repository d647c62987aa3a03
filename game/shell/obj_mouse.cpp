// obj_mouse: the level editor's cursor. It follows the mouse on the room's 32-pixel grid, holds
// the kind of piece chosen in the palette and creates it where the left button is released
// (or, with Shift held, in every step the button is down); lasers, whips and mechanic hands
// are aimed by holding the button. Pieces delete themselves (their right-button event).
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Services.h"
#include "shell/Mouse_Values.h"
#include "shell/Piece_Pictures.h"

#include <cmath>

namespace {
// Key codes handed to B_keyboard_check, and the mouse button numbers handed to
// B_mouse_check_button and B_mouse_check_button_released.
constexpr int kShift = 16, kSpace = 32;
constexpr int kLeftButton = 1, kRightButton = 2;

// Where a piece may be created: on an empty spot (nothing at all under the cursor), on wiring
// (no circuit-family piece and no rail under it) or as a mechanism (no saw blade under it).
enum class Family { Empty, Wiring, Mechanism };
// One palette entry: the object to create and the family that decides which cells it may be
// created on. kPieces is indexed by the number Mouse_Piece returns, which is only ever 0 to 33 or
// -1, so callers must check for -1 before indexing.
struct PieceKind {
    int32_t object;
    Family family;
};
// The 34 pieces, by piece number (the palette's order).
const PieceKind kPieces[34] = {
    {OBJ_block, Family::Empty},          {OBJ_start, Family::Empty},         {OBJ_exit, Family::Empty},
    {OBJ_spike, Family::Empty},          {OBJ_jumpthru, Family::Empty},      {OBJ_solid, Family::Empty},
    {OBJ_blockS, Family::Empty},         {OBJ_blockT, Family::Empty},        {OBJ_lever, Family::Empty},
    {OBJ_lazer, Family::Mechanism},      {OBJ_whip, Family::Mechanism},      {OBJ_sign, Family::Empty},
    {OBJ_lazer_box, Family::Empty},      {OBJ_door, Family::Empty},          {OBJ_circuits, Family::Wiring},
    {OBJ_button, Family::Empty},         {OBJ_lift_horizontal, Family::Empty}, {OBJ_lift_vertical, Family::Empty},
    {OBJ_connector, Family::Wiring},     {OBJ_ice, Family::Empty},           {OBJ_fadeblock, Family::Empty},
    {OBJ_weakblock, Family::Empty},      {OBJ_sandblock, Family::Empty},     {OBJ_mindblock, Family::Empty},
    {OBJ_clearblock, Family::Empty},     {OBJ_vanishblock, Family::Empty},   {OBJ_blade_rails, Family::Wiring},
    {OBJ_sawblade, Family::Mechanism},   {OBJ_assy_line, Family::Empty},     {OBJ_mechanic_base, Family::Mechanism},
    {OBJ_mechanics, Family::Mechanism},  {OBJ_spring, Family::Empty},        {OBJ_checkpoint, Family::Empty},
    {OBJ_switch, Family::Empty},
};

// Runs a builtin and reads the real in its result as a truth value.
bool Call(GameBuiltin& f, CInstance* self, CInstance* other, std::initializer_list<GameArg> args) {
    return Game_True(Game_Call(f, self, other, args).real);
}
// The index picks the element of an array built-in, such as view_xview[0] for the first view.
double Variable(CInstance* self, GameBuiltinVariable& v, int32_t index = 0) {
    return Game_GetVariable(self, v, index).real;
}

// What a new piece gets from the cursor, written on it after its own Create has run.
void GiveValues(CInstance* cursor, CInstance* piece, int32_t number) {
    // Copies the cursor's slot `from` into the piece's slot `to`; the names may differ, so the
    // cursor's IV_seconds becomes a button's IV_baseSeconds.
    auto copy = [&](int32_t to, int32_t from) { Game_Set(piece, to, *Game_Slot(cursor, from)); };
    auto blend = [&](double colour) { Game_SetVariable(piece, BV_image_blend, colour); };
    // The piece starts at the direction and rotation speed the cursor had when the button was
    // released, which Step sets while the button is held.
    auto aim = [&]() {
        Game_Set(piece, IV_start_direction, Variable(cursor, BV_direction));
        copy(IV_start_rSpeed, IV_rSpeed);
    };
    // Keyed by piece number; numbers with no case keep whatever their own Create gave them.
    switch (number) {
    case 6:
    case 7:
    case 8:
        // The colour is the element of the cursor's IV_colors array at IV_colorNumber, which
        // SideKey keeps between 0 and 18. Piece 8 gets the blend but not IV_original.
        blend(Game_Element(Game_Slot(cursor, IV_colors), int32_t(Game_Real(cursor, IV_colorNumber))).real);
        if (number != 8) Game_Set(piece, IV_original, 1);
        break;
    case 9: blend(0x0000FF), aim(); break;
    case 10: blend(0xFF0000), aim(), copy(IV_start_length, IV_length); break;
    case 11: copy(IV_text, IV_text); break;
    case 12:
    case 33: copy(IV_isPowered, IV_isPowered); break;
    case 15: copy(IV_baseSeconds, IV_seconds), copy(IV_isPowered, IV_isPowered); break;
    case 16:
    case 17: copy(IV_start_spd, IV_estart_speed); break;
    case 18: copy(IV_maxConnections, IV_connections); break;
    case 19: copy(IV_startTight, IV_tight); break;
    case 20:
    case 21:
    case 22: copy(IV_startEndurance, IV_endurance); break;
    case 23: copy(IV_efficiency, IV_efficiency); break;
    case 27: copy(IV_startSpeed, IV_sSpeed), copy(IV_size, IV_size); break;
    case 28: copy(IV_spd, IV_astart_speed); break;
    case 29: copy(IV_startSpeed, IV_sSpeed); break;
    case 30: blend(0x404040), aim(), copy(IV_len, IV_len); break;
    case 31:
        Game_SetVariable(piece, BV_image_index, *Game_Slot(cursor, IV_spring_image));
        copy(IV_force, IV_spring_force);
        break;
    default: break;
    }
}

void CreatePiece(CInstance* self, CInstance* other, int32_t number, double x, double y) {
    // Existing starts and exits are destroyed before the new one is created, so the new one is
    // never caught by that destroy.
    if (number == 1) Game_DestroyAll(self, other, OBJ_start);
    if (number == 2) Game_DestroyAll(self, other, OBJ_exit);
    // instance_create returns the new instance's id. Game_With then runs GiveValues with that
    // piece as the target, after its Create, so the cursor's values overwrite the piece's
    // defaults.
    GameValue id = Game_Call(B_instance_create, self, other, {x, y, kPieces[number].object});
    Game_With(self, other, int32_t(id.real), [&](CInstance* piece, CInstance*) { GiveValues(self, piece, number); });
    // Players are removed only after the new start exists.
    if (number == 1) Game_DestroyAll(self, other, OBJ_player);
}

// Step 5: a piece is created where the cursor stands when its family allows it there.
void Place(CInstance* self, CInstance* other, bool leftHeld, bool leftReleased, bool shift, bool space,
           bool rightHeld) {
    const double mouseX = Variable(self, BV_mouse_x), mouseY = Variable(self, BV_mouse_y);
    const double viewX = Variable(self, BV_view_xview, 0), viewY = Variable(self, BV_view_yview, 0);
    // The controller's icon strip at the view's top right, and the open panels, take the clicks.
    if (Game_Greater(mouseX, viewX + Variable(self, BV_view_wview, 0) - 128) && Game_Less(mouseY, viewY + 32))
        return;
    if (Call(B_instance_exists, self, other, {OBJ_block_menu}) || Call(B_instance_exists, self, other, {OBJ_level_menu}))
        return;

    // The cursor's own position, not the mouse's. While aiming, the cursor is frozen, so the piece
    // lands on the frozen cell even if the mouse has moved on.
    const double x = Variable(self, BV_x), y = Variable(self, BV_y);
    // The check is half-open: with a room 640 wide, x = 608 passes and x = 640 is refused. A
    // snapped negative mouse position, such as -32, fails the check too.
    const bool inRoom = !Game_Less(x, 0) && Game_Less(x, Variable(self, BV_room_width)) && !Game_Less(y, 0) &&
                        Game_Less(y, Variable(self, BV_room_height));
    // Release alone creates one piece. Shift with the button held creates one every step, painting
    // along the drag, and an aimed piece does not freeze while Shift is held.
    const bool trigger = leftReleased || (leftHeld && shift);
    // Space (dragging the view), the right button (deleting) and any nonzero GV_menu each block
    // creation.
    if (space || !inRoom || rightHeld || !Game_Equal(Game_Global(GV_menu)->real, 0) || !trigger) return;

    const int32_t number = Mouse_Piece(self);
    if (number < 0) return;
    bool free = false;
    switch (kPieces[number].family) {
    case Family::Empty:
        // An Empty piece also needs the sign text not to be under edit.
        free = Call(B_place_empty, self, other, {x, y}) && Game_Equal(Game_Real(self, IV_editText), 0);
        break;
    case Family::Wiring:
        // Wiring may share a cell with anything except circuit-family pieces and rails; circuits
        // (piece 14) also refuse a cell that already holds circuits.
        free = !Call(B_place_meeting, self, other, {x, y, OBJ_master_circuits}) &&
               !Call(B_place_meeting, self, other, {x, y, OBJ_blade_rails}) &&
               (number != 14 || !Call(B_place_meeting, self, other, {x, y, OBJ_circuits}));
        break;
    // A mechanism may overlap anything but a saw blade.
    case Family::Mechanism: free = !Call(B_place_meeting, self, other, {x, y, OBJ_sawblade}); break;
    }
    if (free) CreatePiece(self, other, number, x, y);
}
} // namespace

// IV_setDirection 10 is the countdown of held steps before aiming starts, and IV_canMove 1 lets
// the cursor follow the mouse. The "in" fades and IV_rgb 128 start the preview pulse rising from
// its middle.
void dwl_Object_obj_mouse_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_piece, 0);
    Game_Set(self, IV_canMove, 1);
    Game_Set(self, IV_setDirection, 10);
    Game_Set(self, IV_rSpeed, 1);
    Game_SetVariable(self, BV_direction, 0);
    Game_Set(self, IV_length, 5);
    Game_Set(self, IV_text, "");
    Game_Set(self, IV_seconds, 3);
    Game_Set(self, IV_isPowered, 0);
    Game_Set(self, IV_estart_speed, 8);
    Game_Set(self, IV_astart_speed, 4);
    Game_Set(self, IV_editText, 0);
    Game_Set(self, IV_connections, 1);
    Game_Set(self, IV_tight, 2);
    Game_Set(self, IV_endurance, 2);
    Game_Set(self, IV_efficiency, 1);
    Game_Set(self, IV_fade, "in");
    Game_Set(self, IV_rgb, 128);
    Game_Set(self, IV_rgb_fade, "in");
    Game_Set(self, IV_size, 1.5);
    Game_Set(self, IV_sSpeed, 4);
    Game_Set(self, IV_x2, 0);
    Game_Set(self, IV_y2, 0);
    Game_Set(self, IV_len, 0);
    Game_Set(self, IV_spring_image, 0);
    Game_Set(self, IV_spring_force, 10);
    Game_Set(self, IV_colorNumber, 0);
    Piece_SetColours(self, true);
}

// Order matters: the cursor is aimed and moved first, then Place runs, then the value keys and
// sign text, and IV_canMove is restored last.
void dwl_Object_obj_mouse_Step_0(CInstance* self, CInstance* other) {
    const bool leftHeld = Call(B_mouse_check_button, self, other, {kLeftButton});
    const bool leftReleased = Call(B_mouse_check_button_released, self, other, {kLeftButton});
    const bool rightHeld = Call(B_mouse_check_button, self, other, {kRightButton});
    const bool shift = Call(B_keyboard_check, self, other, {kShift});
    const bool space = Call(B_keyboard_check, self, other, {kSpace});
    const int32_t piece = Mouse_Piece(self);
    const bool aimed = piece == 9 || piece == 10 || piece == 30;

    // Holding the button with a laser, whip or mechanic hand freezes the cursor; from the tenth
    // held step the aim follows the mouse.
    if (leftHeld && !shift && aimed) {
        // Worked: setDirection starts at 10 and drops by 1 each held step, so on the tenth held
        // step it reaches 0 and the direction update below runs in that same step.
        Game_Set(self, IV_setDirection, Game_Real(self, IV_setDirection) - 1);
        Game_Set(self, IV_canMove, 0);
    }
    const double mouseX = Variable(self, BV_mouse_x), mouseY = Variable(self, BV_mouse_y);
    // The direction from the cursor to the mouse, floored to whole degrees.
    if (!Game_Greater(Game_Real(self, IV_setDirection), 0)) {
        const double x = Variable(self, BV_x), y = Variable(self, BV_y);
        Game_SetVariable(self, BV_direction, std::floor(Math_PointDirection(float(x), float(y), float(mouseX),
                                                                            float(mouseY))));
        // The mechanic hand's far end snaps to the grid cell under the mouse. The direction and
        // length are measured to that cell and stored in IV_len, which GiveValues passes on.
        if (piece == 30) {
            // Worked: mouseX 75 gives floor(2.34) * 32 = 64.
            const double x2 = std::floor(mouseX / 32) * 32, y2 = std::floor(mouseY / 32) * 32;
            Game_Set(self, IV_x2, x2);
            Game_Set(self, IV_y2, y2);
            Game_SetVariable(self, BV_direction,
                             std::floor(Math_PointDirection(float(x), float(y), float(x2), float(y2))));
            Game_Set(self, IV_len, Game_Call(B_point_distance, self, other, {x, y, x2, y2}));
        }
    }
    // Resets the countdown, but IV_canMove is restored only after Place, so the release's piece
    // uses the frozen cell.
    if (leftReleased) Game_Set(self, IV_setDirection, 10);

    if (Game_Equal(Game_Real(self, IV_canMove), 1)) {
        const bool snap = Game_Equal(Game_Global(GV_snapGrid)->real, 1);
        // Worked: mouseX 75 snaps to 64. Without snapping, the cursor sits on the exact mouse
        // position.
        Game_SetVariable(self, BV_x, snap ? std::floor(mouseX / 32) * 32 : mouseX);
        Game_SetVariable(self, BV_y, snap ? std::floor(mouseY / 32) * 32 : mouseY);
    }

    // Runs after the move, so an unfrozen cursor creates the piece on this step's cell.
    Place(self, other, leftHeld, leftReleased, shift, space, rightHeld);

    // Space overrides hiding. A GV_menu value other than 0 or 1 leaves the cursor shown but still
    // blocks creation.
    const bool hidden = !space && (rightHeld || Game_Equal(Game_Global(GV_menu)->real, 1));
    Game_SetVariable(self, BV_visible, hidden ? 0 : 1);

    // These run after Place, so a value changed this step applies to the next piece created.
    Mouse_ValueKeys(self, other);
    Mouse_SignText(self, other);
    if (leftReleased) Game_Set(self, IV_canMove, 1);
    Mouse_PreviewPulse(self);
}
