// Sprite_Main: the sprite registry. Slots are never removed: a deleted sprite leaves an
// empty slot, and later indices never move. The registry owns every sprite and its name.
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/Support_Http.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
CSprite** g_sprites = nullptr; // memory-manager blocks of g_count entries
char** g_names = nullptr;
int32_t g_count = 0;

// The slot's sprite takes its index and the registry's name.
void Place(int32_t index, CSprite* sprite) {
    // Every (re)placement must run through here, because a sprite's name points at the registry's
    // string rather than a copy of it. Whenever g_names[index] is freed or swapped, or Assign
    // overwrites the sprite's fields, Place has to run again.
    g_sprites[index] = sprite;
    if (sprite) {
        sprite->index = index;
        sprite->name = g_names[index];
    }
}

// The name of a sprite made at run time: "__newsprite" and its index.
char* NewName(int32_t index) {
    char name[32];
    // Index 7 gives "__newsprite7". Eleven letters plus at most eleven characters of an int32 fit
    // in the 32-byte buffer.
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    return MM_STRDUP(name);
}

// A new slot at the end, with an empty sprite named "__newsprite<index>".
int32_t NewSlot() {
    int32_t index = g_count;
    // Both arrays grow by one entry and are sized alike, so they stay parallel. g_count rises only
    // after both reallocations, so Sprite_Data never reaches past the allocated entries.
    uint32_t pointers = MemoryManager_ArraySize(size_t(g_count) + 1, sizeof(void*));
    MemoryManager_ReAllocField((void**)&g_sprites, pointers, __FILE__, __LINE__);
    MemoryManager_ReAllocField((void**)&g_names, pointers, __FILE__, __LINE__);
    ++g_count;
    g_names[index] = NewName(index);
    Place(index, new CSprite);
    return index;
}
} // namespace

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

CSprite* Sprite_Data(int32_t index) {
    // Out-of-range indices and deleted slots both give null, so every lookup in the built-ins
    // covers both cases.
    return index >= 0 && index < g_count ? g_sprites[index] : nullptr;
}

const char* Sprite_Name(int32_t index) {
    return Sprite_Exists(index) && g_names[index] ? g_names[index] : "<undefined>";
}

int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    // The search is linear and the lowest matching index wins when names repeat. Empty slots are
    // skipped even if a name is still stored there.
    for (int32_t i = 0; i < g_count; ++i)
        if (g_sprites[i] && g_names[i] && std::strcmp(g_names[i], name) == 0) return i;
    return -1;
}

int32_t Sprite_Count() {
    return g_count;
}

// Clear frees the sprites and names but not their textures. Sprite_End frees the textures first,
// so the clear alone is for when no textures were made yet.
void Sprite_Clear() {
    for (int32_t i = 0; i < g_count; ++i) {
        delete g_sprites[i];
        MemoryManager_Free(g_names[i]);
    }
    MemoryManager_Free(g_sprites);
    MemoryManager_Free(g_names);
    g_sprites = nullptr;
    g_names = nullptr;
    g_count = 0;
}

void Sprite_End() {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_sprites[i]) g_sprites[i]->FreeTextures();
    Sprite_Clear();
}

// The payload holds a u32 count followed by count u32 entry offsets into the block. An entry of 0
// makes no sprite for that slot, and the slot keeps its index.
bool Sprite_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    Sprite_Clear();
    uint32_t count = ReadU32(payload);
    if (count == 0) return true;
    g_sprites = (CSprite**)MM_ALLOC(MemoryManager_ArraySize(count, sizeof(void*)), true);
    g_names = (char**)MM_ALLOC(MemoryManager_ArraySize(count, sizeof(void*)), true);
    g_count = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        auto* s = new CSprite;
        // The load stops with false at the first sprite that fails. Slots placed before it stay
        // filled, and g_count already covers every slot.
        if (!s->LoadFromChunk(entry, block)) {
            delete s;
            return false;
        }
        // The u32 at the entry's start is the text offset of the name. A missing text becomes "",
        // which Sprite_Find("") can match.
        const char* name = block.Text(ReadU32(block.base + entry));
        g_names[i] = MM_STRDUP(name ? name : "");
        Place(int32_t(i), s);
    }
    return true;
}

