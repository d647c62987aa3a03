// Graphics_Bitmap32: the working 32-bit image (CBitmap32) of run-time sprites and backgrounds:
// width x height words 0xAARRGGBB, top row first, with the background removal, edge bleed and
// smoothing applied to loaded images, resizing, alpha transfer, the opaque box and gradients.
//
// Every operation does nothing on an invalid image (one without pixels).
#pragma once
#include <cstdint>

class TBitmap;

// Inclusive box of the pixels whose alpha is above 0.
struct OpaqueBox {
    int32_t left, top, right, bottom;
};

// Per byte: round(byte1 x (1 - t) + byte2 x t), ties to even, in the same byte positions.
uint32_t Colour_Lerp(uint32_t colour1, uint32_t colour2, double t);

class CBitmap32 {
public:
    CBitmap32() = default; // invalid
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32& other);
    CBitmap32& operator=(const CBitmap32&) = delete;

    // Every pixel the script colour 0xBBGGRR, opaque; a width or height of 0 or less becomes 1.
    static CBitmap32* InitColour(int32_t width, int32_t height, int32_t colour);
    // Every pixel transparent black; a width or height of 0 or less becomes 1.
    static CBitmap32* InitClear(int32_t width, int32_t height);
    // A copy of the rectangle, or an invalid image when it does not lie inside the source.
    static CBitmap32* InitRect(const CBitmap32* source, int32_t x, int32_t y, int32_t width, int32_t height);
    // From a format 6 or 7 bitmap, made opaque; then RemoveBack when removeBack, and Smooth
    // when both are set.
    static CBitmap32* InitOpaque(TBitmap* bitmap, bool removeBack, bool smooth);
    // From a format 7 bitmap, alpha kept; then the same removal and smoothing.
    static CBitmap32* InitKeepAlpha(TBitmap* bitmap, bool removeBack, bool smooth);
    // Formats 6 and 7 through InitOpaque; any other gives an invalid image.
    static CBitmap32* InitFromTBitmap(TBitmap* bitmap, bool removeBack, bool smooth);
    static CBitmap32* InitFromTBitmapEx(TBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
    // Kinds 0 to 5 (left-right, top-bottom, border, rings, sides, top and bottom); other kinds
    // give black. Opaque.
    static CBitmap32* InitGradient(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind);

    void CopyFrom(const CBitmap32& other);
    // The colour of the bottom-left pixel becomes transparent everywhere (colour kept), then BleedEdges.
    void RemoveBack();
    // Transparent pixels take the colour of their first opaque neighbour: left, right, above, below.
    void BleedEdges();
    // Each transparent pixel takes 32 of alpha from every pixel of its 3 x 3 block that has 32 or more.
    void Smooth();
    // Alpha becomes min(alpha, (red + green + blue) / 3 of the other's pixel) over the overlap.
    void SetAlphaFrom(const CBitmap32& other);
    // Nearest-neighbour resize; sizes of 0 or less or over the image limit are ignored.
    void Resize(int32_t width, int32_t height);
    // New record owned by the caller: all zeros for an invalid image; the inverted start box
    // (width - 1, height - 1, 0, 0) when no pixel is opaque.
    OpaqueBox* GetOpaqueBox() const;
    // A new format 7 TBitmap with bytes red, green, blue, alpha per pixel (the PNG writer's
    // order), or null for an invalid image.
    TBitmap* ToTBitmap() const;

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The byte size and the pixels.
    int32_t GetData(uint32_t** pixels) const {
        if (pixels) *pixels = m_pixels;
        return m_byteSize;
    }
    uint32_t* Pixels() const { return m_pixels; }
    uint32_t GetPixel(int32_t x, int32_t y) const { return m_pixels[int64_t(y) * m_width + x]; }

private:
    void Allocate(int32_t width, int32_t height); // valid, zero-filled
    // The rows of a format 6 or 7 bitmap (only 7 with keepAlpha), opaque unless keepAlpha;
    // false when the bitmap gives no pixels.
    bool ReadFrom(TBitmap* bitmap, bool keepAlpha);
    void Finish(bool removeBack, bool smooth);
    void Release();

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};
