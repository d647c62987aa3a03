// LoadSaveFOpen: the in-memory file stream.
#include "Files/Base/LoadSaveFOpen.h"
#include "Files/Base/Common.h"
#include "Files/Base/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <cstring>

namespace {
// Reads and GetChar test this first, so a position past the end, or below zero after a seek, reads
// nothing.
bool Inside(const MemFile* f) { return f->position >= 0 && f->position < f->size; }
} // namespace

MemFile* MemFile_Open(const char* path, const char* mode) {
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadFile(path, &size);
    if (!data) return nullptr;
    auto* f = (MemFile*)MM_ALLOC(sizeof(MemFile), true);
    f->data = data;
    f->size = size;
    f->position = 0;
    // The mark is skipped only for a text mode and a file of at least three bytes; a binary open
    // keeps those bytes as data.
    if (mode && std::strchr(mode, 't') && size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) f->position = 3;
    return f;
}

MemFile* MemFile_FromBytes(const void* bytes, int32_t length) {
    if (length < 0) length = 0;
    auto* f = (MemFile*)MM_ALLOC(sizeof(MemFile), true);
    // One byte longer than the bytes, the same layout LoadSave_ReadFile gives.
    f->data = (uint8_t*)MM_ALLOC(size_t(length) + 1, true);
    if (length) std::memcpy(f->data, bytes, size_t(length));
    f->size = length;
    return f;
}

void MemFile_Close(MemFile* f) {
    if (!f) return;
    MemoryManager_Free(f->data);
    MemoryManager_Free(f);
}

int32_t MemFile_Tell(const MemFile* f) {
    return f->position;
}

int32_t MemFile_Seek(MemFile* f, int32_t offset, int32_t whence) {
    int32_t before = f->position;
    int64_t next = before;
    if (whence == 0) next = offset;
    else if (whence == 1) next = int64_t(before) + offset;
    else if (whence == 2) next = int64_t(f->size) - offset;
    // Kept within int32 so the stored position cannot wrap: a move of 10 from INT32_MAX - 1 stays
    // at INT32_MAX.
    f->position = next > INT32_MAX ? INT32_MAX : next < INT32_MIN ? INT32_MIN : int32_t(next);
    return before;
}

size_t MemFile_Read(void* destination, size_t size, size_t count, MemFile* f) {
    if (!Inside(f) || size == 0 || count == 0) return 0;
    size_t left = size_t(f->size - f->position);
    // Compares count with left / size so that size * count, which could overflow, is never formed.
    // With left 10 and size 4: count 3 gives 3 > 2, so n is 10 (a part item); count 2 gives n 8.
    size_t n = count > left / size ? left : size * count;
    if (n > left) n = left;
    std::memcpy(destination, f->data + f->position, n);
    f->position += int32_t(n);
    return n;
}

int32_t MemFile_GetChar(MemFile* f) {
    int32_t c = Inside(f) ? f->data[f->position] : 255;
    // Stops at INT32_MAX so repeated reads past the end cannot overflow the position.
    if (f->position < INT32_MAX) ++f->position;
    return c;
}

bool MemFile_Eof(const MemFile* f) {
    return f->position >= f->size;
}

bool MemFile_Eoln(const MemFile* f) {
    return MemFile_Eof(f) || (Inside(f) && (f->data[f->position] == '\r' || f->data[f->position] == '\n'));
}

int32_t MemFile_ReadReal(MemFile* f, double* value) {
    *value = 0;
    while (Inside(f) && std::strchr(" \t\n\v\f\r", f->data[f->position]) && f->data[f->position]) ++f->position;
    if (!Inside(f)) return 0;
    // The position moves by the bytes the number took; 0 leaves it on the first byte that is not
    // white space.
    int32_t n = Common_ReadDecimalPrefix((const char*)f->data + f->position, (const char*)f->data + f->size, value);
    f->position += n;
    return n;
}
