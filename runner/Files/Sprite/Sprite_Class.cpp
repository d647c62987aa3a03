// Sprite_Class: the sprite record, its "SPRT" entry, textures, page items, box and radius.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_Format.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

// Sprites are allocated and freed through the memory manager, so this new and delete must stay
// paired.
void* CSprite::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CSprite::operator delete(void* p) {
    MemoryManager_Free(p);
}

CSprite::CSprite() {
    Clear();
}

CSprite::~CSprite() {
    Clear();
}

// Only owned items are forgotten on their pages and freed one by one; the pointer array itself is
// freed in every case, and the items of the file's pages are left alone.
void CSprite::FreePageItems() {
    if (pageItemsOwned && pageItems) {
        for (int32_t i = 0; i < numBitmaps; ++i) {
            TexturePage_Forget(pageItems[i]);
            MemoryManager_Free(pageItems[i]);
        }
    }
    MemoryManager_Free(pageItems);
    pageItems = nullptr;
    pageItemsOwned = false;
}

void CSprite::Clear() {
    // Page items go first, while numBitmaps still gives their count; then bitmaps and textures,
    // and only then the arrays and counts are reset.
    FreePageItems();
    for (int32_t i = 0; i < numBitmaps; ++i)
        delete bitmaps[i];
    FreeTextures();
    MemoryManager_Free(bitmaps);
    MemoryManager_Free(textures);
    bitmaps = nullptr;
    textures = nullptr;
    numBitmaps = numFrames = numTextures = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    width = height = 1;
    transparent = true;
    smooth = false;
    preload = true;
    bboxMode = 0;
    precise = true;
    xorigin = yorigin = 0;
    radius = 0;
    MemoryManager_Free(masks);
    masks = nullptr;
    numMasks = 0;
    name = nullptr;
    index = -1;
}

void CSprite::ComputeRadius() {
    // In single precision, rounded up to a whole pixel, to the farthest of the four corners.
    // The differences are taken in 64 bits and the radius kept within an int: an origin may
    // lie anywhere an int reaches.
    const int64_t corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
    // For example, a 4 x 3 sprite with its origin at (0, 0) reaches farthest to (4, 3), at
    // distance 5; with the origin at (2, 1) the largest corner distance is sqrt(8), about 2.83,
    // which rounds up to 3.
    float r = 0;
    for (const auto& c : corners) {
        float dx = float(c[0] - xorigin), dy = float(c[1] - yorigin);
        r = std::max(r, std::ceil(std::sqrt(dx * dx + dy * dy)));
    }
    // 2147483520 is the largest float below 2^31, so the conversion to int32_t cannot overflow.
    radius = r < 2147483520.0f ? int32_t(r) : 2147483520;
}

namespace {
// Entry fields, in file order; the box is stored left, right, bottom, top.
enum : uint32_t {
    // Byte offsets from the entry's start.
    kName = 0, kWidth = 4, kHeight = 8, kLeft = 12, kRight = 16, kBottom = 20, kTop = 24, kTransparent = 28,
    kSmooth = 32, kPreload = 36, kBBoxMode = 40, kPrecise = 44, kXOrigin = 48, kYOrigin = 52, kFrames = 56,
    kPageItems = 60,
};
// Frames and masks are bounded so that a hostile entry cannot ask for more than the file holds
// or overflow a size.
constexpr int32_t kMaxSide = 16384;
} // namespace

