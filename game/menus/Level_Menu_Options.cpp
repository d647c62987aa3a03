// The level menu's page "Options": the six controls with their keys (a click on one waits for
// the key to bind), four settings moved by arrows, four switches, the "Reset Screen" button,
// and the prompt that covers the view while a key is awaited. Every release on the page writes
// the eight settings to the options file, so the file always holds what the page shows.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "menus/Level_Menu.h"
#include "shell/Options_File.h"

#include <vector>

namespace {
constexpr double kPortalTravel = 6, kSoundPriority = 13;

const char* const kControls[6] = {"up", "down", "left", "right", "use", "play"};

// The settings moved by arrows: their global, step and upper limit (the lower one is 0) and
// name. Each shows as 0 to 10: the volumes as round(value x 10), the others as value / step.
struct Setting {
    int32_t global;
    double step, high;
    const char* name;
    bool volume;
};
const Setting kSettings[4] = {
    {GV_soundVolume, 0.1, 1, "Sound", true},
    {GV_musicVolume, 0.1, 1, "Music", true},
    {GV_blood, 10, 100, "Blood", false},
    {GV_particles, 100, 1000, "Detail", false},
};
struct Switch {
    int32_t global;
    const char* name;
};
const Switch kSwitches[4] = {
    {GV_openMode, "Open World"}, {GV_laserPointer, "Aim Helper"}, {GV_fullscreen, "Fullscreen"}, {GV_hcmode, "Hardcore mode"}};

// What the options file keeps of the page, in the order it is written.
struct Saved {
    const char* section;
    const char* key;
    int32_t global;
};
const Saved kSaved[8] = {
    {"settings", "sounds", GV_soundVolume}, {"settings", "music", GV_musicVolume}, {"settings", "blood", GV_blood},
    {"settings", "particles", GV_particles}, {"game", "open", GV_openMode},         {"game", "laser", GV_laserPointer},
    {"game", "hc", GV_hcmode},               {"settings", "fullscreen", GV_fullscreen},
};

double Global(int32_t slot) {
    return Game_Global(slot)->real;
}
void SetGlobal(int32_t slot, double v) {
    Game_AssignReal(Game_Global(slot), v);
}

// Row k of a column of 32-pixel rows from top: strictly inside top + 32k .. top + 32k + 31. The
// third switch row reaches one pixel further, to the fourth's top edge.
bool OnRow(const LevelMenu& m, double top, int k, bool switches = false) {
    const double bottom = top + 32 * k + (switches && k == 2 ? 32 : 31);
    return m.InsideY(top + 32 * k, bottom);
}

void ToggleFullscreen(const LevelMenu& m) {
    const bool full = Game_Equal(Global(GV_fullscreen), 1);
    SetGlobal(GV_fullscreen, full ? 0 : 1);
    m.Run(full ? dwl_Script_scr_scale_screen : dwl_Script_scr_scale_screen_full);
    Game_Call(B_window_set_fullscreen, m.self, m.other, {full ? 0 : 1});
}

void SaveSettings(const LevelMenu& m) {
    std::vector<OptionLine> lines;
    for (const Saved& s : kSaved) lines.push_back({s.section, s.key, Game_String(*Game_Global(s.global))});
    Options_Write(m.self, m.other, lines);
}

void Click(const LevelMenu& m) {
    if (m.InsideX(216, 442))
        for (int k = 0; k < 6; ++k)
            if (OnRow(m, 16, k)) {
                m.Set(IV_bindKey, 1);
                m.Set(IV_keyToBind, kControls[k]);
                m.SetTyped("");
            }

    const double arrows = m.Real(IV_arrow_yy);
    for (int side = -1; side <= 1; side += 2) {
        const double left = m.Real(side < 0 ? IV_arrow_xx1 : IV_arrow_xx2);
        if (!m.InsideX(left, left + 32)) continue;
        for (int k = 0; k < 4; ++k) {
            if (!OnRow(m, arrows, k)) continue;
            const Setting& s = kSettings[k];
            const double v = Global(s.global);
            if (side < 0 && Game_Greater(v, 0)) SetGlobal(s.global, v - s.step);
            if (side > 0 && Game_Less(v, s.high)) SetGlobal(s.global, v + s.step);
            // The sound row plays a sample at the volume now set, moved or not.
            if (k == 0) m.Run(dwl_Script_play_sound, {kPortalTravel, kSoundPriority});
        }
    }

    const double boxes = m.Real(IV_box_yy), boxX = m.Real(IV_box_xx);
    if (m.InsideX(boxX, boxX + 32))
        for (int k = 0; k < 4; ++k) {
            if (!OnRow(m, boxes, k, true)) continue;
            if (kSwitches[k].global == GV_fullscreen)
                ToggleFullscreen(m);
            else
                SetGlobal(kSwitches[k].global, Game_Equal(Global(kSwitches[k].global), 1) ? 0 : 1);
        }

    const double text = m.Real(IV_txt_xx);
    if (m.InsideX(text - 4, text + 143) && m.InsideY(boxes + 128, boxes + 159) && Game_Equal(Global(GV_fullscreen), 0))
        m.Run(dwl_Script_scr_scale_screen);

    SaveSettings(m);
}

// The help picture of a control row alternates between the row's two scenes.
double NextHelp(int row, double now) {
    static const double kScenes[6][2] = {{0, 1}, {4, 5}, {0, 2}, {0, 3}, {6, 7}, {8, 9}};
    const double* s = kScenes[row];
    return Game_Equal(now, s[0]) ? s[1] : s[0];
}

void DrawPrompt(const LevelMenu& m) {
    const double vx = Game_GetVariable(m.self, BV_view_xview, 0).real, vw = Game_GetVariable(m.self, BV_view_wview, 0).real;
    const double vy = Game_GetVariable(m.self, BV_view_yview, 0).real, vh = Game_GetVariable(m.self, BV_view_hview, 0).real;
    const double xcent = vw * 0.5 + vx, ycent = 0.5 * vh + vy;
    m.Set(IV_vx, vx);
    m.Set(IV_vw, vw);
    m.Set(IV_vy, vy);
    m.Set(IV_vh, vh);
    m.Set(IV_xcent, xcent);
    m.Set(IV_ycent, ycent);
    Draw_SetColour(0x000000);
    Draw_SetAlpha(0.9f);
    Game_Call(B_draw_rectangle, m.self, m.other, {vx, vy, vx + vw, vy + vh, 0});
    Draw_SetAlpha(1);
    Draw_SetColour(0x808080);
    Game_Call(B_draw_rectangle, m.self, m.other, {xcent - 160, ycent, xcent + 160, ycent + 32, 0});
    Draw_SetColour(0x000000);
    Game_Call(B_draw_rectangle, m.self, m.other, {xcent - 160, ycent, xcent + 160, ycent + 32, 1});
    Draw_SetColour(0xFFFFFF);
    Game_Call(B_draw_text, m.self, m.other, {xcent - 156, ycent, "Press the key you like to bind!"});
}
} // namespace

