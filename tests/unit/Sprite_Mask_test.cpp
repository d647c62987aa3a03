// Sprite masks: building them by kind from frame bitmaps, and the precise tests against a
// brute-force reference that maps every room pixel of a wide area.
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
using Image = std::unique_ptr<CBitmap32>;
using Frame = std::vector<std::string>;

// A frame drawn as text: '#' opaque, '.' clear, '1' alpha 1, '2' alpha 2.
Image Picture(const std::vector<std::string>& rows) {
    const int32_t w = int32_t(rows[0].size()), h = int32_t(rows.size());
    Image b(CBitmap32::InitColour(w, h, 0x00FF00));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const char c = rows[size_t(y)][size_t(x)];
            const uint32_t alpha = c == '#' ? 0xFF : c == '1' ? 1 : c == '2' ? 2 : 0;
            b->Pixels()[y * w + x] = alpha << 24 | 0x00FF00;
        }
    return b;
}

// A precise, transparent sprite of the frames, its masks made from their alpha.
struct Sprite {
    CSprite s;
    std::vector<Image> images;
    std::vector<const CBitmap32*> frames;
    Sprite(std::vector<std::vector<std::string>> pictures, int32_t xorigin = 0, int32_t yorigin = 0) {
        for (auto& p : pictures) {
            images.push_back(Picture(p));
            frames.push_back(images.back().get());
        }
        s.width = images[0]->GetWidth();
        s.height = images[0]->GetHeight();
        s.numFrames = int32_t(frames.size());
        s.xorigin = xorigin;
        s.yorigin = yorigin;
        s.bboxRight = s.width - 1;
        s.bboxBottom = s.height - 1;
        s.precise = s.transparent = true;
        s.CreateMask(frames.data());
    }
    // Mask m as text.
    std::vector<std::string> Mask(int32_t m) const {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < s.height; ++y) {
            std::string row;
            for (int32_t x = 0; x < s.width; ++x)
                row += s.masks[(size_t(m) * s.height + y) * s.width + x] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

// ---- Reference ----------------------------------------------------------------------------------

struct Placement {
    int32_t frame, x, y;
    float xscale, yscale, angle;
};
constexpr int32_t kFar = 40; // the reference looks at every room pixel in [-kFar, kFar]^2

// The frame pixel under room pixel (px, py), mapped without shortcuts: floored for the
// single-shape tests, truncated through reciprocal scales for sprite against sprite.
bool RefSolid(const CSprite& s, const Placement& p, int32_t px, int32_t py, bool truncate) {
    // The single-shape tests take an angle below 0.0001 for none.
    const float angle = !truncate && std::fabs(p.angle) < 0.0001f ? 0.0f : p.angle;
    const float t = float(-double(angle) * double(3.1415927f) / 180.0), sn = std::sin(t), cs = std::cos(t);
    const double dx = px - p.x, dy = py - p.y;
    double u, v;
    if (truncate) {
        u = std::trunc((dy * sn + dx * cs) * double(1.0f / p.xscale) + s.xorigin);
        v = std::trunc((dy * cs - dx * sn) * double(1.0f / p.yscale) + s.yorigin);
    } else {
        u = std::floor(float((dy * sn + dx * cs) / p.xscale + s.xorigin));
        v = std::floor(float((dy * cs - dx * sn) / p.yscale + s.yorigin));
    }
    if (!(u >= 0 && u < s.width && v >= 0 && v < s.height)) return false;
    const int32_t m = ((p.frame % s.numMasks) + s.numMasks) % s.numMasks;
    return s.masks[(size_t(m) * s.height + size_t(v)) * s.width + size_t(u)] != 0;
}

// The box of every room pixel the placed frame rectangle reaches (as the instance's box
// would hold it), grown by one.
void RefBox(const CSprite& s, const Placement& p, int32_t box[4]) {
    box[0] = box[1] = kFar;
    box[2] = box[3] = -kFar;
    for (int32_t py = -kFar; py <= kFar; ++py)
        for (int32_t px = -kFar; px <= kFar; ++px) {
            const float t = float(-double(p.angle) * double(3.1415927f) / 180.0), sn = std::sin(t),
                        cs = std::cos(t);
            const double dx = px - p.x, dy = py - p.y;
            const double u = (dy * sn + dx * cs) / p.xscale + s.xorigin,
                         v = (dy * cs - dx * sn) / p.yscale + s.yorigin;
            if (u > -1 && u < s.width + 1 && v > -1 && v < s.height + 1) {
                box[0] = std::min(box[0], px), box[1] = std::min(box[1], py);
                box[2] = std::max(box[2], px), box[3] = std::max(box[3], py);
            }
        }
}

std::string Describe(const Placement& p) {
    return "frame " + std::to_string(p.frame) + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
           ") scale " + std::to_string(p.xscale) + " x " + std::to_string(p.yscale) + " angle " +
           std::to_string(p.angle);
}

// An L with a hole, and a two-frame plus / bar: neither is symmetric under a quarter turn.
Sprite ShapeA() {
    return Sprite({{
                      "##......",
                      "##......",
                      "#.#.....",
                      "##......",
                      "########",
                      "########",
                  }},
                  2, 3);
}
Sprite ShapeB() {
    return Sprite({{
                       "..#..",
                       "..#..",
                       "#####",
                       "..#..",
                       "..#..",
                   },
                   {
                       ".....",
                       ".....",
                       "####.",
                       ".....",
                       ".....",
                   }},
                  2, 2);
}

const Placement kPlacementsA[] = {
    {0, 0, 0, 1, 1, 0},    {0, 3, -2, 1, 1, 0},       {0, 0, 0, 2, 2, 0},      {0, 1, 1, 0.5f, 1.5f, 0},
    {0, 0, 0, -1, 1, 0},   {0, 0, 0, 1, 1, 90},       {0, -2, 1, 1, 1, 30},    {0, 0, 0, 1.5f, 2, 45},
    {0, 2, 2, -1, 2, 200}, {0, 0, 0, 1, 1, 0.00005f}, {0, 1, 0, 3, 0.7f, -75},
};
const Placement kPlacementsB[] = {
    {0, 6, 0, 1, 1, 0},  {1, 6, 0, 1, 1, 0},    {0, -5, 4, 1, 1, 0},
    {3, 7, 3, 2, 1, 0},  {0, 4, -6, 1, 1, 60},  {-1, 0, 9, 1.5f, 1.5f, 135},
    {0, 12, 0, 1, 1, 0}, {0, -8, -8, 2, 2, 10}, {0, 5, 5, 0.5f, 0.5f, 0},
};
} // namespace

// ---- Building -------------------------------------------------------------------------------------

TEST(SpriteMask, CreateMaskTakesAlphaAboveZero) {
    Sprite a({{"#1.", ".#."}, {"...", "..2"}});
    ASSERT_EQ(a.s.numMasks, 2);
    EXPECT_EQ(a.Mask(0), (std::vector<std::string>{"##.", ".#."}));
    EXPECT_EQ(a.Mask(1), (std::vector<std::string>{"...", "..#"}));

    // Not precise or not transparent: no masks; a sprite whose pages it does not own (no
    // frame bitmaps) loses the masks it had.
    a.s.SetPrecise(false, a.frames.data());
    EXPECT_EQ(a.s.masks, nullptr);
    a.s.SetPrecise(true, a.frames.data());
    EXPECT_EQ(a.s.numMasks, 2);
    a.s.SetPrecise(false, nullptr);
    a.s.SetPrecise(true, nullptr);
    EXPECT_EQ(a.s.masks, nullptr);
    EXPECT_EQ(a.s.numMasks, 0);
    a.s.transparent = false;
    a.s.CreateMask(a.frames.data());
    EXPECT_EQ(a.s.masks, nullptr);
}

TEST(SpriteMask, KindsOverTheBox) {
    const std::vector<std::string> clear = {".....", ".....", ".....", ".....", "....."};
    struct Case {
        int32_t mode, kind;
        int32_t box[4];
        std::vector<std::string> mask;
    } cases[] = {
        {0, 1, {}, {"#####", "#####", "#####", "#####", "#####"}},
        {0, 2, {}, {".###.", "#####", "#####", "#####", ".###."}},
        {1, 3, {}, {"..#..", ".###.", "#####", ".###.", "..#.."}},
        {2, 1, {1, 1, 3, 3}, {".....", ".###.", ".###.", ".###.", "....."}},
        {2, 3, {1, 0, 3, 4}, {"..#..", "..#..", ".###.", "..#..", "..#.."}},
        // A box reaching past the frame is cut to it.
        {2, 1, {-3, 2, 9, 30}, {".....", ".....", "#####", "#####", "#####"}},
        {0, 7, {}, clear},
        {0, -1, {}, clear},
    };
    for (const auto& c : cases) {
        Sprite a({clear, clear});
        a.s.SetCollisionMask(true, c.mode, c.box, c.kind, 0, a.frames.data());
        ASSERT_EQ(a.s.numMasks, 2);
        EXPECT_EQ(a.Mask(0), c.mask) << "kind " << c.kind << " mode " << c.mode;
        EXPECT_EQ(a.Mask(1), c.mask) << "kind " << c.kind << " mode " << c.mode;
    }
    // Mode 0 or 1 resets the box to the frame; another mode keeps the one the sprite had.
    Sprite a({clear});
    a.s.bboxLeft = a.s.bboxTop = 2;
    a.s.SetCollisionMask(true, 5, nullptr, 1, 0, a.frames.data());
    EXPECT_EQ(a.Mask(0), (std::vector<std::string>{".....", ".....", "..###", "..###", "..###"}));
    a.s.SetCollisionMask(true, 1, nullptr, 1, 0, a.frames.data());
    EXPECT_EQ(a.s.bboxLeft, 0);
    EXPECT_EQ(a.s.bboxBottom, 4);
}

TEST(SpriteMask, PreciseKindToleranceAndSharedMasks) {
    Sprite a({{"#12.", "...."}, {"....", "..#."}, {"....", "...."}, {"....", "#..."}});
    struct Case {
        int32_t tolerance;
        const char* row;
    } cases[] = {{0, "###."},         {128, "###."},        {0xFFFFFF, "###."},
                 {0x1000000, "#.#."}, {0x7FFFFFFF, "#..."}, {-1, "...."}};
    for (const auto& c : cases) {
        a.s.SetCollisionMask(true, 0, nullptr, 0, c.tolerance, a.frames.data());
        EXPECT_EQ(a.Mask(0)[0], c.row) << "tolerance " << c.tolerance;
    }
    // Without separate masks every later frame's mask holds frame 0's shape too.
    a.s.SetCollisionMask(false, 0, nullptr, 0, 0, a.frames.data());
    ASSERT_EQ(a.s.numMasks, 4);
    EXPECT_EQ(a.Mask(0), (std::vector<std::string>{"###.", "...."}));
    EXPECT_EQ(a.Mask(1), (std::vector<std::string>{"###.", "..#."}));
    EXPECT_EQ(a.Mask(3), (std::vector<std::string>{"###.", "#..."}));
    // A sprite of the resource file (no frame bitmaps) is left without masks.
    a.s.SetCollisionMask(true, 0, nullptr, 1, 0, nullptr);
    EXPECT_EQ(a.s.masks, nullptr);
}

// ---- The precise tests -----------------------------------------------------------------------------

TEST(SpriteMask, SingleShapeTestsMatchTheReference) {
    Sprite a = ShapeA();
    for (const Placement& p : kPlacementsA) {
        SCOPED_TRACE(Describe(p));
        int32_t box[4];
        RefBox(a.s, p, box);
        for (int32_t py = -kFar + 1; py < kFar; ++py)
            for (int32_t px = -kFar + 1; px < kFar; ++px) {
                const bool want = RefSolid(a.s, p, px, py, false);
                ASSERT_EQ(a.s.CollidePoint(p.frame, box, p.x, p.y, p.xscale, p.yscale, p.angle, px, py), want)
                    << "point " << px << ", " << py;
                const int32_t one[4] = {px, py, px, py};
                ASSERT_EQ(a.s.CollideRectangle(p.frame, box, p.x, p.y, p.xscale, p.yscale, p.angle, one),
                          want)
                    << "pixel " << px << ", " << py;
            }
        // Wider shapes: the answer is whether any reference pixel inside them is solid.
        auto any = [&](auto inShape) {
            for (int32_t py = box[1]; py <= box[3]; ++py)
                for (int32_t px = box[0]; px <= box[2]; ++px)
                    if (inShape(px, py) && RefSolid(a.s, p, px, py, false)) return true;
            return false;
        };
        for (int32_t i = -12; i <= 12; i += 3) {
            const int32_t rect[4] = {i - 2, i / 2 - 3, i + 1, i / 2 + 2};
            EXPECT_EQ(a.s.CollideRectangle(p.frame, box, p.x, p.y, p.xscale, p.yscale, p.angle, rect),
                      any([&](int32_t x, int32_t y) {
                          return x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3];
                      }))
                << "rectangle at " << i;
            const int32_t ell[4] = {i - 4, -6, i + 4, 2};
            EXPECT_EQ(a.s.CollideEllipse(p.frame, box, p.x, p.y, p.xscale, p.yscale, p.angle, ell),
                      any([&](int32_t x, int32_t y) {
                          const double ex = (x - i) / 4.0, ey = (y + 2) / 4.0;
                          return ex * ex + ey * ey <= 1;
                      }))
                << "ellipse at " << i;
            // A line of slope 1/3 (sampled per column) and one of slope 3 (per row).
            auto onLine = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                return a.s.CollideLine(p.frame, box, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
            };
            auto refLine = [&](bool columns, int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
                const float k = float(double(b2 - b1) / double(a2 - a1));
                for (int32_t s = a1; s <= a2; ++s) {
                    const double b = b1 + double(s - a1) * k;
                    const double px = columns ? s : b, py = columns ? b : s;
                    if (s < (columns ? box[0] : box[1]) || s > (columns ? box[2] : box[3])) continue;
                    const float t = float(-double(p.angle) * double(3.1415927f) / 180.0), sn = std::sin(t),
                                cs = std::cos(t);
                    const double dx = px - p.x, dy = py - p.y;
                    const double u = std::floor(float((dy * sn + dx * cs) / p.xscale + a.s.xorigin));
                    const double v = std::floor(float((dy * cs - dx * sn) / p.yscale + a.s.yorigin));
                    if (u >= 0 && u < a.s.width && v >= 0 && v < a.s.height &&
                        a.s.masks[int(v) * a.s.width + int(u)])
                        return true;
                }
                return false;
            };
            EXPECT_EQ(onLine(i + 6, 2, i - 6, -2), refLine(true, i - 6, -2, i + 6, 2))
                << "shallow line at " << i;
            EXPECT_EQ(onLine(i, -1, i + 2, 5), refLine(false, -1, i, 5, i + 2)) << "steep line at " << i;
        }
    }
}

