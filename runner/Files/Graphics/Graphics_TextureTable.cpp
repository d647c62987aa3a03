// Graphics_TextureTable: texture slots, page-item handles, image pages and the texture built-ins.
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Files/Graphics/Graphics_PageDecode.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/TextureM.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {
// Slot records by id; each lives in a block of its own, so none moves as the table grows.
std::vector<std::unique_ptr<TextureEntry>> g_slots;

// Page items by handle - kPageItemHandleBase; a forgotten item leaves a null behind so no
// handle ever names another item.
std::vector<TexturePageEntry*> g_items;
// Maps each registered item back to its index in g_items, so TexturePage_Handle gives one item the
// same handle on every call and TexturePage_Forget can find the index it must null out.
std::unordered_map<const TexturePageEntry*, int32_t> g_itemIndex;

// Writes into a slot that Texture_FindFreeSlot returned and marks it in use. The reciprocals come
// from the caller: Texture_Create passes the device texture's size and Texture_Wrap the image's
// own size. That choice is what makes Texture_GetWidth return the covered fraction. For example, a
// 100-wide image on a 128-wide texture stores 1/128, and Texture_GetWidth returns 100/128 =
// 0.78125.
TextureEntry* Fill(int32_t id, TextureM* texture, int32_t width, int32_t height, float rw, float rh) {
    TextureEntry* e = g_slots[size_t(id)].get();
    e->texture = texture;
    e->width = int16_t(width);
    e->height = int16_t(height);
    e->reciprocalWidth = rw;
    e->reciprocalHeight = rh;
    e->inUse = 1;
    return e;
}

// A device texture whose pixel copy is the block given (width x height words, a std::malloc
// block): the texture takes the block; null, with the block freed, when no texture is made.
// Default-pool textures cannot be locked or take a copy: they are filled from a staging texture.
gd::Texture* PageTexture(uint32_t* pixels, int32_t w, int32_t h, uint32_t pool) {
    // A default-pool texture cannot take the pixel copy itself, so the first texture is made in
    // system memory and serves only as staging; every other pool gets its final texture straight
    // away.
    const uint32_t copyPool = pool == gd::D3DPOOL_DEFAULT ? uint32_t(gd::D3DPOOL_SYSTEMMEM) : pool;
    gd::Texture* made = nullptr;
    // On failure the block is freed here, because no texture took it; callers must not free the
    // pixels again after passing them in.
    if (gd::Failed(gd::device->CreateTextureFromCopy(uint32_t(w), uint32_t(h), gd::D3DFMT_A8R8G8B8, copyPool, pixels,
                                                     &made))) {
        std::free(pixels);
        return nullptr;
    }
    // For any pool but the default one, the texture that took the copy is the result.
    if (pool != gd::D3DPOOL_DEFAULT) return made;
    gd::Texture* texture = nullptr;
    // If the default-pool texture cannot be made, texture stays null and null is returned.
    if (!gd::Failed(gd::device->CreateTexture(uint32_t(w), uint32_t(h), 1, 0, gd::D3DFMT_A8R8G8B8, pool, &texture)))
        gd::device->UpdateTexture(made, texture);
    // The staging texture is released on both outcomes of the default-pool path.
    gd::device->Release(made);
    return texture;
}

// An image page in memory (PNG, else JPEG) as a device texture of its own size: what the
// device's image loader does for TextureM. A PNG is decoded straight into the texture's pixel
// copy, or was decoded ahead of the load (Graphics_PageDecode).
gd::Texture* DecodePageImage(const void* data, int32_t size, int32_t, uint32_t pool, TexturePageInfo* info) {
    const uint8_t* bytes = (const uint8_t*)data;
    // PNG is recognised by its eight-byte signature; shorter data, or data without it, goes to the
    // JPEG decoder.
    const bool png = size >= 8 && memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0;
    PngImage image = {};
    if (png) {
        PngResult result;
        // Pages decoded ahead of the load are taken from PageDecode. Otherwise the page is decoded
        // now into PngMallocBlocks storage, which gives PageTexture the std::malloc block it
        // requires.
        if (!PageDecode_Take(bytes, size, &result, &image))
            result = Image_ReadPNG(bytes, size_t(size), PngMallocBlocks, &image);
        Image_ReportPNG(result);
    } else if (uint32_t* decoded = JPEG_Decode(bytes, size, &image.width, &image.height)) {
        // The JPEG decoder returns a memory-manager block. Its pixels are copied into a
        // std::malloc block because PageTexture frees with std::free. The decoder's block is freed
        // whether or not the copy was made, and a failed malloc leaves image.pixels null.
        const size_t count = size_t(image.width) * size_t(image.height);
        image.pixels = (uint32_t*)std::malloc(count * 4);
        if (image.pixels) memcpy(image.pixels, decoded, count * 4);
        MemoryManager_Free(decoded);
    }
    // A decode that produced no pixels gives null without reaching PageTexture.
    gd::Texture* texture = image.pixels ? PageTexture(image.pixels, image.width, image.height, pool) : nullptr;
    // info is written only when a texture was made; its last field is 3 for a PNG and 1 otherwise.
    if (texture && info) *info = {image.width, image.height, 1, 1, 6, 3, png ? 3 : 1};
    return texture;
}

// The device's image loader is ours from the start of the run.
const bool g_decoderSet = (TextureM_DecodeImage = DecodePageImage, true);
} // namespace

