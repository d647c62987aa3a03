// List: a growable list of pointers with an add-unique operation (the pending change lists,
// instance collections). Room for 32 to start; the capacity doubles when full.
#pragma once
#include <cstdint>

struct List {
    void** items;
    int32_t capacity;
    int32_t count;

    List();
    ~List();
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // The index of p when the list holds it already, else p's new index. A full list grows
    // before the search, so it grows even when p is found.
    int32_t AddUnique(void* p);
    // Appends p (duplicates allowed) and returns its index.
    int32_t Add(void* p);
    // count = 0; the storage stays.
    void Clear();
    // Null outside 0 to count - 1.
    void* Get(int32_t i) const { return i >= 0 && i < count ? items[i] : nullptr; }
    // Releases the storage; every field becomes zero (a later add makes room for 32 again).
    void Free();

  private:
    void GrowIfFull();
};
