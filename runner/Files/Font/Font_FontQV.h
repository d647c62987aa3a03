// Font_FontQV: one font: its glyphs sorted by character code and the picture that holds their
// images (an item on a texture page, a texture of its own, or the frames of a sprite). It finds
// glyphs, measures a line and draws one line of UTF-16 text in four forms.
#pragma once
#include "Files/Font/Font_DebugTable.h"
#include "Files/Graphics/Graphics_TextureTable.h"

#include <cstdint>

struct ResourceBlock;

// One glyph, eight 16-bit words as the resource file stores them.
struct FontGlyph {
    uint16_t code;
    int16_t x, y;   // the cell's top-left corner in the glyph picture (0 in a sprite font)
    int16_t width;  // cell width; in a sprite font, the frame that draws the character
    int16_t height; // cell height
    int16_t advance, offset;
    uint16_t reserved;
};
static_assert(sizeof(FontGlyph) == 16);


class CFontQV {
  public:
    CFontQV();
    virtual ~CFontQV();
    CFontQV(const CFontQV&) = delete;
    CFontQV& operator=(const CFontQV&) = delete;

    // A FONT record at offset record of the loaded file (already checked by the chunk reader).
    bool LoadFromChunk(uint32_t record, const ResourceBlock& block);
    // A font from a face: no glyphs are made from faces, so the font stays empty.
    void InitFromFace(const char* face, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
    // Frame i of the sprite draws the i-th character of the UTF-8 map; a space is added when
    // the map has none.
    void InitFromSprite(int32_t sprite, const char* map, bool proportional, int32_t separation);
    // Glyph k is code first + k with cell k of the table, drawn from the texture slot given.
    void InitDefault(const DebugFontCell* table, int32_t first, int32_t last, int32_t texture);
    // (Re)makes the texture of a font made from a face with a glyph image; frees it.
    void InitTexture();
    void FreeTexture();
    // Frees face, texture and glyph image and sets the defaults (charset and antialias stay).
    void Reset();

    const char* GetFontName() const { return face; }
    int32_t GetSize() const { return size; }
    bool GetBold() const { return bold; }
    bool GetItalic() const { return italic; }
    int32_t GetFirst() const { return first; }
    int32_t GetLast() const { return last; }
    int32_t GetCharset() const { return charset; }
    int32_t GetAntialias() const { return antialias; }
    int32_t GetSprite() const { return sprite; }
    float GetScaleX() const { return scaleX; }
    float GetScaleY() const { return scaleY; }
    int32_t GetGlyphCount() const { return glyphCount; }
    // The page item's texture handle when the font has one, else its texture id.
    int32_t GetTexture() const;
    // The line height (the text is not looked at).
    int32_t GetLineHeight(const char16_t* text = nullptr) const { return (void)text, lineHeight; }
    // The default font's slot (the default font wraps a slot it did not make).
    void SetTextureId(int32_t id) { textureId = id; }
    int32_t GetTextureId() const { return textureId; }

    // Binary search over the codes; null when the font has no glyph for code.
    const FontGlyph* FindGlyph(int32_t code) const;
    // A code without a glyph takes the lowest code's advance; 0 in a font with no glyphs.
    int32_t GlyphAdvance(int32_t code) const;
    // The sum of the advances (the font's scale not applied); 0 for null.
    int32_t TextWidth(const char16_t* line) const;

    // One zero-terminated line with its cells' tops at y. Colours 0xBBGGRR, alpha 0..1; c1 to c4
    // colour the top-left, top-right, bottom-right and bottom-left corners, the horizontal
    // gradient running over the whole line. Angles in degrees, counter-clockwise.
    void Draw(float x, float y, const char16_t* line, int32_t colour, float alpha) const;
    void DrawTransformed(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                         int32_t colour, float alpha) const;
    void DrawColour(float x, float y, const char16_t* line, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                    float alpha) const;
    void DrawTransformedColour(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                               int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) const;

  private:
    // Where the glyph picture lies on a page, when the font has a page item.
    bool PageItem(TexturePageEntry* out) const;
    // The quads of one line (plain or turned): one batch allocation of six vertices a unit.
    void DrawQuads(float x, float y, const char16_t* line, float xscale, float yscale, float angle, int32_t colour,
                   float alpha, bool giveBack) const;
    void DrawSpriteLine(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                        int32_t colour, float alpha) const;
    // The colour forms: corners top-left, top-right, bottom-right, bottom-left blended across
    // the line by the advances passed; spacesShade: a sprite font's spaces count as passed.
    void DrawColourLine(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                        bool spacesShade, const int32_t corners[4], float alpha) const;
    void SetGlyphs(FontGlyph* owned, int32_t count);

    char* face = nullptr; // memory-manager block
    int32_t size = 12;
    bool bold = false, italic = false;
    int32_t charset = 0, antialias = 0;
    int32_t first = 32, last = 128;
    int32_t sprite = -1;
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t lineHeight = 0;
    uint8_t* glyphImage = nullptr; // coverage bytes, imageWidth x imageHeight
    int32_t textureId = -1;
    bool ownsTexture = false;
    // The page item: in the loaded file (its offset) or the font's own.
    uint32_t itemOffset = 0;
    const ResourceBlock* itemBlock = nullptr;
    bool hasOwnItem = false;
    TexturePageEntry ownItem{};
    int32_t glyphCount = 0;
    FontGlyph* glyphs = nullptr; // sorted by code; memory-manager block
    float scaleX = 1.0f, scaleY = 1.0f;
};
