// Background_Services: the background registry (see the header).
#include "Files/Background/Background_Services.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_Format.h"
#include "Files/Support/Support_Http.h"
#include "Files/Support/Support_Map.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// The registry destroys entries through this function because CBackground's destructor is private.
void DestroyBackground(CBackground* b) {
    b->Destroy();
}
ResourceRegistry<CBackground, DestroyBackground> g_backgrounds;

// Entry fields in file order.
enum : uint32_t { kName = 0, kTransparent = 4, kSmooth = 8, kPreload = 12, kPageItem = 16, kEntrySize = 20 };

bool IsUrl(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

int32_t AddSlot(CBackground* b) {
    char name[32];
    // The name uses the count before adding: with 3 slots, the new one is "__newbackground3".
    std::snprintf(name, sizeof name, "__newbackground%d", int(g_backgrounds.Count()));
    return g_backgrounds.Add(b, name);
}

// A new background from the file, null when it cannot be found or decoded.
CBackground* FromFile(const char* name, bool removeBack, bool smooth, bool preload, bool keepAlpha) {
    char path[4096];
    // When the name cannot be mapped, nothing is allocated. When decoding fails, the half-made
    // background is destroyed.
    if (!name || !LoadSave_MapReadable(path, sizeof path, name)) return nullptr;
    auto* b = new CBackground;
    if (b->AddFromFile(path, removeBack, smooth, preload, keepAlpha)) return b;
    b->Destroy();
    return nullptr;
}

// A download into a slot: what to do with the image when it arrives.
struct ImageRequest {
    // The slot is kept as an index, not a pointer, so a slot deleted while waiting is found empty
    // when the image arrives.
    int32_t index;
    bool removeBack, smooth, preload;
};

// The async_load map of the "Image Loaded" event; the image goes into the slot when it came
// whole and the slot still holds a background.
int32_t ImageLoaded(HTTP_REQ_CONTEXT* base, void* user, int32_t* asyncMap) {
    // Contexts that are not HttpRequest, or have no record, give 0 and no map.
    auto* request = dynamic_cast<HttpRequest*>(base);
    auto* record = static_cast<ImageRequest*>(user);
    if (!request || !record) return 0;
    *asyncMap = Http_ImageLoadedMap(request, record->index);

    CBackground* b = g_backgrounds.Data(record->index);
    // A status other than 200, an empty body or an emptied slot leaves the background unchanged.
    if (request->httpStatus != 200 || request->received < 1 || !b) return OTHER_ASYNC_IMAGE_LOADED;
    const auto* bytes = (const uint8_t*)request->data.data();
    const int32_t size = request->received;
    const bool keepAlpha = !record->removeBack;
    const HttpImageKind kind = Http_ImageKindOfUrl(request->url.c_str());
    bool done = false;
    if (kind == HttpImageKind::Jpeg)
        done = b->LoadJPEG(bytes, size, record->removeBack, record->smooth, record->preload, keepAlpha);
    else if (kind == HttpImageKind::Gif)
        done = b->LoadGIF(bytes, size, record->removeBack, record->smooth, record->preload, keepAlpha);
    // PNG is tried last: URLs of other kinds go straight to it, and a JPEG or GIF that does not
    // decode gets one PNG attempt.
    if (!done) b->LoadPNG(bytes, size, record->removeBack, record->smooth, record->preload, keepAlpha);
    return OTHER_ASYNC_IMAGE_LOADED;
}

// The request record is deleted and cleared, so a second call deletes nothing.
void FreeRequestData(HTTP_REQ_CONTEXT* request) {
    delete static_cast<ImageRequest*>(request->user);
    request->user = nullptr;
}

void RequestImage(int32_t index, const char* url, bool removeBack, bool smooth, bool preload) {
    auto* record = new ImageRequest{index, removeBack, smooth, preload};
    // When Http_Get fails, the record is deleted here; otherwise FreeRequestData releases it.
    if (Http_Get(url, ImageLoaded, FreeRequestData, record) < 0) delete record;
}

bool ReplaceFromFile(int32_t index, const char* name, bool removeBack, bool smooth, bool preload, bool keepAlpha) {
    if (index < 0 || index >= g_backgrounds.Count()) return false;
    char path[4096];
    if (!name || !LoadSave_MapReadable(path, sizeof path, name)) return false;
    CBackground* b = g_backgrounds.Data(index);
    // An empty slot in range gets a new, nameless background. It stays in the slot, empty, when
    // the file then fails to load.
    if (!b) g_backgrounds.Set(index, b = new CBackground, nullptr);
    return b->AddFromFile(path, removeBack, smooth, preload, keepAlpha);
}
} // namespace

void Background_Clear() {
    g_backgrounds.Clear();
}

void Background_FreeAll() {
    Background_Clear();
}

