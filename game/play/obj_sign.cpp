// obj_sign: a sign post with the level builder's text. While the player stands at it, a panel
// with the text fades in above it (below it near the top of the room) and fades out when the
// player leaves; in the editor the hovered sign shows its panel at full strength, drawn above
// everything. The text is wrapped to the panel every time the panel is drawn, in the game's
// font. The editor delete is in Editor_Delete.cpp.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

using namespace play;

namespace {
constexpr double kFade = 0.075;
constexpr double kNormalDepth = -11;
constexpr double kPanelHeight = 112;
constexpr double kWrapWidth = 248; // the panel's 256 pixels less the text's left margin
constexpr double kTopRows = 128;   // a sign this high shows its panel below itself
} // namespace

void dwl_Object_obj_sign_Create_0(CInstance* self, CInstance*) {
    Game_Set(self, IV_text, "Dummy");
    Put(self, IV_alpha, 0);
}

void dwl_Object_obj_sign_Step_0(CInstance* self, CInstance*) {
    double alpha = Real(self, IV_alpha);
    if (Meets(self, X(self), Y(self), OBJ_player)) {
        alpha += kFade;
        if (!Game_Less(alpha, 1)) alpha = 1;
    } else {
        alpha -= kFade;
        if (!Game_Greater(alpha, 0)) alpha = 0;
    }
    Put(self, IV_alpha, alpha);
    HoverRaise(self, kNormalDepth);
}

void dwl_Object_obj_sign_Draw_0(CInstance* self, CInstance* other) {
    const double x = X(self), y = Y(self), alpha = Real(self, IV_alpha);
    DrawSprite(self, SPR_sign, 0, x, y);
    Game_Call(B_draw_set_font, self, other, {0});
    Draw_SetColour(0);
    Game_Call(B_draw_set_valign, self, other, {0});
    // A faded-out panel would leave no pixel, and its text, up to a thousand letters wrapped
    // anew in every frame, is most of what a level of signs costs to draw.
    if (Game_AlphaShows(alpha)) {
        const bool above = Game_Greater(y, kTopRows);
        const double panelY = above ? y - kPanelHeight : y + 32;
        Game_Call(B_draw_sprite_ext, self, other, {SPR_signtext, 0, x, panelY, 1, 1, 0, 16777215, alpha});
        GameValue text =
            Script(dwl_Script_text_wrap, self, other, {*Game_Slot(self, IV_text), kWrapWidth, "#", 1});
        Game_Call(B_draw_text_color, self, other, {x + 8, panelY + 3, text, 0, 0, 0, 0, alpha});
    }
    if (Hovered(self)) Put(self, IV_alpha, 1);
}
