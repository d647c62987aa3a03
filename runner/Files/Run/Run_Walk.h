// Run_Walk: the step's walks over the room's instances and over an object's own instances,
// through arrays copied from the lists. A list of tens of thousands of instances walked by its
// links waits on memory at every instance; the array lets a walk fetch the instances ahead of
// the one it handles. The copy is taken again when the list changed since it was taken, and a
// change during a walk (an event that made, moved or removed an instance) hands the rest of
// that walk back to the links, from the instance the list held next at that moment, so every
// walk visits exactly what a walk of the links visits, in the same order. And the room's
// survey (RoomSurvey), with which the motion pass and the drawing's walk visit only the
// instances they can change or draw.
#pragma once
#include "Platform/SLinkedList.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CInstance;
struct InstanceList;

// Lists of at least this many instances are walked through the copies, shorter ones by their
// links, which cost less while a list fits in the caches (tests set 0 or INT32_MAX to compare).
extern int32_t Run_WalkCopiesFrom;
// How many instances ahead of the one handled a walk asks for.
constexpr size_t kWalkAhead = 16;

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
    CInstance* Take() {
        if (m_items && m_index < m_size && *m_listStamp == m_stamp) {
            if (m_prefetch && m_index + kWalkAhead < m_size) m_prefetch(m_items[m_index + kWalkAhead]);
            return m_items[m_index++];
        }
        return TakeSlow();
    }
    // The rest of the walk, f(instance) for each, the walk's state kept in registers across
    // the calls; prefetch(instance) asks for what f reads (in place of the constructor's).
    template <class P, class F> void ForEach(P&& prefetch, F&& f) {
        if (CInstance* const* items = m_items) {
            const size_t size = m_size;
            const uint64_t stamp = m_stamp;
            const uint64_t* listStamp = m_listStamp;
            size_t i = m_index;
            // Up to the last few the instance ahead is there to ask for, then the rest.
            const size_t ahead = size > kWalkAhead ? size - kWalkAhead : 0;
            for (; i < ahead && *listStamp == stamp; ++i) {
                prefetch(items[i + kWalkAhead]);
                f(items[i]);
            }
            for (; i < size && *listStamp == stamp; ++i)
                f(items[i]);
            m_index = i;
        }
        while (CInstance* inst = TakeSlow())
            f(inst);
    }

  private:
    CInstance* TakeSlow();

    InstanceList* m_list;
    const uint64_t* m_listStamp;
    Prefetch m_prefetch;
    CInstance* const* m_items = nullptr; // null: walking the links
    size_t m_size = 0;
    uint64_t m_stamp = 0;
    size_t m_index = 0;
    CInstance* m_pending = nullptr; // what Take hands out next when walking the links
    bool m_owner = false;
};

// What a list was at one moment: a copy of it, or a survey, holds while it still is so.
struct ListMark {
    const void* list = nullptr;
    uint64_t stamp = 0; // of its last link or unlink
    const void *front = nullptr, *back = nullptr;
    int32_t count = 0;
    bool operator==(const ListMark&) const = default;
};

// What the animation pass found of the room's instances, for the passes after it in the same
// step: those the motion pass must look at (not at rest) and those the drawing must (live and
// visible), each in list order. A pass takes its set only while the list is as it was when
// the survey began and no write since could have changed what it found (Instance_MotionWakes,
// Instance_DrawFlagChanges); else it walks the whole list. So a room of instances at rest, or
// hidden, costs those passes nothing an instance.
class RoomSurvey {
  public:
    // Part of the list in its order.
    struct Set {
        CInstance* const* items;
        size_t count;
    };
    // Starts a survey of list, forgetting the last one.
    void Begin(const InstanceList* list);
    // Adds an instance as the pass finds it. Begin leaves room for the instances the list held
    // then; a pass in which a handler may make more adds with kGrow.
    template <bool kGrow = false> void Add(CInstance* inst, bool moving, bool shown) {
        if constexpr (kGrow) {
            if (std::max(m_movingCount, m_shownCount) == m_moving.size()) Grow();
        }
        // Stored either way, kept when the count moves on: no branch on what it found.
        m_moving[m_movingCount] = inst;
        m_movingCount += moving;
        m_shown[m_shownCount] = inst;
        m_shownCount += shown;
    }
    // Turns the sets round, for a pass that went from the back.
    void Reverse();
    // The instances found moving, or shown; false when that may no longer hold for list.
    bool Moving(const InstanceList* list, Set* set) const;
    bool Shown(const InstanceList* list, Set* set) const;

