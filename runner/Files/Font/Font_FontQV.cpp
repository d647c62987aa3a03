// Font_FontQV: the font class: construction from the resource file, a face, a sprite or the
// built-in table, glyph search, measuring, and drawing one line.
#include "Files/Font/Font_FontQV.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_Format.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
using V = VertexPosColourUV;
// This is the primitive type passed to Graphics_AllocDrawVertices. Each glyph takes six vertices,
// two triangles.
constexpr int32_t kTriangleList = 4;
// The value is pi/180 as a float. Angles arrive in degrees.
constexpr float kDegreesToRadians = 0.01745329238474369f;
// The glyphs of a line that take room in the vertex batch at once: as many as one of the
// batch's smallest buffers holds.
constexpr int32_t kGlyphsAtOnce = VERTEX_POOL_SMALLEST_BUFFER / 6;

// Record fields in file order.
enum : uint32_t {
    // kFirstWord packs the first code in its low 16 bits, the charset in bits 16–23 and antialias
    // plus one in the top byte.
    kFace = 4, kSize = 8, kBold = 12, kItalic = 16, kFirstWord = 20, kLast = 24, kPageItem = 28, kScaleX = 32,
    kScaleY = 36, kGlyphCount = 40, kGlyphs = 44,
};

// A glyph record is eight 16-bit fields in FontGlyph order: code, x, y, width, height, advance,
// offset, and a final unsigned field. Each is read byte-wise, so no alignment is needed.
FontGlyph ReadGlyph(const uint8_t* p) {
    return FontGlyph{ReadU16(p),      ReadS16(p + 2),  ReadS16(p + 4),  ReadS16(p + 6),
                     ReadS16(p + 8),  ReadS16(p + 10), ReadS16(p + 12), ReadU16(p + 14)};
}

// A null line has length 0. The count is in UTF-16 code units, so a surrogate pair counts as two
// glyphs.
int32_t Length(const char16_t* line) {
    int32_t n = 0;
    if (line)
        while (line[n]) ++n;
    return n;
}

// The shader corner marks in the low bits of red and blue (top-left, top-right, bottom-right,
// bottom-left), when corner marking is on.
uint32_t Mark(uint32_t colour, int corner) {
    // Indexed by corner. For example, the bottom-right corner (2) sets only 0x10000.
    static const uint32_t bits[] = {0, 1, 0x10000, 0x10001};
    // Both bits are cleared before one pair is set, so the colour's own low bits never stand as a
    // mark.
    return Texture_GetCornerId() ? (colour & ~0x10001u) | bits[corner] : colour;
}

void Put(V* v, float x, float y, uint32_t colour, float u, float w) {
    *v = V{x, y, Graphics_Frame.depth, colour, u, w};
}

// Where a line's colour gradient stands at u of width w.
float Along(float u, float w) { return w != 0 ? u / w : 0.0f; }
} // namespace

// The constructor leaves glyphs, charset, antialias and the item fields to their initialisers,
// since Reset does not set them.
CFontQV::CFontQV() { Reset(); }

// Reset frees the face, texture and glyph image. SetGlyphs(nullptr, 0) then frees the glyph array,
// which Reset leaves.
CFontQV::~CFontQV() {
    Reset();
    SetGlyphs(nullptr, 0);
}

// Only the face, texture, glyph image, size, style, code range, sprite, scale and line height are
// reset. Callers set the glyphs, charset, antialias and page item themselves.
void CFontQV::Reset() {
    MemoryManager_Free(face);
    face = nullptr;
    FreeTexture();
    MemoryManager_Free(glyphImage);
    glyphImage = nullptr;
    size = 12;
    bold = italic = false;
    first = 32;
    last = 128;
    sprite = -1;
    scaleX = scaleY = 1.0f;
    lineHeight = 0;
}

