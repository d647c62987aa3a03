// Sprite_Mask: the collision masks of sprites (one byte per frame pixel, 1 solid) and the
// precise tests against points, rectangles, ellipses, lines and other sprites.
//
// A room pixel (px, py) seen from an instance at (x, y) lies on frame pixel (u, v):
//   untransformed  u = xorigin + dx
//   transformed    u = (dy sin t + dx cos t) / xscale + xorigin,  v = (dy cos t - dx sin t) / yscale +
//   yorigin
// with dx = px - x, dy = py - y and t = -angle in radians. The single-shape tests floor u and
// v; the sprite-against-sprite test multiplies by the reciprocal scales and truncates. The
// trigonometry is done once per test; every test stops at the first solid pixel.
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr float kPi = 3.1415927f;
// Below this angle the point, rectangle and ellipse tests do no trigonometry.
constexpr float kNoTurn = 0.0001f;

size_t MaskSize(const CSprite& s) {
    return size_t(s.width) * size_t(s.height);
}

bool HasMasks(const CSprite& s) {
    return s.masks && s.numMasks > 0;
}

// The mask frame uses (frame modulo the mask count, wrapped when negative); null without masks.
const uint8_t* MaskOf(const CSprite& s, int32_t frame) {
    if (!HasMasks(s)) return nullptr;
    int32_t m = frame % s.numMasks;
    if (m < 0) m += s.numMasks;
    return s.masks + size_t(m) * MaskSize(s);
}

// The room pixels two inclusive rectangles share, as an inclusive rectangle; false when none.
bool Overlap(const int32_t a[4], const int32_t b[4], int32_t out[4]) {
    out[0] = std::max(a[0], b[0]);
    out[1] = std::max(a[1], b[1]);
    out[2] = std::min(a[2], b[2]);
    out[3] = std::min(a[3], b[3]);
    return out[0] <= out[2] && out[1] <= out[3];
}

// The mask byte at a frame position already made whole; 0 outside the frame. A null mask is
// solid everywhere.
uint8_t ByteAt(const CSprite& s, const uint8_t* mask, double u, double v) {
    if (!(u >= 0 && u < s.width && v >= 0 && v < s.height)) return 0;
    return mask ? mask[size_t(v) * size_t(s.width) + size_t(u)] : 1;
}

// Sine and cosine of the angle turned back, in single precision.
struct Turn {
    float s = 0, c = 1;
    explicit Turn(float degrees) {
        const float t = float(-double(degrees) * double(kPi) / 180.0);
        s = std::sin(t);
        c = std::cos(t);
    }
};

// The transformed mapping of the single-shape tests, floored.
struct Placed {
    const CSprite& sprite;
    const uint8_t* mask;
    int32_t x, y;
    float xscale, yscale;
    Turn turn;
    Placed(const CSprite& s, int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle)
        : sprite(s), mask(MaskOf(s, frame)), x(x), y(y), xscale(xscale), yscale(yscale), turn(angle) {}

    bool SolidAt(double px, double py) const {
        const double dx = px - x, dy = py - y;
        const double u = std::floor(float((dy * turn.s + dx * turn.c) / xscale + sprite.xorigin));
        const double v = std::floor(float((dy * turn.c - dx * turn.s) / yscale + sprite.yorigin));
        return ByteAt(sprite, mask, u, v) == 1;
    }
    // Without turn or scale: integer offsets only.
    bool SolidAtPlain(int64_t px, int64_t py) const {
        const int64_t u = sprite.xorigin + (px - x), v = sprite.yorigin + (py - y);
        return ByteAt(sprite, mask, double(u), double(v)) == 1;
    }
};

// The rectangle and ellipse tests: the first solid pixel of the area (columns outer) that
// the filter accepts.
template <typename Filter>
bool AnySolid(const CSprite& s, int32_t frame, const int32_t area[4], int32_t x, int32_t y, float xscale,
              float yscale, float angle, Filter accept) {
    const bool plain = xscale == 1 && yscale == 1 && std::fabs(angle) < kNoTurn;
    const Placed p(s, frame, x, y, xscale, yscale, plain ? 0.0f : angle);
    for (int64_t px = area[0]; px <= area[2]; ++px)
        for (int64_t py = area[1]; py <= area[3]; ++py) {
            if (!accept(px, py)) continue;
            if (plain ? p.SolidAtPlain(px, py) : p.SolidAt(double(px), double(py))) return true;
        }
    return false;
}

// d / r as the ellipse filter sees it: infinite off the centre line of a zero radius and not
// a number on it.
double Quotient(double d, double r) {
    if (r != 0) return d / r;
    return d == 0 ? std::nan("") : HUGE_VAL;
}
} // namespace

// ---- The precise tests ---------------------------------------------------------------------------

