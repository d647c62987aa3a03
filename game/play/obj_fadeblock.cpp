// The wearing blocks: obj_fadeblock wears while the player stands on it, obj_weakblock from the
// first time the player stands on it, obj_sandblock from the moment play starts. Each 30 wear
// frames take half a unit of endurance; the block shrinks from the bottom up (its picture and,
// through image_yscale, its collision box keep their top edge) and drops the lost strip as a
// falling obj_fading_particle while the particle budget allows. A crumbled block leaves an
// invisible obj_fade_dummy that makes it again, whole, when the level is edited or reset. The
// editor delete is in Editor_Delete.cpp.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

#include <cstring>

using namespace play;

namespace {
constexpr double kSparkColour = 32896; // 0x008080
constexpr double kStartEndurance = 2;
constexpr double kWearFrames = 30;
constexpr double kWearStep = 0.5;

enum class Trigger { Standing, FirstTouch, Always };
struct Kind {
    const char* name;
    GameObject object;
    GameSprite sprite;
    Trigger trigger;
};
constexpr Kind kKinds[] = {
    {"fadeblock", OBJ_fadeblock, SPR_fadeblock, Trigger::Standing},
    {"weakblock", OBJ_weakblock, SPR_weakblock, Trigger::FirstTouch},
    {"sandblock", OBJ_sandblock, SPR_sandblock, Trigger::Always},
};
const Kind* KindNamed(const ScriptValue& name) {
    for (const Kind& k : kKinds)
        if (std::strcmp(Game_Text(name), k.name) == 0) return &k;
    return nullptr;
}

// The size of the strip one wear step removes, worked out for the block's endurance.
void Measure(CInstance* self) {
    const double start = Real(self, IV_startEndurance);
    const double height = 32 - ((Real(self, IV_endurance) - kWearStep) / start) * 32;
    Put(self, IV_height, height);
    Put(self, IV_topping, 1 / (32 / height));
    Put(self, IV_top, 0);
    Put(self, IV_countAgain, 0);
}

void Create(CInstance* self, const Kind& kind) {
    Put(self, IV_color, kSparkColour);
    Put(self, IV_startEndurance, kStartEndurance);
    Game_Set(self, IV_endurance, *Game_Slot(self, IV_startEndurance));
    Put(self, IV_milSec, kWearFrames);
    Put(self, IV_image_cutoff, 0);
    Measure(self);
    if (kind.trigger == Trigger::FirstTouch) Put(self, IV_startDestruction, 0);
}

// The block whole again: its placed endurance and a full wear count; the strip sizes are worked
// out again later in the step.
void Renew(CInstance* self, const Kind& kind) {
    Game_Set(self, IV_endurance, *Game_Slot(self, IV_startEndurance));
    Put(self, IV_milSec, kWearFrames);
    Put(self, IV_countAgain, 1);
    if (kind.trigger == Trigger::FirstTouch) Put(self, IV_startDestruction, 0);
}

bool StoodOn(CInstance* self) {
    return Exists(self, OBJ_player) && Place(self, X(self), Y(self) - 1, OBJ_player) > 0.5;
}

void Wear(CInstance* self, CInstance* other, const Kind& kind) {
    switch (kind.trigger) {
    case Trigger::Standing:
        if (StoodOn(self)) Put(self, IV_milSec, Real(self, IV_milSec) - 1);
        break;
    case Trigger::FirstTouch:
        if (StoodOn(self)) Put(self, IV_startDestruction, 1);
        if (Game_Equal(Real(self, IV_startDestruction), 1)) Put(self, IV_milSec, Real(self, IV_milSec) - 1);
        break;
    case Trigger::Always: Put(self, IV_milSec, Real(self, IV_milSec) - 1); break;
    }
    if (!Game_Greater(Real(self, IV_milSec), 0)) {
        Put(self, IV_milSec, kWearFrames);
        Put(self, IV_endurance, Real(self, IV_endurance) - kWearStep);
        Put(self, IV_top, Real(self, IV_top) + Real(self, IV_topping));
        if (Global(GV_particles) > Global(GV_particlesTotal)) {
            CInstance* piece = Make(self, other, X(self), Y(self), OBJ_fading_particle);
            Put(self, IV_obj, piece ? Game_GetVariable(piece, BV_id).real : -4);
            if (piece) {
                Put(piece, IV_height, Real(self, IV_height));
                Put(piece, IV_top, Real(self, IV_top));
                Game_Set(piece, IV_name, kind.name);
            }
        }
    }
    if (!Game_Greater(Real(self, IV_endurance), 0)) {
        CInstance* dummy = Make(self, other, X(self), Y(self), OBJ_fade_dummy);
        Put(self, IV_obj, dummy ? Game_GetVariable(dummy, BV_id).real : -4);
        if (dummy) {
            Game_Set(dummy, IV_endurance, *Game_Slot(self, IV_startEndurance));
            Game_Set(dummy, IV_name, kind.name);
        }
        Destroy(self);
    }
}

void Step(CInstance* self, CInstance* other, const Kind& kind) {
    if (Playing()) {
        Wear(self, other, kind);
    } else {
        Renew(self, kind);
        Put(self, IV_top, 0);
    }
    if (Resetting()) Renew(self, kind);
    // What still stands: the picture's rows and the collision box, both from the top edge down.
    if (Value_Kind(Game_Slot(self, IV_endurance)) == VALUE_REAL)
        Put(self, IV_image_cutoff, Real(self, IV_endurance) / Real(self, IV_startEndurance));
    Game_SetVariable(self, BV_image_yscale, Real(self, IV_image_cutoff) * 32 * 0.03125);
    if (Game_Equal(Real(self, IV_countAgain), 1)) Measure(self);
    HoverRaise(self, 0);
}

void Draw(CInstance* self, CInstance* other) {
    Game_Call(B_draw_sprite_part, self, other,
              {Game_GetVariable(self, BV_sprite_index), 0, 0, 0, 32, Real(self, IV_image_cutoff) * 32, X(self), Y(self)});
    if (Hovered(self))
        Script(dwl_Script_show_vars, self, other,
               {"Durability: " + Game_String(*Game_Slot(self, IV_startEndurance)), "up"});
}
} // namespace