  private:
    bool Holds(const InstanceList* list) const;
    void Grow();

    ListMark m_mark;
    uint64_t m_motionWakes = 0, m_drawFlagChanges = 0;
    // Room for the sets; only the first m_movingCount and m_shownCount entries are theirs.
    std::vector<CInstance*> m_moving, m_shown;
    size_t m_movingCount = 0, m_shownCount = 0;
};
extern RoomSurvey Run_Survey;
// Off, the passes after the animation pass walk the whole list (tests set it to compare).
extern bool Run_SurveyPasses;

// The room's list back to front, the predecessor read after the current one is handled
// (Current, then Back).
class RoomWalkBack {
  public:
    explicit RoomWalkBack(InstanceList* list, RoomWalk::Prefetch prefetch = nullptr);
    // Over items, a part of the list in its order (those of a survey), for as long as neither
    // the list's stamp nor *flagStamp changes; then on by the links from the one handled last.
    RoomWalkBack(InstanceList* list, RoomSurvey::Set items, const uint64_t* flagStamp, RoomWalk::Prefetch prefetch);
    ~RoomWalkBack();
    RoomWalkBack(const RoomWalkBack&) = delete;
    RoomWalkBack& operator=(const RoomWalkBack&) = delete;
    CInstance* Current() const { return m_current; }
    // The rest of the walk, f(instance) for each, the walk's state kept in registers across
    // the calls; prefetch(instance) asks for what f reads (in place of the constructor's).
    template <class P, class F> void ForEach(P&& prefetch, F&& f) {
        CInstance* inst = m_current;
        if (CInstance* const* items = m_items; items && inst && Holds()) {
            size_t i = m_index; // inst is items[i - 1]
            while (inst) {
                if (i > kWalkAhead) prefetch(items[i - kWalkAhead - 1]);
                f(inst);
                if (!Holds()) { // on by the links from the one handled last
                    inst = Before(inst);
                    break;
                }
                inst = --i ? items[i - 1] : nullptr;
            }
        }
        for (; inst; inst = Before(inst))
            f(inst);
        m_items = nullptr;
        m_current = nullptr;
    }
    void Back() {
        if (m_items && m_current && Holds()) {
            // m_current is m_items[m_index - 1].
            --m_index;
            if (m_prefetch && m_index > kWalkAhead) m_prefetch(m_items[m_index - kWalkAhead - 1]);
            m_current = m_index ? m_items[m_index - 1] : nullptr;
            return;
        }
        BackSlow();
    }

    // Steps back over the instances skip(instance) holds for (skip reads, it changes
    // nothing) and gives the first one it does not hold for, null at the front; prefetch
    // (instance) asks for what skip reads, in place of the constructor's, and halfway there,
    // when that has arrived, near(instance) for what the caller reads of one skip passes.
    template <class P, class N, class S> CInstance* BackWhile(P&& prefetch, N&& near, S&& skip) {
        CInstance* inst = m_current;
        if (m_items && inst && Holds()) {
            size_t i = m_index; // inst is m_items[i - 1]
            while (skip(inst)) {
                if (--i == 0) {
                    inst = nullptr;
                    break;
                }
                if (i > kWalkAhead) prefetch(m_items[i - kWalkAhead - 1]);
                if (i > kWalkAhead / 2) near(m_items[i - kWalkAhead / 2 - 1]);
                inst = m_items[i - 1];
            }
            m_index = i;
            m_current = inst;
            return inst;
        }
        while (inst && skip(inst)) {
            Back();
            inst = m_current;
        }
        return inst;
    }

