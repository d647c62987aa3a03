// obj_checkpoint: a flag that becomes the spawn point once the player touches it in play (the
// player's contact primes it, obj_player_Death.cpp); touching it lowers every other flag, the
// spawn point's included. In hardcore play checkpoints are hidden and do nothing.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

using namespace play;

namespace {
// Shows a marker as a lowered, still flag.
void Lower(CInstance* marker) {
    Game_SetVariable(marker, BV_sprite_index, SPR_checkpoint);
    Game_SetVariable(marker, BV_image_speed, 0);
    Game_SetVariable(marker, BV_image_index, 0);
}
} // namespace

void dwl_Object_obj_checkpoint_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    Game_Set(self, IV_active, 0);
    Game_Set(self, IV_effect, 0);
    Game_Set(self, IV_anim, Game_GetVariable(self, BV_image_number).real - 1);
    Game_Set(self, IV_prime, 0);
}

void dwl_Object_obj_checkpoint_Step_0(CInstance* self, CInstance* other) {
    const bool playing = Game_Equal(Global(GV_play), 1);
    Game_SetVariable(self, BV_visible, playing && !Game_Equal(Global(GV_hcmode), 0) ? 0 : 1);
    const bool visible = Game_Equal(Game_GetVariable(self, BV_visible).real, 1);

    if (playing && visible) {
        if (!Exists(self, OBJ_player) && Game_Equal(Game_Real(self, IV_active), 1) &&
            Game_Equal(Global(GV_victory), 0) && Game_Equal(Game_Real(self, IV_prime), 1))
            SpawnPlayer(self, other);
        // The player on this flag takes the spawn over from every other marker; the player's
        // contact primes this one later in the step.
        if (Place(self, X(self), Y(self), OBJ_player) > 0.5) {
            Game_With(self, other, OBJ_start, [](CInstance* start, CInstance*) {
                Game_Set(start, IV_active, 0);
                Lower(start);
            });
            const double me = Game_GetVariable(self, BV_id).real;
            Game_With(self, other, OBJ_checkpoint, [&](CInstance* checkpoint, CInstance*) {
                if (Game_Equal(Game_GetVariable(checkpoint, BV_id).real, me)) return;
                Game_Set(checkpoint, IV_active, 0);
                Game_Set(checkpoint, IV_prime, 0);
                Lower(checkpoint);
            });
        }
        // The primed flag rises, then shows the spawn point's look.
        if (Game_Equal(Game_Real(self, IV_prime), 1)) {
            Game_SetVariable(self, BV_image_speed, 0.1);
            if (Game_Equal(Game_GetVariable(self, BV_image_index).real, Game_Real(self, IV_anim)))
                Game_SetVariable(self, BV_sprite_index, SPR_start);
        }
    } else {
        Game_Set(self, IV_prime, 0);
        Game_Set(self, IV_active, 0);
        Lower(self);
        if (Exists(self, OBJ_start))
            Game_With(self, other, OBJ_start, [](CInstance* start, CInstance*) {
                Game_SetVariable(start, BV_sprite_index, SPR_start);
                Game_SetVariable(start, BV_image_speed, 0.1);
            });
    }
    Game_Set(self, IV_effect, Game_Real(self, IV_effect) - 1);
}

void dwl_Object_obj_checkpoint_Draw_0(CInstance* self, CInstance* other) {
    DrawSpawnPoint(self, other);
}
