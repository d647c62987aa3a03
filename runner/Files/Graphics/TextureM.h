// TextureM: the program's device textures (plain textures padded to power-of-two sizes, and
// render targets with a depth surface, drawn into their texture or, multisampled, into a colour
// surface of their own), their uploads, texture pages of the resource file, the render-target
// stack and the images embedded in the program.
#pragma once
#include "Files/Graphics/Graphics_DeviceM.h"

#include <cstdint>

struct TextureM {
    int32_t formatCode = 0;
    uint32_t packedSize = 0; // bits 0-12 width - 1, 13-25 height - 1, 26-31 mip levels - 1
    uint32_t flags = 0;      // TEXTUREM_DRAWN, TEXTUREM_DEFAULT_POOL, TEXTUREM_MANAGED
    gd::Texture* texture = nullptr;
    gd::Surface* surface = nullptr;      // level 0, or a multisampled render target's own surface
    gd::Surface* depthSurface = nullptr; // render targets only
    uint8_t* pixelBlock = nullptr;       // width x height x 4 + 16 bytes; none for a render target
    uint8_t* pixels = nullptr;           // 16-byte aligned inside the block
    TextureM* next = nullptr;            // every device texture, newest first

    int32_t Width() const { return int32_t(packedSize & 0x1FFF) + 1; }
    int32_t Height() const { return int32_t((packedSize >> 13) & 0x1FFF) + 1; }
};

enum : uint32_t { TEXTUREM_DRAWN = 1, TEXTUREM_DEFAULT_POOL = 8, TEXTUREM_MANAGED = 16 };
enum : uint32_t { TEXTUREM_RENDER_TARGET = 1 }; // TextureM_Create's flags

// Filled for the callers of Texture_LoadPage and TextureM_CreateFromPixels.
struct TexturePageInfo {
    int32_t width, height, depth, mipLevels, formatCode, resourceType, imageFormat;
};

// Format codes: 1..5 DXT1..DXT5, 6 A8R8G8B8, 7 D32, 8 D24S8, 9 R16F, 10 R32F, 11 A4R4G4B4.
TextureM* TextureM_Create(int32_t width, int32_t height, int32_t levels, uint32_t flags, int32_t formatCode);
// A 32-bit texture filled from device-order (A8R8G8B8) pixels, the picture in its top-left corner.
TextureM* TextureM_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, TexturePageInfo* info);
bool TextureM_Upload(TextureM* t, int32_t level, int32_t width, int32_t height, const void* pixels);
// Copies what was drawn into a multisampled render target into its texture (others draw into it).
void TextureM_Resolve(TextureM* t);
void TextureM_Free(TextureM* t);
void TextureM_Flush(TextureM* t);
// A "RAW " pixel block or an image file in memory; size bounds what is read of data.
TextureM* Texture_LoadPage(const void* data, int32_t size, TexturePageInfo* info, int32_t formatCode);
int32_t Texture_GetMaxSize();
// Frees every device texture still alive (exit).
void TextureM_FreeAll();
// The device textures alive, newest first.
TextureM* TextureM_List();

// The render-target stack (at most 8 entries).
bool RenderTarget_Push();
bool RenderTarget_Pop();
void RenderTarget_PopAll();
bool RenderTarget_Set(int32_t index, TextureM* t);
int32_t RenderTarget_Depth();

TextureM* Graphics_LoadEmbeddedImage(int32_t index);

// Decodes an image file in memory into a texture (PNG, JPEG, ...); set by the image decoders.
// Null or a null result: the page has no texture.
using TextureM_ImageDecoder = gd::Texture* (*)(const void* data, int32_t size, int32_t formatCode, uint32_t pool,
                                                 TexturePageInfo* info);
extern TextureM_ImageDecoder TextureM_DecodeImage;