// The scan starts at slot 0, so the lowest freed slot is reused first. A slot is not marked in use
// until Fill runs, so two calls with no Fill between them return the same id.
int32_t Texture_FindFreeSlot() {
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (!g_slots[i]->inUse) return int32_t(i);
    g_slots.push_back(std::make_unique<TextureEntry>());
    return int32_t(g_slots.size() - 1);
}

// The reciprocals use t->Width() and t->Height(), not the requested size, so width x reciprocal
// gives the part of the device texture that the requested size covers.
int32_t Texture_Create(int32_t width, int32_t height, bool renderTarget) {
    TextureM* t = TextureM_Create(width, height, 1, renderTarget ? uint32_t(TEXTUREM_RENDER_TARGET) : 0u, 6);
    // A texture that cannot be made returns before any slot is taken, so no slot is left behind.
    if (!t) return -1;
    const int32_t id = Texture_FindFreeSlot();
    Fill(id, t, width, height, 1.0f / float(t->Width()), 1.0f / float(t->Height()));
    return id;
}

// Reciprocals of the given size map that size to 0..1 in texture coordinates. The slot takes the
// texture, and Texture_Free releases it later.
int32_t Texture_Wrap(TextureM* texture, int32_t width, int32_t height) {
    const int32_t id = Texture_FindFreeSlot();
    Fill(id, texture, width, height, 1.0f / float(width), 1.0f / float(height));
    return id;
}

int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, int32_t byteCount) {
    if (!data || width <= 0 || height <= 0) return -1;
    TexturePageInfo info{};
    TextureM* t;
    // The product is computed in 64 bits so large sizes cannot overflow. For example, 16 x 16 with
    // 1024 bytes is read as raw pixels; any other byte count is treated as an image file.
    if (int64_t(byteCount) == int64_t(width) * height * 4) {
        t = TextureM_CreateFromPixels((const uint32_t*)data, width, height, &info);
        if (!t) return -1;
        const int32_t id = Texture_FindFreeSlot();
        Fill(id, t, width, height, 1.0f / float(t->Width()), 1.0f / float(t->Height()));
        return id;
    }
    // On the image-file path the slot keeps the caller's width and height, but the reciprocals
    // come from the decoded image's size.
    t = Texture_LoadPage(data, byteCount, &info, 6);
    if (!t || info.width <= 0 || info.height <= 0) {
        TextureM_Free(t);
        return -1;
    }
    const int32_t id = Texture_FindFreeSlot();
    Fill(id, t, width, height, 1.0f / float(info.width), 1.0f / float(info.height));
    return id;
}

// The third argument is not used.
int32_t Texture_CreateFromData(const uint8_t* image, int32_t size, int32_t, int32_t flags) {
    TexturePageInfo info{};
    info.imageFormat = flags & 1;
    TextureM* t = image && size > 0 ? Texture_LoadPage(image, size, &info, 6) : nullptr;
    if (!t || info.width <= 0 || info.height <= 0) {
        // A page that does not load keeps its id, so the items after it still find theirs.
        TextureM_Free(t);
        // The kept slot is in use but holds no texture and has size 0. Texture_Exists reports it,
        // while Drawable in Graphics_TexturedQuads rejects it.
        const int32_t id = Texture_FindFreeSlot();
        Fill(id, nullptr, 0, 0, 1, 1);
        return id;
    }
    const int32_t id = Texture_FindFreeSlot();
    Fill(id, t, info.width, info.height, 1.0f / float(info.width), 1.0f / float(info.height));
    return id;
}

