// MemoryManager: guarded, counted blocks on the system heap.
#include "Platform/MemoryManager.h"
#include "Files/Code/Code_Console.h"
#include "Platform/Platform_Services.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr uint32_t kGuard1 = 0xDEADC0DEu;
constexpr uint32_t kGuard2 = 0xBAADB00Bu;
constexpr uint32_t kSizeMask = 0x7FFFFFFFu;

int64_t g_total = 0;
uint64_t g_allocations = 0;
uint64_t g_failAt = 0; // the allocation number that fails; 0 = none

MemoryBlockHeader* HeaderOf(const void* p) {
    return (MemoryBlockHeader*)((uint8_t*)const_cast<void*>(p) - sizeof(MemoryBlockHeader));
}

// One more allocation: the test seam's failure when it is the one armed, and requests too
// large for the size field are out of memory.
void CountAllocation(uint32_t size) {
    ++g_allocations;
    if (__builtin_expect(g_failAt != 0, 0) && g_allocations == g_failAt) {
        g_failAt = 0;
        MemoryManager_OutOfMemory();
    }
    if (size > kSizeMask) MemoryManager_OutOfMemory();
}

// Growths from this size on have their added pages made resident in one call (a block the
// system heap maps on its own starts about here).
constexpr uint32_t kPopulateFrom = 128 * 1024;

// Makes the whole pages of [from, to) resident and writable now: one system call in place of a
// fault at the first write to each page. Kernels without the request leave them to fault.
void Populate(uint8_t* from, uint8_t* to) {
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t first = (uintptr_t(from) + page - 1) & ~(page - 1), last = uintptr_t(to) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    if (last > first) madvise((void*)first, last - first, MADV_POPULATE_WRITE);
#else
    (void)first;
    (void)last;
#endif
}

void NewHandler() {
    MemoryManager_OutOfMemory();
}

// Before any static object of the program is built (priority 101 is the first a program may
// use), so that no constructor can see `new` return null or throw.
__attribute__((constructor(101))) void InstallAtLoad() {
    MemoryManager_InstallOutOfMemoryHandler();
}
} // namespace

void MemoryManager_InstallOutOfMemoryHandler() {
    std::set_new_handler(NewHandler);
}

void MemoryManager_OutOfMemory() {
    // The message box itself allocates; if that fails too we land here again and can only
    // say it on stderr.
    static std::atomic<bool> entered{false};
    if (entered.exchange(true)) {
        static const char text[] = "Fatal Memory Error: Out of Memory!\n";
        ssize_t ignored = write(2, text, sizeof text - 1);
        (void)ignored;
        std::_Exit(255);
    }
    IO_ShowMessage("Fatal Memory Error", "Out of Memory!");
    std::_Exit(255);
}

// Reads the 8 bytes in front of p, which for a foreign pointer are the system heap's own
// bookkeeping: readable memory, but not ours, so the address checker must not judge it.
__attribute__((no_sanitize("address"))) bool MemoryManager_IsBlock(const void* p) {
    if (!p) return false;
    const MemoryBlockHeader* h = HeaderOf(p);
    return h->guard1 == kGuard1 && h->guard2 == kGuard2;
}

namespace {
// The block whose header stands `offset` bytes into the system heap's block raw (null: out of
// memory), counted; its size bytes zero-filled when asked.
void* MakeBlock(uint8_t* raw, uint32_t offset, uint32_t size, bool zero) {
    if (!raw) MemoryManager_OutOfMemory();
    auto* h = (MemoryBlockHeader*)(raw + offset);
    *h = MemoryBlockHeader{size, kGuard1, kGuard2, offset};
    g_total += size;
    void* p = h + 1;
    if (zero) std::memset(p, 0, size);
    return p;
}
} // namespace

void* MemoryManager_Alloc(uint32_t size, const char*, int, bool zero) {
    if (size == 0) return nullptr;
    CountAllocation(size);
    return MakeBlock((uint8_t*)std::malloc(size_t(size) + sizeof(MemoryBlockHeader)), 0, size, zero);
}

void* MemoryManager_AllocAligned(uint32_t size, uint32_t align, const char* file, int line, bool zero) {
    if (align <= sizeof(MemoryBlockHeader)) return MemoryManager_Alloc(size, file, line, zero);
    if (size == 0) return nullptr;
    CountAllocation(size);
    // The system heap's blocks start on 16 bytes, so align - 16 bytes in front of the header
    // are enough to bring the block to its boundary.
    auto* raw = (uint8_t*)std::malloc(size_t(size) + align);
    uintptr_t at = (uintptr_t(raw) + sizeof(MemoryBlockHeader) + align - 1) & ~uintptr_t(align - 1);
    return MakeBlock(raw, raw ? uint32_t(at - sizeof(MemoryBlockHeader) - uintptr_t(raw)) : 0, size, zero);
}

void MemoryManager_Free(void* p) {
    if (!p) return;
    if (!MemoryManager_IsBlock(p)) {
        std::free(p); // memory some code took from the system heap directly
        return;
    }
    MemoryBlockHeader* h = HeaderOf(p);
    g_total -= h->size & kSizeMask;
    h->guard1 = h->guard2 = 0; // a second free of this block is then no longer taken for ours
    std::free((uint8_t*)h - h->reserved);
}

