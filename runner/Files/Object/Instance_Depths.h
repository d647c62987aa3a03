// Instance_Depths: where a depth belongs in a room's list, found without walking the list. The
// list keeps the instances whose list depth is a number in ascending order (one whose depth is
// not a number stands where it was appended, and no comparison finds it greater than anything),
// so the first instance of greater list depth is the first instance of the least greater depth
// the list holds. This keeps, for every depth that is a number, the first instance of that
// depth in the list and how many there are, ordered by depth; -0 and +0 are one depth.
#pragma once
#include "Platform/FixedPool.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <map>

class CInstance;

class InstanceDepths {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // The first instance of the list whose list depth is greater than depth; null when there
    // is none (always for a depth that is not a number).
    CInstance* FirstAbove(float depth) const;
    // The instance has just been linked by depth, its list depth set: it stands after every
    // instance of its depth.
    void Joined(CInstance* instance);
    // The instance is about to be unlinked: its links still stand. Instances walked past to
    // find the next one of its depth count in Instance_Visits.
    void Leaving(const CInstance* instance);

  private:
    struct Run {
        CInstance* first;
        int32_t count;
    };
    // The tree's nodes come from one pool of records, like the object lists' nodes: a depth
    // seen again takes the node its last run gave back.
    template <class T> struct NodeAllocator {
        using value_type = T;
        NodeAllocator() = default;
        template <class U> NodeAllocator(const NodeAllocator<U>&) {}
        T* allocate(size_t n) {
            assert(n == 1); // a tree asks for one node at a time
            (void)n;
            return static_cast<T*>(Pool().Take());
        }
        void deallocate(T* p, size_t) { Pool().Give(p); }
        bool operator==(const NodeAllocator&) const { return true; }
        static FixedPool& Pool();
    };
    std::map<float, Run, std::less<float>, NodeAllocator<std::pair<const float, Run>>> m_runs;
};

template <class T> FixedPool& InstanceDepths::NodeAllocator<T>::Pool() {
    // Never destroyed: a room held by a static object may give its nodes back at exit.
    static FixedPool* pool = new FixedPool(sizeof(T), alignof(T) < 8 ? 8 : alignof(T), 128);
    return *pool;
}
