// Graphics_Bitmap: TBitmap's block, the BMP stream reader and the loader of decoded pixels.
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
// Offsets inside the block (a BMP file less its two signature bytes).
constexpr int kFileSize = 0, kPixelOffset = 8, kInfoSize = 12, kWidth = 16, kHeight = 20, kPlanes = 24,
              kBits = 26, kCompression = 28;
// Blocks larger than this are never made (the memory manager's blocks stop below 2 GB).
constexpr int64_t kMaxBlock = 0x7FFFFFF0;

uint32_t Get32(const uint8_t* p) { return ReadU32(p); }
uint16_t Get16(const uint8_t* p) { return ReadU16(p); }
void Put32(uint8_t* p, uint32_t v) { WriteU32(p, v); }
void Put16(uint8_t* p, uint16_t v) { WriteS16(p, int16_t(v)); }

// The 52 header bytes of a block built in memory.
void WriteHeader(uint8_t* block, int64_t blockSize, int32_t width, int32_t height, int32_t bits) {
    // The size field counts the two signature bytes the block lacks.
    Put32(block + kFileSize, uint32_t(blockSize + 2));
    // Attach takes this offset as the start of the pixels within the block.
    Put32(block + kPixelOffset, kBitmapHeaderSize);
    Put32(block + kInfoSize, 40);
    Put32(block + kWidth, uint32_t(width));
    Put32(block + kHeight, uint32_t(height));
    Put16(block + kPlanes, 1);
    Put16(block + kBits, uint16_t(bits));
    Put32(block + kCompression, 0);
}
} // namespace

// Any bit count not listed is treated as 32-bit.
int32_t Bitmap_FormatOfBits(int32_t bits) {
    switch (bits) {
    case 1: return BITMAP_FORMAT_1;
    case 4: return BITMAP_FORMAT_4;
    case 8: return BITMAP_FORMAT_8;
    case 15: return BITMAP_FORMAT_15;
    case 16: return BITMAP_FORMAT_16;
    case 24: return BITMAP_FORMAT_24;
    default: return BITMAP_FORMAT_32;
    }
}

int32_t Bitmap_BitsOfFormat(int32_t format) {
    static const int32_t bits[] = {32, 1, 4, 8, 15, 16, 24, 32};
    // Formats 1 to 7 index the table, and any other format is taken as 32 bits.
    return format >= 1 && format <= 7 ? bits[format] : 32;
}

int32_t Bitmap_Pitch(int32_t format, int32_t width) {
    // Rows are not padded: for example, format 1 at width 9 takes 2 bytes and format 4 at width 5
    // takes 3. A negative width counts as 0, and the result is clamped to INT32_MAX.
    int64_t w = width < 0 ? 0 : width;
    int64_t pitch;
    switch (format) {
    case BITMAP_FORMAT_1: pitch = (w + 7) / 8; break;
    case BITMAP_FORMAT_4: pitch = (w + 1) / 2; break;
    case BITMAP_FORMAT_8: pitch = w; break;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16: pitch = w * 2; break;
    case BITMAP_FORMAT_24: pitch = w * 3; break;
    default: pitch = w * 4; break;
    }
    return pitch > INT32_MAX ? INT32_MAX : int32_t(pitch);
}

TBitmap::~TBitmap() { FreeData(); }

void TBitmap::FreeData() {
    // m_pixels points into the block, so it is cleared along with it.
    MemoryManager_Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
}

void TBitmap::SetWidth(int32_t width) {
    m_width = width;
    Recompute();
}

void TBitmap::SetHeight(int32_t height) {
    m_height = height;
    Recompute();
}

