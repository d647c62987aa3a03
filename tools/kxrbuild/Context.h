// Context: what the chunk writers share while one file is built: the names that can be
// referred to, the string pool, the code's variable and function occurrences, and the
// chunk payloads in file order.
#pragma once
#include "Art.h"
#include "Blob.h"
#include "Manifest.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kxr {

// A compiled-code reference: a code index, or the offset of a code text.
struct CodeRef {
    bool isText = false;
    int32_t index = -1;
    int textId = -1;
};

// An operand that VARI or FUNC binds: the instruction word's place in the CODE payload.
struct Occurrence {
    std::string name;
    uint32_t word;
    uint32_t flags; // variables: bits 29 to 31 of the operand
};

struct Context {
    const Manifest* manifest = nullptr;
    int format = 0; // the header's format version (0 without a header)
    std::map<std::string, int> natives, codeEntries, objects, rooms, sprites;
    std::vector<std::string> strings;
    std::map<std::string, int> stringIds;
    std::vector<Occurrence> variables, functions;
    std::vector<Blob> blobs; // one per chunk, in file order
    int codeChunk = -1;
    ArtState art;

    int Intern(const std::string& text);

    // Messages name the manifest and the line.
    bool Fail(const Line& line, const std::string& message) const;
    // Token i of a line as a number; false (with a message) when it is missing or not one.
    bool Int(const Line& line, size_t i, int64_t& value) const;
    bool Real(const Line& line, size_t i, double& value) const;
    bool Text(const Line& line, size_t i, std::string& value) const;
    // An object or room by name or number.
    bool ObjectIndex(const Line& line, size_t i, int64_t& value) const;
    bool RoomIndex(const Line& line, size_t i, int64_t& value) const;
    bool SpriteIndex(const Line& line, size_t i, int64_t& value) const;
    // "native NAME", "code NAME", "index N", "text "..."" or "none" from token i on; i moves
    // past it.
    bool ParseCodeRef(const Line& line, size_t& i, CodeRef& ref);
    void PutCodeRef(Blob& blob, const CodeRef& ref) const;
};

// The chunk writers (Chunks.cpp, Code.cpp): each fills ctx.blobs[chunk].
bool WriteHeader(Context& ctx, const Block& block, int chunk);
bool WriteOptions(Context& ctx, const Block& block, int chunk);
bool WriteScripts(Context& ctx, const Block& block, int chunk);
bool WritePaths(Context& ctx, const Block& block, int chunk);
bool WriteTimeLines(Context& ctx, const Block& block, int chunk);
bool WriteObjects(Context& ctx, const Block& block, int chunk);
bool WriteRooms(Context& ctx, const Block& block, int chunk);
bool WriteDebugInfo(Context& ctx, const Block& block, int chunk);
bool WriteRaw(Context& ctx, const Block& block, int chunk);
bool WriteTexturePages(Context& ctx, const Block& block, int chunk);
bool WriteTextures(Context& ctx, const Block& block, int chunk);
bool WriteCode(Context& ctx, const Block& block, int chunk);
bool WriteSounds(Context& ctx, const Block& block, int chunk);
bool WriteAudio(Context& ctx, const Block& block, int chunk);
bool WriteSprites(Context& ctx, const Block& block, int chunk);
bool WriteBackgrounds(Context& ctx, const Block& block, int chunk);
bool WriteFonts(Context& ctx, const Block& block, int chunk);
bool WriteShaders(Context& ctx, const Block& block, int chunk);
// TPAG and TXTR of the packed pictures ("pack" as the section's one line).
bool WritePackedPages(Context& ctx, int chunk);
bool WritePackedTextures(Context& ctx, int chunk);
// Starts a counted offset list of count entries (zeros for now); returns the place of the
// first entry.
uint32_t StartOffsetList(Blob& blob, size_t count);
// A relative path counts from the manifest's folder.
std::string ManifestRelative(const Context& ctx, std::string path);
// A TXTR list of n entries {u32 flags; u32 image offset} (zeros for now); the entries' places.
std::vector<uint32_t> StartTextureEntries(Blob& blob, int chunk, size_t n);
// Appends a file's bytes; a relative path counts from the manifest's folder.
bool AppendFile(Context& ctx, const Line& line, std::string path, Blob& blob);
// After every other chunk: the occurrence chains (patched into CODE), VARI, FUNC, STRG.
void LinkOccurrences(Context& ctx);
void WriteReferences(Context& ctx, int chunk, bool variables);
void WriteStrings(Context& ctx, int chunk, std::vector<uint32_t>& textAt);

} // namespace kxr
