// Graphics_Services: the graphics calls that have no module of their own yet.
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/IO/IO_Services.h"

void Graphics_InitCirclePrecision() {}
void Particles_Init() {}
void Particles_CreateShapeTextures() {}
void Particles_FreeAll() {}
void Graphics_FreeDefaultFont() {}
void Graphics_RegisterFunctions() {
    Colour_RegisterFunctions();
    Texture_RegisterFunctions();
    Code_Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1);
}
void D3D_RegisterFunctions() { Transform_RegisterFunctions(); }
void Particle_RegisterFunctions() {}
void VertexBuffer_RegisterFunctions() {}
void Shader_RegisterFunctions() {}
void VertexFormat_RegisterFunctions() {}

void Particles_UpdateAll() {}

int32_t Graphics_DisplayAA = 0;

void Effect_Clear() {}

int32_t Draw_CurrentViewArea[4] = {0, 0, 0, 0};
bool Surface_Exists(int32_t) { return false; }
int32_t Surface_GetTexture(int32_t) { return -1; }
double Particles_TopDepth() { return -1e9; }
double Particles_NextDepth(double) { return -1e9; }
void Particles_DrawAtDepth(double) {}