void TBitmap::SetFormat(int32_t format) {
    m_format = format;
    Recompute();
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) {
    // The block is made on the first lock from the current pitch and height. For example, a 32-bit
    // 100x50 bitmap takes 20000 + 52 bytes. A negative height or a block above kMaxBlock returns
    // null.
    if (!m_block) {
        int64_t size = int64_t(m_pitch) * (m_height < 0 ? 0 : m_height) + kBitmapHeaderSize;
        if (m_height < 0 || size > kMaxBlock) return nullptr;
        m_block = (uint8_t*)MM_ALLOC(size, true);
        m_blockSize = int32_t(size);
        WriteHeader(m_block, size, m_width, m_height, Bitmap_BitsOfFormat(m_format));
        m_pixels = m_block + kBitmapHeaderSize;
    }
    if (pitch) *pitch = m_pitch;
    if (rowPointer) *rowPointer = m_pixels + int64_t(row) * m_pitch;
    return m_pixels;
}

void TBitmap::Assign(const IBitmap* other) {
    // The old block is freed first. The dimensions are always copied, but the pixels only from a
    // TBitmap that has a block, at the same offset within it.
    FreeData();
    if (!other || other == this) return;
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    m_format = other->GetFormat();
    Recompute();
    const TBitmap* from = dynamic_cast<const TBitmap*>(other);
    if (!from || !from->m_block) return;
    m_block = (uint8_t*)MM_ALLOC(from->m_blockSize, false);
    memcpy(m_block, from->m_block, size_t(from->m_blockSize));
    m_blockSize = from->m_blockSize;
    m_pixels = m_block + (from->m_pixels - from->m_block);
    m_pitch = from->m_pitch;
}

void TBitmap::Attach(uint8_t* block, int32_t blockSize) {
    // The block is owned from here on: every rejection frees it.
    FreeData();
    if (!block) return;
    if (blockSize < kBitmapHeaderSize) {
        MemoryManager_Free(block);
        return;
    }
    int32_t width = int32_t(Get32(block + kWidth)), height = int32_t(Get32(block + kHeight));
    uint32_t offset = Get32(block + kPixelOffset);
    // The offset must lie within the block, and width * height 32-bit pixels must fit after it.
    if (width < 0 || height < 0 || offset > uint32_t(blockSize) ||
        int64_t(width) * height * 4 > blockSize - int64_t(offset)) {
        MemoryManager_Free(block);
        return;
    }
    m_block = block;
    m_blockSize = blockSize;
    m_pixels = block + offset;
    m_width = width;
    m_height = height;
    m_format = BITMAP_FORMAT_32;
    m_pitch = width * 4;
}

