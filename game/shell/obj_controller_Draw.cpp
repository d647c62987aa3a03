// obj_controller's Draw: the HUD (level, frames per second, timer), the blood and light surfaces
// (made again when lost), the recording frame after a won level, the editor's grid, the
// hallucination's tint and swing, the strip under an open world, the overview's frame, the icon
// strip, the exit and clear questions and the fade between playlist levels.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"
#include "shell/Controller.h"

#include <cmath>
#include <string>
#include <string_view>

using controller::Global;
using controller::SetGlobal;
using controller::SetView;
using controller::View;

namespace {
constexpr int kSpace = 32;
constexpr int32_t kYellow = 0x00FFFF, kWhite = 0xFFFFFF, kBlack = 0;

const char* const kExitTexts[10] = {
    "Exit game? Everything unsaved will be lost... forever!",
    "Leaving so soon? Really?",
    "But... but... do you really have to go now?",
    "Exit? Okay...",
    "Please, don't go! Are you really sure about this?",
    "I see you are trying to exit this game. Are you serious?",
    "Exit?",
    "Hold on a second! Are you going somewhere?",
    "You will lost EVERYTHING (unsaved). Exit?",
    "Are you sure you want to exit this game?",
};
const char* const kClearText = "WARNING: Are you sure you want to clear everything? There's no returning back!";

bool Is(int32_t slot, double value) {
    return Game_Equal(Global(slot), value);
}
void Text(CInstance* self, double x, double y, const GameArg& text) {
    Game_Call(B_draw_text, self, self, {x, y, text});
}
void Rectangle(CInstance* self, double x1, double y1, double x2, double y2) {
    Game_Call(B_draw_rectangle, self, self, {x1, y1, x2, y2, 0});
}
bool Exists(CInstance* self, const ScriptValue& surface) {
    return Game_True(Game_Call(B_surface_exists, self, self, {surface}).real);
}

void Hud(CInstance* self, double xv, double yv) {
    Game_Call(B_draw_set_halign, self, self, {0});
    Game_Call(B_draw_set_font, self, self, {0});
    Draw_SetColour(kYellow);
    Game_Call(B_draw_set_valign, self, self, {0});
    Text(self, xv, yv, *Game_Slot(self, IV_level));
    Text(self, xv, yv + 32, "FPS: " + Game_String(Game_GetVariable(self, BV_fps)));
    const std::string timer = Game_String(*Game_Slot(self, IV_minutes)) + ":" +
                              Game_String(*Game_Slot(self, IV_seconds)) + "." +
                              Game_String(GameValue(std::nearbyint(Game_Real(self, IV_tenSeconds) / 100)));
    Text(self, xv, yv + 64, "Timer: " + timer);
}

// A lost blood surface comes back empty; a lost light surface comes back dark while a lamp
// stands in the level, with the lamps' light cut out of it again.
void Surfaces(CInstance* self) {
    const double roomWidth = Game_GetVariable(self, BV_room_width).real;
    const double roomHeight = Game_GetVariable(self, BV_room_height).real;
    if (Exists(self, *Game_Global(GV_surf))) {
        Game_Call(B_draw_surface, self, self, {*Game_Global(GV_surf), 0, 0});
    } else {
        SetGlobal(GV_surf, Game_Call(B_surface_create, self, self, {roomWidth, roomHeight}).real);
        Game_Call(B_surface_set_target, self, self, {*Game_Global(GV_surf)});
        Game_Call(B_draw_clear_alpha, self, self, {0, 0});
        Game_Call(B_surface_reset_target, self, self);
    }
    if (Exists(self, *Game_Global(GV_light))) {
        Game_Call(B_draw_surface, self, self, {*Game_Global(GV_light), -roomWidth / 2, -roomHeight / 2});
    } else {
        SetGlobal(GV_light, Game_Call(B_surface_create, self, self, {roomWidth * 2, roomHeight * 2}).real);
        Game_Call(B_surface_set_target, self, self, {*Game_Global(GV_light)});
        const bool lamps = play::Exists(self, OBJ_light_circle) || play::Exists(self, OBJ_light_rectangle);
        if (lamps) {
            const double level = Global(GV_light_level);
            Game_Call(B_draw_clear_alpha, self, self, {0, Is(GV_play, 1) ? level : level * 0.5});
        }
        Game_Call(B_surface_reset_target, self, self);
        // The lamps' light is cut out again at once: a level lit before the device was lost
        // would otherwise stay dark until play is next switched.
        if (lamps) play::Script(dwl_Script_scr_add_light, self, self);
    }
}

// The recording frame after a won level: a flickering border, corner marks and label.
void RecordingFrame(CInstance* self, double xv, double yv) {
    Game_Call(B_draw_sprite_stretched_ext, self, self,
              {SPR_rec_blackborder, 0, xv, yv, View(self, BV_view_wview), View(self, BV_view_hview), kWhite,
               Math_Random(0.1) + 0.9});
    Draw_SetAlpha(float(Math_Random(0.3) + 0.7));
    const double right = xv + Global(GV_screenx) - 192;
    play::DrawSprite(self, SPR_rec_lines, 0, xv + 64, yv + 64);
    play::DrawSprite(self, SPR_rec_lines, 1, right, yv + 64);
    play::DrawSprite(self, SPR_rec_lines, 2, right, yv + 416);
    play::DrawSprite(self, SPR_rec_lines, 3, xv + 64, yv + 416);
    Draw_SetAlpha(1);
    Game_Call(B_draw_sprite_ext, self, self, {SPR_rec_text, 0, xv + 32, yv, 1, 1, 0, kWhite, Math_Random(0.3) + 0.7});
}

// The grid covers the whole room, a cell sprite per 32-pixel square.
void Grid(CInstance* self) {
    const double columns = Game_GetVariable(self, BV_room_width).real / 32;
    const double rows = Game_GetVariable(self, BV_room_height).real / 32;
    for (double i = 0; Game_Less(i, columns); i += 1)
        for (double j = 0; Game_Less(j, rows); j += 1) play::DrawSprite(self, SPR_grid, 0, i * 32, j * 32);
}

// A faint tint over and round the view, and the view swinging between -efficiency and
// efficiency degrees.
void Hallucination(CInstance* self) {
    const double efficiency = Global(GV_efficiency);
    Draw_SetColour(Draw_MakeColourRgb(int32_t(Game_Real(self, IV_dred)), 0, int32_t(Game_Real(self, IV_dblue))));
    Game_Set(self, IV_dred, Game_Real(self, IV_dred) - efficiency);
    Game_Set(self, IV_dblue, Game_Real(self, IV_dblue) - efficiency);
    Draw_SetAlpha(float(Math_Random(0.05) + 0.1));
    const double vx = View(self, BV_view_xview), vy = View(self, BV_view_yview);
    Rectangle(self, vx - 256, vy - 256, vx + View(self, BV_view_wview) + 256, vy + View(self, BV_view_hview) + 256);

    auto way = [&] { return std::string_view(Game_Text(*Game_Slot(self, IV_drugWay))); };
    if (way() == "left") SetView(self, BV_view_angle, View(self, BV_view_angle) - efficiency * 0.01);
    if (Game_Less(View(self, BV_view_angle), -efficiency)) Game_Set(self, IV_drugWay, "right");
    if (way() == "right") SetView(self, BV_view_angle, View(self, BV_view_angle) + efficiency * 0.01);
    if (Game_Greater(View(self, BV_view_angle), efficiency)) Game_Set(self, IV_drugWay, "left");
    Draw_SetAlpha(1);
}

// A dark box over the view with the question centred on it (a text number with no text keeps
// the last message).
void Question(CInstance* self, double xv, double yv, const char* message) {
    const double vx = View(self, BV_view_xview), vy = View(self, BV_view_yview);
    const double vw = View(self, BV_view_wview), vh = View(self, BV_view_hview);
    Draw_SetAlpha(0.75f);
    Draw_SetColour(kBlack);
    Rectangle(self, xv, yv, xv + vw, yv + vh);
    Draw_SetAlpha(1);
    Draw_SetColour(kWhite);
    Game_Call(B_draw_set_halign, self, self, {1});
    if (message) Game_Set(self, IV_message, message);
    Text(self, vx + vw / 2, vy + vh / 2 - 8, *Game_Slot(self, IV_message));
    Text(self, vx + vw / 2, vy + vh / 2 + 8, "(Y)es or (N)o?");
    Game_Call(B_draw_set_halign, self, self, {0});
}
} // namespace

