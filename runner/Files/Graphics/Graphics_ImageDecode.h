// Graphics_ImageDecode: PNG (libpng), JPEG (libjpeg) and GIF (giflib) files held in memory
// decoded into width x height words 0xAARRGGBB, top row first.
//
// Every decoder reads only the bytes it is given and refuses, with null, data that is corrupt or
// ends early, and any image whose side is 0 or above kImageMaxSide (Graphics_Bitmap.h) or whose
// size the bytes present could not hold at the format's highest compression; the size is checked
// before the pixels are allocated. Main thread only, but for Image_ReadPNG.
#pragma once
#include <cstddef>
#include <cstdint>

// A decoded image: width x height words, rows packed; null pixels for none.
struct PngImage {
    uint32_t* pixels;
    int32_t width, height;
};
enum class PngResult { Decoded, NotPng, Failed };
// Where the pixels of a PNG go: allocate gives a block of that many bytes (null refuses the
// image); release takes back a block a failed decode had asked for.
struct PngBlocks {
    void* (*allocate)(size_t bytes);
    void (*release)(void* block);
};
extern const PngBlocks PngMallocBlocks; // std::malloc and std::free
// Decodes a PNG into one block of `blocks`, which then belongs to the caller. Writes nothing on
// the trace console and keeps no state: any thread may call it.
PngResult Image_ReadPNG(const uint8_t* bytes, size_t size, const PngBlocks& blocks, PngImage* image);
// What the trace console says of a PNG that was not decoded (nothing for one that was).
void Image_ReportPNG(PngResult result);

// The PNG decoder keeps one decoding state: while it exists, Image_DecodePNG gives that state's
// image again without decoding. The pixels belong to the state; Image_FreePNG drops it. On
// failure the width and height are -1 and no state is kept ("Not a PNG" for a wrong signature,
// then "ReadPNG :: a PNG error occured", on the trace console).
uint32_t* Image_DecodePNG(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height);
void Image_FreePNG();
// New memory-manager blocks owned by the caller, or null (width and height then -1).
uint32_t* JPEG_Decode(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height);
uint32_t* GIF_Decode(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height);
