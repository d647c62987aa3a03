// obj_mouse_Draw: the editor's overlay around the cursor. While Space is held only the hand
// (dragging the view) and the cross (panning it) show; otherwise the held piece is previewed
// on the cell a click would fill, with its value panel beside it, and a sign shows the bubble
// its text will have. While a sign's text is typed a veil covers the view with the text at
// double size. The draw state it leaves (colour, alpha, alignment, font) is the one later
// drawing inherits.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "shell/Mouse_Values.h"
#include "shell/Piece_Pictures.h"

#include <string>

namespace {
constexpr int kSpace = 32, kLeftButton = 1, kRightButton = 2;
constexpr int32_t kSign = 11, kFontText = 0;
constexpr double kBlack = 0x000000, kWhite = 0xFFFFFF, kYellow = 0x00FFFF;

double Variable(CInstance* self, GameBuiltinVariable& v) {
    return Game_GetVariable(self, v, 0).real;
}
bool Call(GameBuiltin& f, CInstance* self, CInstance* other, std::initializer_list<GameArg> args) {
    return Game_True(Game_Call(f, self, other, args).real);
}

void Hand(CInstance* self, CInstance* other) {
    const double x = Variable(self, BV_mouse_x) - 16, y = Variable(self, BV_mouse_y) - 16;
    if (Game_Equal(Game_Global(GV_menu)->real, 0) && Call(B_mouse_check_button, self, other, {kLeftButton}))
        Piece_Draw(self, other, SPR_mouse_hand, 0, x, y);
    if (Call(B_mouse_check_button, self, other, {kRightButton})) Piece_Draw(self, other, SPR_mouse_hand, 1, x, y);
}

// The pieces the cursor previews otherwise than the palette shows them.
void Preview(CInstance* self, CInstance* other, int32_t piece, double x, double y) {
    const double direction = Variable(self, BV_direction);
    switch (piece) {
    case 9: {
        GameArg args[9] = {x, y, direction, 1000, 1, 4, 255, 4, 0.7 + Math_Random(0.3)};
        ScriptValue* argv[9];
        for (int k = 0; k < 9; ++k) argv[k] = &args[k].v;
        GameValue none;
        dwl_Script_draw_lazor_dummy(self, other, &none, 9, argv);
        Piece_DrawExt(self, other, SPR_lazer, 0, x + 16, y + 16, 1, 1, 0, 0x0000FF, 1);
        break;
    }
    case 10:
        Piece_DrawExt(self, other, SPR_lazer, 0, x + 16, y + 16, 1, 1, 0, 0xFF0000, 1);
        for (Game_Set(self, IV_i, 0); Game_Less(Game_Real(self, IV_i), Game_Real(self, IV_length));
             Game_Set(self, IV_i, Game_Real(self, IV_i) + 1)) {
            const float run = float(16 * Game_Real(self, IV_i));
            Piece_Draw(self, other, SPR_electroball, 0, x + 16 + Math_LengthDirX(run, float(direction)),
                       y + 16 + Math_LengthDirY(run, float(direction)));
        }
        break;
    case kSign:
        if (Game_Equal(Game_Real(self, IV_editText), 0)) Piece_Draw(self, other, SPR_sign, 0, x, y);
        break;
    case 27: {
        const double size = Game_Real(self, IV_size);
        Piece_DrawExt(self, other, SPR_blade, 0, x + 16, y + 16, size, size, 0, kWhite, 0.5);
        break;
    }
    case 30: {
        const double len = Game_Real(self, IV_len);
        Piece_DrawExt(self, other, SPR_mechanics_pipe, 0, x + 16, y + 16, len * 0.03125, 1, direction, kWhite, 1);
        Piece_Draw(self, other, SPR_mechanics_end, 0, x, y);
        Piece_Draw(self, other, SPR_mechanics_end, 1, x + Math_LengthDirX(float(len), float(direction)),
                   y + Math_LengthDirY(float(len), float(direction)));
        break;
    }
    case 31: Piece_Draw(self, other, SPR_spring, Game_Real(self, IV_spring_image), x, y); break;
    default: break;
    }
}

std::string Wrapped(CInstance* self, CInstance* other) {
    GameArg args[4] = {*Game_Slot(self, IV_text), 248, "#", 1};
    ScriptValue* argv[4] = {&args[0].v, &args[1].v, &args[2].v, &args[3].v};
    GameValue wrapped;
    dwl_Script_text_wrap(self, other, &wrapped, 4, argv);
    return Game_String(wrapped);
}

// The bubble the sign will show, above the cell or, near the room's top, below it.
void SignPreview(CInstance* self, CInstance* other, double x, double y) {
    Game_Call(B_draw_set_font, self, other, {kFontText});
    Draw_SetColour(0x000000);
    Game_Call(B_draw_set_valign, self, other, {0});
    const bool above = Game_Greater(y, 128);
    const double bubbleY = above ? y - 112 : y + 32, textY = above ? y - 109 : y + 35;
    Piece_DrawExt(self, other, SPR_signtext, 0, x, bubbleY, 1, 1, 0, kWhite, 1);
    Game_Call(B_draw_text_color, self, other, {x + 8, textY, Wrapped(self, other), kBlack, kBlack, kBlack, kBlack, 1});
    Draw_SetColour(int32_t(kYellow));
    Game_Call(B_draw_text, self, other, {x + 32, y + 4, "Press 'TAB' to edit text"});
}

// The text being typed, at double size in a bubble in the middle of the veiled view.
void SignEditor(CInstance* self, CInstance* other) {
    const double vx = Variable(self, BV_view_xview), vy = Variable(self, BV_view_yview);
    const double vw = Variable(self, BV_view_wview), vh = Variable(self, BV_view_hview);
    Draw_SetAlpha(0.5f);
    Game_Call(B_draw_rectangle_color, self, other, {vx, vy, vx + vw, vy + vh, kBlack, kBlack, kBlack, kBlack, 0});
    Draw_SetAlpha(1);
    Game_Call(B_draw_set_halign, self, other, {0});
    Draw_SetColour(int32_t(kYellow));
    const double cx = vx + vw * 0.5, cy = vy + vh * 0.5;
    const double w = Game_Call(B_sprite_get_width, self, other, {double(SPR_signtext)}).real;
    const double h = Game_Call(B_sprite_get_height, self, other, {double(SPR_signtext)}).real;
    Piece_DrawExt(self, other, SPR_signtext, 0, cx - w, cy - h, 2, 2, 0, kWhite, 1);
    Game_Call(B_draw_text_transformed_color, self, other,
              {cx - w + 16, cy - h + 6, Wrapped(self, other), 2, 2, 0, kBlack, kBlack, kBlack, kBlack, 1});
    Game_Call(B_draw_text, self, other, {cx - w, cy + h, "Press 'TAB' to stop editing"});
}
} // namespace

void dwl_Object_obj_mouse_Draw_0(CInstance* self, CInstance* other) {
    const double x = Variable(self, BV_x), y = Variable(self, BV_y);
    const int32_t piece = Mouse_Piece(self);
    if (Call(B_keyboard_check, self, other, {kSpace})) {
        Hand(self, other);
    } else {
        Game_Call(B_draw_set_valign, self, other, {0});
        Game_Call(B_draw_set_halign, self, other, {0});
        if (!Piece_DrawPicture(self, other, piece, x, y)) Preview(self, other, piece, x, y);
        Mouse_ValuePanel(self, other);
        if (piece == kSign && Game_Equal(Game_Real(self, IV_editText), 0)) SignPreview(self, other, x, y);
    }
    if (Game_Equal(Game_Real(self, IV_editText), 1)) SignEditor(self, other);
}
