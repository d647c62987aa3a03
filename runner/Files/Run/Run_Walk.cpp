// Run_Walk: the room's and the objects' lists walked through arrays copied from them, and the
// room's survey.
#include "Files/Run/Run_Walk.h"
#include "Files/Object/Instance_Class.h"

#include <unordered_map>

int32_t Run_WalkCopiesFrom = 2048;

namespace {
constexpr size_t kAhead = kWalkAhead;

// The two kinds of list: their ends, and their items in order.
const void* Front(const InstanceList* l) {
    return l->first;
}
const void* Back(const InstanceList* l) {
    return l->last;
}
void Fill(const InstanceList* l, std::vector<CInstance*>* items) {
    for (CInstance* inst = l->first; inst; inst = inst->next)
        items->push_back(inst);
}
const void* Front(const SLinkedList<CInstance>* l) {
    return l->head;
}
const void* Back(const SLinkedList<CInstance>* l) {
    return l->tail;
}
void Fill(const SLinkedList<CInstance>* l, std::vector<ObjectWalk::Item>* items) {
    for (auto* node = l->head; node; node = node->next)
        items->push_back({node, node->data});
}

template <class List> ListMark MarkOf(const List* l) {
    return {l, l->stamp, Front(l), Back(l), l->count};
}

// The copy of one list, with what the list was when it was taken. A walk that starts while
// another walk of the copy runs (an event handled inside a walk) walks the links, so a copy
// never changes under a walk.
template <class List, class Item> struct ListCopy {
    ListMark mark;
    std::vector<Item> items;
    bool busy = false;

    // The copy of l, taken again when l changed since.
    const std::vector<Item>& Of(const List* l) {
        if (mark == MarkOf(l)) return items;
        mark = MarkOf(l);
        items.clear();
        items.reserve(size_t(l->count));
        Fill(l, &items);
        return items;
    }
};
using RoomCopy = ListCopy<InstanceList, CInstance*>;
using ObjectCopy = ListCopy<SLinkedList<CInstance>, ObjectWalk::Item>;
RoomCopy g_room;

// Claims the room copy for a walk of list; null when a walk already holds it.
const std::vector<CInstance*>* ClaimRoom(InstanceList* list) {
    if (g_room.busy || list->count < Run_WalkCopiesFrom) return nullptr;
    g_room.busy = true;
    return &g_room.Of(list);
}

std::unordered_map<int32_t, ObjectCopy> g_objects;
} // namespace

RoomWalk::RoomWalk(InstanceList* list, Prefetch prefetch)
    : m_list(list), m_listStamp(&list->stamp), m_prefetch(prefetch) {
    const std::vector<CInstance*>* items = ClaimRoom(list);
    m_owner = items != nullptr;
    m_stamp = list->stamp;
    if (!items) {
        m_pending = list->first;
        return;
    }
    m_items = items->data();
    m_size = items->size();
    if (m_prefetch)
        for (size_t i = 0; i < kAhead && i < m_size; ++i)
            m_prefetch(m_items[i]);
}

RoomWalk::~RoomWalk() {
    if (m_owner) g_room.busy = false;
}

CInstance* RoomWalk::TakeSlow() {
    if (m_items) {
        if (m_index >= m_size) return nullptr;
        // The list changed under the walk: on by the links from the instance the copy holds
        // next, the successor of the one taken last.
        m_pending = m_items[m_index];
        m_items = nullptr;
    }
    CInstance* inst = m_pending;
    if (inst) m_pending = inst->next;
    return inst;
}

namespace {
const uint64_t kNoFlags = 0;
} // namespace

RoomSurvey Run_Survey;
bool Run_SurveyPasses = true;

void RoomSurvey::Begin(const InstanceList* list) {
    m_mark = MarkOf(list);
    m_motionWakes = Instance_MotionWakes;
    m_drawFlagChanges = Instance_DrawFlagChanges;
    m_movingCount = m_shownCount = 0;
    Instance_Zeroed.clear(); // the survey sees where they stand
    // Room for every instance at once: the sets are written without a look at their size.
    size_t room = size_t(list->count) + 1;
    if (m_moving.size() < room) m_moving.resize(room);
    if (m_shown.size() < room) m_shown.resize(room);
}

