// obj_portal_trail: the beam of a shot, a row of 32-pixel segments from the shot's point back to
// the gun, for 20 steps. Its colour is chosen when it is made, by the left button: blue while
// the left button is held, orange otherwise, whichever colour the shot has.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Portals.h"

using namespace play;

namespace {
constexpr double kSegment = 32;

void Measure(CInstance* self) {
    const double x1 = Game_Real(self, IV_x1), y1 = Game_Real(self, IV_y1);
    const double x2 = Game_Real(self, IV_x2), y2 = Game_Real(self, IV_y2);
    Game_Set(self, IV_dir, Math_PointDirection(float(x1), float(y1), float(x2), float(y2)));
    Game_Set(self, IV_dis, Game_Call(B_point_distance, self, self, {x1, y1, x2, y2}).real);
}
} // namespace

void dwl_Object_obj_portal_trail_Create_0(CInstance* self, CInstance* other) {
    for (int32_t slot : {IV_x1, IV_y1, IV_x2, IV_y2}) Game_Set(self, slot, 0);
    Measure(self);
    const bool left = Game_True(Game_Call(B_mouse_check_button, self, other, {1}).real);
    Game_Set(self, IV_spr, left ? SPR_portal_trail_blue : SPR_portal_trail_orange);
    Game_Set(self, IV_timer, 1);
}

void dwl_Object_obj_portal_trail_Step_0(CInstance* self, CInstance*) {
    Measure(self);
    SetBuiltin(self, BV_image_speed, 0.1);
    const double timer = Game_Real(self, IV_timer) - 0.05;
    Game_Set(self, IV_timer, timer);
    if (!Game_Greater(timer, 0)) Destroy(self);
}

void dwl_Object_obj_portal_trail_Draw_0(CInstance* self, CInstance*) {
    const double x1 = Game_Real(self, IV_x1), y1 = Game_Real(self, IV_y1);
    const double dir = Game_Real(self, IV_dir), dis = Game_Real(self, IV_dis), spr = Game_Real(self, IV_spr);
    const double alpha = Builtin(self, BV_image_alpha);
    double i = 0;
    for (; Game_Less(i, dis); i += kSegment)
        DrawSpriteExt(self, spr, -1, x1 + LengthX(i, dir), y1 + LengthY(i, dir), 1, 1, dir, alpha);
    Game_Set(self, IV_i, i);
}
