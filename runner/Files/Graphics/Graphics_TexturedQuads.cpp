// Graphics_TexturedQuads: the quad emitters over the texture table and the vertex batch.
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_TextureTable.h"

#include <cmath>

namespace {
// Primitive codes for Graphics_AllocDrawVertices: ListQuad writes six-vertex triangle lists and
// FanQuad writes four-vertex fans.
constexpr int32_t kTriangleList = 4, kTriangleFan = 6;
// Below these angles no trigonometry is done: the transformed and part forms, the general forms.
constexpr float kTurnThreshold = 0.001f, kGeneralTurnThreshold = 0.01f;

// While set, Mark writes corner patterns into vertex colours. It is set by draw_enable_corner_id
// and Texture_SetCornerId.
bool g_cornerId = false;

using V = VertexPosColourUV;

// z is read from Graphics_Frame.depth at the moment of writing, so each quad takes the depth
// current when it is emitted. The parameter w is the v texture coordinate.
void Put(V* v, float x, float y, uint32_t colour, float u, float w) {
    v->x = x;
    v->y = y;
    v->z = Graphics_Frame.depth;
    v->colour = colour;
    v->u = u;
    v->v = w;
}

// Corner patterns in bit 16 (red) and bit 0 (blue).
enum Corner { TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT };
// Clears bits 16 and 0, then sets the corner's pattern: top-left has neither bit, top-right bit 0,
// bottom-right bit 16, bottom-left both. For example, 0xFFFFFFFF at BOTTOM_RIGHT becomes
// 0xFFFFFFFE. The colour is unchanged while g_cornerId is off.
uint32_t Mark(uint32_t c, Corner corner) {
    if (!g_cornerId) return c;
    static const uint32_t bits[] = {0, 1, 0x10000, 0x10001};
    return (c & ~0x10001u) | bits[corner];
}

// White with the drawing alpha.
uint32_t White() { return uint32_t(Graphics_GetAlphaByte()) << 24 | 0xFFFFFF; }

// The alpha byte by the nearest rule: alpha x 255 limited to 0..255, then ties to even.
uint32_t PackNearest(int32_t colour, float alpha) {
    float a = alpha * 255.0f;
    // A NaN alpha also fails this test, so it packs as 0.
    if (!(a >= 0)) a = 0;
    if (a > 255) a = 255;
    const uint32_t c = uint32_t(colour);
    // Under the default rounding, 0.5 x 255 = 127.5 rounds to 128. The 0xBBGGRR colour is
    // reordered to ARGB, so pure red 0x0000FF at alpha 1 packs as 0xFFFF0000.
    return uint32_t(std::nearbyint(a)) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// A corner at (dx, dy) from the anchor, turned by the angle when sine and cosine are given.
struct Turn {
    bool on;
    float s, c;
    // Below the threshold the sine and cosine are never computed, and corners are plain offsets.
    Turn(float angle, float threshold) : on(std::fabs(angle) >= threshold), s(0), c(1) {
        if (on) s = std::sin(angle), c = std::cos(angle);
    }
    // With y pointing down, the turn is anticlockwise on screen. For an angle of pi/2 (s = 1, c =
    // 0), the offset (10, 0) lands at (x, y - 10).
    void At(float x, float y, float dx, float dy, float* X, float* Y) const {
        if (!on) {
            *X = x + dx;
            *Y = y + dy;
        } else {
            *X = x + dx * c + dy * s;
            *Y = y - dx * s + dy * c;
        }
    }
};

// The slot of a texture id that can be drawn.
TextureEntry* Drawable(int32_t id) {
    // A slot in use with no texture, such as a page that failed to load, is rejected.
    TextureEntry* e = Texture_GetEntry(id);
    return e && e->texture ? e : nullptr;
}

// The page of an item that can be drawn, its zero target sizes made 1.
TextureEntry* DrawablePage(TexturePageEntry* item) {
    // Writes back into the item: a zero tw or th becomes 1, which keeps later divisions by tw and
    // th in Texture_DrawItemPart finite.
    if (!item) return nullptr;
    TextureEntry* page = Drawable(item->page);
    if (!page) return nullptr;
    if (item->tw == 0) item->tw = 1;
    if (item->th == 0) item->th = 1;
    return page;
}

// The item's page rectangle in texture coordinates.
struct UV {
    float l, t, r, b;
};
// Uses the item's w and h on the page, not its trimmed size.
UV PageRect(const TexturePageEntry* item, const TextureEntry* page) {
    return {float(item->x) * page->reciprocalWidth, float(item->y) * page->reciprocalHeight,
            float(item->x + item->w) * page->reciprocalWidth, float(item->y + item->h) * page->reciprocalHeight};
}

// Six list vertices: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
bool ListQuad(TextureM* texture, const float* xs, const float* ys, const UV& uv, const uint32_t* colours,
              bool cornerIds) {
    // When no vertices can be had, nothing is written and false is returned.
    V* v = (V*)Graphics_AllocDrawVertices(kTriangleList, texture, 24, 6);
    if (!v) return false;
    const float us[] = {uv.l, uv.r, uv.r, uv.l}, vs[] = {uv.t, uv.t, uv.b, uv.b};
    // Two triangles, 0-1-2 and 2-3-0, share the diagonal from top-left to bottom-right. With
    // cornerIds false, colours go out untouched.
    static const int order[] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        Put(v + i, xs[k], ys[k], cornerIds ? Mark(colours[k], Corner(k)) : colours[k], us[k], vs[k]);
    }
    return true;
}

// Four fan vertices: top-left, top-right, bottom-right, bottom-left.
bool FanQuad(TextureM* texture, const float* xs, const float* ys, const UV& uv, const uint32_t* colours) {
    // A fan of 0-1-2-3 forms triangles 0-1-2 and 0-2-3. No corner ids are written on this path.
    V* v = (V*)Graphics_AllocDrawVertices(kTriangleFan, texture, 24, 4);
    if (!v) return false;
    const float us[] = {uv.l, uv.r, uv.r, uv.l}, vs[] = {uv.t, uv.t, uv.b, uv.b};
    for (int k = 0; k < 4; ++k) Put(v + k, xs[k], ys[k], colours[k], us[k], vs[k]);
    return true;
}

// The corners of a (width x height) box at offsets from the anchor, turned.
void Box(const Turn& turn, float x, float y, float left, float top, float right, float bottom, float* xs, float* ys) {
    // Corner order matches the us and vs arrays of ListQuad and FanQuad: top-left, top-right,
    // bottom-right, bottom-left.
    turn.At(x, y, left, top, &xs[0], &ys[0]);
    turn.At(x, y, right, top, &xs[1], &ys[1]);
    turn.At(x, y, right, bottom, &xs[2], &ys[2]);
    turn.At(x, y, left, bottom, &xs[3], &ys[3]);
}

// Steps 1 to 3 of the page-item part forms: the part given in the untrimmed frame becomes a
// rectangle of the trimmed content; the anchor moves by whole pixels for what was trimmed away.
void TrimPart(const TexturePageEntry* item, float angle, float xscale, float yscale, float* left, float* top,
              float* width, float* height, float* x, float* y) {
    // The sine and cosine are always computed here, whatever the threshold. For example, with tx =
    // 4, left = 0, angle 0 and xscale 2: d = 4, x grows by trunc(8) = 8, width shrinks by 4 and
    // left becomes 0. With left = 6 instead, left becomes 2 in content coordinates.
    const float s = std::sin(angle), c = std::cos(angle);
    const float tx = item->tx, ty = item->ty;
    if (tx > *left) {
        const float d = tx - *left;
        *x += float(Code_TruncToInt(d * c * xscale));
        *y -= float(Code_TruncToInt(d * s * yscale));
        *width -= d;
        *left = 0;
    } else {
        *left -= tx;
    }
    // The top edge is treated like the left one, moving the anchor along the turned vertical.
    if (ty > *top) {
        const float d = ty - *top;
        *x += float(Code_TruncToInt(d * s * xscale));
        *y += float(Code_TruncToInt(d * c * yscale));
        *height -= d;
        *top = 0;
    } else {
        *top -= ty;
    }
    *width = std::fmin(*width, float(item->tw));
    *height = std::fmin(*height, float(item->th));
}

// The first grid position of a texture-id tile row or column: the tile that reaches the area's start.
double TileStart(double start, double tile, double areaStart) {
    // Example with start 10, tile 32 and areaStart 100: fmod gives 10, so r = -22. Because -22 +
    // 32 < 100, r gains ceil(90 / 32) x 32 = 96, giving 74, whose tile covers 74..106 and reaches
    // 100. A negative start keeps fmod's sign and is not shifted back.
    double r = std::fmod(start, tile);
    if (r > 0) r -= tile;
    if (r + tile < areaStart) r += std::ceil((areaStart - tile - r) / tile) * tile;
    while (r + tile < areaStart) r += tile; // rounding of the jump above
    return r;
}
} // namespace

