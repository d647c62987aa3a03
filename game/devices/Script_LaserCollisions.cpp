// laser_collisions: what a beam does at one of its points, and the same tests as the beams out of
// the portals run them. The effects are written while drawing and read by the next frame's
// steps: the ice's melting, the power source's hold, the emitter's portal countdowns.
#include "Game_Functions.h"
#include "devices/Circuit_Networks.h"
#include "devices/Laser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {
constexpr double kNoone = -4;

double Global(int32_t slot) {
    return Game_Global(slot)->real;
}
double InstanceAt(CInstance* self, CInstance* other, double x, double y, double object) {
    return Game_Call(B_instance_position, self, other, {x, y, object}).real;
}
// The first live instance of an object, null for none.
CInstance* First(CInstance* self, CInstance* other, int32_t object) {
    CInstance* found = nullptr;
    Game_With(self, other, object, [&](CInstance* i, CInstance*) {
        if (!found) found = i;
    });
    return found;
}

// The player anywhere on the segment from the start of the player line to the point dies,
// unless the level is being reset and the rules spare him then. True when he died.
bool HitPlayer(CInstance* self, CInstance* other, const LaserHitRules& rules, const LaserTrace& trace, double xx,
               double yy) {
    const double player =
        Game_Call(B_collision_line, self, other, {trace.fromX, trace.fromY, xx, yy, OBJ_player, 0, 0}).real;
    if (!Game_True(player)) return false;
    if (rules.spareWhileReset && !Game_Equal(Global(GV_reset), 0)) return false;
    bool killed = false;
    Game_With(self, other, int32_t(player), [&](CInstance* i, CInstance* o) {
        Game_Call(B_instance_destroy, i, o);
        killed = true;
    });
    return killed;
}

// The rectangle around the collision boxes of an object's live instances, kept from beam to
// beam while the object's place stamp stands: while none of its instances moved, changed its
// look, came or went, the rectangle is the same.
struct KeptReach {
    int32_t object;
    bool made;
    uint64_t stamp;
    LaserReach reach;
};
KeptReach g_reaches[] = {{OBJ_player, false, 0, {}}, {OBJ_ice, false, 0, {}}, {OBJ_lazer_box, false, 0, {}},
                         {OBJ_portal_blue, false, 0, {}}, {OBJ_portal_orange, false, 0, {}}};

LaserReach Reach(CInstance* self, CInstance* other, int32_t object) {
    KeptReach* kept = nullptr;
    for (KeptReach& k : g_reaches)
        if (k.object == object) kept = &k;
    const uint64_t stamp = Game_PlaceStamp(object);
    if (kept && kept->made && kept->stamp == stamp) return kept->reach;
    LaserReach r;
    Game_With(self, other, object, [&](CInstance* i, CInstance*) {
        const double left = Game_GetVariable(i, BV_bbox_left).real, top = Game_GetVariable(i, BV_bbox_top).real;
        const double right = Game_GetVariable(i, BV_bbox_right).real, bottom = Game_GetVariable(i, BV_bbox_bottom).real;
        if (!r.any) {
            r = {true, left, top, right, bottom};
        } else {
            r.left = std::min(r.left, left), r.top = std::min(r.top, top);
            r.right = std::max(r.right, right), r.bottom = std::max(r.bottom, bottom);
        }
    });
    if (kept) *kept = {object, true, stamp, r};
    return r;
}

// What the tests of this beam look for.
void Survey(CInstance* self, CInstance* other, const LaserHitRules& rules, LaserTrace* trace) {
    trace->known = true;
    trace->player = Reach(self, other, OBJ_player);
    trace->ice = Reach(self, other, OBJ_ice);
    trace->boxes = Reach(self, other, OBJ_lazer_box);
    trace->blue = Reach(self, other, OBJ_portal_blue);
    trace->orange = Reach(self, other, OBJ_portal_orange);
    CInstance* from = rules.playerFrom < 0 ? self : First(self, other, rules.playerFrom);
    trace->fromFound = from != nullptr;
    if (from) {
        trace->fromX = Game_GetVariable(from, BV_x).real;
        trace->fromY = Game_GetVariable(from, BV_y).real;
    }
}
} // namespace

bool LaserReach::Near(double x1, double y1, double x2, double y2) const {
    // A query meets a box only on or inside its edges (the right and bottom edges are a pixel
    // beyond their coordinates); a pixel more on every side covers the rounding of the query.
    return any && std::max(x1, x2) >= left - 1 && std::min(x1, x2) < right + 2 && std::max(y1, y2) >= top - 1 &&
           std::min(y1, y2) < bottom + 2;
}

