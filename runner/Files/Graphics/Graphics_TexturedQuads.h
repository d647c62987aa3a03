// Graphics_TexturedQuads: every image reaches the device as a textured quad written here into the
// open vertex batch. Each form comes as a texture-id emitter (the whole slot, or part of it) and a
// page-item emitter (the trimmed content placed inside its untrimmed frame).
//
// Coordinates, scales and angles are 32-bit floats; positions are relative to the drawing origin
// (Graphics_DrawX gives them from room positions); angles in radians, positive turning the
// image counter-clockwise on screen; colours 0xBBGGRR with a separate alpha 0..1. Each emitter
// gives false, drawing nothing, for a texture id not in use, a null item, or an item whose page
// is no texture in use. Zero target sizes of an item are drawn (and stored back) as 1.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

struct TextureM;
struct TexturePageEntry;

bool Texture_Draw(int32_t id, float x, float y);
bool Texture_DrawItem(TexturePageEntry* item, float x, float y);
bool Texture_DrawItemPos(TexturePageEntry* item, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, int32_t colour, float alpha);
bool Texture_DrawExt(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                     int32_t colour, float alpha);
bool Texture_DrawItemExt(TexturePageEntry* item, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, int32_t colour, float alpha);
bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, float angle, int32_t colour, float alpha);
bool Texture_DrawItemPart(TexturePageEntry* item, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, int32_t colour, float alpha);
// Colours of the top-left, top-right, bottom-right and bottom-left corners of the part.
bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, int32_t colour1, int32_t colour2, int32_t colour3,
                         int32_t colour4, float alpha);
bool Texture_DrawItemGeneral(TexturePageEntry* item, float left, float top, float width, float height, float x,
                             float y, float xscale, float yscale, float angle, int32_t colour1, int32_t colour2,
                             int32_t colour3, int32_t colour4, float alpha);
// The image repeated over [areaLeft, areaLeft + areaWidth) x [areaTop, areaTop + areaHeight).
bool Texture_DrawTiled(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale, bool htile,
                       bool vtile, float areaLeft, float areaTop, float areaWidth, float areaHeight, int32_t colour,
                       float alpha);
bool Texture_DrawItemTiled(TexturePageEntry* item, float xorig, float yorig, float x, float y, float xscale,
                           float yscale, bool htile, bool vtile, float areaLeft, float areaTop, float areaWidth,
                           float areaHeight, int32_t colour, float alpha);
// Corners 1 to 4 are top-left, top-right, bottom-right, bottom-left; colours are device words.
bool Texture_DrawQuad(TextureM* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      float uL, float vT, float uR, float vB, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                      uint32_t colour4);

// Corner-id mode: the page-item forms and the whole texture form mark each corner in the low
// bits of red and blue, for shaders.
void Texture_SetCornerId(bool on);
bool Texture_GetCornerId();
BuiltinSignature F_ShaderEnableCornerId;
