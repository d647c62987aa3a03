// obj_ice, the block that laser beams melt, and obj_ice_dummy, the invisible placeholder that
// keeps a melted block's place and placed tightness. The beams count their frames of contact
// down in the block's `milSec` while they are drawn; the block turns each 30 frames of contact
// into half a unit of lost tightness in its next step, fades as it wears and melts when none is
// left. Editing or a reset brings every block back whole. The editor delete is in
// Editor_Delete.cpp.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

using namespace play;

namespace {
constexpr double kWhite = 16777215;
constexpr double kStartTight = 2;
constexpr double kWearFrames = 30;
constexpr double kWearStep = 0.5;

bool HoldsReal(CInstance* self, int32_t slot) {
    return Value_Kind(Game_Slot(self, slot)) == VALUE_REAL;
}
void Restore(CInstance* self) {
    Game_Set(self, IV_tight, *Game_Slot(self, IV_startTight));
    Put(self, IV_milSec, kWearFrames);
}
} // namespace

void dwl_Object_obj_ice_Create_0(CInstance* self, CInstance*) {
    Put(self, IV_color, kWhite);
    Put(self, IV_startTight, kStartTight);
    Restore(self);
}

void dwl_Object_obj_ice_Step_0(CInstance* self, CInstance* other) {
    if (Playing()) {
        if (!Game_Greater(Real(self, IV_milSec), 0)) {
            Put(self, IV_milSec, kWearFrames);
            if (HoldsReal(self, IV_tight)) Put(self, IV_tight, Real(self, IV_tight) - kWearStep);
        }
        if (!Game_Greater(Real(self, IV_tight), 0)) {
            CInstance* dummy = Make(self, other, X(self), Y(self), OBJ_ice_dummy);
            Put(self, IV_icy, dummy ? Game_GetVariable(dummy, BV_id).real : -4);
            if (dummy) Game_Set(dummy, IV_tight, *Game_Slot(self, IV_startTight));
            Destroy(self);
        }
    } else {
        Restore(self);
    }
    if (Resetting()) Restore(self);
    // The block fades with what is left of its placed tightness.
    if (HoldsReal(self, IV_tight) && HoldsReal(self, IV_startTight))
        Game_SetVariable(self, BV_image_alpha, Real(self, IV_tight) / Real(self, IV_startTight));
    HoverRaise(self, 0);
}

void dwl_Object_obj_ice_Draw_0(CInstance* self, CInstance* other) {
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_iceblock, 0, X(self), Y(self), 1, 1, 0, kWhite, Game_GetVariable(self, BV_image_alpha)});
    // The value box shows the tightness as placed, not what is left of it.
    if (Hovered(self))
        Script(dwl_Script_show_vars, self, other,
               {"Tightness: " + Game_String(*Game_Slot(self, IV_startTight)), "up"});
}

void dwl_Object_obj_ice_dummy_Create_0(CInstance* self, CInstance*) {
    Put(self, IV_tight, kStartTight);
}

// The first step of editing or of a reset makes the block again with its placed tightness; the
// new block's Create runs first and its defaults are then overwritten.
void dwl_Object_obj_ice_dummy_Step_0(CInstance* self, CInstance* other) {
    if (!Editing() && !Resetting()) return;
    CInstance* ice = Make(self, other, X(self), Y(self), OBJ_ice);
    Put(self, IV_ice, ice ? Game_GetVariable(ice, BV_id).real : -4);
    if (ice) {
        Game_Set(ice, IV_startTight, *Game_Slot(self, IV_tight));
        Game_Set(ice, IV_tight, *Game_Slot(self, IV_tight));
    }
    Destroy(self);
}
