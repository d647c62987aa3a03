// Particle_Shapes: each shape is a coverage function of the position from the centre, in
// texels; the soft shapes take their grain from a fixed value noise, so every run draws the
// same pictures.
#include "Files/Graphics/Particle_Shapes.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265f;

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
// 1 inside a distance r, falling to 0 over one texel outside it.
float Edge(float d, float r) { return Clamp01(r + 0.5f - d); }

float Hash(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
// Smooth value noise of the given cell size, 0 to 1.
float Noise(float x, float y, float cell) {
    float fx = x / cell, fy = y / cell;
    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    float tx = fx - float(ix), ty = fy - float(iy);
    tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
    float a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}
float Turbulence(float x, float y) {
    return 0.5f * Noise(x, y, 16) + 0.3f * Noise(x, y, 8) + 0.2f * Noise(x, y, 4);
}

// The distance from p to the segment from a to b.
float Segment(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Inside a five-pointed star of outer radius 30 and inner radius 12, one point up.
float Star(float x, float y) {
    float r = std::hypot(x, y);
    float a = std::atan2(-y, x) - kPi / 2; // from the upward point
    float sector = 2 * kPi / 5;
    a = std::fmod(std::fabs(a), sector);
    if (a > sector / 2) a = sector - a;
    // The edge from the point (radius 30, angle 0) to the notch (radius 12, angle sector / 2).
    float px = 30, py = 0, qx = 12 * std::cos(sector / 2), qy = 12 * std::sin(sector / 2);
    float ux = r * std::cos(a), uy = r * std::sin(a);
    float cross = (qx - px) * (uy - py) - (qy - py) * (ux - px);
    float len = std::hypot(qx - px, qy - py);
    return Clamp01(0.5f + cross / len);
}

float Coverage(int32_t shape, float x, float y) {
    float r = std::hypot(x, y);
    switch (shape) {
    case 0: return Edge(std::max(std::fabs(x), std::fabs(y)), 1.5f);
    case 1: return Edge(r, 30);
    case 2: return Edge(std::max(std::fabs(x), std::fabs(y)), 29.5f);
    case 3: return Edge(std::fabs(y), 1.5f) * Edge(std::fabs(x), 30);
    case 4: return Star(x, y);
    case 5: return Edge(std::fabs(r - 29), 1);
    case 6: return Clamp01(1 - std::fabs(r - 22) / 9);
    case 7: return Clamp01(1 - r / 31);
    case 8: return Clamp01(std::exp(-r / 6) + 0.5f * Clamp01(1 - r / 31));
    case 9: {
        float a = std::atan2(y, x);
        float rays = std::pow(std::fabs(std::cos(4 * a)), 12.0f);
        return Clamp01(Clamp01(1 - r / 30) * (0.25f + rays) + Edge(r, 3));
    }
    case 10: return Clamp01(Edge(r, 24 + 8 * Turbulence(x + 64, y)) * (0.6f + 0.6f * Turbulence(x, y)));
    case 11: return Clamp01((1 - r / 31) * 0.6f * Turbulence(x * 1.5f, y + 32));
    case 12: return Clamp01((1 - r / 31) * (0.3f + 0.7f * Turbulence(x, y + 96)));
    case 13: {
        float d = 1e9f;
        for (int i = 0; i < 6; ++i) {
            float a = float(i) * kPi / 3, cx = std::cos(a), cy = std::sin(a);
            d = std::min(d, Segment(x, y, 0, 0, 28 * cx, 28 * cy));
            // Two barbs on each arm.
            for (float at : {14.0f, 21.0f}) {
                float bx = at * cx, by = at * cy;
                for (float turn : {kPi / 4, -kPi / 4}) {
                    float ta = a + turn;
                    d = std::min(d, Segment(x, y, bx, by, bx + 7 * std::cos(ta), by + 7 * std::sin(ta)));
                }
            }
        }
        return Edge(d, 1.2f);
    }
    default: return 0;
    }
}
} // namespace

void ParticleShape_Picture(int32_t shape, uint32_t* pixels) {
    for (int32_t j = 0; j < kShapeSize; ++j)
        for (int32_t i = 0; i < kShapeSize; ++i) {
            float x = float(i) + 0.5f - kShapeSize / 2.0f, y = float(j) + 0.5f - kShapeSize / 2.0f;
            uint32_t a = uint32_t(std::lround(Coverage(shape, x, y) * 255));
            pixels[j * kShapeSize + i] = a << 24 | 0xFFFFFF;
        }
}
