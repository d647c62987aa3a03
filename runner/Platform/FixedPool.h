// FixedPool: records of one size carved from blocks taken from the system heap, for records
// made and freed by the ten thousand (instances, the nodes of their lists). A record costs its
// size rounded to its alignment: no block header, no allocator bookkeeping, and neighbours
// made one after another lie side by side, so walks over them read memory in order.
//
// A block's pages are touched only as its records are first handed out: taking a record
// neither zeroes nor touches anything beyond it. Freed records go on a free list and are
// handed out again, newest first; when the last live record of the pool is freed every block
// goes back to the system heap. Not counted by the memory manager. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

class FixedPool {
  public:
    // size: bytes of a record; align: a power of two from 8 to 4096 (the stride is the size
    // rounded up to it); perBlock: records per block.
    constexpr FixedPool(uint32_t size, uint32_t align, uint32_t perBlock)
        : m_stride((size + align - 1) & ~(align - 1)), m_align(align), m_perBlock(perBlock) {}
    // Never frees its blocks at exit: records may still be freed by other static objects'
    // destructors after this one would have gone.
    ~FixedPool() = default;
    FixedPool(const FixedPool&) = delete;
    FixedPool& operator=(const FixedPool&) = delete;

    // An uninitialised record; never null (out of memory ends the process as the memory
    // manager does).
    void* Take();
    // Hands a record of this pool back; null is ignored.
    void Give(void* record);

    uint32_t Stride() const { return m_stride; }
    // Records handed out and not given back.
    int64_t Live() const { return m_live; }

  private:
    struct Free {
        Free* next;
    };
    void AddBlock();
    void ReleaseBlocks();

    uint32_t m_stride, m_align, m_perBlock;
    Free* m_free = nullptr;
    uint8_t* m_next = nullptr; // the next record never handed out, in the newest block
    uint8_t* m_end = nullptr;  // the end of the newest block
    void** m_blocks = nullptr; // every block, for their release
    uint32_t m_blockCount = 0, m_blockCapacity = 0;
    int64_t m_live = 0;
};
