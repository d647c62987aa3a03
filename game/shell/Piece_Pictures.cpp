// Piece_Pictures: the pictures of the kinds of pieces that the cursor and the palette share.
#include "shell/Piece_Pictures.h"

#include "Game_Sprites.h"

// The index order matters: Piece_SetColours copies entry i into element i of `colors`, and
// Piece_DrawPicture reads `colors`[`colorNumber`], so a colour block's or lever's `colorNumber`
// picks its entry here.
const NamedColour Piece_Colours[kPieceColours] = {
    {0xFFFF00, "Aqua"},       {0x000000, "Black"},  {0xFF0000, "Blue"},  {0x404040, "Dark Gray"},
    {0xFF00FF, "Fuchsia"},    {0x808080, "Gray"},   {0x008000, "Green"}, {0x00FF00, "Lime"},
    {0xC0C0C0, "Light Gray"}, {0x000080, "Maroon"}, {0x800000, "Navy"},  {0x008080, "Olive"},
    {0x40A0FF, "Orange"},     {0x800080, "Purple"}, {0x0000FF, "Red"},   {0xC0C0C0, "Silver"},
    {0x808000, "Teal"},       {0xFFFFFF, "White"},  {0x00FFFF, "Yellow"},
};

namespace {
// A picture drawn plainly: one sprite frame, maybe a second over it, at the cell's corner or,
// for sprites whose origin is their centre, at the cell's centre.
struct Plain {
    // -1 means no sprite; PlainPicture's default returns it, and Piece_DrawPicture then falls
    // through to the kinds drawn from the instance's own variables.
    int32_t sprite = -1;
    double frame = 0;
    // The second sprite is drawn at the cell's corner even when the first is centred.
    int32_t over = -1;
    double overFrame = 0;
    bool centred = false;
};
// Each brace list fills the fields in order. For example, case 16 gives SPR_elevator frame 0 with
// SPR_arrows frame 0 over it, and case 17 the same with arrows frame 1. Kinds 6 to 8, 23, 25 and
// any kind not listed get the default.
Plain PlainPicture(int32_t piece) {
    switch (piece) {
    case 0: return {SPR_block, 0, -1, 0, true};
    case 1: return {SPR_start};
    case 2: return {SPR_exit};
    case 3: return {SPR_spike};
    case 4: return {SPR_jumpthr};
    case 5: return {SPR_solid};
    case 12: return {SPR_lazer_box};
    case 13: return {SPR_door_close};
    case 14: return {SPR_circuits_off};
    case 15: return {SPR_button, 4};
    case 16: return {SPR_elevator, 0, SPR_arrows, 0};
    case 17: return {SPR_elevator, 0, SPR_arrows, 1};
    case 18: return {SPR_connector};
    case 19: return {SPR_iceblock};
    case 20: return {SPR_fadeblock};
    case 21: return {SPR_weakblock};
    case 22: return {SPR_sandblock};
    case 24: return {SPR_clearblock};
    case 26: return {SPR_blade_rails};
    case 28: return {SPR_assy_line};
    case 29: return {SPR_mechanics_multi, 0, -1, 0, true};
    case 32: return {SPR_checkpoint};
    case 33: return {SPR_switch};
    default: return {};
    }
}
} // namespace

// Writes all kPieceColours elements on every call; when withNames is false, `colorsName` is left
// as it was.
void Piece_SetColours(CInstance* self, bool withNames) {
    for (int32_t i = 0; i < kPieceColours; ++i) {
        Game_SetElement(Game_Slot(self, IV_colors), i, GameArg(Piece_Colours[i].colour).v);
        if (withNames) Game_SetElement(Game_Slot(self, IV_colorsName), i, GameArg(Piece_Colours[i].name).v);
    }
}

void Piece_DrawExt(CInstance* self, CInstance* other, double sprite, double frame, double x, double y, double xscale,
                   double yscale, double angle, double colour, double alpha) {
    Game_Call(B_draw_sprite_ext, self, other, {sprite, frame, x, y, xscale, yscale, angle, colour, alpha});
}

void Piece_Draw(CInstance* self, CInstance* other, double sprite, double frame, double x, double y) {
    Game_Call(B_draw_sprite, self, other, {sprite, frame, x, y});
}

bool Piece_DrawPicture(CInstance* self, CInstance* other, int32_t piece, double x, double y) {
    const Plain plain = PlainPicture(piece);
    if (plain.sprite >= 0) {
        // A centred sprite goes 16 pixels in, to the middle of a 32-pixel cell: for a cell at (64,
        // 96), piece 0 is drawn at (80, 112).
        const double at = plain.centred ? 16 : 0;
        Piece_Draw(self, other, plain.sprite, plain.frame, x + at, y + at);
        if (plain.over >= 0) Piece_Draw(self, other, plain.over, plain.overFrame, x, y);
        return true;
    }
    // Any kind reaching default returns false, leaving its picture to the caller.
    switch (piece) {
    case 6:
    case 7:
    case 8: {
        const int32_t sprite = piece == 6 ? SPR_blockS : piece == 7 ? SPR_blockT : SPR_lever;
        // `colorNumber` is truncated to pick an element: 2.7 picks element 2.
        const int32_t n = int32_t(Game_Real(self, IV_colorNumber));
        Piece_DrawExt(self, other, sprite, 0, x, y, 1, 1, 0, Game_Element(Game_Slot(self, IV_colors), n).real, 1);
        return true;
    }
    case 23: {
        // One grey value serves all three channels, so the preview shows only grey shades.
        const int32_t grey = int32_t(Game_Real(self, IV_rgb));
        Piece_DrawExt(self, other, SPR_mindblock, 0, x, y, 1, 1, 0, Draw_MakeColourRgb(grey, grey, grey),
                      Game_GetVariable(self, BV_image_alpha).real);
        return true;
    }
    // The alpha is 0.1 plus Math_Random(0.4), taken anew on every call, so the picture changes
    // from frame to frame.
    case 25: Piece_DrawExt(self, other, SPR_vanishblock, 0, x, y, 1, 1, 0, 0xFFFFFF, 0.1 + Math_Random(0.4)); return true;
    default: return false;
    }
}