uint32_t MemoryManager_GetSize(const void* p) {
    if (!p) return 0;
    return HeaderOf(p)->size & kSizeMask;
}

// A pointer handed to a growth that is not ours: its size is unknown, so the process stops.
static void CheckGrownBlock(const void* p, const char* what, const char* file, int line) {
    if (MemoryManager_IsBlock(p)) return;
    TraceConsole->Output("%s: %p is not a block of the memory manager (%s:%d)\n", what, p, file ? file : "?", line);
    std::abort();
}

// p's old bytes moved into a new plain block of size bytes (the rest as it comes); p is freed.
static uint8_t* MoveToNewBlock(void* p, uint32_t old, uint32_t size, const char* file, int line) {
    auto* n = (uint8_t*)MemoryManager_Alloc(size, file, line, false);
    std::memcpy(n, p, old);
    MemoryManager_Free(p);
    return n;
}

void* MemoryManager_ReAlloc(void* p, uint32_t size, const char* file, int line) {
    if (!p) return MemoryManager_Alloc(size, file, line, true);
    CheckGrownBlock(p, "MemoryManager_ReAlloc", file, line);
    uint32_t old = MemoryManager_GetSize(p);
    if (old >= size) return p;
    // A growth that fits the room the system heap gave the block stays in place (counted as
    // the allocation a move would be); any other moves to a new block. (Letting the heap's
    // realloc move or remap large blocks measured slower: fresh pages for every step where a
    // new block reuses freed ones.)
    MemoryBlockHeader* h = HeaderOf(p);
    uint8_t* n = (uint8_t*)p;
    if (h->reserved == 0 && malloc_usable_size(h) >= size_t(size) + sizeof(MemoryBlockHeader)) {
        CountAllocation(size);
        *h = MemoryBlockHeader{size, kGuard1, kGuard2, 0};
        g_total += int64_t(size) - old;
    } else {
        n = MoveToNewBlock(p, old, size, file, line);
    }
    std::memset(n + old, 0, size - old);
    return n;
}

void* MemoryManager_Grow(void* p, uint32_t size, const char* file, int line) {
    if (!p) return MemoryManager_Alloc(size, file, line, false);
    return MemoryManager_GrowReserving(p, size, size, file, line);
}

void* MemoryManager_GrowReserving(void* p, uint32_t size, uint32_t resident, const char* file, int line) {
    uint32_t old = 0;
    uint8_t* n;
    if (!p) {
        n = (uint8_t*)MemoryManager_Alloc(size, file, line, false);
    } else {
        CheckGrownBlock(p, "MemoryManager_Grow", file, line);
        old = MemoryManager_GetSize(p);
        if (old >= size) return p;
        MemoryBlockHeader* h = HeaderOf(p);
        if (h->reserved != 0) { // an aligned block moves to a plain one
            n = MoveToNewBlock(p, old, size, file, line);
        } else {
            CountAllocation(size);
            // The header moves with the block; should it move, its old place no longer reads as ours.
            h->guard1 = h->guard2 = 0;
            auto* grown = (MemoryBlockHeader*)std::realloc(h, size_t(size) + sizeof(MemoryBlockHeader));
            if (!grown) MemoryManager_OutOfMemory();
            *grown = MemoryBlockHeader{size, kGuard1, kGuard2, 0};
            g_total += int64_t(size) - old;
            n = (uint8_t*)(grown + 1);
        }
    }
    if (size >= kPopulateFrom && resident > old) Populate(n + old, n + std::min(resident, size));
    return n;
}

void MemoryManager_MakeResident(void* from, void* to) {
    if (from < to) Populate((uint8_t*)from, (uint8_t*)to);
}

void* MemoryManager_ReAllocField(void** field, uint32_t size, const char* file, int line) {
    *field = MemoryManager_ReAlloc(*field, size, file, line);
    return *field;
}

char* MemoryManager_StrDup(const char* text, const char* file, int line) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* p = (char*)MemoryManager_Alloc(MemoryManager_ArraySize(n, 1), file, line, false);
    std::memcpy(p, text, n);
    return p;
}

uint32_t MemoryManager_ArraySize(size_t count, size_t each) {
    size_t bytes;
    if (__builtin_mul_overflow(count, each, &bytes) || bytes > kSizeMask) MemoryManager_OutOfMemory();
    return (uint32_t)bytes;
}

int64_t MemoryManager_Total() {
    return g_total;
}

void MemoryManager_DumpTotal() {
    TraceConsole->Output("Total memory used = %d(0x%08lx) bytes\n", (int)g_total,
                         (unsigned long)(uint32_t)g_total);
}

uint64_t MemoryManager_AllocationCount() {
    return g_allocations;
}

void MemoryManager_FailAllocation(uint64_t n) {
    g_failAt = n ? g_allocations + n : 0;
}

void* Code_AllocMemory(uint32_t size) {
    return MemoryManager_Alloc(size, __FILE__, __LINE__, false);
}
void Code_FreeMemory(void* p) {
    MemoryManager_Free(p);
}
