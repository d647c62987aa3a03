// The tiles' look: scr_smooth_edges picks a wall tile's frame from which of its four neighbours
// are tiles of its kind, scr_shadow_calculate decides whether a tile casts a shadow (nothing
// solid right below it) and scr_shadow_draw draws that shadow under the tile. The look is
// worked out only while the level is edited or reset, never during play.
#include "Game_Functions.h"
#include "Game_Sprites.h"
#include "play/Play.h"

namespace {
bool EditingOrResetting() {
    return Game_Equal(play::Global(GV_play), 0) || Game_Equal(play::Global(GV_reset), 1);
}

// The frame of each set of neighbours, larger sets first so that exactly one row applies.
enum Side { L = 1, R = 2, U = 4, D = 8 };
struct EdgeRow {
    int sides;
    int frame;
};
constexpr EdgeRow kEdgeFrames[] = {
    {L | R | U | D, 1}, {L | D | U, 2}, {L | R | U, 3}, {R | D | U, 4}, {L | R | D, 5}, {L | D, 6},
    {L | U, 7},         {U | R, 8},     {R | D, 9},     {R | L, 10},    {D | U, 11},    {D, 12},
    {L, 13},            {U, 14},        {R, 15},
};
} // namespace

ScriptValue* dwl_Script_scr_smooth_edges(CInstance* self, CInstance*, ScriptValue* result, int32_t argumentCount,
                                         ScriptValue** arguments) {
    Game_Assign(Game_Slot(self, IV_obj), &Game_Arg(argumentCount, arguments, 0));
    if (!EditingOrResetting()) return result;
    const double kind = Game_Real(self, IV_obj), x = play::X(self), y = play::Y(self);
    int sides = 0;
    if (play::Meets(self, x - 1, y, kind)) sides |= L;
    if (play::Meets(self, x + 1, y, kind)) sides |= R;
    if (play::Meets(self, x, y - 1, kind)) sides |= U;
    if (play::Meets(self, x, y + 1, kind)) sides |= D;
    int frame = 0;
    for (const EdgeRow& row : kEdgeFrames)
        if ((sides & row.sides) == row.sides) {
            frame = row.frame;
            break;
        }
    Game_SetVariable(self, BV_image_index, frame);
    return result;
}

ScriptValue* dwl_Script_scr_shadow_calculate(CInstance* self, CInstance*, ScriptValue* result, int32_t,
                                             ScriptValue**) {
    if (!EditingOrResetting()) return result;
    // Only whether a solid is there counts, not which one: the yes-or-no query stops at any.
    const bool below = play::Solid(self, play::X(self), play::Y(self) + 8);
    Game_Set(self, IV_shadow_y, below ? 0 : 1);
    return result;
}

ScriptValue* dwl_Script_scr_shadow_draw(CInstance* self, CInstance*, ScriptValue* result, int32_t argumentCount,
                                        ScriptValue** arguments) {
    Game_Assign(Game_Slot(self, IV_xx), &Game_Arg(argumentCount, arguments, 0));
    Game_Assign(Game_Slot(self, IV_yy), &Game_Arg(argumentCount, arguments, 1));
    play::DrawSprite(self, SPR_shadow, 0, Game_Real(self, IV_xx), Game_Real(self, IV_yy) + 32);
    return result;
}