void dwl_Object_obj_fadeblock_Create_0(CInstance* self, CInstance*) {
    Create(self, kKinds[0]);
}
void dwl_Object_obj_fadeblock_Step_0(CInstance* self, CInstance* other) {
    Step(self, other, kKinds[0]);
}
void dwl_Object_obj_fadeblock_Draw_0(CInstance* self, CInstance* other) {
    Draw(self, other);
}

void dwl_Object_obj_weakblock_Create_0(CInstance* self, CInstance*) {
    Create(self, kKinds[1]);
}
void dwl_Object_obj_weakblock_Step_0(CInstance* self, CInstance* other) {
    Step(self, other, kKinds[1]);
}
void dwl_Object_obj_weakblock_Draw_0(CInstance* self, CInstance* other) {
    Draw(self, other);
}

void dwl_Object_obj_sandblock_Create_0(CInstance* self, CInstance*) {
    Create(self, kKinds[2]);
}
void dwl_Object_obj_sandblock_Step_0(CInstance* self, CInstance* other) {
    Step(self, other, kKinds[2]);
}
void dwl_Object_obj_sandblock_Draw_0(CInstance* self, CInstance* other) {
    Draw(self, other);
}

void dwl_Object_obj_fade_dummy_Create_0(CInstance* self, CInstance*) {
    Put(self, IV_endurance, kStartEndurance);
    Game_Set(self, IV_name, "");
}

// The first step of editing or of a reset makes the block of the dummy's kind again with its
// placed endurance; the block's next editing or reset step works its strip sizes out anew.
void dwl_Object_obj_fade_dummy_Step_0(CInstance* self, CInstance* other) {
    if (!Editing() && !Resetting()) return;
    const Kind* kind = KindNamed(*Game_Slot(self, IV_name));
    if (kind) {
        CInstance* block = Make(self, other, X(self), Y(self), kind->object);
        Put(self, IV_obj, block ? Game_GetVariable(block, BV_id).real : -4);
        if (block) {
            Game_Set(block, IV_startEndurance, *Game_Slot(self, IV_endurance));
            Game_Set(block, IV_endurance, *Game_Slot(self, IV_endurance));
        }
    }
    Destroy(self);
}

// A falling piece lives 20 frames, falling faster each frame, and counts in the particle budget
// while it lives.
void dwl_Object_obj_fading_particle_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_alpha, 1);
    Put(self, IV_grav, 0.2);
    SetGlobal(GV_particlesTotal, Global(GV_particlesTotal) + 1);
    Put(self, IV_height, 0);
    Game_Set(self, IV_name, "");
    Put(self, IV_top, 0);
}

void dwl_Object_obj_fading_particle_Step_0(CInstance* self, CInstance*) {
    const double alpha = Game_GetVariable(self, BV_image_alpha).real - 0.05;
    Game_SetVariable(self, BV_image_alpha, alpha);
    Put(self, IV_grav, Real(self, IV_grav) + 0.2);
    SetY(self, Y(self) + Real(self, IV_grav));
    if (!Game_Greater(alpha, 0)) {
        SetGlobal(GV_particlesTotal, Global(GV_particlesTotal) - 1);
        Destroy(self);
    }
}

// The piece shows the top `height` rows of its kind's picture, starting where the block's
// picture ended when the piece broke off.
void dwl_Object_obj_fading_particle_Draw_0(CInstance* self, CInstance* other) {
    const Kind* kind = KindNamed(*Game_Slot(self, IV_name));
    if (!kind) return;
    const double top = Real(self, IV_top);
    Game_Call(B_draw_sprite_part_ext, self, other,
              {kind->sprite, 0, 0, top, 32, Real(self, IV_height), X(self), Y(self) + 32 - top * 32, 1, 1, 16777215,
               Game_GetVariable(self, BV_image_alpha)});
}
