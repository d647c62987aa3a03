// MemoryManager: guarded, counted blocks on the system heap.
#include "Platform/MemoryManager.h"
#include "Files/Code/Code_Console.h"
#include "dialogs/Dialogs.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t kGuard1 = 0xDEADC0DEu;
constexpr uint32_t kGuard2 = 0xBAADB00Bu;
int64_t g_total = 0;

MemoryBlockHeader* HeaderOf(const void* p) {
    return (MemoryBlockHeader*)((uint8_t*)const_cast<void*>(p) - sizeof(MemoryBlockHeader));
}
} // namespace

void MemoryManager_OutOfMemory() {
    host::Dialog_MessageBox("Fatal Memory Error", "Out of Memory!", host::DialogButtons::Ok);
    std::_Exit(255);
}

bool MemoryManager_IsBlock(const void* p) {
    if (!p) return false;
    const MemoryBlockHeader* h = HeaderOf(p);
    return h->guard1 == kGuard1 && h->guard2 == kGuard2;
}

void* MemoryManager_Alloc(uint32_t size, const char*, int, bool zero) {
    if (size == 0) return nullptr;
    auto* h = (MemoryBlockHeader*)std::malloc(size_t(size) + sizeof(MemoryBlockHeader));
    if (!h) MemoryManager_OutOfMemory();
    *h = MemoryBlockHeader{size, kGuard1, kGuard2, 0};
    g_total += size;
    void* p = h + 1;
    if (zero) std::memset(p, 0, size);
    return p;
}

void MemoryManager_Free(void* p) {
    if (!p) return;
    if (!MemoryManager_IsBlock(p)) {
        std::free(p); // a block some code took from the system heap directly
        return;
    }
    MemoryBlockHeader* h = HeaderOf(p);
    g_total -= h->size & 0x7FFFFFFFu;
    h->guard1 = h->guard2 = 0; // a second free of this block is then no longer taken for ours
    std::free(h);
}

uint32_t MemoryManager_GetSize(const void* p) {
    if (!p) return 0;
    return HeaderOf(p)->size & 0x7FFFFFFFu;
}

void* MemoryManager_ReAlloc(void* p, uint32_t size, const char* file, int line) {
    if (!p) return MemoryManager_Alloc(size, file, line, true);
    if (!MemoryManager_IsBlock(p)) {
        // A caller's error we cannot recover from: the block's size is unknown.
        std::abort();
    }
    uint32_t old = MemoryManager_GetSize(p);
    if (old >= size) return p;
    void* n = MemoryManager_Alloc(size, file, line, true);
    std::memcpy(n, p, old);
    MemoryManager_Free(p);
    return n;
}

void* MemoryManager_ReAllocField(void** field, uint32_t size, const char* file, int line) {
    *field = MemoryManager_ReAlloc(*field, size, file, line);
    return *field;
}

char* MemoryManager_StrDup(const char* text, const char* file, int line) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* p = (char*)MemoryManager_Alloc((uint32_t)n, file, line, false);
    std::memcpy(p, text, n);
    return p;
}

int64_t MemoryManager_Total() { return g_total; }

void MemoryManager_DumpTotal() {
    TraceConsole->Output("Total memory used = %d(0x%08lx) bytes\n", (int)g_total, (unsigned long)(uint32_t)g_total);
}

void* Code_AllocMemory(uint32_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, false); }
void Code_FreeMemory(void* p) { MemoryManager_Free(p); }
