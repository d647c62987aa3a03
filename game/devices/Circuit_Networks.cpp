// Circuit_Networks: the wires and doors of each network id, in buckets of ids, kept up to date
// from the touches of the family's code.
#include "devices/Circuit_Networks.h"
#include "Game_Objects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <vector>

bool Circuit_LiteralWalks = false;
uint64_t Circuit_MembersVisited = 0;

namespace {
// Ids are reals compared with the game's tolerance: two equal ids fall in the same bucket of
// this width or in neighbouring ones. Four times the tolerance, so that rounding in the
// division cannot put two equal ids two buckets apart.
constexpr double kWidth = 4e-5;
constexpr int64_t kFar = int64_t(1) << 60;

// The bucket of an id. Ids beyond the buckets' range share the outermost ones, which keeps two
// equal ids at most one bucket apart; a NaN equals nothing and may lie anywhere.
int64_t Key(double id) {
    const double q = std::floor(id / kWidth);
    if (!(q > -double(kFar))) return -kFar;
    if (q > double(kFar)) return kFar;
    return int64_t(q);
}

// How many buckets on each side of an id's own may hold an id equal to it: 1 with the game's
// tolerance; 0 when nothing can be equal; more for a tolerance the game may have widened.
int64_t Reach() {
    const double reach = std::ceil(Math_Epsilon / kWidth + 1e-3);
    if (!(reach >= 1)) return 0;
    return reach > 64 ? -1 : int64_t(reach); // -1: wider than is worth indexing
}

struct Member;
// A refresh made, with what it found: in the same event pass, a refresh of the same id that
// finds the same versions of the three buckets around it has nothing to write, unless an
// instance of the object has come, gone, been activated or deactivated since (its place stamp
// moved on).
struct Mark {
    uint64_t pass = 0, bits = 0, stamp = 0;
    CircuitRefresh what = CircuitRefresh::Hold;
    uint64_t versions[3] = {};
};
struct Bucket {
    std::vector<Member*> members;
    // Moves on (from one clock for all buckets, so a bucket made again never repeats a
    // version) whenever a member joins or is touched: its hold or power may no longer be what
    // a refresh left.
    uint64_t version = 0;
    static constexpr int kMarks = 2;
    Mark marks[kMarks];
    int nextMark = 0;
};
struct Member {
    int32_t id = 0;
    int64_t key = 0;
    Bucket* bucket = nullptr; // null while in none
    uint32_t at = 0;          // its place in bucket->members
    bool dirty = false;
};

uint64_t g_clock = 0;

// The id writes of each object by its index, as far as the highest object written: every object
// of the game's resource counts, however many it has.
std::vector<uint64_t> g_idWrites;

// The members of one object by instance id, and the buckets they stand in by the id they had
// when last looked at.
class Index {
  public:
    void Touch(int32_t id) {
        auto [found, made] = m_members.try_emplace(id);
        Member& m = found->second;
        if (made) {
            m.id = id;
            if (m_members.size() >= m_pruneAt) {
                Prune();
                return Touch(id);
            }
        }
        if (!m.dirty) {
            m.dirty = true;
            m_dirty.push_back(&m);
        }
    }

    // Puts every member touched since the last time into the bucket of its id now.
    void Settle() {
        for (Member* m : m_dirty) {
            m->dirty = false;
            CInstance* inst = Game_FindInstance(m->id);
            if (!inst) {
                Drop(m);
                continue;
            }
            const int64_t key = Key(Game_Real(inst, IV_myCircuits));
            if (!m->bucket || m->key != key) {
                Leave(m);
                Join(m, key);
            }
            m->bucket->version = ++g_clock;
        }
        m_dirty.clear();
    }

    void Refresh(CInstance* self, CInstance* other, int32_t object, double id, CircuitRefresh what) {
        const int64_t reach = Reach();
        if (reach == 0) return;
        if (reach < 0) return Walk(self, other, object, id, what);
        Settle();
        const int64_t key = Key(id);
        const uint64_t pass = Game_EventPass(), bits = std::bit_cast<uint64_t>(id);
        const uint64_t stamp = Game_PlaceStamp(object);
        Bucket* home = Find(key);
        uint64_t versions[3];
        if (home && reach == 1) {
            Versions(key, versions);
            for (const Mark& mark : home->marks)
                if (mark.pass == pass && mark.bits == bits && mark.stamp == stamp && mark.what == what &&
                    std::equal(versions, versions + 3, mark.versions))
                    return;
        }
        for (int64_t k = key - reach; k <= key + reach; ++k) {
            Bucket* bucket = Find(k);
            if (!bucket) continue;
            Circuit_MembersVisited += bucket->members.size();
            for (Member* m : bucket->members) {
                CInstance* inst = Game_FindInstance(m->id);
                if (!inst) {
                    m_gone.push_back(m);
                    continue;
                }
                if (!Game_WithVisits(inst, object) || !Game_Equal(Game_Real(inst, IV_myCircuits), id)) continue;
                if (what == CircuitRefresh::Open) Game_Set(inst, IV_powered, 1);
                Game_Set(inst, IV_holdPower, 2);
            }
        }
        for (Member* m : m_gone)
            Drop(m);
        m_gone.clear();
        home = Find(key);
        if (home && reach == 1) {
            Mark& mark = home->marks[home->nextMark];
            home->nextMark = (home->nextMark + 1) % Bucket::kMarks;
            mark.pass = pass;
            mark.bits = bits;
            mark.stamp = stamp;
            mark.what = what;
            Versions(key, mark.versions);
        }
    }