void Texture_SetCornerId(bool on) { g_cornerId = on; }
bool Texture_GetCornerId() { return g_cornerId; }

// UVs end at w x reciprocal, so only the image part of the device texture is drawn. Corners are
// marked when corner ids are on.
bool Texture_Draw(int32_t id, float x, float y) {
    TextureEntry* e = Drawable(id);
    if (!e) return false;
    const float w = e->width, h = e->height;
    const float xs[] = {x, x + w, x + w, x}, ys[] = {y, y, y + h, y + h};
    const uint32_t c = White(), colours[] = {c, c, c, c};
    ListQuad(e->texture, xs, ys, {0, 0, w * e->reciprocalWidth, h * e->reciprocalHeight}, colours, true);
    return true;
}

bool Texture_DrawItem(TexturePageEntry* item, float x, float y) {
    TextureEntry* page = DrawablePage(item);
    if (!page) return false;
    // The trimmed content is placed at its offset inside the untrimmed frame.
    const float l = x + item->tx, t = y + item->ty, r = l + item->tw, b = t + item->th;
    if (g_cornerId) {
        const float xs[] = {l, r, r, l}, ys[] = {t, t, b, b};
        const uint32_t c = White(), colours[] = {c, c, c, c};
        ListQuad(page->texture, xs, ys, PageRect(item, page), colours, true);
        return true;
    }
    // The most drawn quad of all: an upright box in one colour, written straight into the batch.
    V* v = (V*)Graphics_AllocDrawVertices(kTriangleList, page->texture, 24, 6);
    // true reports that the item was drawable, even when no vertices could be had.
    if (!v) return true;
    const uint32_t c = White();
    const UV uv = PageRect(item, page);
    const float z = Graphics_Frame.depth;
    // Same vertex order as ListQuad. g_cornerId is off on this path, so no marks are needed.
    v[0] = {l, t, z, c, uv.l, uv.t};
    v[1] = {r, t, z, c, uv.r, uv.t};
    v[2] = {r, b, z, c, uv.r, uv.b};
    v[3] = v[2];
    v[4] = {l, b, z, c, uv.l, uv.b};
    v[5] = v[0];
    return true;
}