bool CSprite::LoadFromChunk(uint32_t entry, const ResourceBlock& block) {
    Clear();
    // The 64 bytes cover every fixed field and the frame count at 56; the frame list begins at 60.
    if (!block.Holds(entry, kPageItems + 4)) return Resource_Refuse("sprite entry at %u runs past the end", entry);
    const uint8_t* p = block.base + entry;
    int32_t w = ReadS32(p + kWidth), h = ReadS32(p + kHeight), frames = ReadS32(p + kFrames);
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || frames < 0)
        return Resource_Refuse("sprite at %u: size %d x %d with %d frames", entry, w, h, frames);
    uint32_t items = entry + kPageItems;
    // The extra 4 bytes are the mask count that follows the frame list.
    if (!block.Holds(items, uint64_t(frames) * 4 + 4))
        return Resource_Refuse("sprite at %u: the frame list runs past the end", entry);
    for (int32_t f = 0; f < frames; ++f) {
        // An offset of 0 marks a frame without a page item and is not checked.
        uint32_t item = ReadU32(block.base + items + 4 * uint32_t(f));
        // Items are read in place as s16 records, so they must be aligned for them.
        if (item != 0 && (!block.Holds(item, kPageItemSize) || item % alignof(TexturePageEntry) != 0))
            return Resource_Refuse("sprite at %u: frame %d has no page item inside the file", entry, f);
    }
    uint32_t maskAt = items + 4 * uint32_t(frames);
    uint32_t maskCount = ReadU32(block.base + maskAt);
    // Masks are packed 1 bit per pixel with each row rounded up to whole bytes: a width of 10
    // gives 2 bytes a row, and a height of 3 gives 6 bytes a mask.
    uint64_t rowBytes = (uint64_t(w) + 7) / 8, maskBytes = rowBytes * uint64_t(h);
    // With sides of at most 16384 and at most INT32_MAX masks, the product fits easily in 64 bits.
    if (maskCount > uint32_t(INT32_MAX) || !block.Holds(maskAt + 4, maskBytes * maskCount))
        return Resource_Refuse("sprite at %u: %u masks run past the end", entry, maskCount);
    // Nothing has been stored yet, so a refused entry leaves the sprite as Clear left it.
    if (!FixupOffset(ReadU32(p + kName), block, "sprite name")) return false;

    width = w;
    height = h;
    bboxLeft = ReadS32(p + kLeft);
    bboxRight = ReadS32(p + kRight);
    bboxBottom = ReadS32(p + kBottom);
    bboxTop = ReadS32(p + kTop);
    transparent = ReadS32(p + kTransparent) != 0;
    smooth = ReadS32(p + kSmooth) != 0;
    preload = ReadS32(p + kPreload) != 0;
    bboxMode = ReadS32(p + kBBoxMode);
    precise = ReadS32(p + kPrecise) != 0;
    xorigin = ReadS32(p + kXOrigin);
    yorigin = ReadS32(p + kYOrigin);
    numFrames = frames;
    // The frames stay on the file's pages: the table points at its items, which it does not own.
    if (frames > 0) {
        // pageItemsOwned stays false from Clear, so FreePageItems never frees these file-owned
        // items.
        pageItems = (TexturePageEntry**)MM_ALLOC(MemoryManager_ArraySize(size_t(frames), sizeof(void*)), true);
        for (int32_t f = 0; f < frames; ++f)
            pageItems[f] = (TexturePageEntry*)block.Resolve(ReadU32(block.base + items + 4 * uint32_t(f)));
    }
    if (maskCount > 0) {
        size_t pixels = size_t(w) * size_t(h);
        masks = (uint8_t*)MM_ALLOC(MemoryManager_ArraySize(pixels * maskCount, 1), false);
        numMasks = int32_t(maskCount);
        const uint8_t* bits = block.base + maskAt + 4;
        // Each pixel becomes one byte, 0 or 1, read most significant bit first: x = 9 reads byte 1
        // shifted right by 6.
        for (uint32_t m = 0; m < maskCount; ++m)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    masks[m * pixels + size_t(y) * size_t(w) + size_t(x)] =
                        (bits[m * maskBytes + uint64_t(y) * rowBytes + uint64_t(x / 8)] >> (7 - x % 8)) & 1;
    }
    ComputeRadius();
    return true;
}

