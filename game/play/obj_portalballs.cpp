// obj_portalballs: a portal shot. The gun makes it at its aim point, already touching the block
// the aim met; a shot that touches a portal surface opens a portal of its colour on the face of
// that block it reached least deep into, any other solid just ends it, and it fades out in ten
// steps. Each shot leaves a beam trail back to the gun.
#include "Game_Functions.h"
#include "play/Portals.h"

#include <algorithm>
#include <cmath>

using namespace play;

namespace {
constexpr double kRightAngle = 1.5707963267949;

struct Face {
    const char* name;
    double dx, dy, angle;
};
// In the order they are tested: left, top, right, bottom.
constexpr Face kFaces[4] = {{"left", -16, 0, 90}, {"top", 0, -16, 0}, {"right", 16, 0, 270}, {"bottom", 0, 16, 180}};

double ArcTan(CInstance* self, double x) {
    return Game_Call(B_arctan, self, self, {x}).real;
}

// The gaps between the shot's box at its previous position and the block's box, one per face
// (left, top, right, bottom): positive where the shot lay wholly on that side, negative where
// the two overlap along that axis.
void Gaps(CInstance* shot, CInstance* block, double gaps[4]) {
    const double xp = Builtin(shot, BV_xprevious), yp = Builtin(shot, BV_yprevious);
    const double w = 0.5 * Builtin(shot, BV_sprite_width), h = 0.5 * Builtin(shot, BV_sprite_height);
    const double bw = 0.5 * Builtin(block, BV_sprite_width), bh = 0.5 * Builtin(block, BV_sprite_height);
    const double bx = X(block), by = Y(block);
    gaps[0] = (bx - bw) - (xp + w);
    gaps[1] = (by - bh) - (yp + h);
    gaps[2] = (xp - w) - (bx + bw);
    gaps[3] = (yp - h) - (by + bh);
}
} // namespace

void dwl_Object_obj_portalballs_Create_0(CInstance* self, CInstance* other) {
    SetBuiltin(self, BV_image_speed, 0);
    SetBuiltin(self, BV_image_index, 0);
    SetBuiltin(self, BV_speed, 1);
    // Fired from inside a vanish block: the shot ends here, but its trail is still made.
    if (CInstance* player = Find(self, OBJ_player))
        if (Meets(self, X(player), Y(player), OBJ_vanishblock)) Destroy(self);

    const double trl = Game_Call(B_instance_create, self, other, {X(self), Y(self), OBJ_portal_trail}).real;
    Game_Set(self, IV_trl, trl);
    if (CInstance* trail = Find(self, trl)) {
        CInstance* gun = Find(self, OBJ_portalgun);
        Game_Set(trail, IV_x1, X(self));
        Game_Set(trail, IV_y1, Y(self));
        Game_Set(trail, IV_x2, gun ? X(gun) : 0);
        Game_Set(trail, IV_y2, gun ? Y(gun) : 0);
    }
}

void dwl_Object_obj_portalballs_Step_0(CInstance* self, CInstance*) {
    if (!Exists(self, OBJ_portalgun)) Destroy(self);
    const double alpha = Builtin(self, BV_image_alpha) - 0.1;
    SetBuiltin(self, BV_image_alpha, alpha);
    if (!Game_Greater(alpha, 0)) Destroy(self);
}

// The shot meets a portal surface (other). The runner has already put the solid shot back where
// it was before this step's motion, so it lies where the gun made it, at or just inside the face
// it came through.
void dwl_Object_obj_portalballs_Collision_2(CInstance* self, CInstance* other) {
    double gaps[4];
    Gaps(self, other, gaps);
    const double L = gaps[0], T = gaps[1], R = gaps[2], B = gaps[3];

    // The motion's angle from the vertical.
    const double dx = X(self) - Builtin(self, BV_xprevious), dy = Y(self) - Builtin(self, BV_yprevious);
    const double a = Game_Equal(dx, 0) ? 0 : kRightAngle - ArcTan(self, Math_Abs(dy) / Math_Abs(dx));

    // Beyond a corner: the side face when the path was steeper than the line to the corner, the
    // top or bottom face when it was flatter.
    double c[4] = {L, T, R, B};
    auto corner = [&](int side, int end) {
        if (!Game_Greater(gaps[side], 0) || !Game_Greater(gaps[end], 0)) return;
        if (!Game_Less(a, ArcTan(self, gaps[side] / gaps[end])))
            c[side] = 0;
        else
            c[end] = 0;
    };
    corner(0, 1);
    corner(2, 1);
    corner(2, 3);
    corner(0, 3);
    const double m = std::max({c[0], c[1], c[2], c[3]});

    const double colour = Builtin(self, BV_image_index);
    const int32_t portal = PortalOfColour(colour);
    if ((Game_Equal(colour, 0) || Game_Equal(colour, 1)) && Exists(self, portal)) Game_DestroyAll(self, other, portal);

    // Every face that ties with the largest candidate gets a portal.
    for (int f = 0; f < 4; ++f) {
        if (!Game_Equal(c[f], m)) continue;
        const Face& face = kFaces[f];
        Game_With(self, other, OBJ_controller, [&](CInstance* controller, CInstance*) {
            Game_Set(controller, IV_message, face.name);
        });
        Game_With(self, self, int32_t(Builtin(other, BV_id)), [&](CInstance* block, CInstance* shot) {
            const double made =
                Game_Call(B_instance_create, block, shot, {X(block) + face.dx, Y(block) + face.dy, portal}).real;
            Game_Set(block, IV_obj, made);
            if (CInstance* opened = Find(block, made)) SetBuiltin(opened, BV_image_angle, face.angle);
        });
    }
    Destroy(self);
}

// Any other solid: the shot is lost.
void dwl_Object_obj_portalballs_Collision_0(CInstance* self, CInstance*) {
    Destroy(self);
}

void dwl_Object_obj_portalballs_Draw_0(CInstance* self, CInstance*) {
    Game_Call(B_draw_self, self, self);
}