  private:
    void BackSlow();
    // Hands out items (count of them, at least one) from the last.
    void Start(CInstance* const* items, size_t count);
    static CInstance* Before(const CInstance* inst); // its predecessor in the list now
    bool Holds() const { return *m_listStamp == m_stamp && *m_flagStamp == m_flags; }

    const uint64_t* m_listStamp;
    const uint64_t* m_flagStamp;
    uint64_t m_flags = 0;
    RoomWalk::Prefetch m_prefetch;
    CInstance* const* m_items = nullptr; // null: walking the links
    uint64_t m_stamp = 0;
    size_t m_index = 0;
    CInstance* m_current = nullptr;
    bool m_owner = false;
};

// An object's own list, each instance's successor taken before it is handled:
//   ObjectWalk(object index, &list, prefetch).ForEach(prefetch, f);
class ObjectWalk {
  public:
    ObjectWalk(int32_t objectIndex, SLinkedList<CInstance>* list, RoomWalk::Prefetch prefetch = nullptr);
    ~ObjectWalk();
    ObjectWalk(const ObjectWalk&) = delete;
    ObjectWalk& operator=(const ObjectWalk&) = delete;
    // The whole walk, f(instance) for each, the walk's state kept in registers across the
    // handlers; prefetch(instance) asks for what f reads.
    template <class P, class F> void ForEach(P&& prefetch, F&& f) {
        ForEach(prefetch, [](const CInstance*) {}, f);
    }
    // The same, and halfway to the instance prefetch asked for, whose record has arrived by
    // then, near(instance) asks for the blocks the record points to.
    template <class P, class N, class F> void ForEach(P&& prefetch, N&& near, F&& f) {
        if (const Item* items = m_items) {
            const size_t size = m_size;
            const uint64_t stamp = m_stamp;
            const uint64_t* listStamp = &m_list->stamp;
            size_t i = m_index;
            // Up to the last few both instances ahead are there to ask for, then the rest.
            const size_t ahead = size > kWalkAhead ? size - kWalkAhead : 0;
            for (; i < ahead && *listStamp == stamp; ++i) {
                prefetch(items[i + kWalkAhead].inst);
                near(items[i + kWalkAhead / 2].inst);
                f(items[i].inst);
            }
            for (; i < size && *listStamp == stamp; ++i) {
                if (i + kWalkAhead / 2 < size) near(items[i + kWalkAhead / 2].inst);
                f(items[i].inst);
            }
            m_index = i;
        }
        while (CInstance* inst = TakeSlow())
            f(inst);
    }

    // The walk one instance at a time, as ForEach hands them out: the next one, null at the end
    // (and after it).
    template <class P, class N> CInstance* Take(P&& prefetch, N&& near) {
        if (m_items && m_index < m_size && m_list->stamp == m_stamp) {
            size_t i = m_index++;
            if (i + kWalkAhead < m_size) prefetch(m_items[i + kWalkAhead].inst);
            if (i + kWalkAhead / 2 < m_size) near(m_items[i + kWalkAhead / 2].inst);
            return m_items[i].inst;
        }
        return TakeSlow();
    }

    struct Item {
        SLinkedListNode<CInstance>* node;
        CInstance* inst;
    };

  private:
    CInstance* TakeSlow();

    SLinkedList<CInstance>* m_list;
    RoomWalk::Prefetch m_prefetch;
    const Item* m_items = nullptr; // null: walking the links
    size_t m_size = 0;
    bool* m_busy = nullptr;
    uint64_t m_stamp = 0;
    size_t m_index = 0;
    SLinkedListNode<CInstance>* m_pending = nullptr;
};
