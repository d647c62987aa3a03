// Writer: the shared context, the name tables, and the layout of the chunks in the file.
#include "Writer.h"
#include "Context.h"

#include <cstdlib>
#include <fstream>

namespace kxr {

// A repeated text gets its existing id back, so each distinct text is stored once and ids are
// positions in strings: interning "a", "b", "a" gives 0, 1, 0.
int Context::Intern(const std::string& text) {
    auto it = stringIds.find(text);
    if (it != stringIds.end()) return it->second;
    strings.push_back(text);
    return stringIds[text] = int(strings.size()) - 1;
}

// Reports against the manifest's path and the line's number and always returns false, so callers
// can write return Fail(...) or ok = Fail(...).
bool Context::Fail(const Line& line, const std::string& message) const {
    Error(manifest->path, line.number, message);
    return false;
}

// Reads token i as a whole number; a quoted token counts as missing. A leading minus is stripped
// before strtoull with base 0 and applied afterwards, so "-0x10" gives -16 and "010" gives 8. The
// rest of the token must be used up entirely.
bool Context::Int(const Line& line, size_t i, int64_t& value) const {
    if (i >= line.tokens.size() || line.tokens[i].quoted) return Fail(line, "a number is missing");
    const std::string& t = line.tokens[i].text;
    char* end = nullptr;
    bool negative = !t.empty() && t[0] == '-';
    const char* digits = t.c_str() + (negative ? 1 : 0);
    unsigned long long v = std::strtoull(digits, &end, 0);
    if (end == digits || *end != '\0') return Fail(line, "\"" + t + "\" is not a whole number");
    value = negative ? -int64_t(v) : int64_t(v);
    return true;
}

// As in Int, a quoted token counts as missing. strtod must consume the whole token, so "1.5e3"
// gives 1500 and "1.5x" fails.
bool Context::Real(const Line& line, size_t i, double& value) const {
    if (i >= line.tokens.size() || line.tokens[i].quoted) return Fail(line, "a number is missing");
    const std::string& t = line.tokens[i].text;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0') return Fail(line, "\"" + t + "\" is not a number");
    return true;
}

// Quoted and unquoted tokens are both accepted, unlike Int and Real.
bool Context::Text(const Line& line, size_t i, std::string& value) const {
    if (i >= line.tokens.size()) return Fail(line, "a text is missing");
    value = line.tokens[i].text;
    return true;
}

// An unquoted none gives -1, a known name gives its index, a quoted unknown name fails, and an
// unquoted unknown token is read as a number. A quoted "none" is looked up as an ordinary name.
static bool IndexByName(const Context& ctx, const std::map<std::string, int>& names, const char* kind,
                        const Line& line, size_t i, int64_t& value) {
    if (i >= line.tokens.size()) return ctx.Fail(line, std::string("an ") + kind + " is missing");
    const Token& t = line.tokens[i];
    if (!t.quoted && t.text == "none") {
        value = -1;
        return true;
    }
    auto it = names.find(t.text);
    if (it != names.end()) {
        value = it->second;
        return true;
    }
    if (t.quoted) return ctx.Fail(line, std::string("no ") + kind + " is named \"" + t.text + "\"");
    return ctx.Int(line, i, value);
}

bool Context::ObjectIndex(const Line& line, size_t i, int64_t& value) const {
    return IndexByName(*this, objects, "object", line, i, value);
}
bool Context::RoomIndex(const Line& line, size_t i, int64_t& value) const {
    return IndexByName(*this, rooms, "room", line, i, value);
}

bool Context::SpriteIndex(const Line& line, size_t i, int64_t& value) const {
    return IndexByName(*this, sprites, "sprite", line, i, value);
}

// Reads a kind token and, except for none, the value token after it. i advances past what was
// used, 1 for none and 2 otherwise, so the caller can read the next field. ref is reset first, so
// none leaves the default CodeRef.
bool Context::ParseCodeRef(const Line& line, size_t& i, CodeRef& ref) {
    ref = CodeRef{};
    if (i >= line.tokens.size()) return Fail(line, "a code reference is missing");
    std::string kind = line.tokens[i].text;
    if (kind == "none") {
        ++i;
        return true;
    }
    if (i + 1 >= line.tokens.size()) return Fail(line, "\"" + kind + "\" needs a value");
    const std::string& value = line.tokens[i + 1].text;
    if (kind == "native" || kind == "code") {
        // Native indices follow the order of ReadNatives, and code indices follow the order of
        // CollectNames.
        const auto& table = kind == "native" ? natives : codeEntries;
        auto it = table.find(value);
        if (it == table.end())
            return Fail(line, kind == "native" ? "\"" + value + "\" is not in the native function list"
                                               : "no code entry is named \"" + value + "\"");
        ref.index = it->second;
    } else if (kind == "index") {
        int64_t v;
        if (!Int(line, i + 1, v)) return false;
        // The value is narrowed to int32_t here.
        ref.index = int32_t(v);
    } else if (kind == "text") {
        ref.isText = true;
        // A text reference holds an interned string id instead of an index, and PutCodeRef writes
        // it through blob.Text instead of S32.
        ref.textId = Intern(value);
    } else {
        return Fail(line, "\"" + kind + "\" is not native, code, index, text or none");
    }
    i += 2;
    return true;
}

void Context::PutCodeRef(Blob& blob, const CodeRef& ref) const {
    if (ref.isText)
        blob.Text(ref.textId);
    else
        blob.S32(ref.index);
}

namespace {
// GAME_FUNCTION(name) and GAME_SCRIPT(name) lines, in table order.
bool ReadNatives(Context& ctx) {
    // With no list named, the natives table stays empty and the build goes on.
    const Manifest& m = *ctx.manifest;
    if (m.functionsPath.empty()) return true;
    std::string path = m.functionsPath;
    // A relative path is resolved from the manifest's directory: manifest game/m.txt with list
    // funcs.h opens game/funcs.h. If the manifest path has no slash, the path is kept as given.
    if (path[0] != '/') {
        size_t cut = m.path.rfind('/');
        if (cut != std::string::npos) path = m.path.substr(0, cut + 1) + path;
    }
    std::ifstream in(path);
    if (!in) {
        Error(m.path, 0, "cannot open the native function list " + path);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        // 14 and 12 are the lengths of "GAME_FUNCTION(" and "GAME_SCRIPT(". GAME_SCRIPT is looked
        // for only when the line has no GAME_FUNCTION, and only the first match on a line counts.
        size_t open = line.find("GAME_FUNCTION("), start = open + 14;
        if (open == std::string::npos) {
            open = line.find("GAME_SCRIPT(");
            start = open + 12;
        }
        if (open == std::string::npos) continue;
        size_t close = line.find(')', start);
        if (close == std::string::npos) continue;
        std::string name = line.substr(start, close - start);
        // A repeated name keeps its first index, so indices follow first appearance and have no
        // gaps.
        if (!ctx.natives.count(name)) ctx.natives[name] = int(ctx.natives.size());
    }
    return true;
}

// A TPAG or TXTR section whose one line is "pack": the packed pictures of SPRT and FONT.
bool IsPack(const Block& b) {
    return b.lines.size() == 1 && b.lines[0].tokens.size() == 1 && b.lines[0].tokens[0].text == "pack";
}

// A raw section's tag is its second head token, so "raw ABCD" is tagged ABCD; any other section's
// tag is its first word.
std::string Tag(const Block& b) {
    return b.head.tokens[0].text == "raw" && b.head.tokens.size() > 1 ? b.head.tokens[1].text
                                                                      : b.head.tokens[0].text;
}

// Names that other sections refer to, and the header's format, before any chunk is written.
void CollectNames(Context& ctx) {
    // Runs before any chunk is written, so a section can name an object, room, code entry or
    // sprite defined later in the manifest.
    for (const Block& b : ctx.manifest->chunks) {
        std::string tag = Tag(b);
        std::map<std::string, int>* table = tag == "CODE"   ? &ctx.codeEntries
                                            : tag == "OBJT" ? &ctx.objects
                                            : tag == "ROOM" ? &ctx.rooms
                                                            : nullptr;
        if (tag == "GEN8" || tag == "GEN7" || tag == "GENL") {
            // The format is 13 when the header gives none; a "format N" line overrides it, and the
            // last such line wins.
            ctx.format = 13;
            for (const Line& l : b.lines)
                if (l.tokens.size() == 2 && l.tokens[0].text == "format")
                    ctx.format = std::atoi(l.tokens[1].text.c_str());
        }
        if (tag == "SPRT" && b.head.tokens[0].text != "raw") {
            // Sprites and "none" lines take indices; "palette" and "facts" lines do not.
            int index = 0;
            for (int item : b.order) {
                if (item >= 0)
                    ctx.sprites[b.children[size_t(item)].head.tokens[1].text] = index++;
                else if (b.lines[size_t(-1 - item)].tokens[0].text == "none")
                    ++index;
            }
        }
        if (!table || b.head.tokens[0].text == "raw") continue;
        // Every item of these sections is one index: a named block, or a "none" line.
        int index = 0;
        // Unlike SPRT, every item here takes an index, whether it is a line or an unnamed child,
        // and only named children are recorded.
        for (int item : b.order) {
            if (item >= 0 && b.children[item].head.tokens.size() > 1)
                (*table)[b.children[item].head.tokens[1].text] = index;
            ++index;
        }
    }
}
} // namespace

bool WriteResourceFile(const Manifest& manifest, std::vector<uint8_t>& out) {
    // ctx holds all state shared by the steps of this one build and lives only for this call.
    Context ctx;
    ctx.manifest = &manifest;
    // The name tables must be complete before PrepareArt and the section writers run, since they
    // resolve names through ctx.
    if (!ReadNatives(ctx)) return false;
    CollectNames(ctx);
    if (!PrepareArt(ctx)) return false;
    const auto& chunks = manifest.chunks;
    // There is one blob per chunk, in manifest order, so blob c holds chunk c's payload.
    ctx.blobs.resize(chunks.size());
    // STRG, VARI and FUNC are only noted in the loop. Their contents depend on what every other
    // chunk has interned or referenced, so they are written after it.
    int strg = -1, vari = -1, func = -1;
    for (size_t c = 0; c < chunks.size(); ++c) {
        const Block& b = chunks[c];
        const Line& head = b.head;
        std::string word = head.tokens[0].text;
        int chunk = int(c);
        bool ok = true;
        if (word == "GEN8" || word == "GEN7" || word == "GENL")
            ok = WriteHeader(ctx, b, chunk);
        else if (word == "OPTN")
            ok = WriteOptions(ctx, b, chunk);
        else if (word == "CODE")
            ok = WriteCode(ctx, b, chunk);
        else if (word == "SCPT")
            ok = WriteScripts(ctx, b, chunk);
        else if (word == "PATH")
            ok = WritePaths(ctx, b, chunk);
        else if (word == "TMLN")
            ok = WriteTimeLines(ctx, b, chunk);
        else if (word == "OBJT")
            ok = WriteObjects(ctx, b, chunk);
        else if (word == "ROOM")
            ok = WriteRooms(ctx, b, chunk);
        else if (word == "DBGI")
            ok = WriteDebugInfo(ctx, b, chunk);
        else if (word == "raw")
            ok = WriteRaw(ctx, b, chunk);
        else if (word == "TPAG" && IsPack(b))
            ok = WritePackedPages(ctx, chunk);
        else if (word == "TXTR" && IsPack(b))
            ok = WritePackedTextures(ctx, chunk);
        else if (word == "TPAG")
            ok = WriteTexturePages(ctx, b, chunk);
        else if (word == "TXTR")
            ok = WriteTextures(ctx, b, chunk);
        else if (word == "SPRT")
            ok = WriteSprites(ctx, b, chunk);
        else if (word == "BGND")
            ok = WriteBackgrounds(ctx, b, chunk);
        else if (word == "FONT")
            ok = WriteFonts(ctx, b, chunk);
        else if (word == "SHDR")
            ok = WriteShaders(ctx, b, chunk);
        else if (word == "SOND")
            ok = WriteSounds(ctx, b, chunk);
        else if (word == "AUDO")
            ok = WriteAudio(ctx, b, chunk);
        else if (word == "STRG" && head.tokens.size() == 1)
            strg = chunk;
        else if (word == "VARI" && head.tokens.size() == 1)
            vari = chunk;
        else if (word == "FUNC" && head.tokens.size() == 1)
            func = chunk;
        else
            ok = ctx.Fail(head, "\"" + word + "\" is not a section");
        // The first failing section stops the build.
        if (!ok) return false;
        // A STRG, VARI or FUNC head with extra tokens was not recorded above, so it fails here.
        if ((word == "STRG" && strg != chunk) || (word == "VARI" && vari != chunk) ||
            (word == "FUNC" && func != chunk))
            return ctx.Fail(head, word + " takes no values");
    }
    // These errors point at the first chunk's head, since no single line is at fault.
    if (!ctx.variables.empty() && vari < 0)
        return ctx.Fail(chunks.front().head, "the code names variables: add a VARI line");
    if (!ctx.functions.empty() && func < 0)
        return ctx.Fail(chunks.front().head, "the code calls functions: add a FUNC line");
    // LinkOccurrences runs only after every section writer has filled its blob.
    LinkOccurrences(ctx);
    // Payloads keep every chunk on a 4-byte boundary (raw chunks stay exactly as written).
    for (size_t c = 0; c < chunks.size(); ++c)
        if (chunks[c].head.tokens[0].text != "raw") ctx.blobs[c].Align4();
    if (vari >= 0) WriteReferences(ctx, vari, true);
    if (func >= 0) WriteReferences(ctx, func, false);
    // textAt receives each string id's offset inside the STRG payload, which the string fixups
    // below add to STRG's file offset.
    std::vector<uint32_t> textAt;
    if (strg >= 0)
        WriteStrings(ctx, strg, textAt);
    else if (!ctx.strings.empty())
        return ctx.Fail(chunks.front().head, "the manifest uses texts: add a STRG line");

    // The container: "FORM", its size, then each chunk's tag, size and payload.
    std::vector<uint32_t> payloadAt(chunks.size());
    Blob file;
    file.U32(0x4D524F46); // "FORM"
    // The total size is not known until every chunk is appended, so it is patched below.
    file.U32(0);
    // Each chunk header is 4 tag bytes and a 4-byte size, so payloadAt[c] is the file offset just
    // after them.
    for (size_t c = 0; c < chunks.size(); ++c) {
        std::string tag = Tag(chunks[c]);
        if (tag.size() != 4)
            return ctx.Fail(chunks[c].head, "a chunk tag has four characters: \"" + tag + "\"");
        for (char ch : tag)
            file.U8(uint8_t(ch));
        file.U32(ctx.blobs[c].Size());
        payloadAt[c] = file.Size();
        file.bytes.insert(file.bytes.end(), ctx.blobs[c].bytes.begin(), ctx.blobs[c].bytes.end());
    }
    // The FORM size excludes its own 8 bytes: payloads of 16 and 8 bytes make a 48-byte file, and
    // 40 is stored at offset 4.
    file.PutU32(4, file.Size() - 8);
    for (size_t c = 0; c < chunks.size(); ++c) {
        // Fixups hold offsets within their own payload until now. Each one becomes an absolute
        // file offset, pointing either at a byte in another chunk or at a string's place in STRG.
        for (const Fixup& f : ctx.blobs[c].fixups) {
            uint32_t target = f.kind == Fixup::ChunkByte ? payloadAt[size_t(f.chunk)] + f.value
                                                         : payloadAt[size_t(strg)] + textAt[f.value];
            file.PutU32(payloadAt[c] + f.at, target);
        }
    }
    out = std::move(file.bytes);
    // Success also requires Failed() to be false.
    return !Failed();
}

} // namespace kxr