// The font takes ownership of an MM_ALLOC array and frees the previous one. The count is ignored
// for null. lineHeight becomes the tallest glyph's height.
void CFontQV::SetGlyphs(FontGlyph* owned, int32_t count) {
    MemoryManager_Free(glyphs);
    glyphs = owned;
    glyphCount = owned ? count : 0;
    lineHeight = 0;
    for (int32_t i = 0; i < glyphCount; ++i)
        lineHeight = std::max<int32_t>(lineHeight, glyphs[i].height);
}

// Fields are read at fixed offsets from the record. The block pointer is kept for GetTexture and
// PageItem, so the block must stay loaded while the font draws.
bool CFontQV::LoadFromChunk(uint32_t record, const ResourceBlock& block) {
    const uint8_t* p = block.base + record;
    Reset();
    itemOffset = ReadU32(p + kPageItem);
    itemBlock = &block;
    size = ReadS32(p + kSize);
    bold = ReadU32(p + kBold) != 0;
    italic = ReadU32(p + kItalic) != 0;
    uint32_t word = ReadU32(p + kFirstWord);
    // A zero byte keeps the current charset or antialias. For example, word 0x02010020 gives first
    // 32, charset 1 and antialias 1.
    if ((word >> 16) & 0xFF) charset = int32_t((word >> 16) & 0xFF);
    if (word >> 24) antialias = int32_t(word >> 24) - 1;
    first = int32_t(word & 0xFFFF);
    last = ReadS32(p + kLast);
    imageWidth = imageHeight = 0;
    if (itemOffset) {
        imageWidth = ReadS16(block.base + itemOffset + kPageItemWidth);
        imageHeight = ReadS16(block.base + itemOffset + kPageItemHeight);
    }
    scaleX = ReadF32(p + kScaleX);
    scaleY = ReadF32(p + kScaleY);
    // The glyph records are copied out of the file: its offsets need not be aligned.
    int32_t count = int32_t(ReadU32(p + kGlyphCount));
    // The glyphs keep the file's order. FindGlyph's binary search needs them sorted by code.
    auto* owned = count ? (FontGlyph*)MM_ALLOC(size_t(count) * sizeof(FontGlyph), false) : nullptr;
    for (int32_t g = 0; g < count; ++g)
        owned[g] = ReadGlyph(block.base + ReadU32(p + kGlyphs + 4 * uint32_t(g)));
    SetGlyphs(owned, count);
    // A face offset with no text leaves face null.
    if (const char* f = block.Text(ReadU32(p + kFace))) face = MM_STRDUP(f);
    return true;
}

// The range is clamped to 0..255. Reset has already freed glyphImage, so InitTexture below only
// frees any previous texture and then returns.
void CFontQV::InitFromFace(const char* faceName, int32_t pointSize, bool isBold, bool isItalic, int32_t from,
                           int32_t to) {
    Reset();
    SetGlyphs(nullptr, 0);
    hasOwnItem = false;
    itemOffset = 0;
    if (faceName) face = MM_STRDUP(faceName);
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    first = std::max(from, 0);
    last = std::min(to, 255);
    charset = 0;
    antialias = 3;
    // No glyphs are made from faces here: the font has neither glyphs nor a glyph image.
    InitTexture();
}