bool CSprite::CollidePoint(int32_t frame, const int32_t*, int32_t x, int32_t y, float xscale, float yscale,
                           float angle, int32_t px, int32_t py) const {
    if (!HasMasks(*this)) return true;
    if (numFrames <= 0) return false;
    const uint8_t* mask = MaskOf(*this, frame);
    const double dx = double(px) - x, dy = double(py) - y;
    if (std::fabs(angle) < kNoTurn) {
        const double u = std::floor(float(dx / xscale + xorigin)),
                     v = std::floor(float(dy / yscale + yorigin));
        return ByteAt(*this, mask, u, v) == 1;
    }
    return Placed(*this, frame, x, y, xscale, yscale, angle).SolidAt(px, py);
}

bool CSprite::CollideRectangle(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale,
                               float yscale, float angle, const int32_t rect[4]) const {
    if (!HasMasks(*this)) return true;
    if (numFrames <= 0) return false;
    int32_t area[4];
    if (!Overlap(box, rect, area)) return false;
    return AnySolid(*this, frame, area, x, y, xscale, yscale, angle, [](int64_t, int64_t) { return true; });
}

bool CSprite::CollideEllipse(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale,
                             float yscale, float angle, const int32_t rect[4]) const {
    if (!HasMasks(*this)) return true;
    if (numFrames <= 0) return false;
    int32_t area[4];
    if (!Overlap(box, rect, area)) return false;
    const int64_t cx = (int64_t(rect[0]) + rect[2]) / 2, cy = (int64_t(rect[1]) + rect[3]) / 2;
    const double rx = double((int64_t(rect[2]) - rect[0]) / 2), ry = double((int64_t(rect[3]) - rect[1]) / 2);
    auto inside = [&](int64_t px, int64_t py) {
        const double ex = Quotient(double(px - cx), rx), ey = Quotient(double(py - cy), ry);
        return !(ex * ex + ey * ey > 1);
    };
    return AnySolid(*this, frame, area, x, y, xscale, yscale, angle, inside);
}

