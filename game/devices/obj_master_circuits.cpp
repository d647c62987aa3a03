// obj_master_circuits: the parent of the circuit family (never placed itself) and what the
// family's pieces share.
#include "devices/obj_master_circuits.h"
#include "devices/Circuit_Networks.h"
#include "Game_Functions.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {
constexpr int kSpace = 32;
constexpr double kHoverDepth = -1330;

double Position(CInstance* self, GameBuiltinVariable& v) {
    return Game_GetVariable(self, v).real;
}

// Pictures whose collision masks are the same, frame for frame: a piece that takes one for the
// other stands to every collision query as it stood (a wire lit or dark, a source on or off).
constexpr int32_t kSameMasks[][2] = {{SPR_circuits_off, SPR_circuits_on}, {SPR_lazer_box, SPR_lazer_box_on}};

bool SameMasks(int32_t a, int32_t b) {
    for (const auto& pair : kSameMasks)
        if ((a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0])) return true;
    return false;
}

// An object's place stamp as the kept scans see it: a move of it that only such a change of
// picture made is not counted. Without this a wire lighting anywhere would make every wire
// scan again, and power spreading along a run lights one wire in every step.
struct Unmoved {
    uint64_t place = 0; // the place stamp the change of picture gave the object
    uint64_t scan = 0;  // the scan stamp it stands for: the one the object had before
};
constexpr int32_t kObjectsKept = 128; // the game has 61 objects
Unmoved g_unmoved[kObjectsKept];

uint64_t ScanStampOf(int32_t object) {
    const uint64_t place = Game_PlaceStamp(object);
    if (object >= 0 && object < kObjectsKept && g_unmoved[object].place == place) return g_unmoved[object].scan;
    return place;
}

// The stamp a scan by an instance of selfObject over object is kept under: the later of the
// two objects' scan stamps, which moves on when either does (both come from one clock).
uint64_t ScanStamp(int32_t selfObject, int32_t object) {
    return std::max(ScanStampOf(selfObject), ScanStampOf(object));
}

// One kept scan of a piece, with the first of the slots it fills. Its slots are written when
// the scan is made and keep what it found, unless another kind of scan of the piece fills the
// same slots: both then write them every time. It keeps the ids it found, never the instances:
// those are looked up again each time the scan is given out.
struct KeptScan {
    int32_t selfObject = -1, object = -1;
    double offset = 0;
    uint64_t stamp = 0;
    int32_t firstSlot = -1;
    bool sharesSlots = false;
    double ids[4] = {};
};
// The kept scans of one piece by its id (a wire makes five kinds of scan, the others fewer).
struct KeptScans {
    static constexpr int kMost = 6;
    int32_t self = 0;
    int count = 0;
    KeptScan scans[kMost];
};

// The kept scans of every piece, in the order the pieces first scanned, which is the order
// they step in: from one piece to the next is mostly the next entry. An instance that goes
// away leaves its entry behind, never to be used while the stamps hold: its going moved its
// object's stamp on. Were the stamps to miss a going, the entry would still name only ids,
// which find nothing once the instance has gone. Such entries are dropped with the others
// that no longer hold whenever the table has doubled.
class ScanKeeper {
  public:
    KeptScans& Of(int32_t self) {
        if (m_last < m_pieces.size() && m_pieces[m_last].self == self) return m_pieces[m_last];
        size_t at = m_last + 1;
        if (at >= m_pieces.size() || m_pieces[at].self != self) {
            auto found = m_index.find(self);
            if (found != m_index.end()) {
                at = found->second;
            } else {
                if (m_pieces.size() >= m_pruneAt) Prune();
                at = m_pieces.size();
                m_pieces.emplace_back().self = self;
                m_index.emplace(self, at);
            }
        }
        m_last = at;
        return m_pieces[at];
    }

  private:
    static bool Holds(const KeptScan& k) { return k.stamp == ScanStamp(k.selfObject, k.object); }
    void Prune() {
        std::erase_if(m_pieces, [](const KeptScans& kept) {
            return std::none_of(kept.scans, kept.scans + kept.count, Holds);
        });
        m_index.clear();
        for (size_t i = 0; i < m_pieces.size(); ++i)
            m_index.emplace(m_pieces[i].self, i);
        m_pruneAt = std::max<size_t>(1024, 2 * m_pieces.size());
        m_last = SIZE_MAX;
    }

    std::vector<KeptScans> m_pieces;
    std::unordered_map<int32_t, size_t> m_index;
    size_t m_last = SIZE_MAX;
    size_t m_pruneAt = 1024;
};
ScanKeeper g_kept;

// What the four sides' ids name: on each side the instance the id names, or null. The ids
// come from a scan made now or kept while the stamps stood, so each names a live instance of
// the scanned object, which a `with` over the id would find.
CircuitFinds Resolve(const double (&ids)[4]) {
    CircuitFinds finds{};
    for (int k = 0; k < 4; ++k) {
        finds.ids[k] = ids[k];
        if (Game_True(ids[k])) finds.instances[k] = Game_FindInstance(int32_t(ids[k]));
    }
    return finds;
}

void Find(CInstance* self, CInstance* other, int32_t object, double offset, double (&ids)[4]) {
    const double x = Position(self, BV_x), y = Position(self, BV_y);
    for (int k = 0; k < 4; ++k)
        ids[k] = Circuit_Place(self, other, x + kCircuitSides[k].dx * offset, y + kCircuitSides[k].dy * offset,
                               object);
}
} // namespace

void dwl_Object_obj_master_circuits_Create_0(CInstance* self, CInstance*) {
    Game_SetVariable(self, BV_image_speed, 0);
}

