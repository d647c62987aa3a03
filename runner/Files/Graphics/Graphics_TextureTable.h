// Graphics_TextureTable: the table of every texture scripts and resources can name (a texture id
// is its slot's index), the page items of texture pages behind validated handles, and the
// texture built-ins.
//
// Texture handle: a texture id (a slot in use), -1 for none, or a page-item handle
// (kPageItemHandleBase + an index of the page-item registry). A number that is neither names
// no texture.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

struct TextureM;
class CBitmap32;

// One item on a texture page, as the TPAG chunk stores it (eleven s16 fields, 22 bytes).
struct TexturePageEntry {
    int16_t x, y, w, h;         // the item on its page, in texels
    int16_t tx, ty, tw, th;     // where the trimmed content lies inside the untrimmed frame
    int16_t untrimmedW, untrimmedH;
    int16_t page;               // texture id of the page
};
static_assert(sizeof(TexturePageEntry) == 22);

struct TextureEntry {
    TextureM* texture; // owned; null once freed
    int16_t width, height;
    float reciprocalWidth, reciprocalHeight;
    uint8_t inUse;
};

// ---- The table ------------------------------------------------------------------------------
// The lowest free slot, or a new one at the end.
int32_t Texture_FindFreeSlot();
int32_t Texture_Create(int32_t width, int32_t height, bool renderTarget);
int32_t Texture_Wrap(TextureM* texture, int32_t width, int32_t height);
// byteCount == width x height x 4: raw 0xAARRGGBB pixels; otherwise an image file in memory.
int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, int32_t byteCount);
// One texture page of the resource file ("RAW " block or image file); flags bit 0 of its record.
int32_t Texture_CreateFromData(const uint8_t* image, int32_t size, int32_t ignored, int32_t flags);
// -1 for no bitmap (or an invalid one).
int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap);
// White pixels with the coverage bytes as alpha (rows of exactly width bytes); -1 when the
// upload fails, leaving no slot behind.
int32_t Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* coverage);
void Texture_Free(int32_t id);
bool Texture_Exists(int32_t id);
// Null out of range or for a free slot.
TextureEntry* Texture_GetEntry(int32_t id);
TextureM* Texture_GetDeviceTexture(int32_t id);
// The part of the device texture the image covers (reciprocal x size); 1 for anything else.
float Texture_GetWidth(int32_t id);
float Texture_GetHeight(int32_t id);
void Texture_Preload(int32_t id);
void Texture_SetPriority(int32_t id, int32_t priority);
void Texture_FlushAll();
// Copies the source rectangle (sx, sy, width, height) of one render target's picture to (dx, dy)
// of another, cut to both sides (negative sx, sy read from 0); false when nothing was copied.
bool Texture_CopyRect(TextureM* dest, int32_t dx, int32_t dy, TextureM* source, int32_t sx, int32_t sy, int32_t width,
                      int32_t height);
// A new memory-manager block of width x height pixels (bytes B, G, R, A) read back from the
// texture, or null (Graphics_ReadTexture).
uint8_t* Texture_ReadPixels(TextureM* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// Forgets every slot without releasing device textures (a new device).
void Texture_ClearTable();
// Releases every device texture of the table and empties it.
void Texture_FreeAll();
void Texture_Shutdown();
int32_t Texture_Count();

// ---- Page items -------------------------------------------------------------------------------
constexpr int32_t kPageItemHandleBase = 0x100000;
// The handle of an item, registering it the first time (items stay where they are until the
// registry is cleared: the loaded resource file's, or those a run-time sprite owns).
int32_t TexturePage_Handle(TexturePageEntry* entry);
// Null for a number that is no registered handle.
TexturePageEntry* TexturePage_Find(int32_t handle);
// The item goes (its owner frees it); its handle names nothing afterwards.
void TexturePage_Forget(TexturePageEntry* entry);
void TexturePage_ClearRegistry();
// The item's whole untrimmed frame as a new image read back from its page: transparent black
// where the page holds nothing of it. Null without an item or when the page cannot be read.
CBitmap32* TexturePage_ItemToBitmap(const TexturePageEntry* item);

// The device texture a texture handle names (a slot in use, or the page of a page item); null
// for -1 and for anything unknown. With item given, the page item when the handle was one.
TextureM* Texture_FromHandle(int32_t handle, TexturePageEntry** item);
// What the *_get_uvs built-ins give for a texture handle, as an array of four reals in result:
// {left, top, right, bottom} of a page item's content on its page; for a texture id 0, 0 and the
// part of the device texture its image covers; zeros for anything else.
void Texture_UVsToArray(int32_t handle, ScriptValue* result);

// The texture built-ins of Graphics_RegisterFunctions, in their order.
void Texture_RegisterFunctions();
BuiltinSignature F_TextureExists, F_TextureGetWidth, F_TextureGetHeight, F_TexturePreload, F_TextureSetPriority,
    F_TextureSetInterpolation, F_TextureSetInterpolationExt, F_TextureSetRepeat, F_TextureSetRepeatExt,
    F_TextureSetBlending;