namespace {
// The power sources by network id, for the beams of one drawing: made by the first beam that
// drives a network after a source moved, came or went (the sources' place stamp), had its id
// written (Circuit_IdWrites: a source's Create, a wire's raise) or a new event pass began (so
// that an id written by code that does not report it shows from the next pass on). Between
// those the index holds from one emitter's beam to the next. It keeps the sources' ids, and
// looks each one up when it is met.
class SourceNetworks {
  public:
    // body(source) for every live power source whose network id equals `network`.
    template <class F> void Each(CInstance* self, CInstance* other, double network, F&& body) {
        const Made made = {Game_PlaceStamp(OBJ_lazer_box), Game_EventPass(), Circuit_IdWrites(OBJ_lazer_box)};
        if (!m_made || !(m_under == made)) Make(self, other, made);
        // Equal means within the epsilon: every id that may be lies within twice it.
        const double slack = 2 * Math_Epsilon;
        auto at = std::lower_bound(m_sources.begin(), m_sources.end(), network - slack,
                                   [](const Entry& e, double v) { return e.first < v; });
        for (; at != m_sources.end() && at->first <= network + slack; ++at) {
            CInstance* source = Game_FindInstance(at->second);
            if (source && Game_WithVisits(source, OBJ_lazer_box) &&
                Game_Equal(Game_Real(source, IV_myCircuits), network))
                body(source);
        }
    }

  private:
    using Entry = std::pair<double, int32_t>; // a network id and the id of a source that carries it
    // What the index was made under: while all three stand, it holds.
    struct Made {
        uint64_t stamp = 0, pass = 0, idWrites = 0;
        bool operator==(const Made&) const = default;
    };

    void Make(CInstance* self, CInstance* other, const Made& made) {
        m_sources.clear();
        Game_With(self, other, OBJ_lazer_box, [&](CInstance* box, CInstance*) {
            // An id that is not a number equals nothing.
            const double network = Game_Real(box, IV_myCircuits);
            if (!std::isnan(network)) m_sources.push_back({network, Game_InstanceId(box)});
        });
        std::stable_sort(m_sources.begin(), m_sources.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
        m_made = true;
        m_under = made;
    }

    bool m_made = false;
    Made m_under;
    std::vector<Entry> m_sources; // by network id
};
SourceNetworks g_networks;

// Every source of the network is driven against its resting state, held for two steps: those
// that rest off are switched on, those that rest on are switched off. Each source is written
// once, from its own resting state, so the order they are met in changes nothing.
void DriveNetwork(CInstance* self, CInstance* other, double network) {
    g_networks.Each(self, other, network, [](CInstance* box) {
        const double resting = Game_Real(box, IV_isPowered);
        if (!Game_Equal(resting, 0) && !Game_Equal(resting, 1)) return;
        Game_Set(box, IV_powered, Game_Equal(resting, 0) ? 1 : 0);
        Game_Set(box, IV_holdPower, 2);
    });
}
} // namespace

void Laser_Hits(CInstance* self, CInstance* other, const LaserHitRules& rules, LaserTrace* trace) {
    if (!trace->known) Survey(self, other, rules, trace);
    const double xx = Game_Real(self, IV_xx), yy = Game_Real(self, IV_yy);

    // The player on the beam; with no portal to start from, a continuation tests nobody.
    if (trace->fromFound && trace->player.Near(trace->fromX, trace->fromY, xx, yy) &&
        HitPlayer(self, other, rules, *trace, xx, yy))
        Survey(self, other, rules, trace);

    const bool playing = Game_Equal(Global(GV_play), 1);
    // The ice under the point wears a frame's worth.
    if (playing && trace->ice.any) {
        const double ice = trace->ice.Near(xx, yy) ? InstanceAt(self, other, xx, yy, OBJ_ice) : kNoone;
        Game_Set(self, IV_ice, ice);
        if (Game_True(ice))
            Game_With(self, other, int32_t(ice), [](CInstance* i, CInstance*) {
                Game_Set(i, IV_milSec, Game_Real(i, IV_milSec) - 1);
            });
    }

    // The power sources of the network under the point. Sources never carry network 0, so a
    // point that finds none drives nothing.
    if (playing && trace->boxes.any) {
        const double laz = trace->boxes.Near(xx, yy) ? InstanceAt(self, other, xx, yy, OBJ_lazer_box) : kNoone;
        Game_Set(self, IV_laz, laz);
        if (Game_True(laz)) {
            Game_With(self, other, int32_t(laz), [&](CInstance* box, CInstance*) {
                trace->network = Game_Real(box, IV_myCircuits);
            });
        } else if (!rules.keepNetwork) {
            trace->network = 0;
        }
        Game_Set(self, IV_myCircuits, trace->network);
        if (!Game_Equal(trace->network, 0)) DriveNetwork(self, other, trace->network);
    }

    // A touch of either portal while both are open.
    if (rules.touchPortals && trace->blue.any && trace->orange.any) {
        if (trace->orange.Near(xx, yy) && Game_True(InstanceAt(self, other, xx, yy, OBJ_portal_orange)))
            Game_Set(self, IV_orange, 2);
        if (trace->blue.Near(xx, yy) && Game_True(InstanceAt(self, other, xx, yy, OBJ_portal_blue)))
            Game_Set(self, IV_blue, 2);
    }
}

ScriptValue* dwl_Script_laser_collisions(CInstance* self, CInstance* other, ScriptValue* result, int32_t,
                                         ScriptValue**) {
    LaserTrace trace;
    Laser_Hits(self, other, LaserHitRules{}, &trace);
    return result;
}