TEST(SpriteMask, SpriteAgainstSpriteMatchesTheReference) {
    Sprite a = ShapeA(), b = ShapeB();
    int hits = 0, misses = 0;
    for (const Placement& p : kPlacementsA)
        for (const Placement& q : kPlacementsB) {
            int32_t boxA[4], boxB[4];
            RefBox(a.s, p, boxA);
            RefBox(b.s, q, boxB);
            bool want = false;
            for (int32_t py = std::max(boxA[1], boxB[1]); py <= std::min(boxA[3], boxB[3]) && !want; ++py)
                for (int32_t px = std::max(boxA[0], boxB[0]); px <= std::min(boxA[2], boxB[2]) && !want; ++px)
                    want = RefSolid(a.s, p, px, py, true) && RefSolid(b.s, q, px, py, true);
            EXPECT_EQ(a.s.CollideSprite(p.frame, boxA, p.x, p.y, p.xscale, p.yscale, p.angle, &b.s, q.frame,
                                        boxB, q.x, q.y, q.xscale, q.yscale, q.angle),
                      want)
                << Describe(p) << " against " << Describe(q);
            EXPECT_EQ(b.s.CollideSprite(q.frame, boxB, q.x, q.y, q.xscale, q.yscale, q.angle, &a.s, p.frame,
                                        boxA, p.x, p.y, p.xscale, p.yscale, p.angle),
                      want)
                << Describe(q) << " against " << Describe(p);
            (want ? hits : misses)++;
        }
    // The table is worth something only when it has both answers.
    EXPECT_GT(hits, 10);
    EXPECT_GT(misses, 10);
}

