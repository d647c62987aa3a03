// Sprite_Create: sprites made while the game runs: from bitmaps of the screen or a surface,
// from image files cut into strips, from the pictures of their texture pages, by merging and
// by taking alpha from another sprite; and a frame's copy for saving.
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Base/Runner_Format.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {
CBitmap32** NewBitmapTable(int32_t count) {
    return (CBitmap32**)MM_ALLOC(MemoryManager_ArraySize(size_t(count), sizeof(void*)), true);
}

// Grows a bitmap table of count entries by more (the new entries null).
void GrowBitmapTable(CBitmap32*** table, int32_t count, int32_t more) {
    MemoryManager_ReAllocField((void**)table, MemoryManager_ArraySize(size_t(count) + size_t(more), sizeof(void*)),
                               __FILE__, __LINE__);
}

// A frame bitmap of the untrimmed size: transparent black with the item's rectangle of its
// page at the item's place (all transparent for an item trimmed to nothing); null when the page
// cannot be read.
CBitmap32* PageFrame(const TexturePageEntry* item) {
    if (!item || item->untrimmedW <= 0 || item->untrimmedH <= 0) return nullptr;
    if (item->w <= 0 || item->h <= 0) return CBitmap32::InitClear(item->untrimmedW, item->untrimmedH);
    return TexturePage_ItemToBitmap(item);
}
} // namespace

void CSprite::ClearKeepingPlace() {
    const int32_t keptIndex = index;
    const char* keptName = name;
    Clear();
    index = keptIndex;
    name = keptName;
}

// Runs the rebuild in a fixed order, each step announced on the trace console. Textures come
// before InitLocalTPE, whose items name each frame's whole texture. The box is computed from the
// frame bitmaps before CreateMask reads those same bitmaps.
void CSprite::Finish() {
    TraceConsole->Output("Init Texture\n");
    InitTextures();
    TraceConsole->Output("Init local TPE\n");
    InitLocalTPE();
    TraceConsole->Output("Compute Bounding Box\n");
    ComputeBoundingBox();
    TraceConsole->Output("Create Mask\n");
    CreateMask(bitmaps);
}

void CSprite::CreateFromBitmap(TBitmap* bitmap, bool preciseFlag, bool transparentFlag, bool smoothFlag,
                               bool preloadFlag, int32_t x, int32_t y, bool keepAlpha) {
    // The sprite is emptied even when bitmap is null, so a null call leaves a sprite with no
    // frames that keeps its registry index and name.
    ClearKeepingPlace();
    if (!bitmap) return;
    numFrames = 1;
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    transparent = transparentFlag;
    smooth = smoothFlag;
    preload = preloadFlag;
    precise = preciseFlag;
    xorigin = x;
    yorigin = y;
    bboxMode = 0;
    bitmaps = NewBitmapTable(1);
    numBitmaps = 1;
    // The member flags just stored are passed, so the frame's background removal follows this
    // call's transparent and smooth.
    bitmaps[0] = CBitmap32::InitFromTBitmapEx(bitmap, transparent, smooth, keepAlpha);
    Finish();
}

void CSprite::AddFromBitmap(TBitmap* bitmap, bool transparentFlag, bool smoothFlag, bool keepAlpha) {
    // Frames only on pages the sprite does not own cannot take a bitmap frame beside them.
    if (!bitmap || (pageItems && !pageItemsOwned) || numBitmaps != numFrames) return;
    // Only the first frame of an empty sprite sets the size. Later frames are resized to it, so a
    // 64 x 16 bitmap added to a 32 x 32 sprite becomes 32 x 32.
    if (numFrames == 0) {
        width = bitmap->GetWidth();
        height = bitmap->GetHeight();
    }
    // The owned items go while their count still matches the bitmaps.
    FreePageItems();
    GrowBitmapTable(&bitmaps, numBitmaps, 1);
    CBitmap32* frame = CBitmap32::InitFromTBitmapEx(bitmap, transparentFlag, smoothFlag, keepAlpha);
    // The new slot from GrowBitmapTable is filled here, and numBitmaps rises only after that.
    frame->Resize(width, height);
    bitmaps[numBitmaps++] = frame;
    numFrames = numBitmaps;
    Finish();
}