double Circuit_Place(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    return Game_Call(B_instance_place, self, other, {x, y, object}).real;
}

bool Circuit_Meeting(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    return Game_True(Game_Call(B_place_meeting, self, other, {x, y, object}).real);
}

bool Circuit_Free(CInstance* self, CInstance* other, double x, double y) {
    return Game_True(Game_Call(B_place_free, self, other, {x, y}).real);
}

int Circuit_WallFrame(CInstance* self, CInstance* other, double offset) {
    struct Wall {
        double dx, dy;
        int frame;
    };
    const double x = Position(self, BV_x), y = Position(self, BV_y);
    for (const Wall& w : {Wall{0, offset, 0}, Wall{0, -offset, 2}, Wall{-offset, 0, 1}, Wall{offset, 0, 3}})
        if (!Circuit_Free(self, other, x + w.dx, y + w.dy)) return w.frame;
    return -1;
}

CircuitFinds Circuit_Scan(CInstance* self, CInstance* other, int32_t object, double offset,
                          const int32_t (&slots)[4]) {
    if (Circuit_LiteralWalks) {
        double ids[4];
        Find(self, other, object, offset, ids);
        for (int k = 0; k < 4; ++k)
            Game_AssignReal(Game_Slot(self, slots[k]), ids[k]);
        return Resolve(ids);
    }
    KeptScans& kept = g_kept.Of(Game_InstanceId(self));
    KeptScan* scan = std::find_if(kept.scans, kept.scans + kept.count,
                                  [&](const KeptScan& k) { return k.object == object && k.offset == offset; });
    if (scan != kept.scans + kept.count && scan->stamp == ScanStamp(scan->selfObject, object)) {
        if (scan->sharesSlots)
            for (int k = 0; k < 4; ++k)
                Game_AssignReal(Game_Slot(self, slots[k]), scan->ids[k]);
        return Resolve(scan->ids);
    }
    if (scan == kept.scans + kept.count) {
        // More kinds than a piece makes: the oldest kind gives way.
        if (kept.count == KeptScans::kMost) std::shift_left(kept.scans, kept.scans + kept.count--, 1);
        scan = &kept.scans[kept.count++];
        *scan = KeptScan{};
        scan->object = object;
        scan->offset = offset;
        scan->firstSlot = slots[0];
        for (KeptScan* k = kept.scans; k != scan; ++k)
            if (k->firstSlot == slots[0]) k->sharesSlots = scan->sharesSlots = true;
    }
    scan->selfObject = int32_t(Position(self, BV_object_index));
    // Taken before the queries: were one of them to move a stamp on, the scan would only be
    // made again.
    scan->stamp = ScanStamp(scan->selfObject, object);
    Find(self, other, object, offset, scan->ids);
    for (int k = 0; k < 4; ++k)
        Game_AssignReal(Game_Slot(self, slots[k]), scan->ids[k]);
    return Resolve(scan->ids);
}

void Circuit_ScanAndRaise(CInstance* self, CInstance* other, int32_t object, double offset,
                          const int32_t (&slots)[4]) {
    const CircuitFinds finds = Circuit_Scan(self, other, object, offset, slots);
    const double mine = Game_Real(self, IV_myCircuits);
    for (CInstance* found : finds.instances)
        if (found && Game_Less(Game_Real(found, IV_myCircuits), mine)) {
            Game_Set(found, IV_myCircuits, mine);
            Circuit_IdWritten(found, object);
        }
}

void Circuit_Feed(CInstance* self, CInstance* other, int32_t object, double id) {
    Circuit_Refresh(self, other, object, id, CircuitRefresh::Hold);
}

void Circuit_SetSprite(CInstance* self, int32_t sprite) {
    const int32_t was = int32_t(Game_GetVariable(self, BV_sprite_index).real);
    if (was == sprite) return;
    const int32_t object = int32_t(Position(self, BV_object_index));
    if (!SameMasks(was, sprite) || object < 0 || object >= kObjectsKept || Circuit_LiteralWalks) {
        Game_SetVariable(self, BV_sprite_index, sprite);
        return;
    }
    // Read just before and just after: the stamp the change gives is its own, shared with no
    // other change (a change not read yet would already show in the first reading).
    const uint64_t scan = ScanStampOf(object);
    Game_SetVariable(self, BV_sprite_index, sprite);
    g_unmoved[object] = {Game_PlaceStamp(object), scan};
}

void Circuit_EditorDelete(CInstance* self, CInstance* other) {
    if (Game_True(Game_Call(B_instance_exists, self, other, {OBJ_mouse}).real) &&
        !Game_True(Game_Call(B_keyboard_check, self, other, {kSpace}).real))
        Game_Call(B_instance_destroy, self, other);
}

bool Circuit_Hovered(CInstance* self) {
    if (!Circuit_Editing()) return false;
    const double mx = Game_GetVariable(self, BV_mouse_x).real, my = Game_GetVariable(self, BV_mouse_y).real;
    const double x = Position(self, BV_x), y = Position(self, BV_y);
    return Game_Greater(mx, x) && Game_Less(mx, x + 32) && Game_Greater(my, y) && Game_Less(my, y + 32);
}

void Circuit_HoverRaise(CInstance* self, double depth) {
    Game_SetVariable(self, BV_depth, Circuit_Hovered(self) ? kHoverDepth : depth);
}

void Circuit_ValueBox(CInstance* self, CInstance* other, const std::string& text) {
    GameArg args[2] = {GameArg(text), GameArg("up")};
    ScriptValue* argv[2] = {&args[0].v, &args[1].v};
    GameValue none;
    dwl_Script_show_vars(self, other, &none, 2, argv);
}
