// MemoryManager: the tracked allocator every variable-size engine allocation goes through.
#pragma once
#include <cstdint>
#include <cstddef>

// The 16 bytes in front of every block handed out.
struct MemoryBlockHeader {
    uint32_t size;   // user bytes (top bit masked off when read)
    uint32_t guard1; // 0xDEADC0DE
    uint32_t guard2; // 0xBAADB00B
    uint32_t reserved;
};
static_assert(sizeof(MemoryBlockHeader) == 16);

// Null for size 0; never null otherwise (a failed allocation ends the process with 255).
void* MemoryManager_Alloc(uint32_t size, const char* file, int line, bool zero);
void MemoryManager_Free(void* p);
// Grows a block (zero-filling what it adds) or returns it unchanged: a block never shrinks.
void* MemoryManager_ReAlloc(void* p, uint32_t size, const char* file, int line);
void* MemoryManager_ReAllocField(void** field, uint32_t size, const char* file, int line);
uint32_t MemoryManager_GetSize(const void* p);
bool MemoryManager_IsBlock(const void* p);
void MemoryManager_DumpTotal();
// Bytes currently handed out.
int64_t MemoryManager_Total();
// A copy of text in a new block; null for null.
char* MemoryManager_StrDup(const char* text, const char* file, int line);

void* Code_AllocMemory(uint32_t size);
void Code_FreeMemory(void* p);

// Out of memory: "Out of Memory!" in a message box captioned "Fatal Memory Error", exit 255.
[[noreturn]] void MemoryManager_OutOfMemory();

#define MM_ALLOC(size, zero) MemoryManager_Alloc((uint32_t)(size), __FILE__, __LINE__, (zero))
#define MM_REALLOC(p, size) MemoryManager_ReAlloc((p), (uint32_t)(size), __FILE__, __LINE__)
#define MM_STRDUP(text) MemoryManager_StrDup((text), __FILE__, __LINE__)