void CSprite::FreeTextures() {
    for (int32_t i = 0; i < numTextures; ++i) {
        // Each slot is reset to -1, so a second call frees nothing; the array itself is kept.
        if (textures[i] >= 0) Texture_Free(textures[i]);
        textures[i] = -1;
    }
}

void CSprite::InitTextures() {
    FreeTextures();
    // A sprite whose frames are on the file's pages gets no textures of its own; GetFrameTexture
    // takes them from its page items.
    if (pageItems && !pageItemsOwned) return;
    MemoryManager_Free(textures);
    textures = nullptr;
    // Every frame gets a slot: frames past numBitmaps, or with a null bitmap, hold -1.
    numTextures = numFrames;
    if (numFrames <= 0) return;
    textures = (int32_t*)MM_ALLOC(MemoryManager_ArraySize(size_t(numFrames), sizeof(int32_t)), false);
    for (int32_t f = 0; f < numFrames; ++f) {
        const CBitmap32* b = f < numBitmaps ? bitmaps[f] : nullptr;
        textures[f] = b ? Texture_CreateFromBitmap(b) : -1;
        if (preload && textures[f] >= 0) Texture_Preload(textures[f]);
    }
}

void CSprite::InitLocalTPE() {
    // Must run after InitTextures, since each item's page is the frame's texture id. Each item
    // covers its whole bitmap, untrimmed, with its sides cut to int16_t.
    if (pageItems && !pageItemsOwned) return;
    FreePageItems();
    if (numBitmaps <= 0) return;
    pageItems = (TexturePageEntry**)MM_ALLOC(MemoryManager_ArraySize(size_t(numBitmaps), sizeof(void*)), true);
    for (int32_t f = 0; f < numBitmaps; ++f) {
        auto* item = (TexturePageEntry*)MM_ALLOC(sizeof(TexturePageEntry), true);
        int16_t w = bitmaps[f] ? int16_t(bitmaps[f]->GetWidth()) : 0;
        int16_t h = bitmaps[f] ? int16_t(bitmaps[f]->GetHeight()) : 0;
        item->w = item->tw = item->untrimmedW = w;
        item->h = item->th = item->untrimmedH = h;
        item->page = int16_t(f < numTextures ? textures[f] : -1);
        pageItems[f] = item;
    }
    pageItemsOwned = true;
}

