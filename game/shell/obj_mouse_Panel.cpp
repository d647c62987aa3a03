// obj_mouse_Panel: the held piece's values beside the editor's cursor. One to three lines of 32
// pixels from the cursor's cell down, each on a half-transparent dark box with a picture of the
// keys that change it: Left and Right, Up and Down, or the left button for aiming. The panel
// lies right of the cursor in the view's left half and left of it from the middle on.
#include "Game_Sprites.h"
#include "shell/Mouse_Values.h"

#include <string>

namespace {
// Pictures of spr_arrows_mouse.
constexpr int kUpDown = 0, kLeftRight = 1, kAim = 3;
// A value that is not a game variable: the built-in direction, or none (a label alone).
constexpr int32_t kDirection = -2, kNone = -1, kColourName = -3;

struct Line {
    const char* label = nullptr;
    int32_t value = kNone;
    int picture = kLeftRight; // line 0's Left-Right picture is drawn for the whole panel
};
struct Panel {
    Line lines[3];
    int count = 0;
};

Panel PanelOf(int32_t piece) {
    const Line rotation{"Rotation Speed: ", IV_rSpeed}, direction{"Direction: ", kDirection, kAim};
    const Line power{"Start On: ", IV_isPowered, kUpDown};
    switch (piece) {
    case 6:
    case 7:
    case 8: return {{{"Color: ", kColourName}}, 1};
    case 9: return {{rotation, direction}, 2};
    case 10: return {{rotation, direction, {"Length: ", IV_length, kUpDown}}, 3};
    case 12:
    case 33: return {{power}, 1};
    case 15: return {{{"Seconds: ", IV_seconds}, power}, 2};
    case 16:
    case 17: return {{{"Speed: ", IV_estart_speed}}, 1};
    case 18: return {{{"Connections: ", IV_connections}}, 1};
    case 19: return {{{"Tightness: ", IV_tight}}, 1};
    case 20:
    case 21:
    case 22: return {{{"Durability: ", IV_endurance}}, 1};
    case 23: return {{{"Effectiveness: ", IV_efficiency}}, 1};
    case 27: return {{{"Speed: ", IV_sSpeed}, {"Size: ", IV_size, kUpDown}}, 2};
    case 28: return {{{"Speed: ", IV_astart_speed}}, 1};
    case 29: return {{{"Speed: ", IV_sSpeed}}, 1};
    case 30: return {{rotation, {"Length & Direction", kNone, kAim}}, 2};
    case 31: return {{{"Rotate"}, {"Force: ", IV_spring_force, kUpDown}}, 2};
    default: return {};
    }
}

std::string TextOf(CInstance* self, const Line& line) {
    std::string text = line.label;
    if (line.value == kDirection)
        text += Game_String(Game_GetVariable(self, BV_direction));
    else if (line.value == kColourName)
        text += Game_String(Game_Element(Game_Slot(self, IV_colorsName), int32_t(Game_Real(self, IV_colorNumber))));
    else if (line.value != kNone)
        text += Game_String(*Game_Slot(self, line.value));
    return text;
}
} // namespace

std::vector<std::string> Mouse_PanelLines(CInstance* self) {
    const Panel panel = PanelOf(Mouse_Piece(self));
    std::vector<std::string> lines;
    for (int k = 0; k < panel.count; ++k) lines.push_back(TextOf(self, panel.lines[k]));
    return lines;
}

void Mouse_ValuePanel(CInstance* self, CInstance* other) {
    const double x = Game_GetVariable(self, BV_x).real, y = Game_GetVariable(self, BV_y).real;
    const double half =
        Game_GetVariable(self, BV_view_xview, 0).real + Game_GetVariable(self, BV_view_wview, 0).real * 0.5;
    const bool right = Game_Less(x, half);
    Game_Set(self, IV_halfScreenX, half);
    Game_Set(self, IV_text_x, right ? 34 : -166);
    Game_Set(self, IV_rec_x1, right ? 32 : 0);
    Game_Set(self, IV_rec_x2, right ? 232 : -200);
    Game_Set(self, IV_pic_x, right ? 200 : -200);
    const double textX = x + Game_Real(self, IV_text_x), picX = x + Game_Real(self, IV_pic_x);
    const double boxL = x + Game_Real(self, IV_rec_x1), boxR = x + Game_Real(self, IV_rec_x2);

    const Panel panel = PanelOf(Mouse_Piece(self));
    if (panel.count > 0) {
        Draw_SetColour(0x404040);
        Draw_SetAlpha(0.5f);
        for (int k = 0; k < panel.count; ++k)
            Game_Call(B_draw_rectangle, self, other, {boxL, y + 32 * k, boxR, y + 32 * k + 32, 0});
    }
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(1);
    if (panel.count == 0) return;

    auto picture = [&](int k) {
        Game_Call(B_draw_sprite, self, other, {double(SPR_arrows_mouse), double(panel.lines[k].picture), picX, y + 32 * k});
    };
    auto text = [&](int k) { Game_Call(B_draw_text, self, other, {textX, y + 32 * k, TextOf(self, panel.lines[k])}); };
    // The pictures of the first two lines, then their texts, then the third line's.
    for (int k = 0; k < panel.count && k < 2; ++k) picture(k);
    for (int k = 0; k < panel.count && k < 2; ++k) text(k);
    if (panel.count == 3) {
        picture(2);
        text(2);
    }
}