// The byte count is width x height x 4, so Texture_CreateFromPixels always takes its raw-pixel
// path for a valid bitmap.
int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    return Texture_CreateFromPixels(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->Pixels(),
                                    bitmap->GetWidth() * bitmap->GetHeight() * 4);
}

int32_t Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* coverage) {
    // The pixel count is capped at 2^28, which keeps the 4-byte-per-pixel buffer at most 1 GiB.
    if (!coverage || width <= 0 || height <= 0 || int64_t(width) * height > int64_t(1) << 28) return -1;
    // The texture first: a device that makes none costs no pixels.
    int32_t id = Texture_Create(width, height, false);
    if (id < 0) return -1;
    uint32_t* pixels = (uint32_t*)MM_ALLOC(int64_t(width) * height * 4, false);
    // Each coverage byte becomes the alpha over white; for example, 0x80 gives 0x80FFFFFF.
    for (int64_t i = 0, n = int64_t(width) * height; i < n; ++i) pixels[i] = uint32_t(coverage[i]) << 24 | 0xFFFFFF;
    if (!TextureM_Upload(g_slots[size_t(id)]->texture, 0, width, height, pixels)) {
        Texture_Free(id);
        id = -1;
    }
    // The temporary pixel buffer is freed whether or not the upload succeeded.
    MemoryManager_Free(pixels);
    return id;
}

// A freed slot keeps its record in g_slots but reads as null here.
TextureEntry* Texture_GetEntry(int32_t id) {
    if (id < 0 || size_t(id) >= g_slots.size()) return nullptr;
    TextureEntry* e = g_slots[size_t(id)].get();
    return e->inUse ? e : nullptr;
}

// The record stays in g_slots, so other ids keep their slots and the next Texture_FindFreeSlot can
// reuse this one. Freeing an id that is already free does nothing.
void Texture_Free(int32_t id) {
    TextureEntry* e = Texture_GetEntry(id);
    if (!e) return;
    TextureM_Free(e->texture);
    e->texture = nullptr;
    e->inUse = 0;
}

bool Texture_Exists(int32_t id) { return Texture_GetEntry(id) != nullptr; }

TextureM* Texture_GetDeviceTexture(int32_t id) {
    TextureEntry* e = Texture_GetEntry(id);
    return e ? e->texture : nullptr;
}

// Gives the image's share of the device texture, for example 100 x (1/128) = 0.78125. An unknown
// id gives 1.
float Texture_GetWidth(int32_t id) {
    TextureEntry* e = Texture_GetEntry(id);
    return e ? e->reciprocalWidth * float(e->width) : 1.0f;
}

float Texture_GetHeight(int32_t id) {
    TextureEntry* e = Texture_GetEntry(id);
    return e ? e->reciprocalHeight * float(e->height) : 1.0f;
}

// Residency and priority mean nothing to this device: textures are always resident.
void Texture_Preload(int32_t) {}
void Texture_SetPriority(int32_t, int32_t) {}

// Walks the device-texture chain through next rather than g_slots.
void Texture_FlushAll() {
    for (TextureM* t = TextureM_List(); t; t = t->next) TextureM_Flush(t);
}

bool Texture_CopyRect(TextureM* dest, int32_t dx, int32_t dy, TextureM* source, int32_t sx, int32_t sy, int32_t width,
                      int32_t height) {
    if (!dest || !source) return false;
    // Vertices queued so far are flushed so that they reach the render targets before their
    // pictures are copied.
    Graphics_FlushBatch();
    // Negative source coordinates are clamped to 0 without shrinking width or height.
    sx = std::max(sx, 0);
    sy = std::max(sy, 0);
    if (width <= 0 || height <= 0) return false;
    // The size is cut in 64 bits to what fits in both textures. For example, with dest 256 wide,
    // dx 200, source 128 wide, sx 100 and width 64, the result is min(64, 56, 28) = 28.
    width = int32_t(std::min<int64_t>({width, int64_t(dest->Width()) - dx, int64_t(source->Width()) - sx}));
    height = int32_t(std::min<int64_t>({height, int64_t(dest->Height()) - dy, int64_t(source->Height()) - sy}));
    if (width <= 0 || height <= 0) return false;
    const gd::Rect from{sx, sy, sx + width, sy + height}, to{dx, dy, dx + width, dy + height};
    if (gd::Failed(gd::device->StretchRect(source->surface, &from, dest->surface, &to, gd::D3DTEXF_LINEAR))) return false;
    // The destination's texture takes the new picture when it is next drawn.
    dest->flags |= TEXTUREM_DRAWN;
    return true;
}

