// obj_lift_horizontal and obj_lift_vertical: solid platforms that travel to and fro along one
// axis while the level is played, reversing at any other solid. A lift moves in quarter pixels,
// trunc(|spd|) of them a step, and publishes what its last moving quarter did (`xx` or `yy`,
// from where it stood at the start of the step) for the player to follow. The horizontal lift
// moves in its Step, the vertical one in its Begin step.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "devices/Moving_Devices.h"
#include "play/Lift_Exhaust.h"
#include "play/Play.h"

#include <cmath>

using namespace play;

namespace {
constexpr double kQuarter = 0.25;
constexpr double kHoverDepth = -1330;

enum Axis { HORIZONTAL, VERTICAL };

bool Blocked(CInstance* self, Axis axis, double d) {
    return axis == HORIZONTAL ? play::Solid(self, X(self) + d, Y(self)) : play::Solid(self, X(self), Y(self) + d);
}

// Quarter-pixel moves while the level is played, each where the next pixel is clear; a solid
// within a pixel on either side, ahead or behind, reverses the lift. So a lift that has just
// turned away from a wall still finds it behind it and flips at every quarter, moving on every
// second one only, until it is a pixel clear. Out of play, and while the level is put back, the
// lift stands at its start with its start speed.
void Move(CInstance* self, Axis axis) {
    if (play::Playing()) {
        const int quarters = int(std::trunc(std::fabs(Game_Real(self, IV_spd))));
        for (int i = 0; i < quarters; ++i) {
            const double sign = Math_Sign(Game_Real(self, IV_spd));
            if (!Blocked(self, axis, sign)) {
                if (axis == HORIZONTAL) {
                    SetX(self, X(self) + sign * kQuarter);
                    Game_Set(self, IV_xx, X(self) - Game_GetVariable(self, BV_xprevious).real);
                } else {
                    SetY(self, Y(self) + sign * kQuarter);
                    Game_Set(self, IV_yy, Y(self) - Game_GetVariable(self, BV_yprevious).real);
                }
            }
            if (Blocked(self, axis, 1) || Blocked(self, axis, -1)) Game_Set(self, IV_spd, -Game_Real(self, IV_spd));
        }
        play::LiftExhaust(self, self);
    }
    if (!play::Playing() || play::Resetting()) {
        SetX(self, Game_GetVariable(self, BV_xstart).real);
        SetY(self, Game_GetVariable(self, BV_ystart).real);
        Game_Assign(Game_Slot(self, IV_spd), Game_Slot(self, IV_start_spd));
    }
}

void HoverDepth(CInstance* self) {
    Game_SetVariable(self, BV_depth, Hovered(self) ? kHoverDepth : 0);
}

void Create(CInstance* self, double startSpeed, int32_t published) {
    Game_Set(self, IV_color, 0);
    Game_Set(self, IV_start_spd, startSpeed);
    Game_Set(self, IV_spd, startSpeed);
    Game_Set(self, published, 0);
}

void Draw(CInstance* self, CInstance* other) {
    DrawSprite(self, SPR_elevator, 0, X(self), Y(self));
    if (Hovered(self)) moving::ValueBox(self, other, "Speed: " + Game_String(*Game_Slot(self, IV_start_spd)), "up");
}
} // namespace

void dwl_Object_obj_lift_horizontal_Create_0(CInstance* self, CInstance*) {
    Create(self, 16, IV_xx);
}

void dwl_Object_obj_lift_horizontal_Step_0(CInstance* self, CInstance*) {
    Move(self, HORIZONTAL);
    HoverDepth(self);
}

void dwl_Object_obj_lift_horizontal_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

void dwl_Object_obj_lift_horizontal_Draw_0(CInstance* self, CInstance* other) {
    Draw(self, other);
}

void dwl_Object_obj_lift_vertical_Create_0(CInstance* self, CInstance*) {
    Create(self, 8, IV_yy);
}

void dwl_Object_obj_lift_vertical_Step_1(CInstance* self, CInstance*) {
    Move(self, VERTICAL);
}

void dwl_Object_obj_lift_vertical_Step_0(CInstance* self, CInstance*) {
    HoverDepth(self);
}

void dwl_Object_obj_lift_vertical_Mouse_1(CInstance* self, CInstance*) {
    EditorDelete(self);
}

void dwl_Object_obj_lift_vertical_Draw_0(CInstance* self, CInstance* other) {
    Draw(self, other);
}
