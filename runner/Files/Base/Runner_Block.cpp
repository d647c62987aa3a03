// Runner_Block: little-endian fields, the chunk walk and the offset checks.
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

// Assembled byte by byte, so the value is the same on any host byte order and p needs no
// alignment.
uint16_t ReadU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
int16_t ReadS16(const uint8_t* p) {
    return int16_t(ReadU16(p));
}
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t ReadS32(const uint8_t* p) {
    return int32_t(ReadU32(p));
}
uint64_t ReadU64(const uint8_t* p) {
    return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32;
}
// The bits are copied rather than the pointer cast, which reinterprets them without breaking
// aliasing rules.
float ReadF32(const uint8_t* p) {
    uint32_t bits = ReadU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
void WriteU32(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}
void WriteS16(uint8_t* p, int16_t value) {
    // Shifted as uint16 so the high byte of a negative value comes out as its two's-complement
    // bits.
    p[0] = uint8_t(uint16_t(value));
    p[1] = uint8_t(uint16_t(value) >> 8);
}

// Always false, so a check can end with return Resource_Refuse(...); text past 511 bytes is cut.
bool Resource_Refuse(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    TraceConsole->Output("Resource file error: %s\n", text);
    return false;
}

bool Resource_FormSizeMatches(const ResourceBlock& block) {
    // The size at offset 4 counts the bytes after the 8-byte header: a 100-byte file needs 92. The
    // short-block test comes first, so size - 8 never wraps.
    return block.base && block.size >= 8 && ReadU32(block.base + 4) == block.size - 8;
}

// When the size matches, it passes as it is. Otherwise the message names the first of three causes
// that holds: too short, neither magic, or a size that differs.
bool Resource_CheckForm(const ResourceBlock& block) {
    if (Resource_FormSizeMatches(block)) return true;
    if (!block.base || block.size < 8) return Resource_Refuse("too short for a FORM file (%u bytes)", block.size);
    if (std::memcmp(block.base, "FORM", 4) != 0 && std::memcmp(block.base, "MROF", 4) != 0)
        return Resource_Refuse("not a FORM file");
    return Resource_Refuse("the FORM size %u does not match the file's %u bytes", ReadU32(block.base + 4),
                           block.size);
}

// False with *bad unset once at reaches the end; false with *bad set for a header or payload that
// overruns. The tag and name are the same four bytes, one as a little-endian number, one as text.
bool Resource_NextChunk(const ResourceBlock& block, uint32_t* at, ResourceChunk* chunk, bool* bad) {
    *bad = false;
    if (*at >= block.size) return false;
    if (!block.Holds(*at, 8)) {
        *bad = true;
        return Resource_Refuse("a chunk header at %u runs past the end of the file", *at);
    }
    const uint8_t* head = block.base + *at;
    chunk->tag = ReadU32(head);
    std::memcpy(chunk->name, head, 4);
    chunk->name[4] = '\0';
    chunk->size = ReadU32(head + 4);
    if (!block.Holds(*at + 8, chunk->size)) {
        *bad = true;
        return Resource_Refuse("chunk %s at %u (%u bytes) runs past the end of the file", chunk->name, *at,
                               chunk->size);
    }
    chunk->payload = block.base + *at + 8;
    *at += 8 + chunk->size;
    return true;
}

bool Resource_CheckChunks(const ResourceBlock& block) {
    // Chunks start after the FORM header's magic and size.
    uint32_t at = 8;
    ResourceChunk chunk;
    bool bad = false;
    // Each reader fills its registry from index 0: a second chunk of one tag would read its
    // entries over (or beside) the first one's.
    std::unordered_map<uint32_t, uint32_t> seen; // tag -> where its chunk starts
    // start holds each chunk's offset before Resource_NextChunk moves at past it.
    for (uint32_t start = at; Resource_NextChunk(block, &at, &chunk, &bad); start = at) {
        auto [first, added] = seen.emplace(chunk.tag, start);
        if (!added)
            return Resource_Refuse("chunk %s at %u repeats the one at %u", chunk.name, start, first->second);
    }
    // The walk stops at the end or at an overrunning chunk; bad says which.
    return !bad;
}

bool FixupOffset(uint32_t offset, const ResourceBlock& block, const char* what) {
    // Only the offset itself is checked to lie in the block, not anything that starts there.
    if (offset < block.size) return true;
    return Resource_Refuse("%s: offset %u lies outside the file", what, offset);
}

bool FixupOffsetList(const uint8_t* list, uint32_t available, const ResourceBlock& block, const char* what) {
    if (available < 4) return Resource_Refuse("%s: the list has no count", what);
    uint32_t count = ReadU32(list);
    // The list is a count, then that many 4-byte offsets. The product is formed in 64 bits: a
    // count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
    if (uint64_t(count) * 4 > available - 4)
        return Resource_Refuse("%s: %u entries do not fit in %u bytes", what, count, available - 4);
    for (uint32_t i = 0; i < count; ++i)
        if (!FixupOffset(ReadU32(list + 4 + 4 * i), block, what)) return false;
    return true;
}

GameHeader Runner_Header;
