// Object_Lists: handler lookup with its owner, the per-event object lists and the collision
// pair list.
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Platform/MemoryManager.h"

namespace {
// Types 0 to 10, matching EVENT_CREATE to EVENT_KEYRELEASE; a type outside this range, such as a
// time-line moment, has no list.
constexpr int32_t kListTypes = 11; // Create to Key release
constexpr int32_t kListSubtypes = 256;

// items and handlers are parallel arrays: entry k of both describes the same object, and they
// share one capacity.
struct IndexList {
    int32_t* items = nullptr; // memory-manager block of capacity entries
    ListedHandler* handlers = nullptr; // beside items, the same capacity
    int32_t count = 0;
    int32_t capacity = 0;
};
IndexList g_lists[kListTypes][kListSubtypes];

// While false, ObjectLists_MayHandle answers true for everything, so the lists are never trusted
// before a build or after ObjectLists_Free.
bool g_built = false; // since the last build, until the lists are freed
// Once Object_Add raises ObjectCount past this, MayHandle answers true until the next build.
int32_t g_builtObjectCount = 0; // the objects there were at the build
CollisionPair* g_pairs = nullptr;
int32_t g_pairCount = 0, g_pairCapacity = 0;

// The highest subtype listed for each type.
constexpr int32_t kLastListed[kListTypes] = {0, 0, 12, 16, -1, 128, 128, 128, 64, 128, 128};

// Grows a list's storage by 5 entries when it is full.
template <class T> void Grow(T** items, int32_t count, int32_t* capacity) {
    // Grows only when full, by 5 entries: with capacity 5 and count 5 the block becomes 10
    // entries.
    if (count < *capacity) return;
    *capacity += 5;
    MemoryManager_ReAllocField((void**)items, MemoryManager_ArraySize(size_t(*capacity), sizeof(T)), __FILE__,
                               __LINE__);
}

// Linear search that matches either order, so (3, 7) and (7, 3) count as one pair.
bool Listed(int32_t a, int32_t b) {
    for (int32_t i = 0; i < g_pairCount; ++i)
        if ((g_pairs[i].first == a && g_pairs[i].second == b) ||
            (g_pairs[i].first == b && g_pairs[i].second == a))
            return true;
    return false;
}
} // namespace

CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* owner) {
    // Set before the lookup so that a missing object still leaves -1 in *owner.
    if (owner) *owner = -1;
    const CObject* o = VM_FindObject(objectIndex);
    return o ? o->FindEvent(type, subtype, owner) : nullptr;
}

const int32_t* ObjectLists_Get(int32_t type, int32_t subtype, int32_t* count) {
    const ListedHandler* handlers;
    return ObjectLists_GetWithHandlers(type, subtype, count, &handlers);
}

const int32_t* ObjectLists_GetWithHandlers(int32_t type, int32_t subtype, int32_t* count,
                                           const ListedHandler** handlers) {
    *handlers = nullptr;
    // An out-of-range type or subtype gives an empty list rather than indexing past g_lists.
    if (type < 0 || type >= kListTypes || subtype < 0 || subtype >= kListSubtypes) {
        *count = 0;
        return nullptr;
    }
    const IndexList& l = g_lists[type][subtype];
    *count = l.count;
    // An empty list returns null even when storage from an earlier build remains.
    if (!l.count) return nullptr;
    *handlers = l.handlers;
    return l.items;
}

bool ObjectLists_MayHandle(int32_t type, int32_t subtype) {
    // Answers true whenever the lists cannot prove otherwise. Collision (type 4, kLastListed -1)
    // and Other subtype 200 both land here.
    if (!g_built || g_builtObjectCount != ObjectCount || type < 0 || type >= kListTypes || subtype < 0 || subtype > kLastListed[type]) return true;
    return g_lists[type][subtype].count > 0;
}

const CollisionPair* ObjectLists_CollisionPairs(int32_t* count) {
    *count = g_pairCount;
    return g_pairCount ? g_pairs : nullptr;
}

void ObjectLists_Build() {
    g_built = true;
    g_builtObjectCount = ObjectCount;
    // Only subtypes up to kLastListed are rebuilt; counts reset, but storage is kept for reuse.
    for (int32_t t = 0; t < kListTypes; ++t)
        for (int32_t s = 0; s <= kLastListed[t]; ++s) {
            IndexList& l = g_lists[t][s];
            l.count = 0;
            for (int32_t i = 0; i < ObjectCount; ++i) {
                const CObject* o = VM_FindObject(i);
                int32_t owner = -1;
                CEvent* handler = o ? o->FindEvent(t, s, &owner) : nullptr;
                if (!handler) continue;
                // Both arrays share l.capacity, so items grows against a copy and the capacity
                // advances once, on the second Grow. With capacity 5 and count 5, both blocks
                // reach 10.
                int32_t capacity = l.capacity;
                Grow(&l.items, l.count, &capacity);
                Grow(&l.handlers, l.count, &l.capacity);
                l.handlers[l.count] = {handler, owner};
                l.items[l.count++] = i;
            }
        }
    g_pairCount = 0;
    for (int32_t i = 0; i < ObjectCount; ++i) {
        const CObject* o = VM_FindObject(i);
        if (!o) continue;
        for (int32_t j = 0; j < ObjectCount; ++j) {
            // Pairs with no collision handler, or already recorded in either order, are skipped;
            // an object colliding with itself gives the pair {i, i}.
            if (!o->FindEvent(kCollisionEvent, j) || Listed(i, j)) continue;
            Grow(&g_pairs, g_pairCount, &g_pairCapacity);
            g_pairs[g_pairCount++] = {i, j};
        }
    }
}

void ObjectLists_Forget(int32_t objectIndex) {
    for (auto& row : g_lists)
        for (IndexList& l : row) {
            int32_t kept = 0;
            for (int32_t i = 0; i < l.count; ++i) {
                if (l.items[i] == objectIndex) continue;
                ListedHandler h = l.handlers[i];
                // An entry whose handler was lent by the deleted object keeps its object but loses
                // the cached handler.
                if (h.owner == objectIndex) h = {nullptr, -1}; // inherited from it: found again at dispatch
                l.handlers[kept] = h;
                l.items[kept++] = l.items[i];
            }
            l.count = kept;
        }
    // Pairs naming the object on either side are dropped, with the order of the others kept.
    int32_t kept = 0;
    for (int32_t i = 0; i < g_pairCount; ++i)
        if (g_pairs[i].first != objectIndex && g_pairs[i].second != objectIndex) g_pairs[kept++] = g_pairs[i];
    g_pairCount = kept;
}

void ObjectLists_Free() {
    g_built = false;
    for (auto& row : g_lists)
        for (IndexList& l : row) {
            MemoryManager_Free(l.items);
            MemoryManager_Free(l.handlers);
            // Zero capacity makes the next Grow start afresh at 5 entries.
            l = IndexList{};
        }
    MemoryManager_Free(g_pairs);
    g_pairs = nullptr;
    g_pairCount = g_pairCapacity = 0;
}
