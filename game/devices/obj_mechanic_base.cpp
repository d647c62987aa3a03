// obj_mechanic_base: a carriage that rides the blade rails while the level is played and takes
// along what the designer put on it. In every editor step it stands on its start cell and claims
// the saw blade, the laser and the whip in its cell and every arm that reaches within 6 pixels of
// its centre; the lasers, whips and arms then follow it in their own End steps. A blade it claims
// is not carried: the blade follows arms only, so the claim merely replaces an arm's.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Moving_Devices.h"
#include "play/Play.h"

using namespace play;

namespace {
constexpr double kDepth = -2, kHoverDepth = -1330;

bool CentreHovered(CInstance* self) {
    return Editing() && MouseInCell(self, X(self) - 16, Y(self) - 16);
}

void ClaimAll(CInstance* self) {
    const double id = moving::Id(self), x = X(self), y = Y(self);
    Game_Set(self, IV_prnt, moving::Claim(self, x, y, OBJ_sawblade, id));
    Game_Set(self, IV_lzr, moving::Claim(self, x, y, OBJ_lazer, id));
    Game_Set(self, IV_whp, moving::Claim(self, x, y, OBJ_whip, id));
    moving::ClaimHands(self, x, y, id, nullptr);
}
} // namespace

void dwl_Object_obj_mechanic_base_Create_0(CInstance* self, CInstance*) {
    moving::CreateRider(self);
}

void dwl_Object_obj_mechanic_base_Step_0(CInstance* self, CInstance* other) {
    if (play::Playing()) {
        Game_Set(self, IV_canMove, 1);
        moving::RideRails(self);
    } else {
        moving::RestoreRider(self, other);
        ClaimAll(self);
    }
    if (play::Resetting()) moving::RestoreRider(self, other);

    const bool hovered = CentreHovered(self);
    Game_SetVariable(self, BV_depth, hovered ? kHoverDepth : kDepth);
    Game_SetVariable(self, BV_image_alpha, hovered ? 0.5 : 1);
}

void dwl_Object_obj_mechanic_base_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

void dwl_Object_obj_mechanic_base_Draw_0(CInstance* self, CInstance* other) {
    Game_Call(B_draw_sprite_ext, self, other,
              {Game_GetVariable(self, BV_sprite_index), 0, X(self), Y(self), 1, 1,
               Game_GetVariable(self, BV_image_angle), 0xFFFFFF, Game_GetVariable(self, BV_image_alpha)});
    if (CentreHovered(self)) moving::ValueBox(self, other, "Speed: " + Game_String(*Game_Slot(self, IV_startSpeed)), "up");
}