// Builds a texture for each slot that holds a background, and skips empty slots.
void Background_InitTextures() {
    for (int32_t i = 0; i < g_backgrounds.Count(); ++i)
        if (CBackground* b = g_backgrounds.Data(i)) b->InitTexture();
}

// The payload is a u32 count followed by that many u32 entry offsets into block; offset 0 leaves
// the slot empty. Offsets [0x40, 0] fill slot 0 from the entry at 0x40 and leave slot 1 empty. A
// refusal returns false and keeps the slots already filled.
bool Background_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    Background_Clear();
    uint32_t count = ReadU32(payload);
    g_backgrounds.Grow(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        if (!block.Holds(entry, kEntrySize)) return Resource_Refuse("background %u: the entry runs past the end", i);
        const uint8_t* p = block.base + entry;
        uint32_t item = ReadU32(p + kPageItem);
        if (!FixupOffset(ReadU32(p + kName), block, "background name")) return false;
        // The item must fit in the block and be aligned for TexturePageEntry, because the block's
        // bytes are used in place as that struct and are not copied.
        if (item != 0 && (!block.Holds(item, kPageItemSize) || item % alignof(TexturePageEntry) != 0))
            return Resource_Refuse("background %u: its page item runs past the end", i);
        auto* b = new CBackground;
        b->LoadFromItem(item ? (TexturePageEntry*)(block.base + item) : nullptr, ReadU32(p + kTransparent) != 0,
                        ReadU32(p + kSmooth) != 0, ReadU32(p + kPreload) != 0);
        const char* name = block.Text(ReadU32(p + kName));
        g_backgrounds.Set(int32_t(i), b, name ? name : "");
    }
    return true;
}

int32_t Background_Find(const char* name) {
    return g_backgrounds.Find(name);
}

CBackground* Background_Data(int32_t index) {
    return g_backgrounds.Data(index);
}

bool Background_Exists(int32_t index) {
    return g_backgrounds.Exists(index);
}

const char* Background_Name(int32_t index) {
    return g_backgrounds.Name(index);
}

int32_t Background_Count() {
    return g_backgrounds.Count();
}

int32_t Background_GetWidth(int32_t index) {
    CBackground* b = Background_Data(index);
    return b ? b->width : 0;
}

int32_t Background_GetHeight(int32_t index) {
    CBackground* b = Background_Data(index);
    return b ? b->height : 0;
}

int32_t Background_Add(const char* name, bool removeBack, bool smooth, bool preload) {
    if (!name) return -1;
    // For a URL, an empty slot is added and its index returned at once; the picture arrives later
    // through ImageLoaded.
    if (IsUrl(name)) {
        const int32_t index = AddSlot(new CBackground);
        RequestImage(index, name, removeBack, smooth, preload);
        return index;
    }
    // keepAlpha is the opposite of removeBack, matching what ImageLoaded uses.
    CBackground* b = FromFile(name, removeBack, smooth, preload, !removeBack);
    return b ? AddSlot(b) : -1;
}

bool Background_Replace(int32_t index, const char* name, bool removeBack, bool smooth, bool preload) {
    if (index < 0 || index >= g_backgrounds.Count() || !name) return false;
    if (IsUrl(name)) {
        // Returns false even though the request was queued; the slot changes only when the image
        // arrives.
        RequestImage(index, name, removeBack, smooth, preload);
        return false;
    }
    return ReplaceFromFile(index, name, removeBack, smooth, preload, !removeBack);
}

int32_t Background_AddAlpha(const char* name, bool preload) {
    // The alpha forms always remove the background colour, never smooth, and keep alpha.
    CBackground* b = FromFile(name, true, false, preload, true);
    return b ? AddSlot(b) : -1;
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
    return ReplaceFromFile(index, name, true, false, preload, true);
}

bool Background_Delete(int32_t index) {
    return g_backgrounds.Delete(index);
}

int32_t Background_Duplicate(int32_t index) {
    CBackground* source = g_backgrounds.Data(index);
    if (!source) return -1;
    auto* b = new CBackground;
    b->Assign(*source);
    // The copy gets its own image, which SetAlphaFromBackground needs. When the source already had
    // a bitmap, Assign copied it and this call returns false.
    b->CopyPageToBitmap();
    return AddSlot(b);
}

bool Background_Assign(int32_t destination, int32_t source) {
    CBackground* from = g_backgrounds.Data(source);
    if (!from || destination < 0 || destination >= g_backgrounds.Count()) return false;
    CBackground* to = g_backgrounds.Data(destination);
    // An empty destination slot in range first gets a new, nameless background.
    if (!to) g_backgrounds.Set(destination, to = new CBackground, nullptr);
    to->Assign(*from);
    return true;
}

int32_t Background_CreateEmpty() {
    // The new slot holds an empty background of size 0.
    return AddSlot(new CBackground);
}