void TBitmap::LoadFromStream(MemoryStream* stream) {
    FreeData();
    // An empty or fully read stream loads nothing, and any rejection below leaves the bitmap
    // empty.
    if (!stream || stream->GetPosition() == stream->GetSize()) return;
    uint8_t signature[2] = {0, 0};
    if (stream->ReadBytes(signature, 2) != 2 || Get16(signature) != 19778) return;

    // The file's header decides everything below, so it is checked whole before any use.
    const int32_t size = stream->GetSize();
    if (size < 2 + kBitmapHeaderSize) return;
    const uint8_t* file = stream->GetData() + 2; // the block's view of the file
    const int64_t blockSize = int64_t(size) - 2;
    const int32_t width = int32_t(Get32(file + kWidth)), height = int32_t(Get32(file + kHeight));
    const int32_t bits = Get16(file + kBits);
    const uint32_t offset = Get32(file + kPixelOffset);
    // Compressed files are rejected, and only 8-, 24- and 32-bit pixels are read.
    if (!Image_SizeAllowed(width, height) || Get32(file + kCompression) != 0) return;
    if (bits != 8 && bits != 24 && bits != 32) return;
    const int64_t pixelPos = int64_t(offset) - 2;
    const int32_t format = Bitmap_FormatOfBits(bits);
    const int32_t pitch = Bitmap_Pitch(format, width);
    // For example, width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes in the file, against an
    // unpadded pitch of 9.
    const int64_t fileStride = (int64_t(width) * bits + 31) / 32 * 4; // files pad rows to 4 bytes
    // The pixels must start after the 52 header bytes, and every padded row must lie within the
    // file.
    if (pixelPos < kBitmapHeaderSize || pixelPos + fileStride * height > blockSize) return;

    // The block keeps the file's header and palette; its rows are unpadded, top row first.
    const int64_t keptSize = pixelPos + int64_t(pitch) * height;
    uint8_t* block = (uint8_t*)MM_ALLOC(keptSize, false);
    memcpy(block, file, size_t(pixelPos));
    // Files store the bottom row first, so file row height-1-j becomes block row j.
    for (int32_t j = 0; j < height; ++j)
        memcpy(block + pixelPos + int64_t(j) * pitch, file + pixelPos + (height - 1 - int64_t(j)) * fileStride,
               size_t(pitch));

    if (format == BITMAP_FORMAT_8) {
        // Palette entries (blue, green, red, reserved) from byte 52 up to the pixels; an index
        // past the palette is opaque black.
        const int64_t entries = (pixelPos - kBitmapHeaderSize) / 4;
        // The converted block is 32-bit with its pixels right after the header, and its header
        // fields are rewritten to match.
        const int64_t newSize = int64_t(width) * height * 4 + kBitmapHeaderSize;
        uint8_t* converted = (uint8_t*)MM_ALLOC(newSize, false);
        memcpy(converted, block, kBitmapHeaderSize);
        Put16(converted + kBits, 32);
        Put32(converted + kPixelOffset, kBitmapHeaderSize);
        Put32(converted + kFileSize, uint32_t(newSize + 2));
        uint32_t* out = (uint32_t*)(converted + kBitmapHeaderSize);
        const uint8_t* in = block + pixelPos;
        for (int64_t i = 0; i < int64_t(width) * height; ++i) {
            uint32_t k = in[i], colour = 0;
            if (k < entries) {
                const uint8_t* e = block + kBitmapHeaderSize + k * 4;
                // Red, green and blue are packed as R<<16 | G<<8 | B, and alpha is forced to 0xFF
                // below.
                colour = uint32_t(e[2]) << 16 | e[1] << 8 | e[0];
            }
            out[i] = 0xFF000000u | colour;
        }
        MemoryManager_Free(block);
        m_block = converted;
        m_blockSize = int32_t(newSize);
        m_pixels = converted + kBitmapHeaderSize;
        m_format = BITMAP_FORMAT_32;
    } else {
        m_block = block;
        m_blockSize = int32_t(keptSize);
        m_pixels = block + pixelPos;
        m_format = format;
    }
    m_width = width;
    m_height = height;
    Recompute();
}

BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height) {
    // When the input is rejected, no block is made here, and Create then returns null.
    if (!pixels || !Image_SizeAllowed(width, height)) return;
    const int64_t size = int64_t(width) * height * 4 + kBitmapHeaderSize;
    m_block = (uint8_t*)MM_ALLOC(size, false);
    m_blockSize = int32_t(size);
    WriteHeader(m_block, size, width, height, 32);
    memcpy(m_block + kBitmapHeaderSize, pixels, size_t(size - kBitmapHeaderSize));
}

BitmapLoader::~BitmapLoader() { MemoryManager_Free(m_block); }

TBitmap* BitmapLoader::Create(int32_t index) const {
    // Only index 0 exists. Each call hands out a new bitmap that owns its own copy, which Attach
    // accepts because the pixels sit right after the 52-byte header.
    if (index >= 1 || index < 0 || !m_block) return nullptr;
    uint8_t* copy = (uint8_t*)MM_ALLOC(m_blockSize, false);
    memcpy(copy, m_block, size_t(m_blockSize));
    TBitmap* bitmap = new TBitmap;
    bitmap->Attach(copy, m_blockSize);
    return bitmap;
}

IBitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height) {
    // The same checks run before construction, so bad input gives null instead of an empty loader.
    if (!pixels || !Image_SizeAllowed(width, height)) return nullptr;
    return new BitmapLoader(pixels, width, height);
}