// Each code of the UTF-8 map takes the next sprite frame, and the glyph's width field holds that
// frame's index. A space is added if the map has none.
void CFontQV::InitFromSprite(int32_t index, const char* map, bool proportional, int32_t separation) {
    Reset();
    SetGlyphs(nullptr, 0);
    hasOwnItem = false;
    itemOffset = 0;
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    sprite = index;
    int32_t frames = std::max(s->numFrames, 0);
    int32_t n = 0;
    bool haveSpace = false;
    // frames + 1 slots leave room for the added space.
    auto* owned = (FontGlyph*)MM_ALLOC(size_t(frames + 1) * sizeof(FontGlyph), true);
    // Decoding stops at the end of the map or when the frames run out. Further map characters are
    // ignored.
    for (const char* c = map ? map : ""; *c && n < frames;) {
        uint16_t code = Utf8_Decode(&c);
        haveSpace = haveSpace || code == 32;
        owned[n++].code = code;
    }
    if (!haveSpace) owned[n++].code = 32;
    // The value -999 remains if the space is the only glyph.
    int32_t widest = -999;
    for (int32_t i = 0; i < n; ++i) {
        // A non-proportional glyph spans the whole sprite width from column 0.
        int32_t left = 0, right = s->width;
        if (i < frames && proportional) {
            // A page item gives the frame's trimmed area, tx to tx + tw.
            const TexturePageEntry* item = s->pageItems ? s->pageItems[i] : nullptr;
            if (item) {
                left = item->tx;
                right = left + item->tw;
            } else if (s->masks && s->numMasks > 0 && s->width > 0) {
                // The opaque columns of the frame's mask.
                const uint8_t* m = s->masks + size_t(i % s->numMasks) * size_t(s->width) * size_t(s->height);
                left = s->width;
                right = 0;
                for (int32_t y = 0; y < s->height; ++y)
                    for (int32_t x = 0; x < s->width; ++x)
                        if (m[size_t(y) * size_t(s->width) + size_t(x)]) {
                            left = std::min(left, x);
                            right = std::max(right, x + 1);
                        }
                // In a fully transparent frame, left stays at width and right at 0. Both become 0,
                // so the advance is just the separation.
                if (right < left) left = right = 0;
            }
        }
        FontGlyph& g = owned[i];
        g.x = g.y = 0;
        g.width = int16_t(i);
        g.height = int16_t(s->height);
        // For example, separation 2, left 3 and right 10 give advance 9 and offset -3. The frame
        // is then drawn 3 pixels back so its first opaque column lands on the pen.
        g.advance = int16_t(separation + right - left);
        g.offset = int16_t(-left);
        if (g.code != 32) widest = std::max<int32_t>(widest, g.advance);
    }
    // The added space sits last before sorting and takes the widest advance of the other glyphs.
    if (!haveSpace) owned[n - 1].advance = int16_t(widest);
    // The sort is stable, so the earlier of two entries with the same code stays first and
    // std::unique keeps it.
    std::stable_sort(owned, owned + n, [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
    // A map that names a code twice keeps its first frame for it.
    n = int32_t(std::unique(owned, owned + n, [](const FontGlyph& a, const FontGlyph& b) { return a.code == b.code; }) -
                owned);
    SetGlyphs(owned, n);
    // first is the lowest code, and last is first plus the glyph count, not the highest code.
    first = owned[0].code;
    last = first + n;
}

// table[k] describes code from + k, so it must hold to - from + 1 cells. Each advance is the cell
// width.
void CFontQV::InitDefault(const DebugFontCell* table, int32_t from, int32_t to, int32_t texture) {
    Reset();
    itemOffset = 0;
    face = MM_STRDUP("debug");
    size = 10;
    first = from;
    last = to;
    charset = 0;
    antialias = 3;
    int32_t n = to - from + 1;
    auto* owned = (FontGlyph*)MM_ALLOC(size_t(n) * sizeof(FontGlyph), true);
    for (int32_t k = 0; k < n; ++k) {
        const DebugFontCell& c = table[k];
        owned[k] = FontGlyph{uint16_t(from + k), c.x, c.y, c.width, c.height, c.width, 0, 0};
    }
    SetGlyphs(owned, n);
    imageWidth = 256;
    imageHeight = 128;
    // The font's own item covers the whole 256×128 image, and its page is the texture id.
    // hasOwnItem keeps textureId through FreeTexture, and ownsTexture false leaves freeing the
    // texture to the default font's owner.
    hasOwnItem = true;
    ownItem = TexturePageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, int16_t(texture)};
    textureId = texture;
    ownsTexture = false;
}

void CFontQV::InitTexture() {
    FreeTexture();
    // Only a face font with a glyph image gets a texture. Other fonts draw through a page item, a
    // sprite or nothing.
    if (sprite >= 0 || !face || !*face || !glyphImage) return;
    textureId = Texture_CreateFromAlpha(imageWidth, imageHeight, glyphImage);
    ownsTexture = textureId >= 0;
}

// Only a texture this font created is freed. A font with its own item keeps the id.
void CFontQV::FreeTexture() {
    if (ownsTexture) {
        if (TextureM* t = Texture_GetDeviceTexture(textureId)) Graphics_ForgetTexture(t);
        Texture_Free(textureId);
    }
    ownsTexture = false;
    if (!hasOwnItem) textureId = -1;
}

// The handle is taken from the font's own item first, then the file's page item, then textureId.
int32_t CFontQV::GetTexture() const {
    if (hasOwnItem) return TexturePage_Handle(const_cast<TexturePageEntry*>(&ownItem));
    // A font of the resource file: its record in the loaded file (page items lie on even
    // offsets; the loader refuses others).
    if (itemOffset && itemOffset % 2 == 0 && itemBlock && itemBlock->Holds(itemOffset, kPageItemSize))
        return TexturePage_Handle(reinterpret_cast<TexturePageEntry*>(itemBlock->base + itemOffset));
    return textureId;
}

// The 11 fields are read byte-wise, so this works at any offset, unlike the cast in GetTexture.
bool CFontQV::PageItem(TexturePageEntry* out) const {
    if (hasOwnItem) {
        *out = ownItem;
        return true;
    }
    if (!itemOffset || !itemBlock || !itemBlock->Holds(itemOffset, kPageItemSize)) return false;
    const uint8_t* p = itemBlock->base + itemOffset;
    int16_t f[11];
    for (int i = 0; i < 11; ++i)
        f[i] = ReadS16(p + 2 * i);
    *out = TexturePageEntry{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
    return true;
}

// This binary search needs glyphs sorted by code. Among duplicates, any one may be found.
const FontGlyph* CFontQV::FindGlyph(int32_t code) const {
    int32_t lo = 0, hi = glyphCount - 1;
    while (hi >= lo) {
        int32_t mid = lo + (hi - lo) / 2;
        const FontGlyph& g = glyphs[mid];
        if (g.code == code) return &g;
        if (code < g.code)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

int32_t CFontQV::GlyphAdvance(int32_t code) const {
    if (const FontGlyph* g = FindGlyph(code)) return g->advance;
    // An unknown code takes the first glyph's advance. An empty font gives 0.
    return glyphCount > 0 ? glyphs[0].advance : 0;
}

// The advances are summed unscaled.
int32_t CFontQV::TextWidth(const char16_t* line) const {
    int32_t w = 0;
    for (int32_t i = 0, n = Length(line); i < n; ++i)
        w += GlyphAdvance(line[i]);
    return w;
}

// A code with no glyph is skipped without moving the pen. A space moves the pen but draws nothing.
// The pen moves along the rotated x axis, with y decreasing because angles turn anticlockwise on
// screen.
void CFontQV::DrawSpriteLine(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                             int32_t colour, float alpha) const {
    CSprite* s = Sprite_Data(sprite);
    if (!s) return;
    bool turn = std::fabs(angle) >= 0.001f;
    float c = 1, sn = 0;
    if (turn) c = std::cos(angle * kDegreesToRadians), sn = std::sin(angle * kDegreesToRadians);
    for (int32_t i = 0, n = Length(line); i < n; ++i) {
        const FontGlyph* g = FindGlyph(line[i]);
        if (!g) continue;
        if (g->code != 32)
            s->DrawExt(g->width, x + c * xscale * g->offset, y - sn * xscale * g->offset, xscale, yscale, angle,
                       uint32_t(colour), alpha);
        x += c * xscale * g->advance;
        y -= sn * xscale * g->advance;
    }
}

// With giveBack, a missing glyph's vertices are handed back. Otherwise six degenerate vertices at
// 0,0 take its place.
void CFontQV::DrawQuads(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                        int32_t colour, float alpha, bool giveBack) const {
    int32_t n = Length(line);
    if (n == 0) return;
    TexturePageEntry item;
    bool withItem = PageItem(&item);
    // The page comes from the item if there is one, else from the font's own texture.
    const TextureEntry* tex = Texture_GetEntry(withItem ? item.page : textureId);
    if (!tex || !tex->texture) return;
    const uint32_t plain = Graphics_PackColour(colour, alpha);
    const uint32_t corner[4] = {Mark(plain, 0), Mark(plain, 1), Mark(plain, 2), Mark(plain, 3)};
    const bool turn = std::fabs(angle) >= 0.001f;
    float c = 1, s = 0;
    if (turn) c = std::cos(angle * kDegreesToRadians), s = std::sin(angle * kDegreesToRadians);
    const float ru = tex->reciprocalWidth, rv = tex->reciprocalHeight;
    V* v = nullptr;
    int32_t room = 0, missing = 0;
    for (int32_t i = 0; i < n; ++i) {
        // A long line takes its room a piece at a time (the same vertices in the same order):
        // no line needs a vertex buffer of its own size.
        if (room == 0) {
            // Missing glyphs write nothing, so the unused vertices lie at the end of the previous
            // piece and are handed back before the next allocation.
            if (missing) Graphics_ReturnVertices(6 * missing);
            missing = 0;
            // For example, if a piece holds 40 glyphs, a 100-glyph line takes pieces of 40, 40 and
            // 20.
            room = std::min(n - i, kGlyphsAtOnce);
            v = static_cast<V*>(Graphics_AllocDrawVertices(kTriangleList, tex->texture, sizeof(V), 6 * room));
            // A failed allocation ends the line. Glyphs already written stay queued.
            if (!v) return;
        }
        --room;
        const FontGlyph* g = FindGlyph(line[i]);
        if (!g) {
            if (giveBack) {
                ++missing;
            } else {
                for (int k = 0; k < 6; ++k)
                    Put(v++, 0, 0, plain, 0, 0);
            }
            continue;
        }
        float u0, v0, u1, v1;
        if (withItem) {
            // With a page item, the cell is offset by the item's position and widened by half a
            // texel on each side.
            u0 = (item.x + g->x - 0.5f) * ru;
            u1 = (item.x + g->x + g->width + 0.5f) * ru;
            v0 = (item.y + g->y - 0.5f) * rv;
            v1 = (item.y + g->y + g->height + 0.5f) * rv;
        } else {
            u0 = g->x * ru;
            u1 = (g->x + g->width) * ru;
            v0 = g->y * rv;
            v1 = (g->y + g->height) * rv;
        }
        float xs[4], ys[4];
        // w and h are the glyph's scaled width and height.
        const float w = g->width * xscale, h = g->height * yscale;
        if (turn) {
            // For a turned line, the corners come from the pen plus the rotated width and height.
            // The first two are pulled back half a pixel and the last two pushed out half a pixel.
            const float px = x + c * xscale * g->offset, py = y - s * xscale * g->offset;
            xs[0] = px - 0.5f, ys[0] = py - 0.5f;
            xs[1] = px + c * w - 0.5f, ys[1] = py - s * w - 0.5f;
            xs[2] = px + c * w + s * h + 0.5f, ys[2] = py - s * w + c * h + 0.5f;
            xs[3] = px + s * h + 0.5f, ys[3] = py + c * h + 0.5f;
        } else {
            // An unturned quad grows by half a pixel on each side, matching the half-texel
            // widening of the UVs.
            const float x0 = x + g->offset * xscale;
            xs[0] = xs[3] = x0 - 0.5f;
            xs[1] = xs[2] = x0 + 0.5f + w;
            ys[0] = ys[1] = y - 0.5f;
            ys[2] = ys[3] = y + 0.5f + h;
        }
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
        // The two triangles are 0-1-2 and 2-3-0, clockwise from the top-left.
        static const int order[6] = {0, 1, 2, 2, 3, 0};
        for (int k : order)
            Put(v++, xs[k], ys[k], corner[k], us[k], vs[k]);
        x += c * xscale * g->advance;
        y -= s * xscale * g->advance;
    }
    // The last piece's unused vertices are handed back here.
    if (missing) Graphics_ReturnVertices(6 * missing);
}

// The font's own scale is used with no rotation. Missing glyphs become degenerate quads rather
// than handing vertices back.
void CFontQV::Draw(float x, float y, const char16_t* line, int32_t colour, float alpha) const {
    if (sprite >= 0)
        DrawSpriteLine(x, y, line, scaleX, scaleY, 0, colour, alpha);
    else
        DrawQuads(x, y, line, scaleX, scaleY, 0, colour, alpha, false);
}

// The caller's scale and angle are used. Vertices of missing glyphs are handed back.
void CFontQV::DrawTransformed(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                              int32_t colour, float alpha) const {
    if (sprite >= 0)
        DrawSpriteLine(x, y, line, xscale, yscale, angle, colour, alpha);
    else
        DrawQuads(x, y, line, xscale, yscale, angle, colour, alpha, true);
}

void CFontQV::DrawColour(float x, float y, const char16_t* line, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                         float alpha) const {
    // A sprite font's own scale is never applied here; its spaces move the gradient on.
    const int32_t corners[4] = {c1, c2, c3, c4};
    const bool own = sprite < 0;
    DrawColourLine(x, y, line, own ? scaleX : 1.0f, own ? scaleY : 1.0f, 0, true, corners, alpha);
}

void CFontQV::DrawTransformedColour(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                                    int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) const {
    const int32_t corners[4] = {c1, c2, c3, c4};
    DrawColourLine(x, y, line, xscale, yscale, angle, false, corners, alpha);
}

void CFontQV::DrawColourLine(float x, float y, const char16_t* line, float xscale, float yscale, float angle,
                             bool spacesShade, const int32_t corners[4], float alpha) const {
    // The gradient runs along the line's unscaled advance width. For example, with width 100, a
    // glyph at u 25 with advance 10 takes fractions 0.25 to 0.35.
    const float width = float(TextWidth(line));
    const float t = angle * kDegreesToRadians, c = std::cos(t), s = std::sin(t);
    CSprite* spr = sprite >= 0 ? Sprite_Data(sprite) : nullptr;
    // A sprite font whose sprite no longer exists draws nothing.
    if (sprite >= 0 && !spr) return;
    TexturePageEntry item;
    // A sprite font never uses a page item.
    const bool withItem = sprite < 0 && PageItem(&item);
    const int32_t c1 = corners[0], c2 = corners[1], c3 = corners[2], c4 = corners[3];
    float u = 0;
    for (int32_t i = 0, n = Length(line); i < n; ++i) {
        const FontGlyph* g = FindGlyph(line[i]);
        // A missing glyph draws nothing and moves neither the pen nor the gradient.
        if (!g) continue;
        const float a0 = Along(u, width), a1 = Along(u + g->advance, width);
        // The top edge blends c1 to c2 and the bottom edge c4 to c3, so each glyph shows its own
        // slice of the gradient.
        const int32_t tl = Colour_Merge(c1, c2, a0), tr = Colour_Merge(c1, c2, a1);
        const int32_t br = Colour_Merge(c4, c3, a1), bl = Colour_Merge(c4, c3, a0);
        const float px = x + c * g->offset * xscale, py = y - s * g->offset * xscale;
        if (spr) {
            // The whole frame from its top-left corner (the sprite's origin plays no part).
            if (g->code != 32)
                spr->DrawGeneral(g->width, 0, 0, float(spr->width), float(spr->height), px, py, xscale, yscale, angle,
                                 tl, tr, br, bl, alpha);
            x += c * g->advance * xscale;
            y -= s * g->advance * xscale;
            // Without spacesShade, spaces do not move u. Since width counts them, the last glyph
            // then stops short of fraction 1.
            if (g->code != 32 || spacesShade) u += g->advance;
            continue;
        }
        if (withItem)
            Texture_DrawItemGeneral(&item, g->x, g->y, g->width, g->height, px, py, xscale, yscale, t, tl, tr, br, bl,
                                    alpha);
        else
            Texture_DrawGeneral(textureId, g->x, g->y, g->width, g->height, px, py, xscale, yscale, t, tl, tr, br, bl,
                                alpha);
        x += c * g->advance * xscale;
        y -= s * g->advance * xscale;
        u += g->advance;
    }
}
