// Font_Services: the font registry as the rest of the runner reads it: the fonts of the
// resource file's "FONT" chunk and its character table. A loaded font's glyph records and
// picture stay in the resource file (the glyphs as file offsets, the picture as a page item).
#pragma once
#include <cstdint>

struct ResourceBlock;

// One glyph as the file carries it (eight 16-bit words).
struct FontGlyph {
    uint16_t code;
    int16_t x, y, width, height, advance, offset;
    uint16_t reserved;
};

// A font of the resource file.
class CFontQV {
  public:
    const char* face = nullptr; // in the resource file; null for none
    int32_t size = 12;
    bool bold = false, italic = false;
    uint32_t charset = 0, antialias = 0;
    int32_t first = 32, last = 128;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t pageItem = 0;    // file offset of its "TPAG" record, 0 for none
    int32_t imageWidth = 0, imageHeight = 0; // the page item's size on the page
    int32_t glyphCount = 0;
    uint32_t glyphList = 0;   // file offset of glyphCount glyph-record offsets, sorted by code
    int32_t lineHeight = 0;   // the largest glyph height

    // The glyph of a code (binary search), false when the font has none.
    bool FindGlyph(int32_t code, FontGlyph* out) const;
    // A glyph's advance; a code without a glyph takes the lowest code's advance.
    int32_t GlyphAdvance(int32_t code) const;
};

// Before the resource file is read, and at exit.
void Font_Clear();
void Font_FreeAll();
void Font_InitTextures();
// The "FONT" chunk reader: a font per entry at its index (a null entry leaves the slot
// empty) and the character table of the chunk's last 512 bytes; false, with the reason on
// the trace console, for a record or glyph outside the file.
bool Font_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// The first index of that name, -1 when none.
int32_t Font_Find(const char* name);
bool Font_Exists(int32_t index);
CFontQV* Font_Data(int32_t index);
// The slot's name, "<undefined>" when no font is there.
const char* Font_Name(int32_t index);
int32_t Font_Count();
// The code point character code c (0 to 255) stands for in the loaded table; c itself
// without a table or outside 0 to 255.
int32_t Font_CharacterCode(int32_t c);

// The cells {x, y, width, height} of characters 32 to 136 (entry code - 32) on the 256 x 128
// overlay font image, which the debug overlay and the default font draw from.
extern const uint8_t DebugFontTable[105][4];
