// Graphics_3DBuilder: 3-D primitives built vertex by vertex (position, normal, colour, texture
// coordinates) and the shapes made of them: blocks, cylinders, cones, ellipsoids, walls and
// floors. The vertices of a primitive go to the vertex batch at its end, or to the graphics
// recorder while a model is being recorded. A primitive longer than the builder's array is drawn
// in pieces that join seamlessly.
//
// Colours: a vertex given its own colour keeps bit 0 of the script colour set (red's lowest bit);
// a vertex without one takes the drawing colour with bit 0 cleared (blue's lowest bit), which is
// how the recorder tells the two apart.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

struct VertexPosNormalColourUV;

// The builder's array: 1001 vertices; a primitive is drawn and restarted at 1000 (999 for a
// triangle list).
constexpr int32_t kBuilder3DVertices = 1001;

// kind: 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip, 6 triangle
// fan (any other draws nothing); texture: a texture handle (-1 for none).
void Graphics3D_PrimitiveBegin(int32_t kind, int32_t texture);
void Graphics3D_PrimitiveEnd();
void Graphics3D_Vertex(float x, float y, float z);
void Graphics3D_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void Graphics3D_VertexTexture(float x, float y, float z, float u, float v);
void Graphics3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void Graphics3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void Graphics3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                                   float alpha);
void Graphics3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void Graphics3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                          int32_t colour, float alpha);

// Shapes between two corners; hrepeat and vrepeat count how often the texture repeats across a
// face. Round shapes take 3 to 128 steps.
void Graphics3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                          float vrepeat);
void Graphics3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                             float hrepeat, float vrepeat, bool closed, int32_t steps);
void Graphics3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                         float vrepeat, bool closed, int32_t steps);
void Graphics3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                              float hrepeat, float vrepeat, int32_t steps);
void Graphics3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                         float vrepeat);
void Graphics3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                          float vrepeat);

// What the builder holds (tests): the vertices of the current piece, its count and kind.
const VertexPosNormalColourUV* Graphics3D_Vertices();
int32_t Graphics3D_Count();

// The builder's built-ins, in their order.
void Graphics3D_RegisterFunctions();
BuiltinSignature F_D3DPrimitiveBegin, F_D3DPrimitiveBeginTexture, F_D3DPrimitiveEnd, F_D3DVertex, F_D3DVertexColour,
    F_D3DVertexTexture, F_D3DVertexTextureColour, F_D3DVertexNormal, F_D3DVertexNormalColour,
    F_D3DVertexNormalTexture, F_D3DVertexNormalTextureColour, F_D3DDrawBlock, F_D3DDrawCylinder, F_D3DDrawCone,
    F_D3DDrawEllipsoid, F_D3DDrawWall, F_D3DDrawFloor;