void Sprite_InitTextures() {
    for (int32_t i = 0; i < g_count; ++i)
        if (CSprite* s = g_sprites[i]) {
            // For each sprite, its textures are made before its local texture page entries.
            s->InitTextures();
            s->InitLocalTPE();
        }
}

int32_t Sprite_CreateEmpty() {
    return NewSlot();
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    // The slot stays, so later indices never shift. Freeing the name keeps Sprite_Find from
    // matching it.
    delete g_sprites[index];
    g_sprites[index] = nullptr;
    MemoryManager_Free(g_names[index]);
    g_names[index] = nullptr;
    return true;
}

int32_t Sprite_Duplicate(int32_t index) {
    const CSprite* source = Sprite_Data(index);
    if (!source) return -1;
    // The copy starts as "__newsprite<n>". Assign can overwrite its index and name fields, which
    // is why Place at the end restores them.
    int32_t copy = NewSlot();
    CSprite* s = g_sprites[copy];
    s->Assign(source);
    // A copy of a sprite of the resource file takes its picture from the pages, so that it can
    // be changed without touching them; where a page cannot be read it keeps drawing from them.
    if (s->numBitmaps == 0 && s->pageItems && !s->pageItemsOwned) {
        // On success the copy holds its own bitmaps, drops its page items and gets textures of its
        // own. On failure the partly built bitmaps are released and numBitmaps returns to 0, so it
        // goes on drawing from the pages.
        if (s->BuildFrameBitmaps()) {
            MemoryManager_Free(s->pageItems);
            s->pageItems = nullptr;
            s->InitTextures();
            s->InitLocalTPE();
        } else {
            CSprite::FreeFrameBitmaps(s->bitmaps, s->numBitmaps);
            s->bitmaps = nullptr;
            s->numBitmaps = 0;
        }
    }
    Place(copy, s);
    return copy;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    const CSprite* from = Sprite_Data(source);
    // The destination may be an empty slot but must lie in range. Assigning a sprite to itself
    // does nothing and counts as success.
    if (!from || destination < 0 || destination >= g_count) return false;
    if (destination == source) return true;
    // A deleted slot gets a fresh sprite and, if needed, a generated name before the copy.
    if (!g_sprites[destination]) {
        if (!g_names[destination]) g_names[destination] = NewName(destination);
        g_sprites[destination] = new CSprite;
    }
    g_sprites[destination]->Assign(from);
    Place(destination, g_sprites[destination]);
    return true;
}

