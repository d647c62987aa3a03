// LoadSaveFOpen: MemFile, a read-only stream over a whole file held in memory. The text-file
// reads and the binary reads of mode 0 go through it. Its position may pass the end (or, by a
// seek, fall below 0): reads there give nothing.
#pragma once
#include <cstddef>
#include <cstdint>

struct MemFile {
    uint8_t* data; // the whole file (memory-manager block), owned
    int32_t size;
    int32_t position;
};

// The file at path read whole. The path is one the caller has mapped already (a script's name
// never reaches here unmapped). A mode holding 't' skips a leading UTF-8 byte-order mark.
// Null when unreadable.
MemFile* MemFile_Open(const char* path, const char* mode);
// A stream over a copy of length bytes (never null).
MemFile* MemFile_FromBytes(const void* bytes, int32_t length);
void MemFile_Close(MemFile* f);
int32_t MemFile_Tell(const MemFile* f);
// whence 0: to offset; 1: by offset; 2: to size - offset; others: no move. Not clamped.
// Gives the position before the move.
int32_t MemFile_Seek(MemFile* f, int32_t offset, int32_t whence);
// Copies up to size * count bytes; gives the number of bytes copied.
size_t MemFile_Read(void* destination, size_t size, size_t count, MemFile* f);
// The next byte, or 255 outside the data; the position moves by one either way.
int32_t MemFile_GetChar(MemFile* f);
bool MemFile_Eof(const MemFile* f);
// At the end, or on a CR or LF.
bool MemFile_Eoln(const MemFile* f);
// Skips white space, then reads the longest decimal number into *value (0 when none): the
// number of bytes the number took.
int32_t MemFile_ReadReal(MemFile* f, double* value);
