// Mouse_Values: the values the editor's cursor gives each new piece, changed on the cursor
// before the piece is placed: the arrow keys, a sign's text and the hallucination preview.
#pragma once
#include "Game_Services.h"

// The piece number the cursor holds (0 to 33), -1 when its `piece` holds none of them.
int32_t Mouse_Piece(CInstance* cursor);
// The arrow keys change the held piece's value within its limits.
void Mouse_ValueKeys(CInstance* cursor, CInstance* other);
// Tab starts and ends typing a sign's text; while typing, the text follows the typed buffer.
void Mouse_SignText(CInstance* cursor, CInstance* other);
// The hallucination block's preview pulses in grey and alpha; any other piece is opaque.
void Mouse_PreviewPulse(CInstance* cursor);
