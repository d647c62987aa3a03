// Background_Class: CBackground (see the header).
#include "Files/Background/Background_Class.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_ImageDecode.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/TextureM.h"
#include "Platform/MemoryManager.h"

#include <algorithm>

namespace {
// Turns degrees into radians: 90 becomes about 1.5708.
constexpr float kDegrees = 3.1415927f / 180.0f;
// In 0xBBGGRR order, red is the low byte. It fills the image made for an oversized source.
constexpr int32_t kRed = 0x0000FF; // 0xBBGGRR
} // namespace

// The destructor is private, so Destroy is the only way out. The page item belongs to the resource
// file and is left alone.
CBackground::~CBackground() {
    delete bitmap;
    FreeTexture();
}

// The object is gone after this call; the caller must not use the pointer again.
void CBackground::Destroy() {
    delete this;
}

// Brings the background back to the state of a new object. Each loader calls it first, so an old
// image and texture are freed before new ones come.
void CBackground::Empty() {
    delete bitmap;
    bitmap = nullptr;
    FreeTexture();
    width = height = 0;
    transparent = smooth = preload = false;
    pageItem = nullptr;
}

// The page item's untrimmed size, not its trimmed rectangle, is the size the background reports. A
// null item leaves the size at 0 and draws from the texture.
void CBackground::LoadFromItem(TexturePageEntry* item, bool transparentFlag, bool smoothFlag, bool preloadFlag) {
    Empty();
    transparent = transparentFlag;
    smooth = smoothFlag;
    preload = preloadFlag;
    pageItem = item;
    if (item) {
        width = item->untrimmedW;
        height = item->untrimmedH;
    }
}

// A page item takes precedence over any texture id.
int32_t CBackground::GetPageItem() const {
    return pageItem ? TexturePage_Handle(pageItem) : texture;
}

// The old texture is freed first, so building again does not leave the previous id allocated.
// Preload is only asked for a valid id.
void CBackground::InitTexture() {
    FreeTexture();
    texture = Texture_CreateFromBitmap(bitmap);
    if (preload && texture >= 0) Texture_Preload(texture);
}

// Can be called again safely: the id is -1 afterwards, which skips Texture_Free.
void CBackground::FreeTexture() {
    if (texture >= 0) Texture_Free(texture);
    texture = -1;
}

// ---- Drawing ----------------------------------------------------------------------------------

bool CBackground::Draw(double x, double y) {
    // Like every drawing method here, it draws the page item when there is one, else the
    // background's own texture.
    const float dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    return pageItem ? Texture_DrawItem(pageItem, dx, dy) : Texture_Draw(texture, dx, dy);
}

bool CBackground::DrawExt(double x, double y, float xscale, float yscale, float angle, uint32_t colour,
                          float alpha) {
    // The angle is turned into radians, and the origin (0, 0) makes scaling and turning act about
    // the top-left corner.
    const float a = angle * kDegrees, dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    const int32_t c = int32_t(colour);
    return pageItem ? Texture_DrawItemExt(pageItem, 0, 0, dx, dy, xscale, yscale, a, c, alpha)
                    : Texture_DrawExt(texture, 0, 0, dx, dy, xscale, yscale, a, c, alpha);
}

bool CBackground::DrawStretched(double x, double y, float w, float h, uint32_t colour, float alpha) {
    // !(w > 0) also rejects NaN, and the own-size check keeps the divisions from dividing by zero.
    // For example, 64 x 32 stretched to 128 x 16 gives xscale 2 and yscale 0.5.
    if (!(w > 0) || !(h > 0) || width <= 0 || height <= 0) return false;
    return DrawExt(x, y, w / float(width), h / float(height), 0, colour, alpha);
}