bool Texture_DrawItemPos(TexturePageEntry* item, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, int32_t colour, float alpha) {
    // Drawable is used rather than DrawablePage, so the item's tw and th are not touched. Corners
    // come in top-left, top-right, bottom-right, bottom-left order.
    if (!item) return false;
    TextureEntry* page = Drawable(item->page);
    if (!page) return false;
    const float xs[] = {x1, x2, x3, x4}, ys[] = {y1, y2, y3, y4};
    const uint32_t c = Graphics_PackColour(colour, alpha), colours[] = {c, c, c, c};
    ListQuad(page->texture, xs, ys, PageRect(item, page), colours, true);
    return true;
}

bool Texture_DrawExt(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                     int32_t colour, float alpha) {
    TextureEntry* e = Drawable(id);
    if (!e) return false;
    // A zero-sized slot is made 8 x 8 permanently. Later calls, including Texture_GetWidth (8 x
    // 0.125 = 1), see the new size.
    if (e->width == 0 || e->height == 0) {
        e->width = e->height = 8;
        e->reciprocalWidth = e->reciprocalHeight = 0.125f;
    }
    const float w = e->width, h = e->height;
    // For example, w = 32, xorig = 16 and xscale = 2 give left = -32 and right = 32: the texture
    // is centred on x.
    const float left = -xorig * xscale, top = -yorig * yscale;
    float xs[4], ys[4];
    Box(Turn(angle, kTurnThreshold), x, y, left, top, left + w * xscale, top + h * yscale, xs, ys);
    const uint32_t c = Graphics_PackColour(colour, alpha), colours[] = {c, c, c, c};
    FanQuad(e->texture, xs, ys, {0, 0, w * e->reciprocalWidth, h * e->reciprocalHeight}, colours);
    return true;
}

