// Moving_Claims: carrying by claims. A carrier (mechanic hand or base) writes its id into what
// it carries; the carried piece finds its carrier by that id. The hands a carrier claims are
// found among those the room's collision grid holds near its point, so that neither side looks
// at every hand.
#include "devices/Moving_Devices.h"

#include "Game_Objects.h"
#include "play/Play.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace moving {

namespace {
// Instance ids start here; a smaller number names an object, never an instance.
constexpr double kFirstId = 100000;
constexpr double kMostId = 2147483647;
// A hand's box within this many pixels of a carrier's point is claimed (a hand on the end
// cell of an arm is 5.66 pixels from its end point, one on a neighbouring cell 6.40).
constexpr double kHandReach = 6;

// The box of whole pixels around (x, y) that every collision box within kHandReach of it meets:
// distance_to_point measures from the box's edges, so a box nearer than the reach on both axes
// reaches into this one. False when a coordinate is not a number: distance_to_point then
// measures along the other axis alone, which no box around the point stands for.
bool ReachBox(float x, float y, int32_t out[4]) {
    if (std::isnan(x) || std::isnan(y)) return false;
    const double edges[4] = {std::floor(double(x) - kHandReach), std::floor(double(y) - kHandReach),
                             std::ceil(double(x) + kHandReach), std::ceil(double(y) + kHandReach)};
    for (int i = 0; i < 4; ++i)
        out[i] = int32_t(std::clamp(edges[i], double(INT32_MIN), double(INT32_MAX)));
    return true;
}
} // namespace

CInstance* Carrier(CInstance* self, int32_t object) {
    const double parent = Game_Real(self, IV_parent);
    if (Game_Equal(parent, 0)) return nullptr;
    // Ids are whole numbers: only the nearest one can equal the parent.
    const double id = std::nearbyint(parent);
    if (!(id >= kFirstId && id <= kMostId) || !Game_Equal(id, parent)) return nullptr;
    CInstance* carrier = play::Find(self, id);
    // No object descends from the carriers' objects: an instance of one is of that object.
    if (!carrier || Game_GetVariable(carrier, BV_object_index).real != object) return nullptr;
    return carrier;
}

void FollowCarrier(CInstance* self) {
    WithCarrier(self, OBJ_mechanics, [&](CInstance* arm) {
        play::SetX(self, Game_Real(arm, IV_x2) + 16);
        play::SetY(self, Game_Real(arm, IV_y2) + 16);
    });
    WithCarrier(self, OBJ_mechanic_base, [&](CInstance* base) {
        play::SetX(self, play::X(base));
        play::SetY(self, play::Y(base));
    });
}

double Claim(CInstance* self, double x, double y, int32_t object, double carrier) {
    const double found = play::Place(self, x, y, object);
    if (Game_True(found))
        if (CInstance* piece = play::Find(self, found)) Game_Set(piece, IV_parent, carrier);
    return found;
}

// Each hand that qualifies gets the same id whatever the order they are met in; they are met in
// the order of a `with` over the hands all the same.
void ClaimHands(CInstance* self, double x, double y, double carrier, CInstance* skip) {
    auto claim = [&](CInstance* hand) {
        if (hand == skip) return;
        if (Game_Less(Game_Call(B_distance_to_point, hand, self, {x, y}).real, kHandReach))
            Game_Set(hand, IV_parent, carrier);
    };
    // distance_to_point takes the point in single precision: so does the box.
    int32_t box[4];
    if (!ReachBox(float(x), float(y), box)) {
        Game_With(self, self, OBJ_mechanics, [&](CInstance* hand, CInstance*) { claim(hand); });
        return;
    }
    // Filled and used at once, before any other claim can start.
    static std::vector<CInstance*> near;
    near.clear();
    Game_BoxCandidates(OBJ_mechanics, box, &near);
    for (CInstance* hand : near)
        claim(hand);
}

} // namespace moving
