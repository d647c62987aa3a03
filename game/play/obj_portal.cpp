// obj_portal_blue and obj_portal_orange: the two portals, alike in all but colour. A portal sits
// on the middle of a block face, its image_angle naming the face (0 top, 90 left, 180 bottom,
// 270 right). Each end step it leaves a face that another solid covers for the neighbouring face
// of its block on the player's side, and disappears when that one is covered too. It flashes
// for a while after the player passes through.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Portals.h"

using namespace play;

namespace {
constexpr double kFlashFrames[2] = {0, 1}; // spr_portal_effects: blue, orange

// A covered face: its angle, the point 8 pixels in front of the portal's base middle, and where
// the portal goes instead, by the side of the player (before: left of or above the portal).
struct Cover {
    double angle, px, py;
    double beforeAngle, beforeDx, beforeDy;
    double afterAngle, afterDx, afterDy;
    bool byY;
};
constexpr Cover kCovers[4] = {
    {0, 0, -8, 90, -16, 16, 270, 16, 16, false},
    {180, 0, 8, 90, -16, -16, 270, 16, -16, false},
    {90, -8, 0, 0, 16, -16, 180, 16, 16, true},
    {270, 8, 0, 0, -16, -16, 180, -16, 16, true},
};

bool Covered(CInstance* self, const Cover& c) {
    return Game_Equal(Angle(self), c.angle) && SolidAt(self, X(self) + c.px, Y(self) + c.py);
}

void Create(CInstance* self, CInstance* other) {
    SetBuiltin(self, BV_image_speed, 0.1);
    SetBuiltin(self, BV_image_alpha, 0);
    Script(dwl_Script_play_sound, self, other, {5, 10});
    Game_Set(self, IV_effect, 0);
}

void EndStep(CInstance* self) {
    // The player's side; with no player the comparisons see 0.
    CInstance* player = Find(self, OBJ_player);
    const double playerX = player ? X(player) : 0, playerY = player ? Y(player) : 0;
    for (const Cover& c : kCovers) {
        if (!Covered(self, c)) continue;
        const bool before = c.byY ? Game_Less(playerY, Y(self)) : Game_Less(playerX, X(self));
        SetBuiltin(self, BV_image_angle, before ? c.beforeAngle : c.afterAngle);
        SetX(self, X(self) + (before ? c.beforeDx : c.afterDx));
        SetY(self, Y(self) + (before ? c.beforeDy : c.afterDy));
    }
    for (const Cover& c : kCovers) {
        if (Covered(self, c)) {
            Destroy(self);
            break;
        }
    }
    Game_Set(self, IV_effect, Game_Real(self, IV_effect) - 1);
    SetBuiltin(self, BV_image_alpha, 1);
}

void Draw(CInstance* self, int colour) {
    const double x = X(self), y = Y(self), angle = Angle(self);
    DrawSpriteExt(self, Builtin(self, BV_sprite_index), Builtin(self, BV_image_index), x, y, 1, 1, angle,
                  Builtin(self, BV_image_alpha));
    if (Game_Greater(Game_Real(self, IV_effect), 0))
        DrawSpriteExt(self, SPR_portal_effects, kFlashFrames[colour], x, y, 1, 1, angle, Math_Random(1));
}
} // namespace

void dwl_Object_obj_portal_blue_Create_0(CInstance* self, CInstance* other) {
    Create(self, other);
}
void dwl_Object_obj_portal_blue_Step_2(CInstance* self, CInstance*) {
    EndStep(self);
}
void dwl_Object_obj_portal_blue_Draw_0(CInstance* self, CInstance*) {
    Draw(self, 0);
}

void dwl_Object_obj_portal_orange_Create_0(CInstance* self, CInstance* other) {
    Create(self, other);
}
void dwl_Object_obj_portal_orange_Step_2(CInstance* self, CInstance*) {
    EndStep(self);
}
void dwl_Object_obj_portal_orange_Draw_0(CInstance* self, CInstance*) {
    Draw(self, 1);
}
