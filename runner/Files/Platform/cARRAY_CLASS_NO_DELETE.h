// cARRAY_CLASS_NO_DELETE: a length and an array of pointers to objects the array does not
// own (the persistent instances carried into the next room).
#pragma once
#include "Platform/MemoryManager.h"

#include <cassert>
#include <cstdint>
#include <cstring>

template <class T> struct cARRAY_CLASS_NO_DELETE {
    int32_t length = 0;
    T** items = nullptr;

    constexpr cARRAY_CLASS_NO_DELETE() = default;
    ~cARRAY_CLASS_NO_DELETE() { SetLength(0); }
    cARRAY_CLASS_NO_DELETE(const cARRAY_CLASS_NO_DELETE&) = delete;
    cARRAY_CLASS_NO_DELETE& operator=(const cARRAY_CLASS_NO_DELETE&) = delete;

    // 0 nulls the slots, leaving the objects alone, and frees the storage. A smaller length
    // nulls the slots it drops; a larger one adds nulls.
    void SetLength(int32_t n) {
        assert(n >= 0);
        if (n < length && items)
            std::memset((void*)(items + (n > 0 ? n : 0)), 0, sizeof(T*) * size_t(length - (n > 0 ? n : 0)));
        if (n <= 0) {
            MemoryManager_Free(items);
            items = nullptr;
            length = 0;
            return;
        }
        items = (T**)MM_REALLOC(items, MemoryManager_ArraySize(size_t(n), sizeof(T*)));
        length = n;
    }

    T*& operator[](int32_t i) { return items[i]; }
    T* operator[](int32_t i) const { return items[i]; }
};