TEST(SpriteMask, HandCheckedPlacements) {
    // A bar four pixels long turned a quarter counter-clockwise points up from its origin.
    Sprite bar({{"####"}});
    const int32_t box[4] = {-100, -100, 100, 100};
    for (int32_t py = 5; py <= 12; ++py)
        for (int32_t px = 9; px <= 11; ++px)
            EXPECT_EQ(bar.s.CollidePoint(0, box, 10, 10, 1, 1, 90, px, py), px == 10 && py >= 7 && py <= 10)
                << px << ", " << py;

    // On the right edge (u = width) a point misses; half a pixel before it, it hits.
    Sprite square({Frame{"##", "##"}});
    EXPECT_FALSE(square.s.CollidePoint(0, box, 0, 0, 1, 1, 0, 2, 0));
    EXPECT_TRUE(square.s.CollidePoint(0, box, 0, 0, 2, 1, 0, 3, 0)); // u = 1.5
    // u = -0.5: the point test floors it to -1 and misses; sprite against sprite truncates to 0.
    EXPECT_FALSE(square.s.CollidePoint(0, box, 0, 0, 2, 1, 0, -1, 0));
    Sprite dot({{"#"}});
    const int32_t dotBox[4] = {-1, 0, -1, 0};
    EXPECT_TRUE(square.s.CollideSprite(0, box, 0, 0, 2, 1, 0, &dot.s, 0, dotBox, -1, 0, 1, 1, 0));
    // Only the boxes' overlap is looked at.
    const int32_t farBox[4] = {50, 50, 60, 60};
    EXPECT_FALSE(square.s.CollideSprite(0, farBox, 0, 0, 1, 1, 0, &dot.s, 0, farBox, 0, 0, 1, 1, 0));
    const int32_t clipped[4] = {2, 2, 5, 5};
    EXPECT_FALSE(square.s.CollideRectangle(0, clipped, 0, 0, 1, 1, 0, box));

    // A horizontal line drawn right to left over a solid pixel.
    Sprite gap({{"#..#"}});
    EXPECT_TRUE(gap.s.CollideLine(0, box, 0, 0, 1, 1, 0, 2, 0, 0, 0));
    EXPECT_FALSE(gap.s.CollideLine(0, box, 0, 0, 1, 1, 0, 2, 0, 1, 0));

    // An ellipse of zero width is its centre column.
    const int32_t column[4] = {3, -5, 3, 5};
    EXPECT_TRUE(gap.s.CollideEllipse(0, box, 0, 0, 1, 1, 0, column));
    const int32_t column2[4] = {2, -5, 2, 5};
    EXPECT_FALSE(gap.s.CollideEllipse(0, box, 0, 0, 1, 1, 0, column2));
}

