// Font_Main: the font registry: the resource file's fonts, fonts made at run time from a face
// or a sprite, and the character table sprite fonts map their frames through.
#include "Files/Font/Font_Services.h"
#include "Files/Code/Code_Value.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_Format.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cstdio>

namespace {
// Holds every font, loaded or made at run time; indices are the script's font indices.
ResourceRegistry<CFontQV> g_fonts;
// The 256 codes read from the last 512 bytes of the FONT chunk; g_haveTable tells
// Font_CharacterCode whether to map through them.
uint16_t g_table[256];
bool g_haveTable = false;
// The file the fonts were read from: a resource font's page item is read from it when drawn.
ResourceBlock g_block;

// Byte offsets inside a FONT record; the glyph pointer list starts at kGlyphs, so a record needs
// at least 44 bytes before its list.
enum : uint32_t { kName = 0, kFace = 4, kPageItem = 28, kGlyphCount = 40, kGlyphs = 44 };
// A glyph is eight 16-bit words; the table is 256 codes of two bytes each.
constexpr uint32_t kGlyphSize = 16, kTableBytes = 512;

int32_t AddNew(CFontQV* font) {
    char name[32];
    // The name uses the count before adding: with five fonts registered the new one is named
    // "__newfont5".
    std::snprintf(name, sizeof name, "__newfont%d", g_fonts.Count());
    return g_fonts.Add(font, name);
}

// The slot takes font, keeping its name.
bool Put(int32_t index, CFontQV* font) {
    if (index < 0 || index >= g_fonts.Count()) {
        // An out-of-range index deletes the font handed in, so the caller gives up the font either
        // way.
        delete font;
        return false;
    }
    // A slot emptied earlier has no name to keep.
    char* name = g_fonts.Exists(index) ? MM_STRDUP(g_fonts.Name(index)) : nullptr;
    g_fonts.Set(index, font, name);
    MemoryManager_Free(name);
    return true;
}

// The UTF-8 map of frames first, first + 1, ... (through the table when asked).
char* SpriteMap(int32_t sprite, int32_t first, bool throughTable) {
    CSprite* s = Sprite_Data(sprite);
    int32_t n = s ? s->numFrames : 0;
    // Three bytes a frame covers the longest UTF-8 form of a 16-bit code, plus one for the
    // terminator: ten frames take 31 bytes; a missing sprite gives an empty map.
    char* map = (char*)MM_ALLOC(size_t(n > 0 ? n : 0) * 3 + 1, true);
    char* w = map;
    for (int32_t i = 0; i < n; ++i) {
        int32_t c = first + i;
        // With throughTable, code c goes through Font_CharacterCode: first 32 makes frame 0 draw
        // g_table[32] once a table is loaded.
        Utf8_Encode(&w, uint16_t(throughTable ? Font_CharacterCode(c) : c));
    }
    *w = 0;
    return map;
}

CFontQV* SpriteFont(int32_t sprite, const char* map, bool proportional, int32_t separation) {
    auto* f = new CFontQV;
    f->InitFromSprite(sprite, map, proportional, separation);
    return f;
}

CFontQV* FaceFont(const char* face, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
    auto* f = new CFontQV;
    f->InitFromFace(face, size, bold, italic, first, last);
    return f;
}
} // namespace

void Font_Clear() {
    g_fonts.Clear();
    g_haveTable = false;
    g_block = ResourceBlock{};
}

// Textures are freed before the clear, because Font_FreeTextures walks the fonts that Font_Clear
// removes.
void Font_FreeAll() {
    Font_FreeTextures();
    Font_Clear();
}

void Font_InitTextures() {
    for (int32_t i = 0; i < g_fonts.Count(); ++i)
        if (CFontQV* f = g_fonts.Data(i)) f->InitTexture();
}

void Font_FreeTextures() {
    for (int32_t i = 0; i < g_fonts.Count(); ++i)
        if (CFontQV* f = g_fonts.Data(i)) f->FreeTexture();
}

