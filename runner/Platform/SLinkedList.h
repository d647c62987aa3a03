// SLinkedList: a list with tail append (an object's instances in the order they joined).
// Walk it with `for (auto* n = list.head; n; n = n->next)`.
#pragma once
#include "Platform/Container_Dispose.h"
#include "Platform/FixedPool.h"

#include <cstdint>

// Every change of any list takes the next value; a list keeps the value of its last change, so
// a copy of a list knows when it is stale.
inline uint64_t SLinkedList_Stamp = 0;

template <class T> struct SLinkedListNode {
    SLinkedListNode* next;
    SLinkedListNode* prev;
    T* data;
};

// Where every list's nodes come from: a node costs its 24 bytes (a list per object holds one
// for each of its instances).
FixedPool& SLinkedList_Nodes();

template <class T> struct SLinkedList {
    SLinkedListNode<T>* head = nullptr;
    SLinkedListNode<T>* tail = nullptr;
    int32_t count = 0;
    uint64_t stamp = 0; // of the last change

    constexpr SLinkedList() = default;
    // The nodes are freed; the data is left alone.
    ~SLinkedList() { Clear(DISPOSE_NONE); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // Appends data; the node returned can be handed back to RemoveNode.
    SLinkedListNode<T>* Add(T* data) {
        static_assert(sizeof(SLinkedListNode<T>) == 3 * sizeof(void*));
        auto* node = (SLinkedListNode<T>*)SLinkedList_Nodes().Take();
        node->next = node->prev = nullptr;
        node->data = data;
        ++count;
        stamp = ++SLinkedList_Stamp;
        if (tail) {
            tail->next = node;
            node->prev = tail;
        } else {
            head = node;
        }
        tail = node;
        return node;
    }

    // Unlinks and frees a node of this list (no search).
    void RemoveNode(SLinkedListNode<T>* n) {
        (n->prev ? n->prev->next : head) = n->next;
        (n->next ? n->next->prev : tail) = n->prev;
        SLinkedList_Nodes().Give(n);
        --count;
        stamp = ++SLinkedList_Stamp;
    }

    // Unlinks and frees the first node holding data; false when there is none.
    bool Remove(T* data) {
        SLinkedListNode<T>* n = head;
        while (n && n->data != data)
            n = n->next;
        if (!n) return false;
        RemoveNode(n);
        return true;
    }

    // Frees every node from head to tail, disposing of each datum by mode.
    void Clear(int mode) {
        SLinkedListNode<T>* n = head;
        head = tail = nullptr;
        count = 0;
        stamp = ++SLinkedList_Stamp;
        while (n) {
            SLinkedListNode<T>* next = n->next;
            Container_Dispose(n->data, mode);
            SLinkedList_Nodes().Give(n);
            n = next;
        }
    }
};
