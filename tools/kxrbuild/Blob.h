// Blob: one chunk's payload as it is written, with the places that hold file offsets not
// known until every chunk has its place in the file.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kxr {

// What a fixup place receives: the file offset of a byte of some chunk, or of a string's text.
struct Fixup {
    enum Kind { ChunkByte, StringText } kind;
    uint32_t at;    // place in this blob (a u32)
    int chunk;      // ChunkByte: index of the chunk in file order
    uint32_t value; // ChunkByte: byte of that chunk's payload; StringText: string id
};

struct Blob {
    std::vector<uint8_t> bytes;
    std::vector<Fixup> fixups;

    uint32_t Size() const { return uint32_t(bytes.size()); }
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void S32(int32_t v) { U32(uint32_t(v)); }
    void U64(uint64_t v) {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void F32(float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        U32(b);
    }
    void F64(double d) {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        U64(b);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void Align4() {
        while (bytes.size() % 4)
            U8(0);
    }
    void PutU32(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (8 * i));
    }
    // A u32 that becomes the file offset of byte `local` of chunk `chunk`.
    void Offset(int chunk, uint32_t local) {
        fixups.push_back({Fixup::ChunkByte, Size(), chunk, local});
        U32(0);
    }
    void OffsetAt(uint32_t at, int chunk, uint32_t local) {
        fixups.push_back({Fixup::ChunkByte, at, chunk, local});
    }
    // A u32 that becomes the file offset of a string's text (-1: no text, offset 0).
    void Text(int stringId) {
        if (stringId < 0) {
            U32(0);
            return;
        }
        fixups.push_back({Fixup::StringText, Size(), -1, uint32_t(stringId)});
        U32(0);
    }
};

} // namespace kxr
