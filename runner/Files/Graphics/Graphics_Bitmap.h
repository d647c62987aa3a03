// Graphics_Bitmap: the plain image handed between subsystems (TBitmap, a BMP-shaped block) and
// the loader that hands decoded 32-bit pixels to sprites and backgrounds (BitmapLoader).
//
// The block is a BMP file without its two signature bytes: file size at byte 0, pixel offset at
// byte 8, the 40-byte information header at byte 12 (width 16, height 20, planes 24, bits per
// pixel 26, compression 28); palette or pixels from byte 52. Rows are top row first and carry no
// padding. Blocks built in memory keep their pixels at byte 52; a block read from a BMP stream
// keeps the file's pixel offset, which counts from the file's start (pixels at offset - 2).
#pragma once
#include <cstdint>

class MemoryStream;

// Pixel formats by bits per pixel: 1 -> 1, 4 -> 2, 8 -> 3, 15 -> 4, 16 -> 5, 24 -> 6, other -> 7.
enum : int32_t {
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6, // bytes B, G, R
    BITMAP_FORMAT_32 = 7, // words 0xAARRGGBB (bytes B, G, R, A)
};
constexpr int32_t kBitmapHeaderSize = 52;

// Images wider or taller than this are refused wherever outside data gives the size, so width x
// height x 4 stays within 1 GiB.
constexpr int32_t kImageMaxSide = 16384;
inline bool Image_SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide;
}

int32_t Bitmap_FormatOfBits(int32_t bitsPerPixel);
int32_t Bitmap_BitsOfFormat(int32_t format);
// Bytes of one unpadded row.
int32_t Bitmap_Pitch(int32_t format, int32_t width);

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void LoadFromStream(MemoryStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) = 0;
    virtual void Unlock(uint8_t* pixels) = 0;
    virtual void Assign(const IBitmap* other) = 0;
    virtual void FreeData() = 0;
    virtual void* GetAltData() const = 0;
    virtual void Attach(uint8_t* block, int32_t blockSize) = 0;
};

class TBitmap final : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Reads a BMP image (8, 24 or 32 bits, uncompressed, rows padded to 4 bytes as files keep
    // them). Anything else, a stream not beginning with "BM", or a header whose sizes do not
    // fit the stream leaves the bitmap without a block and with its previous size and format.
    // An 8-bit image becomes format 7 through its palette.
    void LoadFromStream(MemoryStream* stream) override;
    // Size and format set the pitch; set them before the first Lock (later changes leave the block).
    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    // The pixels; the first call makes a zero-filled block of pitch x height + 52 bytes. Stores
    // the pitch and the address of the given row when those outputs are given. Null when the
    // size is negative or too large for one block.
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) override;
    void Unlock(uint8_t*) override {}
    // A copy of the other bitmap: size, format, pitch and, when it has one, its block.
    void Assign(const IBitmap* other) override;
    void FreeData() override;
    void* GetAltData() const override { return nullptr; }
    // Takes ownership of a 32-bit block (a memory-manager block of at least 52 bytes whose
    // header's size and pixel offset fit inside it; anything else is freed and ignored).
    void Attach(uint8_t* block, int32_t blockSize) override;

    const uint8_t* GetBlock() const { return m_block; }
    int32_t GetBlockSize() const { return m_blockSize; }
    int32_t GetPitch() const { return m_pitch; }

private:
    void Recompute() { m_pitch = Bitmap_Pitch(m_format, m_width); }

    uint8_t* m_block = nullptr;
    uint8_t* m_pixels = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_format = BITMAP_FORMAT_32;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pitch = 0;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool HasFrames() const = 0;
    virtual int32_t GetFrameCount() const = 0;
    // A new TBitmap of the frame, owned by the caller, or null.
    virtual TBitmap* Create(int32_t index) const = 0;
};

// One decoded image of width x height words 0xAARRGGBB, top row first.
class BitmapLoader final : public IBitmapLoader {
public:
    BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    bool HasFrames() const override { return false; }
    int32_t GetFrameCount() const override { return 1; }
    // Null for an index of 1 or more (or when the loader holds no image); else a bitmap
    // attached to a fresh copy of the block.
    TBitmap* Create(int32_t index) const override;

private:
    uint8_t* m_block = nullptr;
    int32_t m_blockSize = 0;
};

// The loader of decoded pixels; null for no pixels or a size that is not positive or too large.
IBitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height);
