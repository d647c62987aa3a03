// Piece_Pictures: how a kind of piece looks before it is placed, drawn by the editor's cursor
// under the mouse and by the palette entry that offers it, and the colour table new colour
// blocks and levers take their colour from.
#pragma once
#include "Game_Services.h"

// The colour table (0xBBGGRR) and the names the editor shows for it.
struct NamedColour {
    double colour;
    const char* name;
};
constexpr int32_t kPieceColours = 19;
extern const NamedColour Piece_Colours[kPieceColours];
// Fills an instance's `colors` (and, when asked, `colorsName`) from the table.
void Piece_SetColours(CInstance* self, bool withNames);

// Draws the picture of a kind at a cell's top-left corner (x, y) as both the cursor and the
// palette show it: the instance's own `colors`[`colorNumber`] for colour blocks and levers, its
// own `rgb` and `image_alpha` for the hallucination block, a fresh flicker for the vanisher.
// False for a kind whose picture the two draw differently (the laser, the whip, the sign, the
// saw blade, the mechanic hand and the spring) or for no kind at all: the caller draws those.
bool Piece_DrawPicture(CInstance* self, CInstance* other, int32_t piece, double x, double y);

// draw_sprite_ext with its nine arguments.
void Piece_DrawExt(CInstance* self, CInstance* other, double sprite, double frame, double x, double y, double xscale,
                   double yscale, double angle, double colour, double alpha);
// draw_sprite.
void Piece_Draw(CInstance* self, CInstance* other, double sprite, double frame, double x, double y);
