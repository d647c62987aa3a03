// cARRAY_MEMORY: a length and an array of pointers to memory-manager blocks the array owns
// (names, texts). Slots grow zero-filled, so a new slot reads null.
#pragma once
#include "Platform/MemoryManager.h"

#include <cassert>
#include <cstdint>

template <class T = char> struct cARRAY_MEMORY {
    int32_t length = 0;
    T** items = nullptr;

    constexpr cARRAY_MEMORY() = default;
    ~cARRAY_MEMORY() { Clear(); }
    cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
    cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;

    // 0 frees every block and the storage. A smaller length frees the blocks it drops and nulls
    // their slots (the storage never shrinks, so growing again would otherwise bring them
    // back); a larger one adds nulls.
    void SetLength(int32_t n) {
        assert(n >= 0);
        if (n <= 0) {
            Clear();
            return;
        }
        for (int32_t i = n; i < length; ++i) {
            MemoryManager_Free(items[i]);
            items[i] = nullptr;
        }
        items = (T**)MM_REALLOC(items, MemoryManager_ArraySize(size_t(n), sizeof(T*)));
        length = n;
    }

    // Frees every block and the storage; length 0.
    void Clear() {
        for (int32_t i = 0; i < length; ++i) {
            MemoryManager_Free(items[i]);
            items[i] = nullptr;
        }
        MemoryManager_Free(items);
        items = nullptr;
        length = 0;
    }

    T*& operator[](int32_t i) { return items[i]; }
    T* operator[](int32_t i) const { return items[i]; }
};
