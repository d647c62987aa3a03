// scr_sawblade_get_direction(): a rail rider's piece and start direction. Every call finds the
// piece of rail under the caller's centre; while the level is edited or put back, the caller
// also faces the way that piece sends it: with a speed above 0 right where the piece has a right
// arm, else down, else up; with a speed below 0 left, else down, else up. No piece reads as the
// cross, and a standing caller keeps its direction.
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "devices/Moving_Devices.h"
#include "play/Play.h"

namespace {
// The direction by the piece's frame 0 to 10, for a speed above 0 and for one below 0.
constexpr double kPositive[11] = {0, 270, 0, 0, 0, 270, 90, 0, 0, 0, 270};
constexpr double kNegative[11] = {180, 180, 180, 270, 180, 180, 180, 90, 270, 180, 270};
} // namespace

ScriptValue* dwl_Script_scr_sawblade_get_direction(CInstance* self, CInstance*, ScriptValue* result, int32_t,
                                                    ScriptValue**) {
    const double rail =
        Game_Call(B_instance_position, self, self, {play::X(self), play::Y(self), OBJ_blade_rails}).real;
    Game_Set(self, IV_rail, rail);
    if (!play::Editing() && !play::Resetting()) return result;

    CInstance* piece = Game_True(rail) ? play::Find(self, rail) : nullptr;
    const double frame = piece ? Game_GetVariable(piece, BV_image_index).real : 0;
    const double speed = Game_Real(self, IV_mSpeed);
    if (!Game_Greater(speed, 0) && !Game_Less(speed, 0)) return result;
    for (int f = 0; f <= 10; ++f)
        if (Game_Equal(frame, f))
            Game_SetVariable(self, BV_direction, Game_Greater(speed, 0) ? kPositive[f] : kNegative[f]);
    return result;
}
