// Font_Services: the registry of the resource file's fonts.
#include "Files/Font/Font_Services.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Files/Runner/Runner_Block.h"
#include "Files/Runner/Runner_Format.h"
#include "Platform/MemoryManager.h"

#include <algorithm>

namespace {
// This registry keeps loaded fonts only; glyphs stay in the file and are read when asked for.
ResourceRegistry<CFontQV> g_fonts;
uint16_t g_table[256];
bool g_haveTable = false;

// Record fields in file order.
enum : uint32_t {
    // kFirstWord packs the first code in the low 16 bits, the charset in bits 16 to 23 and the
    // antialias plus one in the top byte.
    kName = 0, kFace = 4, kSize = 8, kBold = 12, kItalic = 16, kFirstWord = 20, kLast = 24, kPageItem = 28,
    kScaleX = 32, kScaleY = 36, kGlyphCount = 40, kGlyphs = 44,
};
constexpr uint32_t kGlyphSize = 16, kTableBytes = 512;

FontGlyph ReadGlyph(const uint8_t* p) {
    // The eight words are read in the struct's order; code and reserved are unsigned, the other
    // six signed.
    return FontGlyph{ReadU16(p),      ReadS16(p + 2),  ReadS16(p + 4),  ReadS16(p + 6),
                     ReadS16(p + 8),  ReadS16(p + 10), ReadS16(p + 12), ReadU16(p + 14)};
}

// The file the fonts were read from (glyphs are read from it as they are needed).
ResourceBlock g_block;

const ResourceBlock& Block() {
    return g_block;
}
} // namespace

// Binary search over the glyph pointer list at glyphList: each probe reads a pointer, then the
// 16-byte glyph it points at. With codes 32, 65, 97 and code 97: mid 1 gives 65, lo becomes 2, mid
// 2 matches. With no glyphs hi is -1 and the loop never runs.
bool CFontQV::FindGlyph(int32_t code, FontGlyph* out) const {
    const ResourceBlock& block = Block();
    int32_t lo = 0, hi = glyphCount - 1;
    while (hi >= lo) {
        int32_t mid = lo + (hi - lo) / 2;
        FontGlyph g = ReadGlyph(block.base + ReadU32(block.base + glyphList + 4 * uint32_t(mid)));
        if (g.code == code) {
            // out may be null to test only whether the glyph exists.
            if (out) *out = g;
            return true;
        }
        if (code < g.code)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return false;
}

int32_t CFontQV::GlyphAdvance(int32_t code) const {
    FontGlyph g;
    if (FindGlyph(code, &g)) return g.advance;
    if (glyphCount <= 0) return 0;
    const ResourceBlock& block = Block();
    // The first pointer in the list is the lowest code, since Font_Load refuses glyphs out of
    // rising order.
    return ReadGlyph(block.base + ReadU32(block.base + glyphList)).advance;
}

void Font_Clear() {
    g_fonts.Clear();
    g_haveTable = false;
    g_block = ResourceBlock{};
}

void Font_FreeAll() {
    Font_Clear();
}

// Loaded fonts here make no textures, so there is nothing to set up.
void Font_InitTextures() {}

bool Font_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block) {
    Font_Clear();
    uint32_t count = ReadU32(payload);
    if (uint64_t(count) * 4 + 4 + kTableBytes > size)
        return Resource_Refuse("the FONT chunk has no room for its character table");
    for (uint32_t c = 0; c < 256; ++c)
        g_table[c] = ReadU16(payload + size - kTableBytes + 2 * c);
    g_haveTable = true;
    g_block = block;
    g_fonts.Grow(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = ReadU32(payload + 4 + 4 * i);
        if (record == 0) continue;
        if (!block.Holds(record, kGlyphs)) return Resource_Refuse("font %u: the record runs past the end", i);
        const uint8_t* p = block.base + record;
        uint32_t glyphs = ReadU32(p + kGlyphCount), item = ReadU32(p + kPageItem);
        if (glyphs > 0xFFFF || !block.Holds(record + kGlyphs, uint64_t(glyphs) * 4))
            return Resource_Refuse("font %u: %u glyphs run past the end", i, glyphs);
        if (!FixupOffset(ReadU32(p + kName), block, "font name") || !FixupOffset(ReadU32(p + kFace), block, "font face"))
            return false;
        if (item != 0 && !block.Holds(item, kPageItemSize)) return Resource_Refuse("font %u: its page item runs past the end", i);
        // lineHeight ends as the tallest glyph: heights 12, 15 and 9 give 15.
        int32_t lineHeight = 0, lastCode = -1;
        for (uint32_t g = 0; g < glyphs; ++g) {
            uint32_t at = ReadU32(p + kGlyphs + 4 * g);
            if (!block.Holds(at, kGlyphSize) || at == 0)
                return Resource_Refuse("font %u: glyph %u is not inside the file", i, g);
            FontGlyph gl = ReadGlyph(block.base + at);
            // The glyph search needs the codes in rising order.
            if (int32_t(gl.code) <= lastCode) return Resource_Refuse("font %u: glyph %u is out of order", i, g);
            lastCode = gl.code;
            lineHeight = std::max<int32_t>(lineHeight, gl.height);
        }
        auto* f = new CFontQV;
        f->face = block.Text(ReadU32(p + kFace));
        f->size = ReadS32(p + kSize);
        f->bold = ReadU32(p + kBold) != 0;
        f->italic = ReadU32(p + kItalic) != 0;
        uint32_t word = ReadU32(p + kFirstWord);
        // A zero byte leaves the default charset. For the word 0x02010020 the first code is 32,
        // the charset 1 and the antialias 1.
        if ((word >> 16) & 0xFF) f->charset = (word >> 16) & 0xFF;
        // The top byte stores antialias plus one, so zero keeps the default.
        if (word >> 24) f->antialias = (word >> 24) - 1;
        f->first = int32_t(word & 0xFFFF);
        f->last = ReadS32(p + kLast);
        f->pageItem = item;
        // The picture's size is read from the page item only when the record names one; otherwise
        // both stay 0.
        if (item) {
            f->imageWidth = ReadS16(block.base + item + kPageItemWidth);
            f->imageHeight = ReadS16(block.base + item + kPageItemHeight);
        }
        f->scaleX = ReadF32(p + kScaleX);
        f->scaleY = ReadF32(p + kScaleY);
        f->glyphCount = int32_t(glyphs);
        // The font keeps only where the glyph pointer list lies; FindGlyph reads the glyphs from
        // g_block as needed.
        f->glyphList = record + kGlyphs;
        f->lineHeight = lineHeight;
        const char* name = block.Text(ReadU32(p + kName));
        g_fonts.Set(int32_t(i), f, name ? name : "");
    }
    return true;
}

int32_t Font_Find(const char* name) {
    return g_fonts.Find(name);
}

CFontQV* Font_Data(int32_t index) {
    return g_fonts.Data(index);
}

bool Font_Exists(int32_t index) {
    return g_fonts.Exists(index);
}

const char* Font_Name(int32_t index) {
    return g_fonts.Name(index);
}

int32_t Font_Count() {
    return g_fonts.Count();
}

int32_t Font_CharacterCode(int32_t c) {
    return g_haveTable && c >= 0 && c < 256 ? g_table[c] : c;
}

// Until the overlay font image is built every cell is empty.
const uint8_t DebugFontTable[105][4] = {};