    // The walk the index stands in for: every instance of the object, its id compared.
    static void Walk(CInstance* self, CInstance* other, int32_t object, double id, CircuitRefresh what) {
        Game_With(self, other, object, [&](CInstance* i, CInstance*) {
            if (!Game_Equal(Game_Real(i, IV_myCircuits), id)) return;
            if (what == CircuitRefresh::Open) Game_Set(i, IV_powered, 1);
            Game_Set(i, IV_holdPower, 2);
        });
    }

  private:
    Bucket* Find(int64_t key) {
        auto found = m_buckets.find(key);
        return found == m_buckets.end() ? nullptr : &found->second;
    }
    void Versions(int64_t key, uint64_t (&out)[3]) {
        for (int k = 0; k < 3; ++k) {
            const Bucket* b = Find(key - 1 + k);
            out[k] = b ? b->version : 0;
        }
    }
    void Join(Member* m, int64_t key) {
        if (m_buckets.size() >= m_sweepAt) Sweep();
        auto [found, made] = m_buckets.try_emplace(key);
        Bucket& b = found->second;
        if (made) b.version = ++g_clock;
        m->key = key;
        m->bucket = &b;
        m->at = uint32_t(b.members.size());
        b.members.push_back(m);
    }
    void Leave(Member* m) {
        Bucket* b = m->bucket;
        if (!b) return;
        Member* last = b->members.back();
        b->members[m->at] = last;
        last->at = m->at;
        b->members.pop_back();
        m->bucket = nullptr;
    }
    // Forgets the buckets left empty; next time when the buckets have doubled. They are kept
    // until then because the same ids come back: in the editor a source raises the wires
    // beside it to its id in every step, and their own steps take them back to none.
    void Sweep() {
        std::erase_if(m_buckets, [](const auto& entry) { return entry.second.members.empty(); });
        m_sweepAt = std::max<size_t>(kFirstSweep, 2 * m_buckets.size());
    }
    // Forgets a member whose instance has gone (it may still wait among the touched ones).
    void Drop(Member* m) {
        Leave(m);
        if (m->dirty) std::erase(m_dirty, m);
        m_members.erase(m->id);
    }
    // Forgets every member whose instance has gone; next time when the members have doubled.
    void Prune() {
        Settle();
        for (auto it = m_members.begin(); it != m_members.end();) {
            if (Game_FindInstance(it->first)) {
                ++it;
                continue;
            }
            Leave(&it->second);
            it = m_members.erase(it);
        }
        m_pruneAt = std::max<size_t>(kFirstPrune, 2 * m_members.size());
    }

    static constexpr size_t kFirstPrune = 16, kFirstSweep = 16;
    std::unordered_map<int32_t, Member> m_members;
    std::unordered_map<int64_t, Bucket> m_buckets;
    std::vector<Member*> m_dirty, m_gone;
    size_t m_pruneAt = kFirstPrune, m_sweepAt = kFirstSweep;
};

Index g_wires, g_doors;

Index* IndexOf(int32_t object) {
    if (object == OBJ_circuits) return &g_wires;
    if (object == OBJ_door) return &g_doors;
    return nullptr;
}
} // namespace

void Circuit_Touched(CInstance* member, int32_t object) {
    if (Index* index = IndexOf(object)) index->Touch(Game_InstanceId(member));
}

void Circuit_IdWritten(CInstance* member, int32_t object) {
    Circuit_Touched(member, object);
    if (object < 0) return;
    if (size_t(object) >= g_idWrites.size()) g_idWrites.resize(size_t(object) + 1);
    ++g_idWrites[size_t(object)];
}

uint64_t Circuit_IdWrites(int32_t object) {
    return object >= 0 && size_t(object) < g_idWrites.size() ? g_idWrites[size_t(object)] : 0;
}

void Circuit_Refresh(CInstance* self, CInstance* other, int32_t object, double id, CircuitRefresh what) {
    Index* index = IndexOf(object);
    if (!index || Circuit_LiteralWalks)
        Index::Walk(self, other, object, id, what);
    else
        index->Refresh(self, other, object, id, what);
}