uint8_t* Texture_ReadPixels(TextureM* texture, int32_t x, int32_t y, int32_t width, int32_t height) {
    return Graphics_ReadTexture(texture, x, y, width, height);
}

// Destroying the records does not release their device textures, and the page-item registry is
// left untouched.
void Texture_ClearTable() { g_slots.clear(); }

// Only textures in used slots are released, because freed slots already hold null. Clearing the
// registry restarts handle numbering at kPageItemHandleBase.
void Texture_FreeAll() {
    for (const auto& e : g_slots)
        if (e->inUse) TextureM_Free(e->texture);
    Texture_ClearTable();
    TexturePage_ClearRegistry();
}

void Texture_Shutdown() { Texture_FreeAll(); }

// The table's length, counting free slots as well as used ones.
int32_t Texture_Count() { return int32_t(g_slots.size()); }

// Null gives -1. Items get handles in the order they are first registered: the first is 0x100000,
// the next 0x100001.
int32_t TexturePage_Handle(TexturePageEntry* entry) {
    if (!entry) return -1;
    auto found = g_itemIndex.find(entry);
    if (found != g_itemIndex.end()) return kPageItemHandleBase + found->second;
    g_items.push_back(entry);
    const int32_t index = int32_t(g_items.size() - 1);
    g_itemIndex.emplace(entry, index);
    return kPageItemHandleBase + index;
}

TexturePageEntry* TexturePage_Find(int32_t handle) {
    // The subtraction is done in 64 bits. Numbers below the base give a negative index and null,
    // and a forgotten item's entry also gives null.
    const int64_t index = int64_t(handle) - kPageItemHandleBase;
    return index >= 0 && index < int64_t(g_items.size()) ? g_items[size_t(index)] : nullptr;
}

// Only the g_items entry is nulled, so later indices stay put. Registering the same pointer again
// afterwards gives it a new handle.
void TexturePage_Forget(TexturePageEntry* entry) {
    auto found = g_itemIndex.find(entry);
    if (found == g_itemIndex.end()) return;
    g_items[size_t(found->second)] = nullptr;
    g_itemIndex.erase(found);
}

void TexturePage_ClearRegistry() {
    g_items.clear();
    g_itemIndex.clear();
}

// Only the item's w x h rectangle is read from its page; the rest of the cleared untrimmed frame
// stays transparent black.
CBitmap32* TexturePage_ItemToBitmap(const TexturePageEntry* item) {
    if (!item || item->w <= 0 || item->h <= 0) return nullptr;
    uint8_t* pixels = Texture_ReadPixels(Texture_GetDeviceTexture(item->page), item->x, item->y, item->w, item->h);
    if (!pixels) return nullptr;
    CBitmap32* image = CBitmap32::InitClear(item->untrimmedW, item->untrimmedH);
    // Read back as B, G, R, A bytes: the image's 0xAARRGGBB words. The content goes where the
    // trimming took it from, cut to the frame.
    const int32_t fw = image->GetWidth(), fh = image->GetHeight();
    // Clips the content to the frame. With a 32 x 32 frame, w = 20 and tx = -3: left = 0, w =
    // min(17, 32) = 17, and reading starts 3 columns into the content. With tx = 20 instead, w =
    // min(20, 12) = 12.
    const int32_t left = std::max<int32_t>(item->tx, 0), top = std::max<int32_t>(item->ty, 0);
    const int32_t w = std::min<int32_t>(item->w - (left - item->tx), fw - left);
    const int32_t h = std::min<int32_t>(item->h - (top - item->ty), fh - top);
    // The w > 0 test copies no rows when nothing overlaps the frame.
    for (int32_t row = 0; w > 0 && row < h; ++row) {
        // The source row and column skip whatever was clipped above and to the left.
        const uint8_t* from = pixels + (size_t(row + top - item->ty) * size_t(item->w) + size_t(left - item->tx)) * 4;
        std::memcpy(image->Pixels() + int64_t(row + top) * fw + left, from, size_t(w) * 4);
    }
    MemoryManager_Free(pixels);
    return image;
}

