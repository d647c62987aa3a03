// Graphics_ScreenGrab: pixels read back from the device (the game picture and any texture), PNG
// files written from them, and the screen-grab built-ins.
//
// Pixel buffers are width x height x 4 bytes, rows top to bottom without padding, made by the
// memory manager and freed by the caller. Read back they hold B, G, R, A per pixel;
// Graphics_SwapRedBlue makes that R, G, B, A, the order PNG files are written in. Reading back
// stalls the device: these paths are for saving and single-pixel queries, not for every frame.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

struct TextureM;
class TBitmap;

// The rectangle (x, y, w, h) of the game picture, cut to the limit size and to the picture;
// null when nothing is left or the device cannot read it.
uint8_t* Graphics_ReadScreen(int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t w, int32_t h);
// A new 32-bit bitmap (bytes B, G, R, A) of the rectangle of the game picture, cut to the size
// of the port being drawn (x and y below 0 read from 0); null when nothing is left. When the
// picture cannot be read the bitmap is still made, all zero. The caller deletes it.
TBitmap* Graphics_ScreenToBitmap(int32_t x, int32_t y, int32_t w, int32_t h);
// A new 32-bit w x h bitmap holding a read-back buffer's pixels; takes and frees the buffer
// (a null buffer leaves the bitmap's pixels as they were made).
TBitmap* Graphics_PixelsToBitmap(uint8_t* pixels, int32_t w, int32_t h);
// A w x h buffer with the texture's rectangle at (x, y) (negative x, y read from 0); the part
// outside the texture stays zero. Null for an empty rectangle or a failed read.
uint8_t* Graphics_ReadTexture(TextureM* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Exchanges bytes 0 and 2 of every pixel, in place.
void Graphics_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t rows);
// An 8-bit RGBA PNG of the pixels (R, G, B, A) written as the save-area file of that name, its
// folders made first. The file is written under a temporary name and renamed when complete.
// False, leaving any earlier file as it was, when it cannot be written.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
// The top-left width x height of a bitmap of ToTBitmap's layout (bytes R, G, B, A), cut to the
// bitmap, written as write_png_file writes. False when nothing could be written.
bool write_png_bitmap(const char* name, TBitmap* bitmap, int32_t width, int32_t height);
// One pixel of the game picture as 0xBBGGRR; 0 when it cannot be read.
int32_t Graphics_GetPixel(int32_t x, int32_t y);
// The first pixel of a read-back buffer as 0xBBGGRR.
int32_t Graphics_PixelColour(const uint8_t* bgra);

void ScreenGrab_RegisterFunctions();
BuiltinSignature F_ScreenSave, F_ScreenSavePart, F_DrawGetpixel;
