// List: pointer list storage in memory-manager blocks.
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

namespace {
constexpr int32_t kInitialCapacity = 32;
}

// The constructor takes room for 32 at once, zero-filled, so items is never null until Free.
List::List() : items(nullptr), capacity(kInitialCapacity), count(0) {
    items = (void**)MM_ALLOC(MemoryManager_ArraySize(kInitialCapacity, sizeof(void*)), true);
}

List::~List() {
    Free();
}

void List::GrowIfFull() {
    if (count < capacity) return;
    // Capacity is zero only after Free, so a later add starts again at 32 instead of doubling
    // zero.
    int32_t grown = capacity ? capacity * 2 : kInitialCapacity;
    items = (void**)MM_REALLOC(items, MemoryManager_ArraySize(size_t(grown), sizeof(void*)));
    capacity = grown;
}

int32_t List::AddUnique(void* p) {
    GrowIfFull();
    // The search is linear: each AddUnique compares against every item held.
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == p) return i;
    items[count] = p;
    return count++;
}

int32_t List::Add(void* p) {
    GrowIfFull();
    items[count] = p;
    return count++;
}

void List::Clear() {
    count = 0;
}

void List::Free() {
    MemoryManager_Free(items);
    items = nullptr;
    capacity = 0;
    count = 0;
}
