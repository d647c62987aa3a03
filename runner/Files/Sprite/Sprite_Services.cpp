// Sprite_Services: the sprites' per-pixel collision tests.
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr float kPi = 3.1415927f;

// The room pixels two inclusive rectangles share, as an inclusive rectangle; false when none.
bool Overlap(const int32_t a[4], const int32_t b[4], int32_t out[4]) {
    out[0] = std::max(a[0], b[0]);
    out[1] = std::max(a[1], b[1]);
    out[2] = std::min(a[2], b[2]);
    out[3] = std::min(a[3], b[3]);
    return out[0] <= out[2] && out[1] <= out[3];
}
} // namespace

int32_t CSprite::FrameOf(float frame) const {
    if (numFrames <= 0 || !std::isfinite(frame)) return 0;
    double f = std::fmod(std::floor(double(frame)), double(numFrames));
    if (f < 0) f += numFrames;
    return int32_t(f);
}

bool CSprite::PixelSet(int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle,
                       int32_t px, int32_t py) const {
    if (numFrames <= 0 || xscale == 0 || yscale == 0) return false;
    float a = angle * kPi / 180.0f;
    float c = std::cos(a), s = std::sin(a);
    float dx = float(px - x), dy = float(py - y);
    // Undo the rotation, then the scale, relative to the origin.
    double u = std::floor(double((c * dx - s * dy) / xscale) + xorigin);
    double v = std::floor(double((s * dx + c * dy) / yscale) + yorigin);
    if (!(u >= 0 && u < width && v >= 0 && v < height)) return false;
    if (!masks || numMasks <= 0) return true;
    size_t mask = size_t(frame % numMasks);
    return masks[(mask * size_t(height) + size_t(v)) * size_t(width) + size_t(u)] != 0;
}

bool CSprite::CollidePoint(float frame, const int32_t*, int32_t x, int32_t y, float xscale, float yscale,
                           float angle, int32_t px, int32_t py) const {
    return PixelSet(FrameOf(frame), x, y, xscale, yscale, angle, px, py);
}

bool CSprite::CollideRectangle(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale,
                               float yscale, float angle, const int32_t rect[4]) const {
    int32_t area[4];
    if (!Overlap(box, rect, area)) return false;
    int32_t f = FrameOf(frame);
    for (int32_t py = area[1]; py <= area[3]; ++py)
        for (int32_t px = area[0]; px <= area[2]; ++px)
            if (PixelSet(f, x, y, xscale, yscale, angle, px, py)) return true;
    return false;
}

bool CSprite::CollideEllipse(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale,
                             float yscale, float angle, const int32_t rect[4]) const {
    int32_t area[4];
    if (!Overlap(box, rect, area)) return false;
    double cx = (double(rect[0]) + rect[2]) / 2, cy = (double(rect[1]) + rect[3]) / 2;
    double rx = std::max((double(rect[2]) - rect[0]) / 2, 0.5),
           ry = std::max((double(rect[3]) - rect[1]) / 2, 0.5);
    int32_t f = FrameOf(frame);
    for (int32_t py = area[1]; py <= area[3]; ++py)
        for (int32_t px = area[0]; px <= area[2]; ++px) {
            double ex = (px - cx) / rx, ey = (py - cy) / ry;
            if (ex * ex + ey * ey <= 1 && PixelSet(f, x, y, xscale, yscale, angle, px, py)) return true;
        }
    return false;
}

bool CSprite::CollideLine(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale, float yscale,
                          float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    int32_t f = FrameOf(frame);
    int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    for (int64_t i = 0; i <= steps; ++i) {
        double t = steps ? double(i) / double(steps) : 0;
        int32_t px = int32_t(std::lround(x1 + dx * t)), py = int32_t(std::lround(y1 + dy * t));
        if (px < box[0] || px > box[2] || py < box[1] || py > box[3]) continue;
        if (PixelSet(f, x, y, xscale, yscale, angle, px, py)) return true;
    }
    return false;
}

bool CSprite::CollideSprite(float frame, const int32_t box[4], int32_t x, int32_t y, float xscale,
                            float yscale, float angle, const CSprite* other, float otherFrame,
                            const int32_t otherBox[4], int32_t ox, int32_t oy, float oxscale, float oyscale,
                            float oangle) const {
    int32_t area[4];
    if (!other || !Overlap(box, otherBox, area)) return false;
    int32_t f = FrameOf(frame), g = other->FrameOf(otherFrame);
    for (int32_t py = area[1]; py <= area[3]; ++py)
        for (int32_t px = area[0]; px <= area[2]; ++px)
            if (PixelSet(f, x, y, xscale, yscale, angle, px, py) &&
                other->PixelSet(g, ox, oy, oxscale, oyscale, oangle, px, py))
                return true;
    return false;
}