bool Texture_DrawItemExt(TexturePageEntry* item, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, int32_t colour, float alpha) {
    TextureEntry* page = DrawablePage(item);
    if (!page) return false;
    // The content box starts at the trim offset less the origin and is the trimmed size scaled.
    const float left = (item->tx - xorig) * xscale, top = (item->ty - yorig) * yscale;
    float xs[4], ys[4];
    Box(Turn(angle, kTurnThreshold), x, y, left, top, left + item->tw * xscale, top + item->th * yscale, xs, ys);
    const uint32_t c = Graphics_PackColour(colour, alpha), colours[] = {c, c, c, c};
    ListQuad(page->texture, xs, ys, PageRect(item, page), colours, true);
    return true;
}

bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, float angle, int32_t colour, float alpha) {
    TextureEntry* e = Drawable(id);
    if (!e) return false;
    float xs[4], ys[4];
    // The box is anchored at (x, y) by its top-left corner; the UVs are the part's texels times
    // the reciprocals.
    Box(Turn(angle, kTurnThreshold), x, y, 0, 0, width * xscale, height * yscale, xs, ys);
    const uint32_t c = Graphics_PackColour(colour, alpha), colours[] = {c, c, c, c};
    FanQuad(e->texture, xs, ys,
            {left * e->reciprocalWidth, top * e->reciprocalHeight, (left + width) * e->reciprocalWidth,
             (top + height) * e->reciprocalHeight},
            colours);
    return true;
}

bool Texture_DrawItemPart(TexturePageEntry* item, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, int32_t colour, float alpha) {
    TextureEntry* page = DrawablePage(item);
    if (!page) return false;
    TrimPart(item, angle, xscale, yscale, &left, &top, &width, &height, &x, &y);
    float xs[4], ys[4];
    Box(Turn(angle, kTurnThreshold), x, y, 0, 0, width * xscale, height * yscale, xs, ys);
    // kx converts content pixels to page texels. For example, w = 64 and tw = 32 give kx = 2, so a
    // part left of 4 starts 8 texels into the item.
    const float kx = float(item->w) / float(item->tw), ky = float(item->h) / float(item->th);
    const UV uv = {(item->x + kx * left) * page->reciprocalWidth, (item->y + ky * top) * page->reciprocalHeight,
                   (item->x + kx * left + kx * width) * page->reciprocalWidth,
                   (item->y + ky * top + ky * height) * page->reciprocalHeight};
    // Top-left, top-right, bottom-left, top-right, bottom-right, bottom-left.
    V* v = (V*)Graphics_AllocDrawVertices(kTriangleList, page->texture, 24, 6);
    if (!v) return true;
    const uint32_t c = Graphics_PackColour(colour, alpha);
    const float us[] = {uv.l, uv.r, uv.r, uv.l}, vs[] = {uv.t, uv.t, uv.b, uv.b};
    // Triangles 0-1-3 and 1-2-3 split the quad along the top-right to bottom-left diagonal, unlike
    // ListQuad.
    static const int order[] = {0, 1, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        Put(v + i, xs[k], ys[k], Mark(c, Corner(k)), us[k], vs[k]);
    }
    return true;
}

bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, int32_t colour1, int32_t colour2, int32_t colour3,
                         int32_t colour4, float alpha) {
    TextureEntry* e = Drawable(id);
    if (!e) return false;
    float xs[4], ys[4];
    // The general forms use the larger threshold of 0.01 before turning.
    Box(Turn(angle, kGeneralTurnThreshold), x, y, 0, 0, width * xscale, height * yscale, xs, ys);
    const uint32_t colours[] = {Graphics_PackColour(colour1, alpha), Graphics_PackColour(colour2, alpha),
                                Graphics_PackColour(colour3, alpha), Graphics_PackColour(colour4, alpha)};
    FanQuad(e->texture, xs, ys,
            {left * e->reciprocalWidth, top * e->reciprocalHeight, (left + width) * e->reciprocalWidth,
             (top + height) * e->reciprocalHeight},
            colours);
    return true;
}

bool Texture_DrawItemGeneral(TexturePageEntry* item, float left, float top, float width, float height, float x,
                             float y, float xscale, float yscale, float angle, int32_t colour1, int32_t colour2,
                             int32_t colour3, int32_t colour4, float alpha) {
    TextureEntry* page = DrawablePage(item);
    if (!page) return false;
    TrimPart(item, angle, xscale, yscale, &left, &top, &width, &height, &x, &y);
    float xs[4], ys[4];
    Box(Turn(angle, kGeneralTurnThreshold), x, y, 0, 0, width * xscale, height * yscale, xs, ys);
    const float rw = page->reciprocalWidth, rh = page->reciprocalHeight;
    // The UVs add left and top to the item's page position directly, without the kx and ky
    // factors. Colours are packed and marked here, and Texture_DrawQuad passes them on unmarked.
    return Texture_DrawQuad(page->texture, xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3],
                            (item->x + left) * rw, (item->y + top) * rh, (item->x + left + width) * rw,
                            (item->y + top + height) * rh, Mark(PackNearest(colour1, alpha), TOP_LEFT),
                            Mark(PackNearest(colour2, alpha), TOP_RIGHT), Mark(PackNearest(colour3, alpha), BOTTOM_RIGHT),
                            Mark(PackNearest(colour4, alpha), BOTTOM_LEFT));
}

bool Texture_DrawQuad(TextureM* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      float uL, float vT, float uR, float vB, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                      uint32_t colour4) {
    const float xs[] = {x1, x2, x3, x4}, ys[] = {y1, y2, y3, y4};
    const uint32_t colours[] = {colour1, colour2, colour3, colour4};
    // Colours are taken as ARGB that is already packed; cornerIds false keeps marks from being
    // applied twice.
    ListQuad(texture, xs, ys, {uL, vT, uR, vB}, colours, false);
    return true;
}

bool Texture_DrawTiled(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale, bool htile,
                       bool vtile, float areaLeft, float areaTop, float areaWidth, float areaHeight, int32_t colour,
                       float alpha) {
    TextureEntry* e = Drawable(id);
    if (!e) return false;
    const float w = e->width, h = e->height;
    // Tile steps are truncated to whole pixels: w = 10 at xscale 1.5 steps 15, and at 0.05 steps
    // 0, which draws nothing. Non-finite areas are rejected, so the loops always end.
    const int32_t tw = Code_TruncToInt(w * xscale), th = Code_TruncToInt(h * yscale);
    if (tw <= 0 || th <= 0 || !std::isfinite(areaWidth) || !std::isfinite(areaHeight)) return false;
    double px = Code_RoundDouble(x), py0 = Code_RoundDouble(y);
    if (htile) px = TileStart(px, tw, areaLeft);
    if (vtile) py0 = TileStart(py0, th, areaTop);
    const uint32_t c = PackNearest(colour, alpha), colours[] = {c, c, c, c};
    const UV uv = {0, 0, w * e->reciprocalWidth, h * e->reciprocalHeight};
    const float ox = -xorig * xscale, oy = -yorig * yscale;
    // Columns run outside and rows inside. Without htile or vtile, the break leaves one column or
    // row. Each quad is w x xscale wide while the step is truncated, so tiles can overlap by a
    // fraction of a pixel.
    for (; px < double(areaLeft) + areaWidth; px += tw) {
        for (double py = py0; py < double(areaTop) + areaHeight; py += th) {
            const float l = float(px) + ox, t = float(py) + oy, r = l + w * xscale, b = t + h * yscale;
            const float xs[] = {l, r, r, l}, ys[] = {t, t, b, b};
            FanQuad(e->texture, xs, ys, uv, colours);
            if (!vtile) break;
        }
        if (!htile) break;
    }
    return true;
}

