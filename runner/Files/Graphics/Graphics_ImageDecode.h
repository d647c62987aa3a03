// Graphics_ImageDecode: PNG (libpng), JPEG (libjpeg) and GIF (giflib) files held in memory
// decoded into width x height words 0xAARRGGBB, top row first.
//
// Every decoder reads only the bytes it is given and refuses, with null, data that is corrupt or
// ends early, and any image whose side is 0 or above kImageMaxSide (Graphics_Bitmap.h) or whose
// size the bytes present could not hold at the format's highest compression; the size is checked
// before the pixels are allocated. Main thread only.
#pragma once
#include <cstdint>

// The PNG decoder keeps one decoding state: while it exists, Image_DecodePNG gives that state's
// image again without decoding. The pixels belong to the state; Image_FreePNG drops it. On
// failure the width and height are -1 and no state is kept ("Not a PNG" for a wrong signature,
// then "ReadPNG :: a PNG error occured", on the trace console).
uint32_t* Image_DecodePNG(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height);
void Image_FreePNG();
// New memory-manager blocks owned by the caller, or null (width and height then -1).
uint32_t* JPEG_Decode(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height);
uint32_t* GIF_Decode(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height);
