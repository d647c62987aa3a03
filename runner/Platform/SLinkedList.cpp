// SLinkedList: the pool of its nodes.
#include "Platform/SLinkedList.h"

FixedPool& SLinkedList_Nodes() {
    // Made on first use and never destroyed: lists held by static objects free their nodes
    // at exit.
    static FixedPool* pool = new FixedPool(3 * sizeof(void*), alignof(void*), 512);
    return *pool;
}