namespace {
// An image file's frames and flags for a slot, and the download request that carries them.
struct ImageRequest {
    int32_t index;
    SpriteImageOptions options;
};

bool IsUrl(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// The async_load map of the "Image Loaded" event; the image goes into the slot when it came
// whole and the slot still holds a sprite.
int32_t ImageLoaded(HTTP_REQ_CONTEXT* base, void* user, int32_t* asyncMap) {
    // The async map is built before the checks, so the event fires even when the download failed
    // or the slot was deleted meanwhile. Nothing is loaded unless the status is 200 and at least
    // one byte arrived.
    auto* request = dynamic_cast<HttpRequest*>(base);
    auto* record = static_cast<ImageRequest*>(user);
    if (!request || !record) return 0;
    *asyncMap = Http_ImageLoadedMap(request, record->index);
    CSprite* s = Sprite_Data(record->index);
    if (request->httpStatus != 200 || request->received < 1 || !s) return OTHER_ASYNC_IMAGE_LOADED;
    const auto* bytes = (const uint8_t*)request->data.data();
    const int32_t size = request->received;
    bool done = false;
    // The URL decides between JPEG and GIF. A failure there, or any other kind, falls back to PNG,
    // and the PNG result is not checked.
    switch (Http_ImageKindOfUrl(request->url.c_str())) {
    case HttpImageKind::Jpeg:
        done = s->LoadJPEG(bytes, size, record->options);
        break;
    case HttpImageKind::Gif:
        done = s->LoadGIF(bytes, size, record->options);
        break;
    default:
        break;
    }
    if (!done) s->LoadPNG(bytes, size, record->options);
    Place(record->index, s);
    return OTHER_ASYNC_IMAGE_LOADED;
}

// Once the request is finished, this frees the record and clears user so it cannot be freed twice.
void FreeRequestData(HTTP_REQ_CONTEXT* request) {
    delete static_cast<ImageRequest*>(request->user);
    request->user = nullptr;
}

void RequestImage(int32_t index, const char* url, const SpriteImageOptions& options) {
    auto* record = new ImageRequest{index, options};
    // If the request cannot start, the record is freed here. Otherwise FreeRequestData owns it,
    // and the slot stays empty until ImageLoaded fills it.
    if (Http_Get(url, ImageLoaded, FreeRequestData, record) < 0) delete record;
}

SpriteImageOptions Options(int32_t frames, bool precise, bool removeBack, bool smooth, int32_t xorigin,
                           int32_t yorigin) {
    SpriteImageOptions o;
    o.frames = frames;
    o.precise = precise;
    o.transparent = removeBack;
    o.smooth = smooth;
    o.xorigin = xorigin;
    o.yorigin = yorigin;
    // A removed background means the image's own alpha is not kept.
    o.keepAlpha = !removeBack;
    return o;
}

// Gives back the last slot, made for an addition that failed (the next addition reuses it).
void DropLastSlot() {
    // This is only valid right after NewSlot, while the failed slot is the last one. The arrays
    // keep their size, so the next NewSlot hands out the same index.
    --g_count;
    delete g_sprites[g_count];
    MemoryManager_Free(g_names[g_count]);
    g_sprites[g_count] = nullptr;
    g_names[g_count] = nullptr;
}
} // namespace

// The unnamed flag is ignored. A URL returns its index at once, while the sprite is still empty.
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBack, bool smooth, bool,
                   int32_t xorigin, int32_t yorigin) {
    if (!name) return -1;
    const SpriteImageOptions options = Options(frames, precise, removeBack, smooth, xorigin, yorigin);
    const int32_t index = NewSlot();
    if (IsUrl(name)) {
        RequestImage(index, name, options);
        return index;
    }
    char path[4096];
    // A path that cannot be mapped or read frees the slot again, and the result is -1.
    if (!LoadSave_MapReadable(path, sizeof path, name) || !g_sprites[index]->AddFromFile(path, options)) {
        DropLastSlot();
        return -1;
    }
    Place(index, g_sprites[index]);
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBack, bool smooth,
                    bool, int32_t xorigin, int32_t yorigin) {
    // The path is mapped before the slot is touched, so an unreadable name leaves the slot as it
    // was.
    if (index < 0 || index >= g_count || !name) return false;
    const SpriteImageOptions options = Options(frames, precise, removeBack, smooth, xorigin, yorigin);
    const bool url = IsUrl(name);
    char path[4096];
    if (!url && !LoadSave_MapReadable(path, sizeof path, name)) return false;
    if (!g_sprites[index]) {
        if (!g_names[index]) g_names[index] = NewName(index);
        g_sprites[index] = new CSprite;
    }
    // For a URL the result is false, and the picture arrives later through ImageLoaded.
    if (url) {
        Place(index, g_sprites[index]);
        RequestImage(index, name, options);
        return false;
    }
    const bool done = g_sprites[index]->AddFromFile(path, options);
    Place(index, g_sprites[index]);
    return done;
}

int32_t Sprite_AddStandIn(const SpriteStandIn& d) {
    int32_t index = NewSlot();
    CSprite* s = g_sprites[index];
    // The given name replaces the generated one, and Place below re-points the sprite at it. A
    // null name makes Sprite_Name say "<undefined>" and Sprite_Find skip the slot.
    MemoryManager_Free(g_names[index]);
    g_names[index] = d.name ? MM_STRDUP(d.name) : nullptr;
    Place(index, s);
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
    s->transparent = false;
    s->smooth = s->preload = false;
    // The mask uses one byte per pixel per frame: 2 frames of 16 by 16 need 512 bytes, all read
    // from d.mask. A zero size or a null mask leaves the sprite without one.
    size_t bytes = size_t(s->numFrames) * size_t(s->width) * size_t(s->height);
    if (d.mask && bytes) {
        s->masks = (uint8_t*)MM_ALLOC(MemoryManager_ArraySize(bytes, 1), false);
        std::memcpy(s->masks, d.mask, bytes);
        s->numMasks = s->numFrames;
    }
    // The box is computed last, once the size, origin and masks are set.
    s->ComputeBoundingBox();
    return index;
}