void CSprite::LoadStrip(const IBitmapLoader* loader, bool transparentFlag, bool smoothFlag, int32_t frames,
                        bool keepAlpha) {
    TraceConsole->Output("calling pLoader->Create\n");
    // A null loader is handled like a failed load: the sprite is cleared below and left with no
    // frames.
    TBitmap* strip = loader ? loader->Create(0) : nullptr;
    TraceConsole->Output("calling Clear()\n");
    ClearKeepingPlace();
    // LoadStrip stores only the frame count, transparent and smooth. Origin, precise, preload and
    // bbox mode stay as Clear left them until the caller sets them, and Finish is not called here.
    numFrames = frames;
    transparent = transparentFlag;
    smooth = smoothFlag;
    if (!strip) {
        TraceConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        numFrames = 0;
        return;
    }
    TraceConsole->Output("About to get widths and heights\n");
    // Every frame is at least a pixel wide, so the count cannot outgrow the strip.
    numFrames = std::clamp(numFrames, 1, std::max(strip->GetWidth(), 1));
    width = strip->GetWidth() / numFrames;
    height = strip->GetHeight();
    TraceConsole->Output("TBitmap has w=%d, h=%d\n", strip->GetWidth(), strip->GetHeight());
    // The removal keys on the strip's bottom-left pixel, which is the first frame's.
    CBitmap32* whole = keepAlpha ? CBitmap32::InitKeepAlpha(strip, false, false)
                                 : CBitmap32::InitOpaque(strip, transparent, smooth);
    delete strip;
    bitmaps = NewBitmapTable(numFrames);
    for (int32_t i = 0; i < numFrames; ++i)
        bitmaps[i] = CBitmap32::InitRect(whole, i * width, 0, width, height);
    numBitmaps = numFrames;
    // The strip and the whole converted image are deleted once every frame has been cut from it.
    delete whole;
}

bool CSprite::CreateFromPixels(const uint32_t* pixels, int32_t w, int32_t h, const SpriteImageOptions& o) {
    IBitmapLoader* loader = pixels ? BitmapLoader_Create(pixels, w, h) : nullptr;
    if (!loader) return false;
    LoadStrip(loader, o.transparent, o.smooth, o.frames, o.keepAlpha);
    delete loader;
    // The options that LoadStrip leaves alone are set here, before Finish. CreateMask then sees
    // the final precise flag, and ComputeBoundingBox sees the automatic mode.
    xorigin = o.xorigin;
    yorigin = o.yorigin;
    bboxMode = 0;
    preload = true;
    precise = o.precise;
    Finish();
    return true;
}

bool CSprite::LoadPNG(const uint8_t* bytes, int32_t size, const SpriteImageOptions& options) {
    int32_t w = 0, h = 0;
    Image_FreePNG(); // a state left by another caller would give its image again
    const uint32_t* pixels = bytes ? Image_DecodePNG(bytes, size, &w, &h) : nullptr;
    const bool done = pixels && CreateFromPixels(pixels, w, h, options);
    // The decoder's state is released on every path, so the next PNG decode starts fresh.
    Image_FreePNG();
    return done;
}

namespace {
using PixelDecoder = uint32_t* (*)(const uint8_t* bytes, int32_t size, int32_t* width, int32_t* height);

// The decoded buffer is freed with MemoryManager_Free once CreateFromPixels has cut the frames
// from it, whether or not the sprite was made.
bool LoadDecoded(CSprite* s, PixelDecoder decode, const uint8_t* bytes, int32_t size, const SpriteImageOptions& o) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = bytes ? decode(bytes, size, &w, &h) : nullptr;
    const bool done = pixels && s->CreateFromPixels(pixels, w, h, o);
    MemoryManager_Free(pixels);
    return done;
}
} // namespace

bool CSprite::LoadJPEG(const uint8_t* bytes, int32_t size, const SpriteImageOptions& options) {
    return LoadDecoded(this, JPEG_Decode, bytes, size, options);
}

bool CSprite::LoadGIF(const uint8_t* bytes, int32_t size, const SpriteImageOptions& options) {
    return LoadDecoded(this, GIF_Decode, bytes, size, options);
}

