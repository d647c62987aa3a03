// Run_Walk: the room's and the objects' lists walked through arrays copied from them.
#include "Files/Run/Run_Walk.h"
#include "Files/Object/Instance_Class.h"

#include <unordered_map>

int32_t Run_WalkCopiesFrom = 2048;

namespace {
// How many instances ahead of the one handled a walk asks for.
constexpr size_t kAhead = 8;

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

// The copy of one list, with what the list was when it was taken. A walk that starts while
// another walk of the copy runs (an event handled inside a walk) walks the links, so a copy
// never changes under a walk.
template <class List, class Item> struct ListCopy {
    const List* list = nullptr;
    uint64_t stamp = 0;
    const void *front = nullptr, *back = nullptr;
    int32_t count = 0;
    std::vector<Item> items;
    bool busy = false;

    // The copy of l, taken again when l changed since.
    const std::vector<Item>& Of(const List* l) {
        if (list == l && stamp == l->stamp && front == Front(l) && back == Back(l) && count == l->count)
            return items;
        list = l;
        stamp = l->stamp;
        front = Front(l);
        back = Back(l);
        count = l->count;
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

RoomWalk::RoomWalk(InstanceList* list, Prefetch prefetch) : m_list(list), m_prefetch(prefetch) {
    m_items = ClaimRoom(list);
    m_owner = m_items != nullptr;
    m_stamp = list->stamp;
    if (!m_items)
        m_pending = list->first;
    else if (m_prefetch)
        for (size_t i = 0; i < kAhead && i < m_items->size(); ++i)
            m_prefetch((*m_items)[i]);
}

RoomWalk::~RoomWalk() {
    if (m_owner) g_room.busy = false;
}

CInstance* RoomWalk::Take() {
    if (m_items && m_list->stamp != m_stamp) {
        // The list changed under the walk: on by the links from the successor taken last.
        m_items = nullptr;
    }
    if (!m_items) {
        CInstance* inst = m_pending;
        if (inst) m_pending = inst->next;
        return inst;
    }
    const std::vector<CInstance*>& items = *m_items;
    if (m_index >= items.size()) return nullptr;
    if (m_prefetch && m_index + kAhead < items.size()) m_prefetch(items[m_index + kAhead]);
    CInstance* inst = items[m_index++];
    m_pending = m_index < items.size() ? items[m_index] : nullptr;
    return inst;
}

RoomWalkBack::RoomWalkBack(InstanceList* list, RoomWalk::Prefetch prefetch)
    : m_list(list), m_prefetch(prefetch) {
    m_items = ClaimRoom(list);
    m_owner = m_items != nullptr;
    m_stamp = list->stamp;
    if (!m_items) {
        m_current = list->last;
        return;
    }
    m_index = m_items->size();
    m_current = m_index ? (*m_items)[m_index - 1] : nullptr;
    if (m_prefetch)
        for (size_t i = 1; i <= kAhead && i <= m_index; ++i)
            m_prefetch((*m_items)[m_index - i]);
}

RoomWalkBack::~RoomWalkBack() {
    if (m_owner) g_room.busy = false;
}

void RoomWalkBack::Back() {
    if (!m_current) return;
    if (m_items && m_list->stamp != m_stamp) m_items = nullptr;
    if (!m_items) {
        m_current = m_current->prev;
        return;
    }
    // m_current is items[m_index - 1].
    --m_index;
    if (m_prefetch && m_index > kAhead) m_prefetch((*m_items)[m_index - kAhead - 1]);
    m_current = m_index ? (*m_items)[m_index - 1] : nullptr;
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
    m_items = &copy.Of(list);
    if (m_prefetch)
        for (size_t i = 0; i < kAhead && i < m_items->size(); ++i)
            m_prefetch((*m_items)[i].inst);
}

ObjectWalk::~ObjectWalk() {
    if (m_busy) *m_busy = false;
}

CInstance* ObjectWalk::Take() {
    if (m_items && m_list->stamp != m_stamp) m_items = nullptr;
    if (!m_items) {
        SLinkedListNode<CInstance>* node = m_pending;
        if (!node) return nullptr;
        m_pending = node->next;
        return node->data;
    }
    const std::vector<Item>& items = *m_items;
    if (m_index >= items.size()) return nullptr;
    if (m_prefetch && m_index + kAhead < items.size()) m_prefetch(items[m_index + kAhead].inst);
    const Item& item = items[m_index++];
    m_pending = m_index < items.size() ? items[m_index].node : nullptr;
    return item.inst;
}
