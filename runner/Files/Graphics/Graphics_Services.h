// Graphics_Services: what start-up, the frame and shut-down call of the graphics subsystem.
// The device, the frame, render state, batching and device textures are in their modules'
// own headers.
#pragma once

#include <cstdint>

void Graphics_SetEmbeddedImages(const void* table);
void Graphics_InitCirclePrecision();
void Graphics_InitViewMappings();
void Particles_Init();
void Particles_CreateShapeTextures();
void Particles_FreeAll();
void Graphics_FreeDefaultFont();
// Windowed or full screen: the flag a display reset applies.
bool Graphics_IsFullScreen();
void Graphics_SetFullScreen(bool on);
void Graphics_SetCaption(const char* caption, bool force);
const char* Graphics_GetCaption();
// The graphics family of built-ins in its fixed order; the room's drawing built-ins (backgrounds
// and tiles, which live with the room) take their place through registerRoomDrawing.
void Graphics_RegisterFunctions(void (*registerRoomDrawing)());
void Particle_RegisterFunctions();
void Shader_RegisterFunctions();

// Frames begun and ended, and how many ended with a present (the frame loop's tests read these).
// A run without a device counts them too.
struct GraphicsFrameCounts {
    int begun = 0;
    int ended = 0;
    int presented = 0;
};
extern GraphicsFrameCounts Graphics_FrameCounts;

// The mouse position of a device (0 to 4; others give 0) in room coordinates, through the
// views and the letterbox.
int32_t Graphics_GetMouseX(int32_t device);
int32_t Graphics_GetMouseY(int32_t device);
// Advances the particle systems that update automatically (once per step).
void Particles_UpdateAll();

// The window's colour around the picture (the options record sets it; 0xBBGGRR, black at start).
void Graphics_SetWindowColour(int32_t colour);
int32_t Graphics_GetWindowColour();
// What the room change calls of drawing: the cursor and the effects.
void Graphics_SetCursor(int32_t cursor);
int32_t Graphics_GetCursor();
void Effect_Clear();
// The view being drawn's culling rectangle {left, top, right, bottom}: room drawing sets it
// before each view's draw events; the sprite drawing skips frames wholly outside it.
extern int32_t Draw_CurrentViewArea[4];
// The port being drawn {left, top, right, bottom} in screen pixels: each view's viewport while
// it draws, the whole screen otherwise. Reads of the screen into bitmaps are cut to its size.
extern int32_t Draw_CurrentPortRect[4];
// The table that maps window positions back into room coordinates through the views (index
// 0 to 31; others are ignored), and a window position in the game picture (unchanged while
// the window has no client area).
void Graphics_SetViewMapping(int32_t index, int32_t portX, int32_t portY, int32_t portWidth, int32_t portHeight,
                             int32_t viewX, int32_t viewY, int32_t viewWidth, int32_t viewHeight, float angle,
                             int32_t surface);
void Graphics_ClearViewMapping(int32_t index);
void Graphics_WindowToGame(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY);
// Surfaces as room drawing needs them: whether one exists and its texture id (-1 for none).
// The rest of the surfaces is in Graphics_Surface.h.
bool Surface_Exists(int32_t id);
int32_t Surface_GetTexture(int32_t id);
// A room position (double precision, as drawing takes it) as a position in the game picture
// through view mapping index (rounded); the position itself where that entry maps nothing.
void Graphics_RoomToScreen(int32_t index, double x, double y, int32_t* outX, int32_t* outY);
// The automatically drawn particle systems by depth: the greatest depth, the greatest below
// a depth (-1e9 when none), and the drawing of the systems at a depth.
double Particles_TopDepth();
double Particles_NextDepth(double depth);
void Particles_DrawAtDepth(double depth);
// The multisample levels the device supports, bits 2, 4 and 8 (display_aa); 0 until a
// device reports them.
extern int32_t Graphics_DisplayAA;
