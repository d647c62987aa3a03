// The colour blocks: obj_blockS, solid, and obj_blockT, its passable twin. A block never changes
// its own solidity: asked to swap (`active`), it makes its twin in its place with its colour and
// goes. `original` tells whether a block is in the form it was placed in; a block that is not
// swaps back by itself in the first step of editing or of a reset. A twin made in the step phase
// has no step of its own in that frame, so swaps never chain. The editor delete is in
// Editor_Delete.cpp.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

using namespace play;

namespace {
void Create(CInstance* self) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_SetVariable(self, BV_image_index, 0);
    Put(self, IV_active, 0);
    Put(self, IV_original, 0);
}

void Step(CInstance* self, CInstance* other, GameObject twin) {
    const bool moved = Game_Equal(Real(self, IV_original), 0);
    if (Resetting() && moved) Put(self, IV_active, 1);
    if (Editing() && moved) Put(self, IV_active, 1);
    if (Game_Equal(Real(self, IV_active), 1)) {
        Put(self, IV_active, 0);
        CInstance* made = Make(self, other, X(self), Y(self), twin);
        Put(self, IV_obj, made ? Game_GetVariable(made, BV_id).real : -4);
        if (made) {
            Game_SetVariable(made, BV_image_blend, Game_GetVariable(self, BV_image_blend));
            if (moved) Put(made, IV_original, 1);
        }
        Destroy(self);
    }
    if (twin == OBJ_blockT) Game_Set(self, IV_color, Game_GetVariable(self, BV_image_blend));
    HoverRaise(self, 0);
}

void Draw(CInstance* self, CInstance* other, GameSprite sprite) {
    Game_Call(B_draw_sprite_ext, self, other,
              {sprite, Game_GetVariable(self, BV_image_index), X(self), Y(self), 1, 1, 0,
               Game_GetVariable(self, BV_image_blend), 1});
}
} // namespace

void dwl_Object_obj_blockS_Create_0(CInstance* self, CInstance*) {
    Create(self);
    Game_Set(self, IV_color, Game_GetVariable(self, BV_image_blend));
}
void dwl_Object_obj_blockS_Step_0(CInstance* self, CInstance* other) {
    Step(self, other, OBJ_blockT);
}
void dwl_Object_obj_blockS_Draw_0(CInstance* self, CInstance* other) {
    Draw(self, other, SPR_blockS);
}

void dwl_Object_obj_blockT_Create_0(CInstance* self, CInstance*) {
    Create(self);
}
void dwl_Object_obj_blockT_Step_0(CInstance* self, CInstance* other) {
    Step(self, other, OBJ_blockS);
}
void dwl_Object_obj_blockT_Draw_0(CInstance* self, CInstance* other) {
    Draw(self, other, SPR_blockT);
}
