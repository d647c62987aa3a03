// VCL: the text holder's trimmed assignment.
#include "Files/Base/VCL.h"
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <cstring>

namespace {
bool IsBlank(char c) { return uint8_t(c) <= 32; }
} // namespace

void VCL_SetTrimmed(TextHolder* holder, const char* text) {
    if (!text) {
        MemoryManager_Free(holder->text);
        holder->text = nullptr;
        return;
    }
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    size_t n = size_t(end - begin);
    if (n == 0) {
        MemoryManager_Free(holder->text);
        holder->text = (char*)MM_ALLOC(1, true);
        return;
    }
    // Moved, not copied: text may lie inside the holder's block, which is then large enough.
    if (MemoryManager_GetSize(holder->text) < n + 1) {
        char* block = (char*)MM_ALLOC(MemoryManager_ArraySize(n + 1, 1), false);
        std::memcpy(block, begin, n);
        MemoryManager_Free(holder->text);
        holder->text = block;
    } else {
        std::memmove(holder->text, begin, n);
    }
    holder->text[n] = '\0';
}