bool CSprite::AddFromFile(const char* path, const SpriteImageOptions& options) {
    if (!path || !*path) return false;
    int32_t size = 0;
    // A path starting with '/' is read directly; any other path goes through
    // LoadSave_ReadBundleFile. The bytes always go to LoadPNG, and they are freed after decoding.
    uint8_t* bytes = path[0] == '/' ? LoadSave_ReadFile(path, &size) : LoadSave_ReadBundleFile(path, &size);
    if (!bytes) return false;
    const bool done = LoadPNG(bytes, size, options);
    MemoryManager_Free(bytes);
    return done;
}

CBitmap32** CSprite::ReadPageFrames() const {
    if (!pageItems || numFrames <= 0) return nullptr;
    CBitmap32** frames = NewBitmapTable(numFrames);
    for (int32_t f = 0; f < numFrames; ++f) {
        // When frame f cannot be read, the f bitmaps made before it and the table are freed, so
        // the caller gets either all numFrames frames or null.
        frames[f] = PageFrame(pageItems[f]);
        if (!frames[f]) {
            FreeFrameBitmaps(frames, f);
            return nullptr;
        }
    }
    return frames;
}

void CSprite::FreeFrameBitmaps(CBitmap32** frames, int32_t count) {
    if (!frames) return;
    for (int32_t f = 0; f < count; ++f)
        delete frames[f];
    MemoryManager_Free(frames);
}

bool CSprite::BuildFrameBitmaps() {
    if (!pageItems || numFrames <= 0) return false;
    // The old frame bitmaps go first. Textures and page items are not rebuilt here.
    for (int32_t f = 0; f < numBitmaps; ++f)
        delete bitmaps[f];
    MemoryManager_Free(bitmaps);
    bitmaps = NewBitmapTable(numFrames);
    numBitmaps = 0;
    for (int32_t f = 0; f < numFrames; ++f) {
        CBitmap32* frame = PageFrame(pageItems[f]);
        if (!frame) return false;
        bitmaps[f] = frame;
        // numBitmaps counts each frame as it succeeds. After a failure at frame f it is f, and the
        // table's later slots hold no bitmaps.
        numBitmaps = f + 1;
    }
    return true;
}

void CSprite::Merge(const CSprite* source) {
    if (!source) return;
    if (numFrames == 0) {
        width = source->width;
        height = source->height;
    }
    // These checks come after the size is taken from the source when this sprite has no frames.
    if (numBitmaps <= 0 || (pageItems && !pageItemsOwned)) {
        Code_Error_ShowRuntime("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (source->numBitmaps <= 0) {
        Code_Error_ShowRuntime("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    // Counted first: a sprite merged with itself appends its frames once.
    const int32_t added = source->numBitmaps;
    FreePageItems();
    GrowBitmapTable(&bitmaps, numBitmaps, added);
    for (int32_t i = 0; i < added; ++i) {
        const CBitmap32* from = source->bitmaps[i];
        // A null source entry stays a null slot. Every other frame is a copy, resized to this
        // sprite's width x height.
        CBitmap32* frame = from ? new CBitmap32(*from) : nullptr;
        if (frame) frame->Resize(width, height);
        bitmaps[numBitmaps + i] = frame;
    }
    numBitmaps += added;
    numFrames = numBitmaps;
    Finish();
}

void CSprite::SetAlphaFromSprite(const CSprite* source) {
    if (!source || source->numFrames <= 0) return;
    if ((pageItems && !pageItemsOwned) || (source->pageItems && !source->pageItemsOwned)) return;
    if (source->numBitmaps <= 0) return;
    for (int32_t i = 0; i < numBitmaps; ++i) {
        // Source frames are reused cyclically: five frames taking alpha from a two-frame source
        // use source frames 0, 1, 0, 1, 0.
        const CBitmap32* from = source->bitmaps[i % source->numBitmaps];
        if (bitmaps[i] && from) bitmaps[i]->SetAlphaFrom(*from);
    }
    // Only the textures and the owned page items are remade. The box and the masks keep their
    // values from before the alpha change.
    InitTextures();
    InitLocalTPE();
}

TBitmap* CSprite::FrameToBitmap(int32_t frame) const {
    // The bounds, the bitmap count and a null entry are each checked before the frame is
    // converted.
    if (frame < 0 || frame >= numFrames || frame >= numBitmaps || !bitmaps[frame]) return nullptr;
    return bitmaps[frame]->ToTBitmap();
}
