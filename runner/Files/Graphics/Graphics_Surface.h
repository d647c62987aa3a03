// Graphics_Surface: textures scripts draw into and then draw, copy, read and save like pictures.
// A surface id is the index of its record in a table that only grows; a freed record is reused
// by the next surface made. Up to four surfaces are bound at once as the device's render targets
// (slots 0 to 3); binding slot 0 also points the view and viewport at the surface, and resetting
// the target returns drawing to where it was. A device reset frees every surface: scripts test
// surface_exists and make them again.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>

class TBitmap;

struct SurfaceEntry {
    int32_t textureId = -1; // the render-target texture's slot; -1 once freed
    int32_t width = 0, height = 0;
    uint8_t exists = 0;
};

struct SurfaceTargetSlots {
    int32_t ids[4] = {-1, -1, -1, -1};
    int32_t savedViewport[4] = {};
    double savedView[5] = {}; // the camera as Graphics_Frame.viewArea holds it
    // Whether the surfaces pushed the device's targets: they push once, however many slots
    // they bind, and pop that one entry when reset.
    bool pushed = false;
};
extern SurfaceTargetSlots Surface_Targets;

// A new surface cleared to transparent black; -1 when its texture cannot be made.
int32_t Surface_Create(int32_t width, int32_t height);
bool Surface_Exists(int32_t id);
// -1 when the surface does not exist.
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
void Surface_Free(int32_t id);
void Surface_FreeAll();
// False for a slot outside 0..3, no device, a missing surface, or a target that cannot be set
// (a full render-target stack is reported as an error).
bool Surface_SetTarget(int32_t slot, int32_t id);
bool Surface_SetFirstTarget(int32_t id);
// False when no surface target is set.
bool Surface_ResetTarget();
// A frame that ends (or begins) with a surface still bound: the surface targets are reset, with
// a trace line, so the frame's own target is what gets composited and drawn into next.
void Surface_EndFrame();

// Each draws nothing when the surface does not exist. Positions and areas are in room pixels;
// angles in degrees; colours 0xBBGGRR.
void Surface_Draw(int32_t id, double x, double y);
void Surface_DrawExt(int32_t id, double x, double y, float xscale, float yscale, float angle, int32_t colour,
                     float alpha);
void Surface_DrawStretched(int32_t id, double x, double y, float w, float h, int32_t colour, float alpha);
void Surface_DrawPart(int32_t id, float left, float top, float w, float h, double x, double y, float xscale,
                      float yscale, int32_t colour, float alpha);
// Corner colours top-left, top-right, bottom-right, bottom-left.
void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, double x, double y,
                         float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                         int32_t c4, float alpha);
// Repeated over [areaLeft, areaLeft + areaWidth) x [areaTop, areaTop + areaHeight).
void Surface_DrawTiled(int32_t id, double x, double y, float xscale, float yscale, bool htile, bool vtile,
                       double areaLeft, double areaTop, float areaWidth, float areaHeight, int32_t colour,
                       float alpha);
// A new 32-bit bitmap of the rectangle, owned by the caller; null when it cannot be read.
TBitmap* Surface_CopyToBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);

void Surface_RegisterFunctions();
BuiltinSignature F_SurfaceCreate, F_SurfaceExists, F_SurfaceFree, F_SurfaceGetWidth, F_SurfaceGetHeight,
    F_SurfaceGetTexture, F_SurfaceSetTarget, F_SurfaceSetTargetExt, F_SurfaceResetTarget, F_DrawSurface,
    F_DrawSurfaceExt, F_DrawSurfaceStretched, F_DrawSurfaceStretchedExt, F_DrawSurfacePart, F_DrawSurfacePartExt,
    F_DrawSurfaceGeneral, F_DrawSurfaceTiled, F_DrawSurfaceTiledExt, F_SurfaceSave, F_SurfaceSavePart,
    F_SurfaceGetpixel, F_SurfaceCopy, F_SurfaceCopyPart;