void dwl_Object_obj_controller_Draw_0(CInstance* self, CInstance*) {
    const double xv = View(self, BV_view_xview), yv = View(self, BV_view_yview);
    SetGlobal(GV_xv, xv);
    SetGlobal(GV_yv, yv);
    Game_SetVariable(self, BV_x, xv);
    Game_SetVariable(self, BV_y, yv);

    Hud(self, xv, yv);
    Surfaces(self);
    if (Is(GV_victory, 1)) RecordingFrame(self, xv, yv);
    if (Is(GV_play, 0) && Is(GV_grid, 1)) Grid(self);
    if (Is(GV_drugMode, 1)) Hallucination(self);
    if (Is(GV_openMode, 1))
        Game_Call(B_draw_sprite_stretched, self, self,
                  {SPR_endofworld, 0, View(self, BV_view_xview) - 128,
                   View(self, BV_view_hview) / 3 + Game_GetVariable(self, BV_room_height).real - 150,
                   View(self, BV_view_wview) + 256, 400});
    if (play::Held(self, Global(GV_zoomKey)) && !play::Held(self, kSpace) && Is(GV_play, 0) && Is(GV_menu, 0))
        Game_Call(B_draw_sprite_stretched, self, self,
                  {SPR_rec_blackborder, 0, View(self, BV_view_xview), View(self, BV_view_yview),
                   View(self, BV_view_wview), View(self, BV_view_hview)});
    if (Is(GV_play, 0))
        for (int k = 0; k < 4; ++k)
            play::DrawSprite(self, SPR_menu_icons, k, xv + View(self, BV_view_wview) - 32 * (k + 1), yv);

    if (Is(GV_esc, 1)) {
        const double n = Game_Real(self, IV_escMessage);
        const int k = int(std::nearbyint(n));
        Question(self, xv, yv, Game_Equal(n, k) && k >= 0 && k < 10 ? kExitTexts[k] : nullptr);
    }
    if (Is(GV_clear, 1)) Question(self, xv, yv, Game_Equal(Game_Real(self, IV_clearMessage), 0) ? kClearText : nullptr);

    if (*Game_Text(*Game_Slot(self, IV_dip))) {
        Draw_SetColour(kBlack);
        Draw_SetAlpha(float(Game_Real(self, IV_dipAlpha)));
        Rectangle(self, xv, yv, xv + View(self, BV_view_wview), yv + View(self, BV_view_hview));
        Draw_SetAlpha(1);
    }
}
