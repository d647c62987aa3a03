// The editor's delete: every placeable piece destroys itself while the right mouse button is held
// over it in the editor (its Mouse 1 event, raised in each step the button is held over it),
// unless Space is held, with which the editor drags its view. During play the editor's cursor
// is deactivated, so nothing is deleted then. The player has its own, shorter form.
#include "Game_Functions.h"
#include "play/Play.h"

void play::EditorDelete(CInstance* self) {
    constexpr int kSpace = 32;
    if (Exists(self, OBJ_mouse) && !Held(self, kSpace)) Destroy(self);
}

#define EDITOR_DELETE(object)                                                                                \
    void dwl_Object_##object##_Mouse_1(CInstance* self, CInstance*) { play::EditorDelete(self); }

EDITOR_DELETE(obj_solid_master)
EDITOR_DELETE(obj_solid)
EDITOR_DELETE(obj_block)
EDITOR_DELETE(obj_ice)
EDITOR_DELETE(obj_fadeblock)
EDITOR_DELETE(obj_weakblock)
EDITOR_DELETE(obj_sandblock)
EDITOR_DELETE(obj_blockS)
EDITOR_DELETE(obj_blockT)
EDITOR_DELETE(obj_exit)
EDITOR_DELETE(obj_spike)
EDITOR_DELETE(obj_spring)
EDITOR_DELETE(obj_jumpthru)
EDITOR_DELETE(obj_start)
EDITOR_DELETE(obj_checkpoint)
EDITOR_DELETE(obj_lever)
EDITOR_DELETE(obj_lazer)
EDITOR_DELETE(obj_sign)
EDITOR_DELETE(obj_mindblock)
EDITOR_DELETE(obj_clearblock)
EDITOR_DELETE(obj_vanishblock)

