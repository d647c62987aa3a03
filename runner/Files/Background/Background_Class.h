// Background_Class: CBackground, one background image: a page item of the resource file or an
// image of its own with a texture, its drawing in every quad form, and the ways a run-time
// background gets its picture (a copy, a colour, a gradient, a bitmap, an image file).
#pragma once
#include <cstdint>

class CBitmap32;
class TBitmap;
struct TexturePageEntry;

class CBackground {
  public:
    CBackground() = default;
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Deletes the image, frees the texture and deletes the background.
    void Destroy();
    // A background of the resource file: its flags and page item (width and height are the
    // item's untrimmed size, 0 without one).
    void LoadFromItem(TexturePageEntry* item, bool transparent, bool smooth, bool preload);

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool GetTransparent() const { return transparent; }
    bool GetSmooth() const { return smooth; }
    bool GetPreload() const { return preload; }
    // The page-item handle when there is a page item, else the texture id (-1 for none).
    int32_t GetPageItem() const;
    TexturePageEntry* PageItem() const { return pageItem; }
    int32_t Texture() const { return texture; }
    const CBitmap32* Bitmap() const { return bitmap; }

    // A new texture from the image (-1 without one), touched at once when preload is set.
    void InitTexture();
    void FreeTexture();

    // Drawing, each true when its quad drew; positions in room pixels, angles in degrees,
    // colours 0xBBGGRR. Draw: unscaled at (x, y), untinted with the drawing alpha. DrawExt:
    // scaled and turned about the top-left corner. DrawStretched: over width x height, nothing
    // for a size (asked or own) that is not above 0. DrawPart: the rectangle (left, top, width,
    // height) of the picture with its top-left corner at (x, y). DrawGeneral: the same turned,
    // with the colours of the top-left, top-right, bottom-right and bottom-left corners.
    // DrawTiled: the picture repeated over the area from the copy placed at (x, y).
    bool Draw(double x, double y);
    bool DrawExt(double x, double y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    bool DrawStretched(double x, double y, float w, float h, uint32_t colour, float alpha);
    bool DrawPart(float left, float top, float width, float height, double x, double y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    bool DrawGeneral(float left, float top, float width, float height, double x, double y, float xscale,
                     float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                     uint32_t colour4, float alpha);
    bool DrawTiled(double x, double y, float xscale, float yscale, bool htiled, bool vtiled, double areaLeft,
                   double areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);

    // Becomes a copy of source (its own copy of source's image, the same page item).
    void Assign(const CBackground& source);
    // A background drawn from a texture page takes a copy of its picture as its own image;
    // false when it already has one or the page cannot be read back.
    bool CopyPageToBitmap();
    // The picture becomes the bitmap's: alpha kept with keepAlpha, else made opaque; then the
    // background colour removed when transparent, and the edges smoothed when smooth too.
    // A side above the largest texture gives a solid red image of the clamped size instead.
    void CreateFromBitmap(TBitmap* source, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // One opaque colour; width and height are kept as given, the image is at least 1 x 1.
    void CreateColour(int32_t width, int32_t height, int32_t colour, bool preload);
    // Gradient kinds 0 to 5 (left-right, top-bottom, border, rings, sides, top and bottom).
    void CreateGradient(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind, bool preload);
    // Alpha becomes the smaller of its own and the source pixel's grey level; both need images
    // of their own (else a trace line and no change).
    void SetAlphaFromBackground(const CBackground& source);
    // A PNG file: path absolute (already mapped) or a name in the program's folder. False when
    // it cannot be read or does not decode, leaving the background as it was.
    bool AddFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // Image files in memory (downloads); false, with no change, when they do not decode.
    bool LoadPNG(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadJPEG(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadGIF(const uint8_t* bytes, int32_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);

    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;

  private:
    ~CBackground();
    void Empty();
    // The picture from decoded pixels (null: false and no change).
    bool FromPixels(const uint32_t* pixels, int32_t w, int32_t h, bool transparent, bool smooth, bool preload,
                    bool keepAlpha);
    // A decoder whose pixels the caller frees (JPEG, GIF).
    using PixelDecoder = uint32_t* (*)(const uint8_t* bytes, int32_t size, int32_t* width, int32_t* height);
    bool LoadDecoded(PixelDecoder decode, const uint8_t* bytes, int32_t size, bool transparent, bool smooth,
                     bool preload, bool keepAlpha);
    void TakeImage(CBitmap32* image);

    int32_t texture = -1;
    CBitmap32* bitmap = nullptr;          // owned; null for a background of the resource file
    TexturePageEntry* pageItem = nullptr; // in the loaded resource file, not owned
};