bool Texture_DrawItemTiled(TexturePageEntry* item, float xorig, float yorig, float x, float y, float xscale,
                           float yscale, bool htile, bool vtile, float areaLeft, float areaTop, float areaWidth,
                           float areaHeight, int32_t colour, float alpha) {
    TextureEntry* page = DrawablePage(item);
    if (!page) return false;
    // Steps use the untrimmed frame size while each quad covers only the trimmed content, so
    // trimmed margins stay empty between tiles.
    const float tw = std::trunc(xscale * item->untrimmedW), th = std::trunc(item->untrimmedH * yscale);
    if (!(tw > 0) || !(th > 0) || !std::isfinite(areaWidth) || !std::isfinite(areaHeight)) return false;
    // The anchor is trunc((tx - xorig) x xscale) + trunc(x).
    double sx = Code_TruncToInt((item->tx - xorig) * xscale) + double(Code_TruncToInt(x));
    double sy0 = Code_TruncToInt((item->ty - yorig) * yscale) + double(Code_TruncToInt(y));
    // One tile before the first grid position whose tile reaches the area's start.
    auto align = [](double s, double tile, double areaStart) {
        // Continuing the TileStart example (74 for area start 100, tile 32): 74 < 132, so no step
        // back is taken, and the result is 74 - 32 = 42.
        double r = TileStart(s, tile, areaStart);
        while (r >= areaStart + tile) r -= tile;
        return r - tile;
    };
    if (htile) sx = align(sx, tw, areaLeft);
    if (vtile) sy0 = align(sy0, th, areaTop);
    const uint32_t c = Graphics_PackColour(colour, alpha);
    const UV uv = PageRect(item, page);
    const float qw = item->tw * xscale, qh = item->th * yscale;
    for (; sx < double(areaLeft) + areaWidth; sx += tw) {
        for (double sy = sy0; sy < double(areaTop) + areaHeight; sy += th) {
            V* v = (V*)Graphics_AllocDrawVertices(kTriangleList, page->texture, 24, 6);
            // When no vertices can be had, the remaining tiles are skipped and true is returned.
            if (!v) return true;
            const float l = float(sx), t = float(sy), r = l + qw, b = t + qh;
            // Bottom-left, top-left, top-right, top-right, bottom-right, bottom-left.
            Put(v + 0, l, b, Mark(c, BOTTOM_LEFT), uv.l, uv.b);
            Put(v + 1, l, t, Mark(c, TOP_LEFT), uv.l, uv.t);
            Put(v + 2, r, t, Mark(c, TOP_RIGHT), uv.r, uv.t);
            // Triangles bottom-left, top-left, top-right and top-right, bottom-right, bottom-left
            // share the diagonal from bottom-left to top-right.
            Put(v + 3, r, t, Mark(c, TOP_RIGHT), uv.r, uv.t);
            Put(v + 4, r, b, Mark(c, BOTTOM_RIGHT), uv.r, uv.b);
            Put(v + 5, l, b, Mark(c, BOTTOM_LEFT), uv.l, uv.b);
            if (!vtile) break;
        }
        if (!htile) break;
    }
    return true;
}

void F_ShaderEnableCornerId(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // result is -1 on every path. An error path leaves g_cornerId unchanged.
    Code_SetReal(result, -1);
    if (count != 1 || !args) {
        Code_Error_ShowRuntime("draw_enable_corner_id: Illegal argument count", false);
        return;
    }
    if (Code_ArgIsString(args[0])) {
        Code_Error_ShowRuntime("draw_enable_corner_id: Illegal argument type", false);
        return;
    }
    // Any real above 0.5 turns corner ids on; exactly 0.5 turns them off.
    g_cornerId = args[0].real > 0.5;
}
