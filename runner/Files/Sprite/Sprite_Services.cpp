// Sprite_Services: the registry of the resource file's sprites and of stand-in sprites.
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
} // namespace

// Sprite storage comes from the memory manager, zeroed, so fields that Sprite_AddStandIn and
// ReadSprite leave unset (masks, numMasks and the rest) start at zero or null.
void* CSprite::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CSprite::operator delete(void* p) {
    MemoryManager_Free(p);
}

void CSprite::Draw(int32_t, float, float) {}
void CSprite::DrawExt(int32_t, float, float, float, float, float, uint32_t, float) {}

// The sprite owns its name and its masks and frees both; a sprite without masks has a null pointer
// here.
CSprite::~CSprite() {
    MemoryManager_Free(name);
    MemoryManager_Free(masks);
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

CSprite* Sprite_Data(int32_t index) {
    // Any index outside 0 to g_count - 1 gives null, and so does an empty slot; Sprite_Exists is
    // false in both cases.
    return index >= 0 && index < g_count ? g_sprites[index] : nullptr;
}

int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    // A linear scan where the lowest matching index wins, so a duplicated name always resolves to
    // its first slot. Slots that are empty or unnamed are skipped.
    for (int32_t i = 0; i < g_count; ++i)
        if (g_sprites[i] && g_sprites[i]->name && std::strcmp(g_sprites[i]->name, name) == 0) return i;
    return -1;
}

void Sprite_Clear() {
    // Empty slots hold null, and deleting null does nothing. Each deletion goes through
    // CSprite::operator delete.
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
    // The sprite is appended at slot g_count, so its index equals its slot.
    s->index = g_count;
    s->name = d.name ? MM_STRDUP(d.name) : nullptr;
    // Negative sizes or frame counts become 0, which makes bytes 0 and leaves the sprite without
    // masks.
    s->width = std::max(d.width, 0);
    s->height = std::max(d.height, 0);
    s->numFrames = std::max(d.frames, 0);
    s->xorigin = d.xorigin;
    s->yorigin = d.yorigin;
    // Mode 2 is the mode that SetCollisionMask treats as an explicit box.
    s->bboxMode = 2;
    s->bboxLeft = d.bboxLeft;
    s->bboxTop = d.bboxTop;
    s->bboxRight = d.bboxRight;
    s->bboxBottom = d.bboxBottom;
    s->precise = d.precise;
    // For example, 2 frames of 4 x 3 pixels copy 24 mask bytes, frame after frame.
    size_t bytes = size_t(s->numFrames) * size_t(s->width) * size_t(s->height);
    if (d.mask && bytes) {
        // No zeroing is needed because the memcpy fills every byte.
        s->masks = (uint8_t*)MM_ALLOC(MemoryManager_ArraySize(bytes, 1), false);
        std::memcpy(s->masks, d.mask, bytes);
        s->numMasks = s->numFrames;
    }
    MemoryManager_ReAllocField((void**)&g_sprites,
                               MemoryManager_ArraySize(size_t(g_count) + 1, sizeof(CSprite*)), __FILE__,
                               __LINE__);
    g_sprites[g_count] = s;
    // The sprite's index is the count before the increment.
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
    // The fixed fields run up to kPageItems, and the first word of the frame list follows them.
    if (!block.Holds(entry, kPageItems + 4)) {
        Resource_Refuse("sprite %u: the entry runs past the end", index);
        return nullptr;
    }
    const uint8_t* p = block.base + entry;
    int32_t width = ReadS32(p + kWidth), height = ReadS32(p + kHeight), frames = ReadS32(p + kFrames);
    // Each side is at most kMaxSide, so width * height stays below 2^28 pixels.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || frames < 0) {
        Resource_Refuse("sprite %u: size %d x %d with %d frames", index, width, height, frames);
        return nullptr;
    }
    uint32_t items = entry + kPageItems;
    // The check covers one 4-byte page item offset per frame plus the 4-byte mask count that
    // follows. It is computed in 64 bits so a large frame count cannot wrap.
    if (!block.Holds(items, uint64_t(frames) * 4 + 4)) {
        Resource_Refuse("sprite %u: the frame list runs past the end", index);
        return nullptr;
    }
    for (int32_t f = 0; f < frames; ++f) {
        uint32_t item = ReadU32(block.base + items + 4 * uint32_t(f));
        // An offset of 0 means the frame has no page item and is accepted.
        if (item != 0 && !block.Holds(item, kPageItemSize)) {
            Resource_Refuse("sprite %u: frame %d has no page item inside the file", index, f);
            return nullptr;
        }
    }
    uint32_t maskAt = items + 4 * uint32_t(frames);
    uint32_t maskCount = ReadU32(block.base + maskAt);
    // Masks are stored one bit per pixel, with each row padded to whole bytes. For example, width
    // 10 gives 2 bytes per row, and height 3 gives 6 bytes per mask.
    uint64_t rowBytes = (uint64_t(width) + 7) / 8, maskBytes = rowBytes * uint64_t(height);
    // The mask count must fit numMasks, which is an int32_t; the byte total is computed in 64
    // bits.
    if (maskCount > uint32_t(INT32_MAX) || !block.Holds(maskAt + 4, maskBytes * maskCount)) {
        Resource_Refuse("sprite %u: %u masks run past the end", index, maskCount);
        return nullptr;
    }
    // The name offset is checked before the sprite is allocated, so this refusal leaves nothing to
    // free.
    if (!FixupOffset(ReadU32(p + kName), block, "sprite name")) return nullptr;

    auto* s = new CSprite;
    const char* name = block.Text(ReadU32(p + kName));
    // An unreadable name becomes an empty string rather than null.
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
    // pageItems holds the file offset of the frame list, or 0 when there are no frames.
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
    // The zeroed array leaves every slot null until its entry is read, so a 0 entry keeps its slot
    // empty.
    g_sprites = (CSprite**)MM_ALLOC(MemoryManager_ArraySize(count, sizeof(CSprite*)), true);
    g_count = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        g_sprites[i] = ReadSprite(entry, i, block);
        // Loading stops at the first refused entry. g_count already covers every slot, so the
        // slots after it stay null.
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
