// cARRAY_STRUCTURE: a length and an array of records stored by value (the globalvar flags,
// the room order). Storage grows through the memory manager, which zero-fills what it adds.
#pragma once
#include "Platform/MemoryManager.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T> struct cARRAY_STRUCTURE {
    static_assert(std::is_trivially_copyable_v<T>,
                  "records are stored as raw bytes; all zero must be a valid record");

    int32_t length = 0;
    T* items = nullptr;

    constexpr cARRAY_STRUCTURE() = default;
    ~cARRAY_STRUCTURE() { SetLength(0); }
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

    // 0 frees the storage. A smaller length zeroes the dropped records (the block never
    // shrinks, so growing again would otherwise bring them back); a larger one adds zeros.
    void SetLength(int32_t n) {
        assert(n >= 0);
        if (n <= 0) {
            MemoryManager_Free(items);
            items = nullptr;
            length = 0;
            return;
        }
        if (n < length) std::memset((void*)(items + n), 0, sizeof(T) * size_t(length - n));
        items = (T*)MM_REALLOC(items, MemoryManager_ArraySize(size_t(n), sizeof(T)));
        length = n;
    }

    T& operator[](int32_t i) { return items[i]; }
    const T& operator[](int32_t i) const { return items[i]; }
};
