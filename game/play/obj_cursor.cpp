// obj_cursor: the play cursor. It follows the mouse while a player exists, and its frame tells
// which portals are open: 0 none, 1 the orange one only, 2 the blue one only, 3 both.
#include "Game_Functions.h"
#include "play/Portals.h"

using namespace play;

void dwl_Object_obj_cursor_Step_1(CInstance* self, CInstance*) {
    SetX(self, Builtin(self, BV_mouse_x));
    SetY(self, Builtin(self, BV_mouse_y));
}

void dwl_Object_obj_cursor_Draw_0(CInstance* self, CInstance*) {
    const bool blue = Exists(self, OBJ_portal_blue), orange = Exists(self, OBJ_portal_orange);
    const double frame = blue && orange ? 3 : blue ? 2 : orange ? 1 : 0;
    DrawSprite(self, Builtin(self, BV_sprite_index), frame, X(self), Y(self));
}