bool CSprite::CollideLine(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale,
                          float yscale, float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    if (!HasMasks(*this)) return true;
    if (numFrames <= 0) return false;
    if (x1 == x2 || y1 == y2) {
        const int32_t rect[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return CollideRectangle(frame, box, x, y, xscale, yscale, angle, rect);
    }
    const Placed p(*this, frame, x, y, xscale, yscale, angle);
    // One sample per column, or per row when the line is steeper; a along the sampled axis.
    const bool columns = std::llabs(int64_t(x2) - x1) >= std::llabs(int64_t(y2) - y1);
    int64_t a1 = columns ? x1 : y1, a2 = columns ? x2 : y2, b1 = columns ? y1 : x1, b2 = columns ? y2 : x2;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const float k = float(double(b2 - b1) / double(a2 - a1));
    const int64_t from = std::max<int64_t>(columns ? box[0] : box[1], a1);
    const int64_t to = std::min<int64_t>(columns ? box[2] : box[3], a2);
    for (int64_t a = from; a <= to; ++a) {
        const double b = double(b1) + double(a - a1) * k;
        if (columns ? p.SolidAt(double(a), b) : p.SolidAt(b, double(a))) return true;
    }
    return false;
}

namespace {
// The sprite-against-sprite mapping of one party: truncated, through the reciprocal scales.
struct Party {
    const CSprite& sprite;
    const uint8_t* mask; // null: solid over the whole frame rectangle
    int32_t x, y;
    float rx, ry; // reciprocal scales
    Turn turn;
    Party(const CSprite& s, int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle)
        : sprite(s), mask(MaskOf(s, frame)), x(x), y(y), rx(1.0f / xscale), ry(1.0f / yscale), turn(angle) {}

    bool Turned(int64_t px, int64_t py) const {
        const double dx = double(px - x), dy = double(py - y);
        return Solid(std::trunc((dy * turn.s + dx * turn.c) * rx + sprite.xorigin),
                     std::trunc((dy * turn.c - dx * turn.s) * ry + sprite.yorigin));
    }
    bool Scaled(int64_t px, int64_t py) const {
        return Solid(std::trunc(double(px - x) * rx + sprite.xorigin),
                     std::trunc(double(py - y) * ry + sprite.yorigin));
    }
    bool Plain(int64_t px, int64_t py) const {
        return Solid(double(sprite.xorigin + (px - x)), double(sprite.yorigin + (py - y)));
    }
    bool Solid(double u, double v) const { return ByteAt(sprite, mask, u, v) != 0; }
};
} // namespace

bool CSprite::CollideSprite(int32_t frame, const int32_t box[4], int32_t x, int32_t y, float xscale,
                            float yscale, float angle, const CSprite* other, int32_t otherFrame,
                            const int32_t otherBox[4], int32_t ox, int32_t oy, float oxscale, float oyscale,
                            float oangle) const {
    if (numFrames <= 0 || !other || other->numFrames <= 0) return false;
    int32_t area[4];
    if (!Overlap(box, otherBox, area)) return false;
    const bool turned = angle != 0 || oangle != 0;
    const Party a(*this, frame, x, y, xscale, yscale, turned ? angle : 0.0f);
    const Party b(*other, otherFrame, ox, oy, oxscale, oyscale, turned ? oangle : 0.0f);
    const bool scaled = a.rx != 1 || a.ry != 1 || b.rx != 1 || b.ry != 1;
    for (int64_t px = area[0]; px <= area[2]; ++px)
        for (int64_t py = area[1]; py <= area[3]; ++py) {
            const bool hit = turned   ? a.Turned(px, py) && b.Turned(px, py)
                             : scaled ? a.Scaled(px, py) && b.Scaled(px, py)
                                      : a.Plain(px, py) && b.Plain(px, py);
            if (hit) return true;
        }
    return false;
}

// ---- Building masks --------------------------------------------------------------------------------

void CSprite::FreeMasks() {
    MemoryManager_Free(masks);
    masks = nullptr;
    numMasks = 0;
}

namespace {
// A zeroed block of count masks, or null when the sprite has no pixels to cover.
uint8_t* NewMasks(const CSprite& s, int32_t count) {
    const size_t each = MaskSize(s);
    if (count <= 0 || each == 0) return nullptr;
    return (uint8_t*)MM_ALLOC(MemoryManager_ArraySize(size_t(count), each), true);
}

// The frame's pixel words inside both the frame and the sprite; f(index in the mask, word).
template <typename F> void EachPixel(const CSprite& s, const CBitmap32* frame, F f) {
    if (!frame || !frame->IsValid()) return;
    const int32_t w = std::min(s.width, frame->GetWidth()), h = std::min(s.height, frame->GetHeight());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            f(size_t(y) * size_t(s.width) + size_t(x), frame->GetPixel(x, y));
}
} // namespace

void CSprite::CreateMask(const CBitmap32* const* frames) {
    FreeMasks();
    if (!precise || !transparent || numFrames <= 0 || !frames) return;
    masks = NewMasks(*this, numFrames);
    if (!masks) return;
    numMasks = numFrames;
    for (int32_t i = 0; i < numFrames; ++i) {
        uint8_t* mask = masks + size_t(i) * MaskSize(*this);
        EachPixel(*this, frames[i], [&](size_t k, uint32_t word) { mask[k] = word > 0x00FFFFFFu; });
    }
}

void CSprite::SetPrecise(bool on, const CBitmap32* const* frames) {
    if (on == precise) return;
    precise = on;
    CreateMask(frames);
}

void CSprite::SetCollisionMask(bool separate, int32_t mode, const int32_t box[4], int32_t kind,
                               int32_t tolerance, const CBitmap32* const* frames) {
    FreeMasks();
    if (!frames) return;
    if (mode == 0 || mode == 1) {
        bboxLeft = 0;
        bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
    } else if (mode == 2 && box) {
        bboxLeft = box[0];
        bboxTop = box[1];
        bboxRight = box[2];
        bboxBottom = box[3];
    }
    masks = NewMasks(*this, numFrames);
    if (!masks) return;
    numMasks = numFrames;
    const size_t each = MaskSize(*this);
    for (int32_t i = 0; i < numFrames; ++i)
        BuildMask(separate || i == 0 ? nullptr : masks, masks + size_t(i) * each, frames[i], kind, tolerance);
}

void CSprite::BuildMask(const uint8_t* previous, uint8_t* target, const CBitmap32* frame, int32_t kind,
                        int32_t tolerance) const {
    const size_t size = MaskSize(*this);
    if (!target || size == 0) return;
    std::memset(target, 0, size);
    if (kind == 0) {
        EachPixel(*this, frame,
                  [&](size_t k, uint32_t word) { target[k] = (word & 0xFF000000u) > uint32_t(tolerance); });
    } else if (kind >= 1 && kind <= 3) {
        // The shape is centred in the whole box; only the part inside the frame is written.
        const int32_t cx = int32_t((int64_t(bboxLeft) + bboxRight) / 2),
                      cy = int32_t((int64_t(bboxTop) + bboxBottom) / 2);
        const float rx = float(int64_t(cx) - bboxLeft) + 0.5f, ry = float(int64_t(cy) - bboxTop) + 0.5f;
        const int32_t left = std::max(bboxLeft, 0), top = std::max(bboxTop, 0);
        const int32_t right = std::min(bboxRight, width - 1), bottom = std::min(bboxBottom, height - 1);
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x) {
                bool solid = kind == 1;
                if (kind != 1 && rx > 0 && ry > 0) {
                    const float qx = float(int64_t(x) - cx) / rx, qy = float(int64_t(y) - cy) / ry;
                    solid = kind == 2 ? qx * qx + qy * qy < 1 : std::fabs(qx) + std::fabs(qy) < 1;
                }
                target[size_t(y) * size_t(width) + size_t(x)] = solid;
            }
    }
    if (previous)
        for (size_t k = 0; k < size; ++k)
            if (previous[k]) target[k] = 1;
}