void RoomSurvey::Grow() {
    m_moving.resize(m_moving.size() * 2 + 16);
    m_shown.resize(m_shown.size() * 2 + 16);
}

void RoomSurvey::Reverse() {
    std::reverse(m_moving.begin(), m_moving.begin() + ptrdiff_t(m_movingCount));
    std::reverse(m_shown.begin(), m_shown.begin() + ptrdiff_t(m_shownCount));
}

bool RoomSurvey::Holds(const InstanceList* list) const {
    return Run_SurveyPasses && m_mark == MarkOf(list);
}

bool RoomSurvey::Moving(const InstanceList* list, Set* set) const {
    if (!Holds(list) || Instance_MotionWakes != m_motionWakes) return false;
    *set = {m_moving.data(), m_movingCount};
    return true;
}

bool RoomSurvey::Shown(const InstanceList* list, Set* set) const {
    if (!Holds(list) || Instance_DrawFlagChanges != m_drawFlagChanges) return false;
    *set = {m_shown.data(), m_shownCount};
    return true;
}

RoomWalkBack::RoomWalkBack(InstanceList* list, RoomSurvey::Set items, const uint64_t* flagStamp,
                           RoomWalk::Prefetch prefetch)
    : m_listStamp(&list->stamp), m_flagStamp(flagStamp), m_flags(*flagStamp), m_prefetch(prefetch) {
    m_stamp = list->stamp;
    if (items.count > 0) Start(items.items, items.count); // else nothing to hand out, m_current null
}

RoomWalkBack::RoomWalkBack(InstanceList* list, RoomWalk::Prefetch prefetch)
    : m_listStamp(&list->stamp), m_flagStamp(&kNoFlags), m_prefetch(prefetch) {
    const std::vector<CInstance*>* items = ClaimRoom(list);
    m_owner = items != nullptr;
    m_stamp = list->stamp;
    if (!items || items->empty()) {
        m_current = list->last;
        return;
    }
    Start(items->data(), items->size());
}

void RoomWalkBack::Start(CInstance* const* items, size_t count) {
    m_items = items;
    m_index = count;
    m_current = m_items[m_index - 1];
    if (m_prefetch)
        for (size_t i = 1; i <= kAhead && i <= m_index; ++i)
            m_prefetch(m_items[m_index - i]);
}

RoomWalkBack::~RoomWalkBack() {
    if (m_owner) g_room.busy = false;
}

CInstance* RoomWalkBack::Before(const CInstance* inst) {
    return inst->prev;
}

void RoomWalkBack::BackSlow() {
    if (!m_current) return;
    // The list changed under the walk (or it walks the links): on by the links.
    m_items = nullptr;
    m_current = m_current->prev;
}

ObjectWalk::ObjectWalk(int32_t objectIndex, SLinkedList<CInstance>* list, RoomWalk::Prefetch prefetch)
    : m_list(list), m_prefetch(prefetch) {
    m_stamp = list->stamp;
    if (list->count < Run_WalkCopiesFrom) {
        m_pending = list->head;
        return;
    }
    ObjectCopy& copy = g_objects[objectIndex];
    if (copy.busy) {
        m_pending = list->head;
        return;
    }
    copy.busy = true;
    m_busy = &copy.busy;
    const std::vector<Item>& items = copy.Of(list);
    m_items = items.data();
    m_size = items.size();
    if (m_prefetch)
        for (size_t i = 0; i < kAhead && i < m_size; ++i)
            m_prefetch(m_items[i].inst);
}

ObjectWalk::~ObjectWalk() {
    if (m_busy) *m_busy = false;
}

CInstance* ObjectWalk::TakeSlow() {
    if (m_items) {
        if (m_index >= m_size) return nullptr;
        // The list changed under the walk: on by the links from the node the copy holds next.
        m_pending = m_items[m_index].node;
        m_items = nullptr;
    }
    SLinkedListNode<CInstance>* node = m_pending;
    if (!node) return nullptr;
    m_pending = node->next;
    return node->data;
}