// *item is cleared first, so callers holding a plain texture id see null. A slot in use is tried
// before the page-item registry.
TextureM* Texture_FromHandle(int32_t handle, TexturePageEntry** item) {
    if (item) *item = nullptr;
    if (TextureEntry* e = Texture_GetEntry(handle)) return e->texture;
    TexturePageEntry* entry = TexturePage_Find(handle);
    if (!entry) return nullptr;
    if (item) *item = entry;
    return Texture_GetDeviceTexture(entry->page);
}

void Texture_UVsToArray(int32_t handle, ScriptValue* result) {
    TexturePageEntry* item = nullptr;
    const TextureM* page = Texture_FromHandle(handle, &item);
    double uv[4] = {0, 0, 0, 0};
    // Uses the trimmed content size tw, th. For example, an item with x = 64 and tw = 32 on a
    // 256-wide page gives left 0.25 and right 0.375.
    if (item && page) {
        const double w = page->Width(), h = page->Height();
        uv[0] = item->x / w;
        uv[1] = item->y / h;
        uv[2] = (item->x + item->tw) / w;
        uv[3] = (item->y + item->th) / h;
    } else if (page) {
        uv[2] = Texture_GetWidth(handle);
        uv[3] = Texture_GetHeight(handle);
    }
    // All four elements are always written, so an unknown handle yields four zeros.
    for (int32_t i = 0; i < 4; ++i) {
        ScriptValue v{};
        Code_SetReal(&v, uv[i]);
        Code_SetArrayElement(result, &v, i);
    }
}

// ---- Built-ins --------------------------------------------------------------------------------

namespace {
// Rounds the argument's real through Code_RoundDouble; the argument's type is not checked here.
int32_t Nearest(const ScriptValue& v) { return Code_RoundDouble(v.real); }
} // namespace

// Each built-in below returns at once when Code_ArgsGiven rejects its arguments for the count it
// names.
void F_TextureExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Texture_Exists(Nearest(args[0])) ? 1 : 0);
}

void F_TextureGetWidth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Texture_GetWidth(Nearest(args[0])));
}

void F_TextureGetHeight(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Texture_GetHeight(Nearest(args[0])));
}

// Texture_Preload does nothing, so this built-in leaves result as Code_ArgsGiven left it.
void F_TexturePreload(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Texture_Preload(Nearest(args[0]));
}

void F_TextureSetPriority(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Texture_SetPriority(Nearest(args[0]), Nearest(args[1]));
}

void F_TextureSetInterpolation(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Graphics_SetInterpolation(Code_ArgFlag(args[0]));
}

void F_TextureSetInterpolationExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Graphics_SetInterpolationExt(Nearest(args[0]), Code_ArgFlag(args[1]));
}

void F_TextureSetRepeat(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Graphics_SetRepeat(Code_ArgFlag(args[0]));
}

void F_TextureSetRepeatExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Graphics_SetRepeatExt(Nearest(args[0]), Code_ArgFlag(args[1]));
}

void F_TextureSetBlending(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Graphics_SetTextureBlending(Code_ArgFlag(args[0]));
}

void Texture_RegisterFunctions() {
    // The third field is each built-in's argument count and matches the count that built-in passes
    // to Code_ArgsGiven.
    static const BuiltinRegistration table[] = {
        {"texture_exists", F_TextureExists, 1},
        {"texture_get_width", F_TextureGetWidth, 1},
        {"texture_get_height", F_TextureGetHeight, 1},
        {"texture_preload", F_TexturePreload, 1},
        {"texture_set_priority", F_TextureSetPriority, 2},
        {"texture_set_interpolation", F_TextureSetInterpolation, 1},
        {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
        {"texture_set_repeat", F_TextureSetRepeat, 1},
        {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},
        {"texture_set_blending", F_TextureSetBlending, 1},
    };
    Code_Function_AddAll(table);
}