bool Font_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    Font_Clear();
    uint32_t count = ReadU32(payload);
    // The product is taken in 64 bits so a huge count cannot wrap past the size check; the chunk
    // is the count, count record offsets, and the table at its end.
    if (uint64_t(count) * 4 + 4 + kTableBytes > size)
        return Resource_Refuse("the FONT chunk has no room for its character table");
    for (uint32_t c = 0; c < 256; ++c)
        g_table[c] = ReadU16(payload + size - kTableBytes + 2 * c);
    g_haveTable = true;
    g_block = block;
    g_fonts.Grow(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = ReadU32(payload + 4 + 4 * i);
        // A zero offset leaves that slot empty.
        if (record == 0) continue;
        if (!block.Holds(record, kGlyphs)) return Resource_Refuse("font %u: the record runs past the end", i);
        const uint8_t* p = block.base + record;
        uint32_t glyphs = ReadU32(p + kGlyphCount), item = ReadU32(p + kPageItem);
        // The glyph count is capped at 0xFFFF and its pointer list must fit inside the block.
        if (glyphs > 0xFFFF || !block.Holds(record + kGlyphs, uint64_t(glyphs) * 4))
            return Resource_Refuse("font %u: %u glyphs run past the end", i, glyphs);
        if (!FixupOffset(ReadU32(p + kName), block, "font name") || !FixupOffset(ReadU32(p + kFace), block, "font face"))
            return false;
        if (item != 0 && !block.Holds(item, kPageItemSize)) return Resource_Refuse("font %u: its page item runs past the end", i);
        int32_t lastCode = -1;
        for (uint32_t g = 0; g < glyphs; ++g) {
            uint32_t at = ReadU32(p + kGlyphs + 4 * g);
            // A zero glyph offset is refused along with one that falls outside the block.
            if (!block.Holds(at, kGlyphSize) || at == 0)
                return Resource_Refuse("font %u: glyph %u is not inside the file", i, g);
            // The glyph search needs the codes in rising order.
            int32_t code = ReadU16(block.base + at);
            // The order must rise strictly, so a repeated code is refused too: codes 32, 33, 33
            // fail at the third glyph.
            if (code <= lastCode) return Resource_Refuse("font %u: glyph %u is out of order", i, g);
            lastCode = code;
        }
        auto* f = new CFontQV;
        // The font is handed g_block, the registry's own copy set above, not the caller's block.
        f->LoadFromChunk(record, g_block);
        const char* name = block.Text(ReadU32(p + kName));
        g_fonts.Set(int32_t(i), f, name ? name : "");
    }
    return true;
}

int32_t Font_Find(const char* name) { return g_fonts.Find(name); }
CFontQV* Font_Data(int32_t index) { return g_fonts.Data(index); }
bool Font_Exists(int32_t index) { return g_fonts.Exists(index); }
const char* Font_Name(int32_t index) { return g_fonts.Name(index); }
int32_t Font_Count() { return g_fonts.Count(); }

int32_t Font_CharacterCode(int32_t c) {
    // Codes outside 0..255, or any code before a table is loaded, pass through unchanged.
    return g_haveTable && c >= 0 && c < 256 ? g_table[c] : c;
}

int32_t Font_AddFace(const char* face, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
    return AddNew(FaceFont(face, size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    char* map = SpriteMap(sprite, first, true);
    int32_t index = AddNew(SpriteFont(sprite, map, proportional, separation));
    // The map is freed once the font has been built and added.
    MemoryManager_Free(map);
    return index;
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation) {
    return AddNew(SpriteFont(sprite, map, proportional, separation));
}

bool Font_Replace(int32_t index, const char* face, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last) {
    // The index is checked before the font is built, so an out-of-range index builds nothing.
    if (index < 0 || index >= g_fonts.Count()) return false;
    return Put(index, FaceFont(face, size, bold, italic, first, last));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    if (index < 0 || index >= g_fonts.Count()) return false;
    // Unlike Font_AddSprite, the map here uses the plain codes, not the character table.
    char* map = SpriteMap(sprite, first, false);
    bool ok = Put(index, SpriteFont(sprite, map, proportional, separation));
    MemoryManager_Free(map);
    return ok;
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation) {
    if (index < 0 || index >= g_fonts.Count()) return false;
    return Put(index, SpriteFont(sprite, map, proportional, separation));
}

bool Font_Delete(int32_t index) {
    return g_fonts.Delete(index);
}
