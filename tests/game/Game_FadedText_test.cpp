// Texts that fade: a sign's panel and the use prompt of switches and levers. Whatever their
// alpha, a frame shows exactly what the full drawing (panel, wrapped text and prompt drawn at
// that alpha every frame) showed, down to the drawing state left for what is drawn after; and
// while faded out they draw no letter, however long the text.
#include "Game_Harness.h"
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "devices/obj_master_circuits.h"
#include "play/Play.h"

#include "Files/Graphics/Graphics_Batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace play;

namespace {
// The drawing as it was before faded texts were skipped: the reference each picture is held to.
void FullSignDraw(CInstance* self) {
    const double x = X(self), y = Y(self), alpha = Real(self, IV_alpha);
    DrawSprite(self, SPR_sign, 0, x, y);
    Game_Call(B_draw_set_font, self, self, {0});
    Draw_SetColour(0);
    Game_Call(B_draw_set_valign, self, self, {0});
    const double panelY = Game_Greater(y, 128) ? y - 112 : y + 32;
    Game_Call(B_draw_sprite_ext, self, self, {SPR_signtext, 0, x, panelY, 1, 1, 0, 16777215, alpha});
    GameValue text = Script(dwl_Script_text_wrap, self, self, {*Game_Slot(self, IV_text), 248, "#", 1});
    Game_Call(B_draw_text_color, self, self, {x + 8, panelY + 3, text, 0, 0, 0, 0, alpha});
    if (Hovered(self)) Put(self, IV_alpha, 1);
}

// The switch's and the lever's prompt, after their picture, with the fade of every frame.
void FullPrompt(CInstance* self) {
    const double x = X(self), y = Y(self);
    double alpha = Real(self, IV_alpha);
    if (Place(self, x, y, OBJ_player) > 0.5) {
        alpha += 0.1;
        if (Game_Greater(alpha, 1)) alpha = 1;
    } else {
        alpha -= 0.1;
        if (Game_Less(alpha, 0)) alpha = 0;
    }
    Put(self, IV_alpha, alpha);
    Game_Call(B_draw_set_halign, self, self, {1});
    Game_Call(B_draw_text_color, self, self,
              {x + 16, y - 32, "Use '" + Game_String(*Game_Global(GV_use_label)) + "'", 65535, 65535, 65535, 65535,
               alpha});
    Game_Call(B_draw_set_halign, self, self, {0});
}
void FullSwitchDraw(CInstance* self) {
    Game_Call(B_draw_sprite_ext, self, self,
              {SPR_switch, Game_GetVariable(self, BV_image_index), X(self), Y(self), 1, 1, 0,
               Game_GetVariable(self, BV_image_blend), 1});
    FullPrompt(self);
    if (Circuit_Hovered(self))
        Circuit_ValueBox(self, self, "Start On: " + Game_String(*Game_Slot(self, IV_isPowered)));
}
void FullLeverDraw(CInstance* self) {
    Game_Call(B_draw_sprite_ext, self, self,
              {SPR_lever, Game_GetVariable(self, BV_image_index), X(self), Y(self), 1, 1, 0,
               Game_GetVariable(self, BV_image_blend), 1});
    FullPrompt(self);
}

struct Drawn {
    Picture picture;
    int64_t vertices = 0;
    double alphaAfter = 0;
};

// One frame of a piece's Draw from the given alpha, then a probe text drawn with the font,
// colour and alignments the Draw left behind.
Drawn DrawPiece(const Game& game, CInstance* piece, double alpha, const std::function<void()>& draw) {
    Game_AssignReal(Game_Slot(piece, IV_alpha), alpha);
    Drawn d;
    d.picture = game.DrawFrame([&] {
        draw();
        Game_Call(B_draw_text, piece, piece, {600, 400, "Probe text#two lines"});
    });
    d.vertices = Graphics_FrameStats.vertices;
    d.alphaAfter = Game_Real(piece, IV_alpha);
    return d;
}
} // namespace

TEST(FadedText, PicturesAsDrawnInFullAndNoLettersWhileFadedOut) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.MouseMove(1080, 600); // hovers nothing drawn here
    game.Step();
    const std::string longText(1024, 'w');
    const std::string longLabel(1000, 'Q');
    const int32_t above = game.Create("obj_sign", 40, 300), below = game.Create("obj_sign", 40, 100);
    const int32_t lever = game.Create("obj_lever", 400, 300), onOff = game.Create("obj_switch", 400, 100);
    game.SetVar(lever, "image_blend", 255);

    enum Kind { SIGN, LEVER, SWITCH };
    // The alphas before the Draw; a prompt's fades by 0.1 in it (nothing touches these pieces).
    // The device takes an alpha of 0.0015 (or 1e-12) as 0; one of 0.003 as 0 for the panel,
    // whose byte is truncated, and as 1 for the text, whose byte is rounded.
    const struct {
        Kind kind;
        int32_t id;
        double alpha;
        bool shown;
    } table[] = {
        {SIGN, above, 0, false},
        {SIGN, above, 0.0015, false},
        {SIGN, above, 0.003, true},
        {SIGN, above, 0.075, true},
        {SIGN, above, 1, true},
        {SIGN, below, 0, false},
        {SIGN, below, 0.5, true},
        {LEVER, lever, 0, false},
        {LEVER, lever, 0.1 + 1e-12, false},
        {LEVER, lever, 0.1 + 0.003, true},
        {LEVER, lever, 0.2, true},
        {LEVER, lever, 1, true},
        {SWITCH, onOff, 0, false},
        {SWITCH, onOff, 0.15, true},
        {SWITCH, onOff, 1, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.kind) + " alpha " + std::to_string(row.alpha));
        CInstance* piece = game.Instance(row.id);
        auto draw = [&](bool full) {
            return [&, full] {
                if (row.kind == SIGN) full ? FullSignDraw(piece) : dwl_Object_obj_sign_Draw_0(piece, piece);
                else if (row.kind == LEVER) full ? FullLeverDraw(piece) : dwl_Object_obj_lever_Draw_0(piece, piece);
                else full ? FullSwitchDraw(piece) : dwl_Object_obj_switch_Draw_0(piece, piece);
            };
        };
        // The short text and label, then the long ones.
        Drawn drawn[2];
        for (int longOne = 0; longOne < 2; ++longOne) {
            if (row.kind == SIGN) game.SetVar(row.id, "text", longOne ? longText : "Mind the gap");
            else game.SetGlobal("use_label", longOne ? longLabel : "E");
            drawn[longOne] = DrawPiece(game, piece, row.alpha, draw(false));
            const Drawn full = DrawPiece(game, piece, row.alpha, draw(true));
            EXPECT_TRUE(drawn[longOne].picture == full.picture) << "long " << longOne;
            EXPECT_EQ(drawn[longOne].alphaAfter, full.alphaAfter);
        }
        if (row.shown)
            EXPECT_GT(drawn[1].vertices, drawn[0].vertices) << "the longer text is drawn";
        else
            EXPECT_EQ(drawn[1].vertices, drawn[0].vertices) << "no letter of a faded text is drawn";
    }
}
