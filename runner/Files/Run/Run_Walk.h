// Run_Walk: the step's walks over the room's instances and over an object's own instances,
// through arrays copied from the lists. A list of tens of thousands of instances walked by its
// links waits on memory at every instance; the array lets a walk fetch the instances ahead of
// the one it handles. The copy is taken again when the list changed since it was taken, and a
// change during a walk (an event that made, moved or removed an instance) hands the rest of
// that walk back to the links, from the instance the list held next at that moment, so every
// walk visits exactly what a walk of the links visits, in the same order.
#pragma once
#include "Platform/SLinkedList.h"

#include <cstdint>
#include <vector>

class CInstance;
struct InstanceList;

// Lists of at least this many instances are walked through the copies, shorter ones by their
// links, which cost less while a list fits in the caches (tests set 0 or INT32_MAX to compare).
extern int32_t Run_WalkCopiesFrom;

// The room's list front to back, each instance's successor taken before it is handled:
//   for (RoomWalk walk(list); CInstance* inst = walk.Take();) ...
class RoomWalk {
  public:
    // prefetch (or null) is handed the instance a few places ahead of the one taken, to ask
    // for the fields the walk will read.
    using Prefetch = void (*)(const CInstance*);
    explicit RoomWalk(InstanceList* list, Prefetch prefetch = nullptr);
    ~RoomWalk();
    RoomWalk(const RoomWalk&) = delete;
    RoomWalk& operator=(const RoomWalk&) = delete;
    CInstance* Take();

  private:
    InstanceList* m_list;
    Prefetch m_prefetch;
    const std::vector<CInstance*>* m_items = nullptr; // null: walking the links
    uint64_t m_stamp = 0;
    size_t m_index = 0;
    CInstance* m_pending = nullptr; // what Take hands out next when walking the links
    bool m_owner = false;
};

// The room's list back to front, the predecessor read after the current one is handled
// (Current, then Back).
class RoomWalkBack {
  public:
    explicit RoomWalkBack(InstanceList* list, RoomWalk::Prefetch prefetch = nullptr);
    ~RoomWalkBack();
    RoomWalkBack(const RoomWalkBack&) = delete;
    RoomWalkBack& operator=(const RoomWalkBack&) = delete;
    CInstance* Current() const { return m_current; }
    void Back();

  private:
    InstanceList* m_list;
    RoomWalk::Prefetch m_prefetch;
    const std::vector<CInstance*>* m_items = nullptr;
    uint64_t m_stamp = 0;
    size_t m_index = 0;
    CInstance* m_current = nullptr;
    bool m_owner = false;
};

// An object's own list, each instance's successor taken before it is handled:
//   for (ObjectWalk walk(object index, &list); CInstance* inst = walk.Take();) ...
class ObjectWalk {
  public:
    ObjectWalk(int32_t objectIndex, SLinkedList<CInstance>* list, RoomWalk::Prefetch prefetch = nullptr);
    ~ObjectWalk();
    ObjectWalk(const ObjectWalk&) = delete;
    ObjectWalk& operator=(const ObjectWalk&) = delete;
    CInstance* Take();

    struct Item {
        SLinkedListNode<CInstance>* node;
        CInstance* inst;
    };

  private:
    SLinkedList<CInstance>* m_list;
    RoomWalk::Prefetch m_prefetch;
    const std::vector<Item>* m_items = nullptr;
    bool* m_busy = nullptr;
    uint64_t m_stamp = 0;
    size_t m_index = 0;
    SLinkedListNode<CInstance>* m_pending = nullptr;
};
