// Graphics_Services: what start-up, the frame and shut-down call of the graphics subsystem.
// Until the device exists these keep the state callers read and draw nothing.
#pragma once
#include <cstdint>

void Graphics_SetEmbeddedImages(const void* table);
void Graphics_InitCirclePrecision();
void Graphics_InitViewMappings();
void Particles_Init();
void Particles_CreateShapeTextures();
void Particles_FreeAll();
bool Display_SetAll(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);
void Display_InitHook();
bool GR_D3D_Init(void* window, int32_t width, int32_t height, int32_t infoFlags);
bool Graphics_BeginFrame();
bool Graphics_EndFrame(bool present);
bool Graphics_ResetDevice();
void Graphics_Shutdown();
void Graphics_FreeDefaultFont();
void Texture_Shutdown();
void DebugOverlay_Free();
bool Graphics_LeaveFullScreen();
void Graphics_SetCaption(const char* caption, bool force);
const char* Graphics_GetCaption();
void Graphics_RegisterFunctions();
void D3D_RegisterFunctions();
void Particle_RegisterFunctions();
void VertexBuffer_RegisterFunctions();
void Shader_RegisterFunctions();
void VertexFormat_RegisterFunctions();

// Frames begun and ended, and how many ended with a present (the frame loop's tests read these).
struct GraphicsFrameCounts {
    int begun = 0;
    int ended = 0;
    int presented = 0;
};
extern GraphicsFrameCounts Graphics_FrameCounts;
// Fails the next device start (tests of the failed-graphics path).
extern bool Graphics_FailInit;
