// obj_background: the scenery behind every level, three rows of mountains that scroll slower
// than the view (the near row at 32 %, the middle at 16 % and the far at 8 % of its motion on
// an 800-pixel view), so that they seem to lie at three distances.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

namespace {
double View(CInstance* self, GameBuiltinVariable& v) {
    return Game_GetVariable(self, v, 0).real;
}

// The rows' offsets from view 0.
void Follow(CInstance* self) {
    const double vx = View(self, BV_view_xview), vy = View(self, BV_view_yview);
    const double vw = View(self, BV_view_wview), vh = View(self, BV_view_hview);
    Game_Set(self, IV_b_x1, vx - vx / (vw / 256));
    Game_Set(self, IV_b_x2, vx - vx / (vw / 128));
    Game_Set(self, IV_b_x3, vx - vx / (vw / 64));
    Game_Set(self, IV_b_y, vy + vh - 192);
    Game_Set(self, IV_b_y1, -vy / 32);
    Game_Set(self, IV_b_y2, -vy / 64);
    Game_Set(self, IV_b_y3, -vy / 128);
}

// A row of tiles twice the room's width, starting `shift` pixels left of its offset.
void Row(CInstance* self, double frame, double x, double y, double shift) {
    const double tiles = Game_GetVariable(self, BV_room_width).real / 128;
    for (Game_Set(self, IV_i, 0); Game_Less(Game_Real(self, IV_i), tiles); Game_Set(self, IV_i, Game_Real(self, IV_i) + 1))
        play::DrawSprite(self, SPR_back_mountain, frame, Game_Real(self, IV_i) * 256 + x - shift, y);
}
} // namespace

void dwl_Object_obj_background_Create_0(CInstance* self, CInstance*) {
    Follow(self);
}

// A view with no width leaves the rows where they were.
void dwl_Object_obj_background_Step_0(CInstance* self, CInstance*) {
    if (Game_Greater(View(self, BV_view_wview), 0)) Follow(self);
}

// Far row first, so the nearer rows cover it.
void dwl_Object_obj_background_Draw_0(CInstance* self, CInstance*) {
    const double y = Game_Real(self, IV_b_y);
    Row(self, 2, Game_Real(self, IV_b_x3), Game_Real(self, IV_b_y3) + y - 96, 1856);
    Row(self, 1, Game_Real(self, IV_b_x2), Game_Real(self, IV_b_y2) + y - 48, 1920);
    Row(self, 0, Game_Real(self, IV_b_x1), Game_Real(self, IV_b_y1) + y, 2048);
}
