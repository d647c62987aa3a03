// Moving_Claims: carrying by claims. A carrier (mechanic hand or base) writes its id into what
// it carries; the carried piece finds its carrier by that id. The hands a carrier claims are
// found through an index of where the hands stand, so that neither side looks at every hand.
#include "devices/Moving_Devices.h"

#include "Game_Objects.h"
#include "play/Play.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace moving {

namespace {
// Instance ids start here; a smaller number names an object, never an instance.
constexpr double kFirstId = 100000;
constexpr double kMostId = 2147483647;
// A hand's box within this many pixels of a carrier's point is claimed (a hand on the end
// cell of an arm is 5.66 pixels from its end point, one on a neighbouring cell 6.40).
constexpr double kHandReach = 6;

double Bbox(CInstance* i, GameBuiltinVariable& v) {
    return Game_GetVariable(i, v).real;
}

// Where the live hands stand: each hand under every cell of the grid below that its collision
// box, widened by a claim's reach, covers, so that the hands a claim may reach from a point are
// those under the point's cell. A hand whose box spans many cells is on a list of its own that
// every claim looks at. The index is made again whenever a hand may stand or look different,
// or came or went (the hands' place stamp moves on); in the editor, where the claims are made,
// the hands stand still, so that is once after each change of the level, not once a claim.
class HandIndex {
  public:
    // body(hand) for every hand that may lie within kHandReach of (x, y), each once; the
    // others certainly do not.
    template <class F> void Near(CInstance* self, double x, double y, F&& body) {
        if (!m_made || m_stamp != Game_PlaceStamp(OBJ_mechanics)) Make(self);
        // distance_to_point takes the point in single precision: so does the cell.
        const int64_t key = Key(Cell(double(float(x))), Cell(double(float(y))));
        auto at = std::lower_bound(m_cells.begin(), m_cells.end(), key,
                                   [](const Entry& e, int64_t k) { return e.first < k; });
        for (; at != m_cells.end() && at->first == key; ++at)
            body(at->second);
        for (CInstance* hand : m_wide)
            body(hand);
    }

    // A hand turned (its direction set): a turn leaves its collision box as it was, so an index
    // that held before holds after, though the turn moved the hands' place stamp on.
    template <class F> void Turn(F&& turn) {
        const bool held = m_made && m_stamp == Game_PlaceStamp(OBJ_mechanics);
        turn();
        if (held) m_stamp = Game_PlaceStamp(OBJ_mechanics);
    }

  private:
    using Entry = std::pair<int64_t, CInstance*>; // a cell and a hand under it
    static constexpr double kSize = 32;
    static constexpr double kMargin = kHandReach + 1;
    static constexpr int64_t kMostCells = 16;

    static int64_t Cell(double v) {
        const double c = std::floor(v / kSize);
        return int64_t(std::clamp(c, -2147483648.0, 2147483647.0));
    }
    static int64_t Key(int64_t cx, int64_t cy) { return int64_t(uint64_t(cx) << 32 | uint32_t(cy)); }

    void Make(CInstance* self) {
        m_cells.clear();
        m_wide.clear();
        m_stamp = Game_PlaceStamp(OBJ_mechanics);
        m_made = true;
        Game_With(self, self, OBJ_mechanics, [&](CInstance* hand, CInstance*) {
            const double left = Bbox(hand, BV_bbox_left), top = Bbox(hand, BV_bbox_top);
            const double right = Bbox(hand, BV_bbox_right), bottom = Bbox(hand, BV_bbox_bottom);
            const int64_t x0 = Cell(std::min(left, right) - kMargin),
                          x1 = Cell(std::max(left, right) + kMargin);
            const int64_t y0 = Cell(std::min(top, bottom) - kMargin),
                          y1 = Cell(std::max(top, bottom) + kMargin);
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostCells) {
                m_wide.push_back(hand);
                return;
            }
            for (int64_t cy = y0; cy <= y1; ++cy)
                for (int64_t cx = x0; cx <= x1; ++cx)
                    m_cells.push_back({Key(cx, cy), hand});
        });
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }

    bool m_made = false;
    uint64_t m_stamp = 0;
    std::vector<Entry> m_cells; // by cell, each cell's hands in the order of the hands' walk
    std::vector<CInstance*> m_wide;
};
HandIndex g_hands;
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

void TurnHand(CInstance* hand, const GameArg& direction) {
    g_hands.Turn([&] { Game_SetVariable(hand, BV_direction, direction); });
}

// Each hand that qualifies gets the same id whatever the order they are met in.
void ClaimHands(CInstance* self, double x, double y, double carrier, CInstance* skip) {
    g_hands.Near(self, x, y, [&](CInstance* hand) {
        if (hand == skip) return;
        if (Game_Less(Game_Call(B_distance_to_point, hand, self, {x, y}).real, kHandReach))
            Game_Set(hand, IV_parent, carrier);
    });
}

} // namespace moving
