// Mouse_Values: the values the editor's cursor gives each new piece, changed on the cursor
// before the piece is placed (the arrow keys, a sign's text and the hallucination preview), and
// the panel beside the cursor that shows them.
#pragma once
#include "Game_Services.h"

#include <string>
#include <vector>

// The piece number the cursor holds (0 to 33), -1 when its `piece` holds none of them.
int32_t Mouse_Piece(CInstance* cursor);
// The arrow keys change the held piece's value within its limits.
void Mouse_ValueKeys(CInstance* cursor, CInstance* other);
// Tab starts and ends typing a sign's text; while typing, the text follows the typed buffer.
void Mouse_SignText(CInstance* cursor, CInstance* other);
// The hallucination block's preview pulses in grey and alpha; any other piece is opaque.
void Mouse_PreviewPulse(CInstance* cursor);
// Draws the held piece's values beside the cursor, on the side that faces the view's middle,
// each line with the keys that change it; leaves the colour white and the alpha 1.
void Mouse_ValuePanel(CInstance* cursor, CInstance* other);
// The texts of that panel's lines, first line first (none for a piece without values).
std::vector<std::string> Mouse_PanelLines(CInstance* cursor);
