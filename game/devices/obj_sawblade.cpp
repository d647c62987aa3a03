// obj_sawblade: the spinning saw. While the level is played it spins, kills the player within
// its circle and rides the blade rails; each kill leaves more blood on it. A mechanic arm that
// claimed it in the editor holds it at the arm's end, where it spins and kills but no longer
// rides. In the editor it stands on its cell, showing its speed and size.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Moving_Devices.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
constexpr double kSpin = 20;        // degrees per step
constexpr double kSpriteHeight = 32; // of its object sprite: the kill radius at size 1
constexpr double kMostBlood = 3;     // the last kill frame
constexpr double kDepth = -4, kHoverDepth = -1330;

bool CentreHovered(CInstance* self) {
    return Editing() && MouseInCell(self, X(self) - 16, Y(self) - 16);
}
} // namespace

void dwl_Object_obj_sawblade_Create_0(CInstance* self, CInstance*) {
    moving::CreateRider(self);
    Game_Set(self, IV_size, 1.5);
    Game_SetVariable(self, BV_image_angle, Math_Random(360));
    Game_SetVariable(self, BV_image_index, 0);
    Game_Set(self, IV_parent, 0);
}

void dwl_Object_obj_sawblade_Step_0(CInstance* self, CInstance* other) {
    if (play::Playing()) {
        Game_SetVariable(self, BV_image_angle, Game_GetVariable(self, BV_image_angle).real - kSpin);
        Game_Set(self, IV_canMove, 1);
        if (Exists(self, OBJ_player)) {
            const double radius = kSpriteHeight * Game_Real(self, IV_size);
            const double hit =
                Game_Call(B_collision_circle, self, self, {X(self), Y(self), radius, OBJ_player, 1, 1}).real;
            if (Game_True(hit) && Game_Equal(Global(GV_reset), 0)) {
                Game_DestroyAll(self, other, OBJ_player);
                const double kills = Game_GetVariable(self, BV_image_index).real;
                if (!Game_Equal(kills, kMostBlood)) Game_SetVariable(self, BV_image_index, kills + 1);
            }
        }
        if (Game_Equal(Game_Real(self, IV_canMove), 1)) moving::RideRails(self);
    } else {
        Game_SetVariable(self, BV_image_index, 0);
        moving::RestoreRider(self, other);
    }
    if (play::Resetting()) moving::RestoreRider(self, other);

    const bool hovered = CentreHovered(self);
    Game_SetVariable(self, BV_depth, hovered ? kHoverDepth : kDepth);
    Game_SetVariable(self, BV_image_alpha, hovered ? 0.5 : 1);
}

// Held by the arm that claimed it, centred on the cell at the arm's end.
void dwl_Object_obj_sawblade_Step_2(CInstance* self, CInstance*) {
    moving::WithCarrier(self, OBJ_mechanics, [&](CInstance* arm) {
        SetX(self, Game_Real(arm, IV_x2) + 16);
        SetY(self, Game_Real(arm, IV_y2) + 16);
        Game_Set(self, IV_canMove, 0);
        Game_Set(self, IV_mSpeed, 0);
    });
}

void dwl_Object_obj_sawblade_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

void dwl_Object_obj_sawblade_Draw_0(CInstance* self, CInstance* other) {
    const double size = Game_Real(self, IV_size);
    Game_Call(B_draw_sprite_ext, self, other,
              {SPR_blade, std::trunc(Game_GetVariable(self, BV_image_index).real), X(self), Y(self), size, size,
               Game_GetVariable(self, BV_image_angle), 0xFFFFFF, Game_GetVariable(self, BV_image_alpha)});
    if (!CentreHovered(self)) return;
    moving::ValueBox(self, other, "Speed: " + Game_String(*Game_Slot(self, IV_startSpeed)), "up");
    moving::ValueBox(self, other, "Size: " + Game_String(*Game_Slot(self, IV_size)), "down");
}
