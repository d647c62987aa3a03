// Function_Background: the background built-ins: the resource family (inspect, make, replace,
// copy, delete), the draw_background family and the background's texture and UVs.
#pragma once
#include "Files/Code/Code_Function.h"

// The resource family, in the order that fixes their function ids.
void Background_RegisterFunctions();
// draw_background and its kin, background_get_texture and background_get_uvs.
void Background_RegisterDrawFunctions();

BuiltinSignature F_BackgroundExists, F_BackgroundGetName, F_BackgroundGetWidth, F_BackgroundGetHeight,
    F_BackgroundGetTransparent, F_BackgroundGetSmooth, F_BackgroundGetPreload, F_BackgroundSetAlphaFromBackground,
    F_BackgroundCreateColor, F_BackgroundReplace, F_BackgroundCreateGradient, F_BackgroundAdd,
    F_BackgroundAddBackground, F_BackgroundDelete, F_BackgroundDuplicate, F_BackgroundAssign,
    F_BackgroundCreateFromScreen, F_BackgroundCreateFromSurface, F_BackgroundSave;
BuiltinSignature F_DrawBackground, F_DrawBackgroundExt, F_DrawBackgroundStretched, F_DrawBackgroundStretchedExt,
    F_DrawBackgroundPart, F_DrawBackgroundPartExt, F_DrawBackgroundGeneral, F_DrawBackgroundTiled,
    F_DrawBackgroundTiledExt, F_BackgroundGetTexture, F_BackgroundGetUVs;
