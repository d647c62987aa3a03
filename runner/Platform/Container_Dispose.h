// Container_Dispose: what a container does with a value it lets go of (Hash, SLinkedList).
#pragma once
#include "Platform/MemoryManager.h"

#include <cassert>
#include <type_traits>

// 1 destroys the value as an object (destructor, then its storage); 2 frees it as a
// memory-manager block; any other mode leaves it alone.
enum : int {
    DISPOSE_NONE = 0,
    DISPOSE_DELETE = 1,
    DISPOSE_FREE = 2,
};

template <class T> void Container_Dispose(T* value, int mode) {
    if (!value) return;
    if (mode == DISPOSE_DELETE) {
        if constexpr (std::is_void_v<T>)
            assert(!"an untyped value cannot be destroyed as an object");
        else
            delete value;
    } else if (mode == DISPOSE_FREE) {
        MemoryManager_Free((void*)value);
    }
}