void CSprite::ComputeBoundingBox() {
    ComputeRadius();
    // Mode 2 keeps the box set through SetBoundingBox; mode 1, or an opaque sprite, takes the
    // whole frame, so a width of 32 gives a right edge of 31.
    if (bboxMode == 2) return;
    if (!transparent || bboxMode == 1) {
        bboxLeft = bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
        return;
    }
    if (numFrames <= 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    // Without frame bitmaps (frames only on the pages) there is nothing to measure: the box
    // the sprite came with already covers its frames.
    if (numBitmaps <= 0) return;
    // The box starts inverted and is widened to the union of every frame's opaque box; when every
    // bitmap is null it keeps these starting values.
    int32_t l = width - 1, t = height - 1, r = 0, b = 0;
    for (int32_t f = 0; f < numBitmaps; ++f) {
        if (!bitmaps[f]) continue;
        // GetOpaqueBox hands back a new box that this code owns and frees.
        std::unique_ptr<OpaqueBox> box(bitmaps[f]->GetOpaqueBox());
        l = std::min(l, box->left);
        t = std::min(t, box->top);
        r = std::max(r, box->right);
        b = std::max(b, box->bottom);
    }
    bboxLeft = l;
    bboxTop = t;
    bboxRight = r;
    bboxBottom = b;
}

void CSprite::SetBBoxMode(int32_t mode) {
    // An out-of-range mode, or the current one, changes nothing and does not recompute.
    if (mode < 0 || mode > 2 || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBoundingBox(const int32_t box[4]) {
    // Only a sprite in mode 2 takes a box; the order is left, top, right, bottom.
    if (bboxMode != 2 || !box) return;
    bboxLeft = box[0];
    bboxTop = box[1];
    bboxRight = box[2];
    bboxBottom = box[3];
}

int32_t CSprite::ReduceFrameSlow(int32_t frame) const {
    if (numFrames <= 0) return -1;
    // The remainder is wrapped into range: frame -1 with 4 frames gives -1 % 4 = -1, then 3.
    int32_t f = frame % numFrames;
    return f < 0 ? f + numFrames : f;
}

int32_t CSprite::FrameTextureId(int32_t frame) const {
    return frame >= 0 && frame < numTextures ? textures[frame] : -1;
}

int32_t CSprite::GetFrameTexture(int32_t frame) const {
    int32_t f = ReduceFrame(frame);
    if (f < 0) return -1;
    // Page items take precedence over the sprite's own textures; a frame without an item gives -1.
    if (pageItems) return pageItems[f] ? TexturePage_Handle(pageItems[f]) : -1;
    return FrameTextureId(f);
}

SpriteFrameBox CSprite::GetFrameBox(int32_t frame) const {
    SpriteFrameBox box;
    // The frame is not wrapped here, so an index outside the frames gives the default box.
    if (frame < 0 || frame >= numFrames) return box;
    if (pageItems) {
        if (const TexturePageEntry* it = pageItems[frame])
            box = {it->tx, it->ty, it->tx + it->w, it->ty + it->h};
        return box;
    }
    if (frame < numBitmaps && bitmaps[frame]) {
        std::unique_ptr<OpaqueBox> b(bitmaps[frame]->GetOpaqueBox());
        box = {b->left, b->top, b->right, b->bottom};
    }
    return box;
}

void CSprite::Assign(const CSprite* source) {
    // Assigning a sprite to itself is skipped, because Clear would first destroy what is to be
    // copied.
    if (!source || source == this) return;
    Clear();
    width = source->width;
    height = source->height;
    bboxLeft = source->bboxLeft;
    bboxTop = source->bboxTop;
    bboxRight = source->bboxRight;
    bboxBottom = source->bboxBottom;
    transparent = source->transparent;
    smooth = source->smooth;
    preload = source->preload;
    bboxMode = source->bboxMode;
    precise = source->precise;
    xorigin = source->xorigin;
    yorigin = source->yorigin;
    numFrames = source->numFrames;
    radius = source->radius;
    // A sprite of the resource file is copied onto the same page items.
    if (source->pageItems && !source->pageItemsOwned && numFrames > 0) {
        pageItems = (TexturePageEntry**)MM_ALLOC(MemoryManager_ArraySize(size_t(numFrames), sizeof(void*)), false);
        std::memcpy(pageItems, source->pageItems, size_t(numFrames) * sizeof(void*));
    }
    if (source->numBitmaps > 0) {
        // The bitmaps are deep-copied, so the copy frees its own.
        bitmaps = (CBitmap32**)MM_ALLOC(MemoryManager_ArraySize(size_t(source->numBitmaps), sizeof(void*)), true);
        numBitmaps = source->numBitmaps;
        for (int32_t f = 0; f < numBitmaps; ++f)
            bitmaps[f] = source->bitmaps[f] ? new CBitmap32(*source->bitmaps[f]) : nullptr;
    }
    // InitTextures returns early when shared page items were just copied; otherwise the copy gets
    // textures from its bitmaps, and InitLocalTPE then builds owned items on them.
    InitTextures();
    if (!source->pageItems || source->pageItemsOwned) InitLocalTPE();
    // The copy collides as its source does.
    if (source->masks && source->numMasks > 0) {
        // The same layout LoadFromChunk unpacks: one byte per pixel for each mask.
        size_t bytes = size_t(source->numMasks) * size_t(width) * size_t(height);
        masks = (uint8_t*)MM_ALLOC(MemoryManager_ArraySize(bytes, 1), false);
        std::memcpy(masks, source->masks, bytes);
        numMasks = source->numMasks;
    }
}
