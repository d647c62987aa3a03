// MemoryManager: the tracked allocator every variable-size engine allocation goes through.
//
// Each block carries a 16-byte header (size, 0xDEADC0DE, 0xBAADB00B, 0) in front of the
// pointer callers see. Allocation never returns null for a non-zero size: a refused request
// shows "Out of Memory!" and ends the process with 255. The total is a plain integer: the
// manager is for the main thread (worker threads use the system heap directly).
#pragma once
#include <cstddef>
#include <cstdint>

// The 16 bytes in front of every block handed out.
struct MemoryBlockHeader {
    uint32_t size;   // user bytes (top bit masked off when read)
    uint32_t guard1; // 0xDEADC0DE
    uint32_t guard2; // 0xBAADB00B
    uint32_t reserved; // bytes from the system heap's block to this header (MemoryManager_AllocAligned)
};
static_assert(sizeof(MemoryBlockHeader) == 16);

// Null for size 0; never null otherwise. file and line are accepted and not used. Requests
// of 2 GB or more are refused as out of memory (the size field keeps 31 bits, and no such
// block could exist in the 32-bit process this engine was made for).
void* MemoryManager_Alloc(uint32_t size, const char* file, int line, bool zero);
// MemoryManager_Alloc of a block that starts on a multiple of align (a power of two from 16
// to 4096), for records whose fields are grouped by cache line. Counted, freed, grown and
// sized as any other block.
void* MemoryManager_AllocAligned(uint32_t size, uint32_t align, const char* file, int line, bool zero);
// Null is ignored; a pointer without the guard words goes to the system heap's free.
void MemoryManager_Free(void* p);
// Grows a block (in place when the system heap gave it room enough, else moved; zero-filling
// what it adds) or returns it unchanged: a block never shrinks.
// Null gives a new zero-filled block. A pointer that is not a block of the manager stops
// the process (its size is unknown, so nothing safe can be done with it).
void* MemoryManager_ReAlloc(void* p, uint32_t size, const char* file, int line);
// Grows a block for a caller that writes what it adds before reading it: the added bytes
// are left as they come, and the system heap may grow the block in place or move its pages
// instead of copying them. In a growth to 128 KB or more the added pages are made resident at
// once (the caller is to fill them; one system call costs less than a fault per page). Never
// shrinks; null gives a new block. A pointer that is not a block of the manager stops the
// process, as in MemoryManager_ReAlloc.
void* MemoryManager_Grow(void* p, uint32_t size, const char* file, int line);
// MemoryManager_Grow for a block taken large ahead of its use (a store filled from its start
// over time): of the bytes added, only those below `resident` (counted from the block's start)
// are made resident at once; the rest is address space until written, or until
// MemoryManager_MakeResident is asked for it.
void* MemoryManager_GrowReserving(void* p, uint32_t size, uint32_t resident, const char* file, int line);
// Makes the whole pages of [from, to) resident now, ready to be written: one system call in
// place of a fault per page (nothing where the kernel lacks the request).
void MemoryManager_MakeResident(void* from, void* to);
// MemoryManager_ReAlloc of the pointer held in *field, stored back into *field.
void* MemoryManager_ReAllocField(void** field, uint32_t size, const char* file, int line);
// The block's user size; 0 for null.
uint32_t MemoryManager_GetSize(const void* p);
// True when the two guard words in front of p are intact.
bool MemoryManager_IsBlock(const void* p);
// "Total memory used = %d(0x%08lx) bytes\n" on the trace console.
void MemoryManager_DumpTotal();
// Bytes currently handed out.
int64_t MemoryManager_Total();
// A copy of text in a new block; null for null.
char* MemoryManager_StrDup(const char* text, const char* file, int line);
// count * each as a block size; a product that does not fit is out of memory.
uint32_t MemoryManager_ArraySize(size_t count, size_t each);

// Without zero fill; the value and string code's allocator.
void* Code_AllocMemory(uint32_t size);
void Code_FreeMemory(void* p);

// Out of memory: "Out of Memory!" in a message box captioned "Fatal Memory Error", exit 255.
// Installed as the new-handler before any static object is built, so `new` ends the same way.
[[noreturn]] void MemoryManager_OutOfMemory();
// Installs the new-handler; done automatically at load, callable again (idempotent).
void MemoryManager_InstallOutOfMemoryHandler();

// Test seam, compiled into every build (one predictable branch per allocation): counts the
// allocations the manager makes, and can make the Nth allocation from now fail as if the
// system heap had refused it, which takes the out-of-memory path. n = 0 disarms it.
// ReAlloc that grows a block counts as one allocation.
uint64_t MemoryManager_AllocationCount();
void MemoryManager_FailAllocation(uint64_t n);

#define MM_ALLOC(size, zero) MemoryManager_Alloc((uint32_t)(size), __FILE__, __LINE__, (zero))
#define MM_ALLOC_ALIGNED(size, align, zero)                                                                       \
    MemoryManager_AllocAligned((uint32_t)(size), (align), __FILE__, __LINE__, (zero))
#define MM_REALLOC(p, size) MemoryManager_ReAlloc((p), (uint32_t)(size), __FILE__, __LINE__)
#define MM_GROW(p, size) MemoryManager_Grow((p), (uint32_t)(size), __FILE__, __LINE__)
#define MM_GROW_RESERVING(p, size, resident)                                                                      \
    MemoryManager_GrowReserving((p), (uint32_t)(size), (uint32_t)(resident), __FILE__, __LINE__)
#define MM_STRDUP(text) MemoryManager_StrDup((text), __FILE__, __LINE__)
