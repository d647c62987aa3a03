// Graphics_3D: the 3-D mode switches, the lights and the fog of the d3d_ built-ins, and the
// registration of the whole 3-D family (switches, cameras and world transforms, lights, the
// primitive builder and shapes, models). Lights are kept in a table that shaders read as well
// as on the device.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

struct D3DLightTable {
    float direction[8][4] = {};     // directional: (-nx, -ny, -nz, 1) of the normalised direction
    float colour[8][4] = {};        // red, green, blue / 255 and 1
    float positionRange[8][4] = {}; // point: (x, y, z, range)
    float enabled[8] = {};
    int32_t ambient = -1;           // the ambient colour word (0xBBGGRR, top byte kept)
    bool shaderLighting = false;    // d3d_set_lighting's flag, for shaders
};
extern D3DLightTable D3D_Lights;

// The light built-ins' cores; false (after the range error) for an index outside 0..7.
void D3D_LightDefineAmbient(int32_t colour);
bool D3D_LightDefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour);
bool D3D_LightDefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour);
bool D3D_LightEnable(int32_t index, bool on);

// The 3-D family of built-ins in its fixed order.
void D3D_RegisterFunctions();
BuiltinSignature F_D3DStart, F_D3DEnd, F_D3DSetPerspective, F_D3DSetHidden, F_D3DSetDepth, F_D3DSetZWriteEnable,
    F_D3DSetCulling, F_D3DSetShading, F_D3DSetLighting, F_D3DSetFog, F_DrawEnableAlphaBlend, F_DrawTextureFlush,
    F_D3DLightDefineAmbient, F_D3DLightDefineDirection, F_D3DLightDefinePoint, F_D3DLightEnable;
