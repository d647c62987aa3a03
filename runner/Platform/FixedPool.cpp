// FixedPool: see the header.
#include "Platform/FixedPool.h"
#include "Platform/MemoryManager.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

void FixedPool::AddBlock() {
    if (m_blockCount == m_blockCapacity) {
        uint32_t capacity = m_blockCapacity ? 2 * m_blockCapacity : 16;
        auto* grown = (void**)std::realloc(m_blocks, capacity * sizeof(void*));
        if (!grown) MemoryManager_OutOfMemory();
        m_blocks = grown;
        m_blockCapacity = capacity;
    }
    size_t bytes = size_t(m_stride) * m_perBlock;
    void* block = std::aligned_alloc(m_align, bytes);
    if (!block) MemoryManager_OutOfMemory();
    // Nothing of a block is valid until it is handed out: a stray access to a record past the
    // last one made shows as an error under the address sanitiser.
    POOL_POISON(block, bytes);
    m_blocks[m_blockCount++] = block;
    m_next = (uint8_t*)block;
    m_end = m_next + bytes;
}

void FixedPool::ReleaseBlocks() {
    for (uint32_t i = 0; i < m_blockCount; ++i) {
        POOL_UNPOISON(m_blocks[i], size_t(m_stride) * m_perBlock);
        std::free(m_blocks[i]);
    }
    std::free(m_blocks);
    m_blocks = nullptr;
    m_blockCount = m_blockCapacity = 0;
    m_free = nullptr;
    m_next = m_end = nullptr;
}

void* FixedPool::Take() {
    void* record;
    if (m_free) {
        POOL_UNPOISON(m_free, sizeof(Free));
        record = m_free;
        m_free = m_free->next;
    } else {
        if (m_next == m_end) AddBlock();
        record = m_next;
        m_next += m_stride;
    }
    POOL_UNPOISON(record, m_stride);
    ++m_live;
    return record;
}

void FixedPool::Give(void* record) {
    if (!record) return;
    if (--m_live == 0) {
        ReleaseBlocks();
        return;
    }
    auto* f = (Free*)record;
    f->next = m_free;
    m_free = f;
    // A freed record read or written through a stale pointer shows as an error under the
    // address sanitiser.
    POOL_POISON(record, m_stride);
}