TEST(SpriteMask, FramesMasksAndSpritesWithoutThem) {
    // Six frames over two masks: frame f uses mask f mod 2, negatives wrapped.
    CSprite s;
    s.width = 2;
    s.height = 1;
    s.numFrames = 6;
    s.masks = (uint8_t*)MM_ALLOC(4, true);
    s.masks[0] = 1; // mask 0: left pixel, mask 1: right pixel
    s.masks[3] = 1;
    s.numMasks = 2;
    const int32_t box[4] = {-10, -10, 10, 10};
    for (int32_t f : {-3, -2, -1, 0, 1, 4, 5}) {
        const bool even = ((f % 2) + 2) % 2 == 0;
        EXPECT_EQ(s.CollidePoint(f, box, 0, 0, 1, 1, 0, 0, 0), even) << "frame " << f;
        EXPECT_EQ(s.CollidePoint(f, box, 0, 0, 1, 1, 0, 1, 0), !even) << "frame " << f;
    }

    // Without masks the single-shape tests hit at once; sprite against sprite counts the whole
    // frame rectangle; without frames nothing is hit.
    CSprite plain;
    plain.width = plain.height = 3;
    plain.numFrames = 1;
    EXPECT_TRUE(plain.CollidePoint(0, box, 0, 0, 1, 1, 0, 50, 50));
    const int32_t line[4] = {0, 0, 2, 2};
    EXPECT_TRUE(plain.CollideLine(0, box, 0, 0, 1, 1, 0, 40, 0, 50, 7));
    const int32_t boxS[4] = {0, 0, 2, 2}, boxT[4] = {0, 0, 1, 0};
    EXPECT_TRUE(plain.CollideSprite(0, boxS, 0, 0, 1, 1, 0, &s, 0, boxT, 0, 0, 1, 1, 0));
    EXPECT_FALSE(plain.CollideSprite(0, boxS, 0, 0, 1, 1, 0, &s, 1, boxT, 1, 0, 1, 1,
                                     0)); // its pixel (2, 0) is outside
    s.numFrames = 0;
    EXPECT_FALSE(s.CollidePoint(0, box, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(s.CollideRectangle(0, box, 0, 0, 1, 1, 0, line));
    EXPECT_FALSE(plain.CollideSprite(0, boxS, 0, 0, 1, 1, 0, &s, 0, boxS, 0, 0, 1, 1, 0));
}
