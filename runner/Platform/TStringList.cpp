// TStringList: nodes and the shared line buffer in memory-manager blocks.
#include "Platform/TStringList.h"
#include "Platform/MemoryManager.h"

void TStringList::SetBuffer(char16_t* block) {
    // Handing back the block already held returns early, since freeing it first would leave buffer
    // pointing at freed memory.
    if (block == buffer) return;
    MemoryManager_Free(buffer);
    buffer = block;
}

void TStringList::Add(char16_t* line) {
    auto* node = (TStringListNode*)MM_ALLOC(sizeof(TStringListNode), true);
    node->text = line;
    (tail ? tail->next : head) = node;
    tail = node;
    ++count;
}

const char16_t* TStringList::Get(int32_t i) const {
    if (i < 0 || i >= count) return nullptr;
    const TStringListNode* n = head;
    // Follows i links from head, so Get(2) takes two next steps.
    while (i-- > 0)
        n = n->next;
    return n->text;
}

void TStringList::Clear() {
    for (TStringListNode* n = head; n;) {
        TStringListNode* next = n->next;
        MemoryManager_Free(n);
        n = next;
    }
    head = tail = nullptr;
    count = 0;
    // Every line points into this buffer, so text returned by Get is invalid after Clear.
    MemoryManager_Free(buffer);
    buffer = nullptr;
}
