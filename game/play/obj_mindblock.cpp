// The passable field blocks that act while the player is inside their cell: obj_mindblock turns
// the hallucination on with its efficiency, obj_clearblock turns it off, obj_vanishblock
// destroys every portal in the room. Each swells to twice its size about its cell's centre
// while the player is inside and shrinks back after; only the drawing swells, through the
// blocks' own xscale and yscale, never the collision mask. The editor delete is in
// Editor_Delete.cpp.
#include "Game_Functions.h"
#include "play/Play.h"

#include <cmath>
#include <string>

using namespace play;

namespace {
constexpr double kSwell = 0.05;
constexpr double kWhite = 16777215;
constexpr double kNormalDepth = -1;

bool Inside(CInstance* self) {
    return Meets(self, X(self), Y(self), OBJ_player);
}

void Swell(CInstance* self, bool inside) {
    for (int32_t slot : {IV_xscale, IV_yscale}) {
        const double scale = Real(self, slot);
        if (inside && Game_Less(scale, 2)) Put(self, slot, scale + kSwell);
        if (!inside && Game_Greater(scale, 1)) Put(self, slot, scale - kSwell);
    }
}

void StartSize(CInstance* self) {
    Put(self, IV_xscale, 1);
    Put(self, IV_yscale, 1);
}

// The block's picture at its swollen size, grown about the centre of its cell.
void DrawSwollen(CInstance* self, CInstance* other, double colour) {
    const double xscale = Real(self, IV_xscale), yscale = Real(self, IV_yscale);
    Game_Call(B_draw_sprite_ext, self, other,
              {Game_GetVariable(self, BV_sprite_index), 0, X(self) - (xscale - 1) * 16, Y(self) - (yscale - 1) * 16,
               xscale, yscale, 0, colour, Game_GetVariable(self, BV_image_alpha)});
}
} // namespace

void dwl_Object_obj_mindblock_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_alpha, 1);
    Game_Set(self, IV_fade, "in");
    Put(self, IV_rgb, 128);
    Game_Set(self, IV_rgb_fade, "in");
    StartSize(self);
    Put(self, IV_efficiency, 1);
}

void dwl_Object_obj_mindblock_Step_0(CInstance* self, CInstance*) {
    auto is = [&](int32_t slot, const char* text) { return std::string(Game_Text(*Game_Slot(self, slot))) == text; };
    // The grey level runs up to 255, down to 0 and up again, one unit a step.
    Put(self, IV_rgb, Real(self, IV_rgb) + (is(IV_rgb_fade, "in") ? 1 : -1));
    if (!Game_Less(Real(self, IV_rgb), 255)) Game_Set(self, IV_rgb_fade, "out");
    if (!Game_Greater(Real(self, IV_rgb), 0)) Game_Set(self, IV_rgb_fade, "in");
    // The opacity swings between 0.5 and 1.
    double alpha = Game_GetVariable(self, BV_image_alpha).real;
    if (is(IV_fade, "in")) alpha += 0.02;
    if (!Game_Less(alpha, 1)) Game_Set(self, IV_fade, "out");
    if (is(IV_fade, "out")) alpha -= 0.02;
    if (!Game_Greater(alpha, 0.5)) Game_Set(self, IV_fade, "in");
    Game_SetVariable(self, BV_image_alpha, alpha);

    const bool inside = Inside(self);
    if (inside) {
        SetGlobal(GV_drugMode, 1);
        SetGlobal(GV_efficiency, Real(self, IV_efficiency));
    }
    Swell(self, inside);
    HoverRaise(self, kNormalDepth);
}

void dwl_Object_obj_mindblock_Draw_0(CInstance* self, CInstance* other) {
    const int32_t grey = int32_t(std::trunc(Real(self, IV_rgb)));
    DrawSwollen(self, other, Draw_MakeColourRgb(grey, grey, grey));
    if (Hovered(self))
        Script(dwl_Script_show_vars, self, other,
               {"Effectiviness: " + Game_String(*Game_Slot(self, IV_efficiency)), "up"});
}

void dwl_Object_obj_clearblock_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_alpha, 1);
    StartSize(self);
}

void dwl_Object_obj_clearblock_Step_0(CInstance* self, CInstance*) {
    const bool inside = Inside(self);
    if (inside) SetGlobal(GV_drugMode, 0);
    Swell(self, inside);
}

void dwl_Object_obj_clearblock_Draw_0(CInstance* self, CInstance* other) {
    DrawSwollen(self, other, kWhite);
}

void dwl_Object_obj_vanishblock_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_alpha, 0.5);
    StartSize(self);
}

// Every portal goes while the player is inside, however far away it is.
void dwl_Object_obj_vanishblock_Step_0(CInstance* self, CInstance* other) {
    const bool inside = Inside(self);
    if (inside) {
        Game_DestroyAll(self, other, OBJ_portal_blue);
        Game_DestroyAll(self, other, OBJ_portal_orange);
    }
    Swell(self, inside);
    Game_SetVariable(self, BV_image_alpha, 0.1 + Math_Random(0.4));
}

void dwl_Object_obj_vanishblock_Draw_0(CInstance* self, CInstance* other) {
    DrawSwollen(self, other, kWhite);
}
