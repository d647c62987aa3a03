// Graphics_Services: the graphics calls that have no module of their own yet.
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Function/Function_Background.h"
#include "Files/Function/Function_Tile.h"
#include "Files/IO/IO_Services.h"
#include "Files/Sprite/Sprite_Services.h"

#include <string>

namespace {
std::string g_caption;
} // namespace

void Graphics_InitViewMappings() {}
void Particles_Init() {}
void Particles_CreateShapeTextures() {}
void Particles_FreeAll() {}
uint32_t DebugOverlayFlags = 0;
void Graphics_SetCaption(const char* caption, bool) { g_caption = caption ? caption : ""; }
const char* Graphics_GetCaption() { return g_caption.c_str(); }
void Graphics_RegisterFunctions() {
    Colour_RegisterFunctions();
    Texture_RegisterFunctions();
    Sprite_RegisterTextureFunctions();
    Primitive_RegisterFunctions();
    Surface_RegisterFunctions();
    ScreenGrab_RegisterFunctions();
    Code_Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1);
    Sprite_RegisterDrawFunctions();
    Background_RegisterDrawFunctions();
    Tile_RegisterFunctions();
    Text_RegisterFunctions();
}
void D3D_RegisterFunctions() { Transform_RegisterFunctions(); }
void Particle_RegisterFunctions() {}
void VertexBuffer_RegisterFunctions() {}
void Shader_RegisterFunctions() {}
void VertexFormat_RegisterFunctions() {}

int32_t Graphics_GetMouseX(int32_t device) { return IO_GetMouseX(device); }
int32_t Graphics_GetMouseY(int32_t device) { return IO_GetMouseY(device); }
void Particles_UpdateAll() {}

int32_t Graphics_DisplayAA = 0;
uint64_t Graphics_FrameWorkMicroseconds = 0;

namespace {
int32_t g_windowColour = 0xFFFFFF;
} // namespace

void Graphics_SetWindowColour(int32_t colour) { g_windowColour = colour; }
int32_t Graphics_GetWindowColour() { return g_windowColour & 0xFFFFFF; }
void Graphics_SetCursor(int32_t) {}
void Effect_Clear() {}

int32_t Draw_CurrentViewArea[4] = {0, 0, 0, 0};
void Graphics_SetViewMapping(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float,
                             int32_t) {}
void Graphics_ClearViewMapping(int32_t) {}
void Graphics_WindowToGame(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY) {
    if (outX) *outX = windowX;
    if (outY) *outY = windowY;
}
void Graphics_RoomToScreen(int32_t, float x, float y, int32_t* outX, int32_t* outY) {
    if (outX) *outX = Code_RoundDouble(x);
    if (outY) *outY = Code_RoundDouble(y);
}
double Particles_TopDepth() { return -1e9; }
double Particles_NextDepth(double) { return -1e9; }
void Particles_DrawAtDepth(double) {}
