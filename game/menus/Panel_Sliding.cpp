// The block palette's sliding: it comes down into the view while `menuPhase` is -1; otherwise
// it slides out by 64 pixels a step and deactivates itself once wholly out, so that a fresh
// game starts with it out of the way and the editor's cursor free to place pieces. The
// palette's contents are written with the menus.
#include "Game_Functions.h"
#include "Game_Services.h"

namespace {
double ViewHeight(CInstance* self) {
    return Game_GetVariable(self, BV_view_hview, 0).real;
}
double Y(CInstance* self) {
    return Game_GetVariable(self, BV_y).real;
}
void Deactivate(CInstance* self) {
    Game_Call(B_instance_deactivate_object, self, self, {-1});
}
} // namespace

void dwl_Object_obj_block_menu_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_y, Y(self) - ViewHeight(self));
}

void dwl_Object_obj_block_menu_Step_0(CInstance* self, CInstance*) {
    const double h = ViewHeight(self), y = Y(self);
    if (Game_Equal(Game_Global(GV_menuPhase)->real, -1)) {
        Game_SetVariable(self, BV_y, Game_Less(y, -32) ? y + 64 : 0);
        return;
    }
    Game_SetVariable(self, BV_y, !Game_Less(y + h, 0) ? y - 64 : -h);
    if (Game_Equal(Y(self), -h)) Deactivate(self);
}