bool CBackground::DrawPart(float left, float top, float w, float h, double x, double y, float xscale,
                           float yscale, uint32_t colour, float alpha) {
    // Parts are always drawn unturned (angle 0).
    const int32_t c = int32_t(colour);
    const float dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    return pageItem ? Texture_DrawItemPart(pageItem, left, top, w, h, dx, dy, xscale, yscale, 0, c, alpha)
                    : Texture_DrawPart(texture, left, top, w, h, dx, dy, xscale, yscale, 0, c, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, double x, double y, float xscale,
                              float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                              uint32_t colour4, float alpha) {
    const float a = angle * kDegrees, dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    const int32_t c1 = int32_t(colour1), c2 = int32_t(colour2), c3 = int32_t(colour3), c4 = int32_t(colour4);
    return pageItem ? Texture_DrawItemGeneral(pageItem, left, top, w, h, dx, dy, xscale, yscale, a, c1, c2,
                                              c3, c4, alpha)
                    : Texture_DrawGeneral(texture, left, top, w, h, dx, dy, xscale, yscale, a, c1, c2, c3, c4,
                                          alpha);
}

bool CBackground::DrawTiled(double x, double y, float xscale, float yscale, bool htiled, bool vtiled,
                            double areaLeft, double areaTop, float areaWidth, float areaHeight,
                            uint32_t colour, float alpha) {
    const int32_t c = int32_t(colour);
    const float dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    // The area's corner is converted like the position; its width and height are passed on
    // unchanged.
    const float left = Graphics_DrawX(areaLeft), top = Graphics_DrawY(areaTop);
    return pageItem ? Texture_DrawItemTiled(pageItem, 0, 0, dx, dy, xscale, yscale, htiled, vtiled, left, top,
                                            areaWidth, areaHeight, c, alpha)
                    : Texture_DrawTiled(texture, 0, 0, dx, dy, xscale, yscale, htiled, vtiled, left, top,
                                        areaWidth, areaHeight, c, alpha);
}

// ---- Making the picture -------------------------------------------------------------------------

void CBackground::Assign(const CBackground& source) {
    // Without this guard, Empty would delete the source's own bitmap before it could be copied.
    if (&source == this) return;
    Empty();
    width = source.width;
    height = source.height;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    // The page item is shared and not owned, while the bitmap is copied deeply. InitTexture then
    // makes this object's own texture.
    pageItem = source.pageItem;
    if (source.bitmap) bitmap = new CBitmap32(*source.bitmap);
    InitTexture();
}

bool CBackground::CopyPageToBitmap() {
    // A background that already has its own image is left as it is. pageItem is only cleared once
    // the read-back has succeeded.
    if (bitmap) return false;
    CBitmap32* image = TexturePage_ItemToBitmap(pageItem);
    if (!image) return false;
    // From here on the background draws from its own copy.
    pageItem = nullptr;
    TakeImage(image);
    return true;
}

// Takes ownership of image, deletes the previous one and rebuilds the texture from the new one.
void CBackground::TakeImage(CBitmap32* image) {
    delete bitmap;
    bitmap = image;
    InitTexture();
}

void CBackground::CreateFromBitmap(TBitmap* source, bool transparentFlag, bool smoothFlag, bool preloadFlag,
                                   bool keepAlpha) {
    Empty();
    transparent = transparentFlag;
    smooth = smoothFlag;
    preload = preloadFlag;
    if (!source) return;
    width = source->GetWidth();
    height = source->GetHeight();
    // With a largest size of 4096, a 5000 x 300 source gives a 4096 x 300 red image and an error
    // line; the source pixels are not used.
    const int32_t most = Texture_GetMaxSize();
    if (width > most || height > most) {
        TraceConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                             most);
        width = std::min(width, most);
        height = std::min(height, most);
        TakeImage(CBitmap32::InitColour(width, height, kRed));
        return;
    }
    TakeImage(CBitmap32::InitFromTBitmapEx(source, transparent, smooth, keepAlpha));
}

void CBackground::CreateColour(int32_t w, int32_t h, int32_t colour, bool preloadFlag) {
    Empty();
    width = w;
    height = h;
    preload = preloadFlag;
    TakeImage(CBitmap32::InitColour(w, h, colour));
}

