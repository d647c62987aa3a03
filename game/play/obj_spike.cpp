// obj_spike: kills the player on contact (the player's collision event does the killing). While
// the level is edited or reset it turns to point away from the solid it is fixed to, the first
// of below, above, left and right, tested with the mask of its current frame; in play its frame
// stays as it is. It has no Draw: the engine draws its frame. The editor delete is in
// Editor_Delete.cpp.
#include "Game_Functions.h"
#include "play/Play.h"

using namespace play;

namespace {
enum SpikeFrame { kUp = 0, kDown = 1, kRight = 2, kLeft = 3, kDiamond = 4 };
} // namespace

void dwl_Object_obj_spike_Step_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
    if (!Editing() && !Resetting()) return;
    struct Side {
        double dx, dy;
        SpikeFrame frame;
    };
    const double x = X(self), y = Y(self);
    SpikeFrame frame = kDiamond;
    for (const Side& s : {Side{0, 1, kUp}, Side{0, -1, kDown}, Side{-1, 0, kRight}, Side{1, 0, kLeft}})
        if (!Free(self, x + s.dx, y + s.dy)) {
            frame = s.frame;
            break;
        }
    Game_SetVariable(self, BV_image_index, frame);
}
