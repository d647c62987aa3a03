// Runner_Block: the loaded resource file as one writable block, and the bounded reads every
// chunk reader goes through. Offsets inside the file count from its first byte (the 'F' of
// "FORM") and stay offsets: they are resolved when used, as base + offset with 0 meaning none,
// and never overwritten with pointers. A file from disk is outside input, so nothing is read
// before its place has been checked against the block.
#pragma once
#include <cstdint>

// Little-endian fields at any alignment.
uint16_t ReadU16(const uint8_t* p);
int16_t ReadS16(const uint8_t* p);
uint32_t ReadU32(const uint8_t* p);
int32_t ReadS32(const uint8_t* p);
uint64_t ReadU64(const uint8_t* p);
float ReadF32(const uint8_t* p);
void WriteU32(uint8_t* p, uint32_t value);
void WriteS16(uint8_t* p, int16_t value);

// A chunk tag as the little-endian u32 of its four characters.
constexpr uint32_t ChunkTag(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
           uint32_t(uint8_t(name[3])) << 24;
}

// The loaded file. One zero byte follows the last byte of the file in memory, so a text whose
// offset lies inside the block always ends inside the allocation.
struct ResourceBlock {
    uint8_t* base = nullptr;
    uint32_t size = 0;

    // length bytes from offset lie inside the file.
    bool Holds(uint32_t offset, uint64_t length) const {
        return offset <= size && length <= uint64_t(size) - offset;
    }
    // The byte an offset names; null for 0 and for an offset outside the file.
    uint8_t* Resolve(uint32_t offset) const { return offset != 0 && offset < size ? base + offset : nullptr; }
    const char* Text(uint32_t offset) const { return (const char*)Resolve(offset); }
    uint32_t OffsetOf(const uint8_t* p) const { return uint32_t(p - base); }
};

// One chunk of the container: its tag (also as text) and its payload.
struct ResourceChunk {
    uint32_t tag = 0;
    char name[5] = {};
    uint8_t* payload = nullptr;
    uint32_t size = 0;
};

// Prints "Resource file error: <text>\n" on the trace console and returns false, so that a
// reader can refuse a file with `return Resource_Refuse(...)`.
bool Resource_Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The "FORM" size equals the file size minus 8 (the tag itself is not looked at).
bool Resource_FormSizeMatches(const ResourceBlock& block);
// Resource_FormSizeMatches, refusing a file that fails it with the reason: too short to hold
// the container's header, not a FORM file (neither byte order of the tag), or the size wrong.
bool Resource_CheckForm(const ResourceBlock& block);
// Walks the chunks from the one at *at; false at the end of the file. A chunk whose header
// or payload does not fit in the file sets bad (after its trace line) and ends the walk.
bool Resource_NextChunk(const ResourceBlock& block, uint32_t* at, ResourceChunk* chunk, bool* bad);
// Every chunk lies inside the file, and no tag appears twice.
bool Resource_CheckChunks(const ResourceBlock& block);

// An offset field is usable: 0 (none) or inside the file. what names the field in the
// refusal line.
bool FixupOffset(uint32_t offset, const ResourceBlock& block, const char* what);
// A counted offset list at list, with available bytes from list to the end of its chunk: the
// count and count offsets fit, and every non-zero offset lies inside the file.
bool FixupOffsetList(const uint8_t* list, uint32_t available, const ResourceBlock& block, const char* what);

// The header record ("GEN8", "GEN7" or "GENL") as the start-up and the chunk pass read it.
// Texts point into the loaded block, except the game name, which points to a copy.
struct GameHeader {
    bool present = false;
    uint32_t recordOffset = 0;    // of the record (the chunk's payload) in the file
    uint8_t debuggerDisabled = 1; // 0 starts the remote debugger's server
    uint8_t format = 0;
    const char* fileName = nullptr;
    const char* configName = nullptr;
    const char* gameName = nullptr;    // names the save folder
    const char* displayName = nullptr; // the window caption (format 10 and later)
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t gameId = 0;
    bool compiledCode = false;    // the code is the program's native functions, by index
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    uint64_t field104 = 0;        // format 11 and later; not read
    uint64_t optionBits = ~0ull;  // format 12 and later; bit 2 polls gamepads
    int32_t steamAppId = 0;       // format 13 and later
    uint32_t roomOrderCount = 0;  // read by the chunk pass
    uint32_t roomOrderOffset = 0; // of the first room index in the file
};
extern GameHeader Runner_Header;