void LevelMenu_OptionsStep(const LevelMenu& m) {
    if (m.Released()) Click(m);
    m.Set(IV_helpTimer, m.Real(IV_helpTimer) - 1);
    if (m.Is(IV_bindKey, 1) && Game_True(Game_Call(B_keyboard_check_pressed, m.self, m.other, {1}).real)) {
        GameValue typed = m.Typed();
        m.Run(dwl_Script_key_bind, {*Game_Slot(m.self, IV_keyToBind), typed});
    }
}

void LevelMenu_OptionsDraw(const LevelMenu& m) {
    if (m.Inside(216, 16, 442, 208)) {
        LevelMenu_Hover(m, IV_pickedy, 216, 16, 442, 208);
        if (!Game_Greater(m.Real(IV_helpTimer), 0)) {
            const double row = m.Real(IV_pickedy);
            if (row >= 0 && row < 6) m.Set(IV_helpPic, NextHelp(int(row), m.Real(IV_helpPic)));
            m.Set(IV_helpTimer, 30);
        }
    }

    Draw_SetColour(0xFFFFFF);
    static const struct {
        const char* name;
        int32_t label;
    } kLabels[6] = {{"Up: ", GV_up_label},      {"Down: ", GV_down_label}, {"Left: ", GV_left_label},
                    {"Right: ", GV_right_label}, {"Use: ", GV_use_label},   {"Play/Stop: ", GV_play_label}};
    for (int k = 0; k < 6; ++k) m.DrawText(216, 16 + 32 * k, kLabels[k].name + Game_String(*Game_Global(kLabels[k].label)));

    const double valueX = m.Real(IV_value_xx), textY = m.Real(IV_txt_yy);
    const double arrow1 = m.Real(IV_arrow_xx1), arrow2 = m.Real(IV_arrow_xx2), arrowY = m.Real(IV_arrow_yy);
    for (int k = 0; k < 4; ++k) {
        const Setting& s = kSettings[k];
        const double v = Global(s.global);
        const double shown = s.volume ? Game_Call(B_round, m.self, m.other, {v * 10}).real : v / s.step;
        m.DrawText(valueX - 92, textY + 32 * k, s.name);
        Game_Call(B_draw_set_halign, m.self, m.other, {1});
        m.DrawText(valueX, textY + 32 * k, Game_String(GameValue(shown)));
        Game_Call(B_draw_set_halign, m.self, m.other, {0});
        Game_Call(B_draw_sprite, m.self, m.other, {double(SPR_options_buttons), 0, m.X + arrow1, m.Y + arrowY + 32 * k});
        Game_Call(B_draw_sprite, m.self, m.other, {double(SPR_options_buttons), 1, m.X + arrow2, m.Y + arrowY + 32 * k});
    }

    const double textX = m.Real(IV_txt_xx), boxX = m.Real(IV_box_xx), boxY = m.Real(IV_box_yy);
    for (int k = 0; k < 4; ++k) {
        m.DrawText(textX, textY + 32 * k, kSwitches[k].name);
        const double frame = Game_Equal(Global(kSwitches[k].global), 1) ? 3 : 2;
        Game_Call(B_draw_sprite, m.self, m.other, {double(SPR_options_buttons), frame, m.X + boxX, m.Y + boxY + 32 * k});
    }

    const double l = m.X + textX - 4, t = m.Y + boxY + 128, r = m.X + textX + 143, b = m.Y + boxY + 160;
    for (double outline : {0, 1}) {
        m.Set(IV_col, outline ? 0 : 0x808080);
        const double c = m.Real(IV_col);
        Game_Call(B_draw_rectangle_color, m.self, m.other, {l, t, r, b, c, c, c, c, outline});
    }
    m.DrawText(textX, textY + 128, "Reset Screen");

    Game_Call(B_draw_sprite, m.self, m.other, {double(SPR_options_help), m.Real(IV_helpPic), m.X + 513, m.Y + 16});

    if (m.Is(IV_bindKey, 1)) DrawPrompt(m);
}
