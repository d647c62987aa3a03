// cARRAY_CLASS: a length and an array of pointers to objects the array owns (rooms, audio
// voices, sounds, extension records). Slots grow zero-filled, so a new slot reads null.
#pragma once
#include "Platform/MemoryManager.h"

#include <cassert>
#include <cstdint>

template <class T> struct cARRAY_CLASS {
    int32_t length = 0;
    T** items = nullptr;

    constexpr cARRAY_CLASS() = default;
    ~cARRAY_CLASS() { SetLength(0); }
    cARRAY_CLASS(const cARRAY_CLASS&) = delete;
    cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

    // The current length does nothing. 0 destroys every object present and frees the
    // storage. A smaller length destroys the objects it drops and nulls their slots (the block
    // never shrinks, so growing again would otherwise bring them back); a larger one adds nulls.
    void SetLength(int32_t n) {
        assert(n >= 0);
        if (n < 0) n = 0;
        if (n == length) return;
        if (n < length) {
            for (int32_t i = n; i < length; ++i) {
                T* object = items[i];
                items[i] = nullptr;
                delete object;
            }
        }
        if (n == 0) {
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
