// The moving devices' shared rules: value boxes and riding the blade rails (carrying by
// claims is Moving_Claims.cpp's).
#include "devices/Moving_Devices.h"

#include "Game_Functions.h"
#include "Game_Objects.h"
#include "play/Play.h"

#include <cmath>

namespace moving {

void ValueBox(CInstance* self, CInstance* other, const std::string& text, const char* side) {
    play::Script(dwl_Script_show_vars, self, other, {text, side});
}

double Id(CInstance* self) {
    return Game_GetVariable(self, BV_id).real;
}

void CreateRider(CInstance* self) {
    play::SetX(self, play::X(self) + 16);
    play::SetY(self, play::Y(self) + 16);
    Game_Set(self, IV_startSpeed, 4);
    Game_Set(self, IV_mSpeed, 4);
    Game_Set(self, IV_canMove, 0);
    Game_SetVariable(self, BV_direction, 0);
}

void RestoreRider(CInstance* self, CInstance* other) {
    Game_Assign(Game_Slot(self, IV_mSpeed), Game_Slot(self, IV_startSpeed));
    play::SetX(self, Game_GetVariable(self, BV_xstart).real + 16);
    play::SetY(self, Game_GetVariable(self, BV_ystart).real + 16);
    Game_Set(self, IV_canMove, 0);
    play::Script(dwl_Script_scr_sawblade_get_direction, self, other);
}

namespace {
// How a rider turns on a piece's centre, by the piece's shape (its frame): the direction it takes
// with a speed above 0 and with one below 0, or -1 where it keeps its direction. The two columns
// give one way of travel, since a negative speed travels against the direction.
struct Turn {
    double positive, negative;
};
constexpr Turn kKeep = {-1, -1};
// Arriving along the horizontal axis, and along the vertical one.
constexpr Turn kHorizontal[11] = {kKeep,     {270, 90}, kKeep,     {90, 270}, kKeep, {270, 90},
                                  {90, 270}, {90, 270}, {270, 90}, kKeep,     kKeep};
constexpr Turn kVertical[11] = {kKeep,    kKeep,    {180, 0}, kKeep, {0, 180}, {180, 0},
                                {180, 0}, {0, 180}, {0, 180}, kKeep, kKeep};

bool Is(double direction, double angle) {
    return Game_Equal(direction, angle);
}
// The frame 0 to 10 of a piece, -1 for any other value.
int Shape(CInstance* piece) {
    const double frame = Game_GetVariable(piece, BV_image_index).real;
    for (int f = 0; f <= 10; ++f)
        if (Game_Equal(frame, f)) return f;
    return -1;
}
double Direction(CInstance* self) {
    return Game_GetVariable(self, BV_direction).real;
}
} // namespace

// Each pixel: the piece under the centre first, then the move, then the turn; so a rider turns
// exactly on a centre (the piece found before the move is the one whose centre the move reaches),
// and at a track's end it runs one pixel past the last cell, finds nothing there and comes back.
void RideRails(CInstance* self) {
    const int steps = int(std::trunc(std::fabs(Game_Real(self, IV_mSpeed))));
    for (int i = 0; i < steps; ++i) {
        const double rail =
            Game_Call(B_instance_position, self, self, {play::X(self), play::Y(self), OBJ_blade_rails}).real;
        Game_Set(self, IV_rail, rail);
        const bool onRail = Game_True(rail);
        if (!onRail) {
            const double d = Direction(self);
            const double back = Is(d, 0) ? 180 : Is(d, 180) ? 0 : Is(d, 90) ? 270 : Is(d, 270) ? 90 : d;
            Game_SetVariable(self, BV_direction, back);
        }
        const double speed = Game_Real(self, IV_mSpeed);
        if (Game_Greater(speed, 0)) Game_Set(self, IV_mov, 1);
        if (Game_Less(speed, 0)) Game_Set(self, IV_mov, -1);
        const double mov = Game_Real(self, IV_mov), direction = Direction(self);
        if (Is(direction, 0)) play::SetX(self, play::X(self) + mov);
        if (Is(direction, 90)) play::SetY(self, play::Y(self) - mov);
        if (Is(direction, 180)) play::SetX(self, play::X(self) - mov);
        if (Is(direction, 270)) play::SetY(self, play::Y(self) + mov);

        if (!onRail || !Game_Equal(Game_Real(self, IV_canMove), 1)) continue;
        CInstance* piece = play::Find(self, rail);
        const int shape = piece ? Shape(piece) : -1;
        if (shape < 0) continue;
        Turn turn = kKeep;
        if ((Is(direction, 0) || Is(direction, 180)) && Game_Equal(play::X(self), play::X(piece) + 16))
            turn = kHorizontal[shape];
        else if ((Is(direction, 90) || Is(direction, 270)) && Game_Equal(play::Y(self), play::Y(piece) + 16))
            turn = kVertical[shape];
        const double next = Game_Greater(speed, 0) ? turn.positive : turn.negative;
        if (next >= 0) Game_SetVariable(self, BV_direction, next);
    }
}

} // namespace moving