void CBackground::CreateGradient(int32_t w, int32_t h, int32_t colour1, int32_t colour2, int32_t kind,
                                 bool preloadFlag) {
    Empty();
    width = w;
    height = h;
    preload = preloadFlag;
    TakeImage(CBitmap32::InitGradient(w, h, colour1, colour2, kind));
}

void CBackground::SetAlphaFromBackground(const CBackground& source) {
    // Backgrounds drawn from a page item have no bitmap; CopyPageToBitmap gives them one.
    if (!bitmap || !source.bitmap) {
        TraceConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    bitmap->SetAlphaFrom(*source.bitmap);
    InitTexture();
}

// The loader and frame are made and deleted here, while pixels stay the caller's. When either
// cannot be made, CreateFromBitmap never runs, so nothing is emptied.
bool CBackground::FromPixels(const uint32_t* pixels, int32_t w, int32_t h, bool transparentFlag, bool smoothFlag,
                             bool preloadFlag, bool keepAlpha) {
    if (!pixels) return false;
    IBitmapLoader* loader = BitmapLoader_Create(pixels, w, h);
    TBitmap* frame = loader ? loader->Create(0) : nullptr;
    if (frame) CreateFromBitmap(frame, transparentFlag, smoothFlag, preloadFlag, keepAlpha);
    delete frame;
    delete loader;
    return frame != nullptr;
}

bool CBackground::AddFromFile(const char* path, bool transparentFlag, bool smoothFlag, bool preloadFlag,
                              bool keepAlpha) {
    if (!path || !*path) return false;
    int32_t size = 0;
    // A path starting with '/' is read as it is; anything else is read from the bundle area. The
    // bytes are freed once decoding is done.
    uint8_t* bytes = path[0] == '/' ? LoadSave_ReadFile(path, &size) : LoadSave_ReadBundleFile(path, &size);
    if (!bytes) return false;
    const bool done = LoadPNG(bytes, size, transparentFlag, smoothFlag, preloadFlag, keepAlpha);
    MemoryManager_Free(bytes);
    return done;
}

bool CBackground::LoadPNG(const uint8_t* bytes, int32_t size, bool transparentFlag, bool smoothFlag,
                          bool preloadFlag, bool keepAlpha) {
    int32_t w = 0, h = 0;
    Image_FreePNG(); // a state left by another caller would give its image again
    // These pixels belong to the PNG decoder's state and stay valid only until the next
    // Image_FreePNG, so FromPixels must copy them first.
    const uint32_t* pixels = bytes ? Image_DecodePNG(bytes, size, &w, &h) : nullptr;
    const bool done = FromPixels(pixels, w, h, transparentFlag, smoothFlag, preloadFlag, keepAlpha);
    Image_FreePNG();
    return done;
}

bool CBackground::LoadDecoded(PixelDecoder decode, const uint8_t* bytes, int32_t size, bool transparentFlag,
                              bool smoothFlag, bool preloadFlag, bool keepAlpha) {
    int32_t w = 0, h = 0;
    // The JPEG and GIF decoders return a buffer the caller owns; it is freed here after FromPixels
    // has copied it. Null bytes give null pixels and so false.
    uint32_t* pixels = bytes ? decode(bytes, size, &w, &h) : nullptr;
    const bool done = FromPixels(pixels, w, h, transparentFlag, smoothFlag, preloadFlag, keepAlpha);
    MemoryManager_Free(pixels);
    return done;
}

bool CBackground::LoadJPEG(const uint8_t* bytes, int32_t size, bool transparentFlag, bool smoothFlag,
                           bool preloadFlag, bool keepAlpha) {
    return LoadDecoded(JPEG_Decode, bytes, size, transparentFlag, smoothFlag, preloadFlag, keepAlpha);
}

bool CBackground::LoadGIF(const uint8_t* bytes, int32_t size, bool transparentFlag, bool smoothFlag,
                          bool preloadFlag, bool keepAlpha) {
    return LoadDecoded(GIF_Decode, bytes, size, transparentFlag, smoothFlag, preloadFlag, keepAlpha);
}
