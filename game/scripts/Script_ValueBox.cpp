// Script_ValueBox: show_vars(text, side) draws the editor's value box of a hovered piece: a
// half-transparent dark strip 200 x 32 with one line of white text, directly above ("up") or
// below ("down") the calling piece's 32-pixel cell. The arguments stay in the piece's `t` and
// `td`; the font and alignments are those in force; the colour is left white and the alpha 1
// whatever the side (a side that is not one of the two strings draws nothing).
#include "Game_Functions.h"
#include "Game_Services.h"

#include <cstring>

ScriptValue* dwl_Script_show_vars(CInstance* self, CInstance* other, ScriptValue* result, int32_t argumentCount,
                                  ScriptValue** arguments) {
    ScriptValue* t = Game_Slot(self, IV_t);
    Game_Assign(t, &Game_Arg(argumentCount, arguments, 0));
    ScriptValue* td = Game_Slot(self, IV_td);
    Game_Assign(td, &Game_Arg(argumentCount, arguments, 1));
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    // Strings compare by their bytes; a value that holds no string is the empty string.
    const bool up = std::strcmp(Game_Text(*td), "up") == 0, down = std::strcmp(Game_Text(*td), "down") == 0;

    Draw_SetColour(0x404040);
    Draw_SetAlpha(0.5f);
    if (up) Game_Call(B_draw_rectangle, self, other, {x, y, x + 200, y - 32, 0});
    if (down) Game_Call(B_draw_rectangle, self, other, {x, y + 32, x + 200, y + 64, 0});
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(1);
    if (up) Game_Call(B_draw_text, self, other, {x + 4, y - 32, Game_String(*t)});
    if (down) Game_Call(B_draw_text, self, other, {x + 4, y + 32, Game_String(*t)});
    return result;
}
