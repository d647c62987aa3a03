// Sprite_Services: the registry of stand-in sprites and their per-pixel collision tests.
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Runner/Runner_Block.h"
#include "Files/Runner/Runner_Format.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
CSprite** g_sprites = nullptr; // memory-manager block of g_count pointers
int32_t g_count = 0;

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

void* CSprite::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CSprite::operator delete(void* p) {
    MemoryManager_Free(p);
}

void CSprite::Draw(int32_t, float, float) {}
void CSprite::DrawExt(int32_t, float, float, float, float, float, uint32_t, float) {}

CSprite::~CSprite() {
    MemoryManager_Free(name);
    MemoryManager_Free(masks);
}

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

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

CSprite* Sprite_Data(int32_t index) {
    return index >= 0 && index < g_count ? g_sprites[index] : nullptr;
}

int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_sprites[i] && g_sprites[i]->name && std::strcmp(g_sprites[i]->name, name) == 0) return i;
    return -1;
}

void Sprite_Clear() {
    for (int32_t i = 0; i < g_count; ++i)
        delete g_sprites[i];
    MemoryManager_Free(g_sprites);
    g_sprites = nullptr;
    g_count = 0;
}

void Sprite_FreeAll() {
    Sprite_Clear();
}

int32_t Sprite_AddStandIn(const SpriteStandIn& d) {
    auto* s = new CSprite;
    s->index = g_count;
    s->name = d.name ? MM_STRDUP(d.name) : nullptr;
    s->width = std::max(d.width, 0);
    s->height = std::max(d.height, 0);
    s->numFrames = std::max(d.frames, 0);
    s->xorigin = d.xorigin;
    s->yorigin = d.yorigin;
    s->bboxMode = 2;
    s->bboxLeft = d.bboxLeft;
    s->bboxTop = d.bboxTop;
    s->bboxRight = d.bboxRight;
    s->bboxBottom = d.bboxBottom;
    s->precise = d.precise;
    size_t bytes = size_t(s->numFrames) * size_t(s->width) * size_t(s->height);
    if (d.mask && bytes) {
        s->masks = (uint8_t*)MM_ALLOC(MemoryManager_ArraySize(bytes, 1), false);
        std::memcpy(s->masks, d.mask, bytes);
        s->numMasks = s->numFrames;
    }
    MemoryManager_ReAllocField((void**)&g_sprites,
                               MemoryManager_ArraySize(size_t(g_count) + 1, sizeof(CSprite*)), __FILE__,
                               __LINE__);
    g_sprites[g_count] = s;
    return g_count++;
}

namespace {
// Entry fields, in file order; the box is stored left, right, bottom, top.
enum : uint32_t {
    kName = 0, kWidth = 4, kHeight = 8, kLeft = 12, kRight = 16, kBottom = 20, kTop = 24, kTransparent = 28,
    kSmooth = 32, kPreload = 36, kBBoxMode = 40, kPrecise = 44, kXOrigin = 48, kYOrigin = 52, kFrames = 56,
    kPageItems = 60,
};
// Frames and masks are bounded so that a hostile entry cannot ask for more than the file holds
// or overflow a size.
constexpr int32_t kMaxSide = 16384;

// One entry read into a new sprite; null (with the reason) when the entry does not fit.
CSprite* ReadSprite(uint32_t entry, uint32_t index, const ResourceBlock& block) {
    if (!block.Holds(entry, kPageItems + 4)) {
        Resource_Refuse("sprite %u: the entry runs past the end", index);
        return nullptr;
    }
    const uint8_t* p = block.base + entry;
    int32_t width = ReadS32(p + kWidth), height = ReadS32(p + kHeight), frames = ReadS32(p + kFrames);
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || frames < 0) {
        Resource_Refuse("sprite %u: size %d x %d with %d frames", index, width, height, frames);
        return nullptr;
    }
    uint32_t items = entry + kPageItems;
    if (!block.Holds(items, uint64_t(frames) * 4 + 4)) {
        Resource_Refuse("sprite %u: the frame list runs past the end", index);
        return nullptr;
    }
    for (int32_t f = 0; f < frames; ++f) {
        uint32_t item = ReadU32(block.base + items + 4 * uint32_t(f));
        if (item != 0 && !block.Holds(item, kPageItemSize)) {
            Resource_Refuse("sprite %u: frame %d has no page item inside the file", index, f);
            return nullptr;
        }
    }
    uint32_t maskAt = items + 4 * uint32_t(frames);
    uint32_t maskCount = ReadU32(block.base + maskAt);
    uint64_t rowBytes = (uint64_t(width) + 7) / 8, maskBytes = rowBytes * uint64_t(height);
    if (maskCount > uint32_t(INT32_MAX) || !block.Holds(maskAt + 4, maskBytes * maskCount)) {
        Resource_Refuse("sprite %u: %u masks run past the end", index, maskCount);
        return nullptr;
    }
    if (!FixupOffset(ReadU32(p + kName), block, "sprite name")) return nullptr;

    auto* s = new CSprite;
    const char* name = block.Text(ReadU32(p + kName));
    s->name = MM_STRDUP(name ? name : "");
    s->index = int32_t(index);
    s->width = width;
    s->height = height;
    s->bboxLeft = ReadS32(p + kLeft);
    s->bboxRight = ReadS32(p + kRight);
    s->bboxBottom = ReadS32(p + kBottom);
    s->bboxTop = ReadS32(p + kTop);
    s->transparent = ReadS32(p + kTransparent) != 0;
    s->smooth = ReadS32(p + kSmooth) != 0;
    s->preload = ReadS32(p + kPreload) != 0;
    s->bboxMode = ReadS32(p + kBBoxMode);
    s->precise = ReadS32(p + kPrecise) != 0;
    s->xorigin = ReadS32(p + kXOrigin);
    s->yorigin = ReadS32(p + kYOrigin);
    s->numFrames = frames;
    s->pageItems = frames > 0 ? items : 0;
    if (maskCount > 0) {
        size_t pixels = size_t(width) * size_t(height);
        s->masks = (uint8_t*)MM_ALLOC(MemoryManager_ArraySize(pixels * maskCount, 1), false);
        s->numMasks = int32_t(maskCount);
        const uint8_t* bits = block.base + maskAt + 4;
        for (uint32_t m = 0; m < maskCount; ++m)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    s->masks[m * pixels + size_t(y) * size_t(width) + size_t(x)] =
                        (bits[m * maskBytes + uint64_t(y) * rowBytes + uint64_t(x / 8)] >> (7 - x % 8)) & 1;
    }
    return s;
}
} // namespace

bool Sprite_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    Sprite_Clear();
    uint32_t count = ReadU32(payload);
    if (count == 0) return true;
    g_sprites = (CSprite**)MM_ALLOC(MemoryManager_ArraySize(count, sizeof(CSprite*)), true);
    g_count = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        g_sprites[i] = ReadSprite(entry, i, block);
        if (!g_sprites[i]) return false;
    }
    return true;
}

const char* Sprite_Name(int32_t index) {
    CSprite* s = Sprite_Data(index);
    return s && s->name ? s->name : "<undefined>";
}

int32_t Sprite_Count() {
    return g_count;
}

void Sprite_InitTextures() {}
