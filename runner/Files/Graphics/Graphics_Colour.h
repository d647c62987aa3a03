// Graphics_Colour: the drawing colour and alpha every untinted draw uses, the colour arithmetic
// scripts and the engine share (RGB and HSV, taking colours apart, merging), and the built-ins
// over them and over the blend, write-mask, alpha-test and clear state.
//
// Script colours are 0xBBGGRR (red in the low byte); the drawing colour is kept as a device
// word 0xAARRGGBB whose alpha byte is the drawing alpha.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

// The current colour (script form) and alpha. The colour keeps the alpha byte; a new colour
// keeps the current alpha.
void Graphics_SetColour(int32_t colour);
// Limited to 0..1 (NaN as 0); the byte is alpha x 255 truncated.
void Graphics_SetAlpha(float alpha);
// 0xBBGGRR with the alpha byte in bits 24-31.
int32_t Graphics_GetColour();
float Graphics_GetAlpha();
// The drawing colour as the device takes it (0xAARRGGBB) and its alpha byte.
uint32_t Graphics_GetColourARGB();
int32_t Graphics_GetAlphaByte();
// Each component masked to 8 bits.
int32_t Graphics_MakeColour(int32_t red, int32_t green, int32_t blue);
// Start-of-run values: black, alpha 1 (tests).
void Graphics_ResetColour();

// Three bytes: an RGB triple holds blue, green, red; an HSV triple hue, saturation, value
// (each 0..255).
struct ColourTriple {
    uint8_t b[3];
};
void Colour_SetRgbTriple(ColourTriple* triple, int32_t first, int32_t second, int32_t third);
void Colour_SetHsvTriple(ColourTriple* triple, int32_t hue, int32_t saturation, int32_t value);
// (first << 16) + (second << 8) + third: 0xBBGGRR of an RGB triple.
int32_t Colour_TripleToInt(const ColourTriple& triple);
ColourTriple Colour_ToHsv(int32_t colour);
// 0xBBGGRR.
uint32_t Colour_FromHsv(const ColourTriple& hsv);
// Per channel: nearest (ties to even) of c1 x (1 - amount) + c2 x amount, low 8 bits kept;
// amounts outside 0..1 extrapolate and wrap.
int32_t Colour_Merge(int32_t colour1, int32_t colour2, float amount);

// Clears the target to 0xAABBGGRR, the depth buffer to 1 and the stencil to 0, after drawing
// what was batched before.
void Graphics_DrawClear(uint32_t colour);
// The same with the alpha byte from alpha (limited to 0..1, x 255, truncated).
void Graphics_DrawClearAlpha(int32_t colour, float alpha);

// The paths compiled game code calls directly (no argument checks).
void Draw_SetColour(int32_t colour);
void Draw_SetAlpha(float alpha);
// (blue << 16) + (green << 8) + red, not masked.
int32_t Draw_MakeColourRgb(int32_t red, int32_t green, int32_t blue);
// bm_add (1), bm_max (2), bm_subtract (3); anything else is bm_normal.
void Draw_SetBlendMode(int32_t mode);

// The colour built-ins of Graphics_RegisterFunctions, in their order.
void Colour_RegisterFunctions();
BuiltinSignature F_DrawSetColour, F_DrawSetAlpha, F_DrawGetColour, F_DrawGetAlpha, F_MakeColourRgb, F_MakeColourHsv,
    F_ColourGetRed, F_ColourGetGreen, F_ColourGetBlue, F_ColourGetHue, F_ColourGetSaturation, F_ColourGetValue,
    F_MergeColour, F_DrawSetBlendMode, F_DrawSetBlendModeExt, F_DrawSetColourWriteEnable, F_DrawSetAlphaTest,
    F_DrawGetAlphaTest, F_DrawSetAlphaTestRefValue, F_DrawGetAlphaTestRefValue, F_DrawClear, F_DrawClearAlpha;
