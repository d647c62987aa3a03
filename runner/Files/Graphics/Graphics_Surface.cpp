// Graphics_Surface: the surface table, the four target slots with the view saved when the first
// surface is bound, the drawing forms and the surface built-ins.
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Bitmap.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Graphics/TextureM.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Shared by the target, reset, free and end-of-frame calls: one surface id per slot (-1 when
// empty), whether the target stack was pushed, and the viewport and view to restore.
SurfaceTargetSlots Surface_Targets;

namespace {
// Pi over 180 as a float, turning the degree angles of the draw forms into radians.
constexpr float kDegToRad = 0.01745329238474369f;

// Indexed by surface id; entries are never removed, only marked as not existing, so ids stay
// stable and freed ones are reused.
std::vector<SurfaceEntry> g_surfaces;

SurfaceEntry* Find(int32_t id) {
    // Negative, out-of-range and freed ids all give null.
    if (id < 0 || size_t(id) >= g_surfaces.size() || !g_surfaces[size_t(id)].exists) return nullptr;
    return &g_surfaces[size_t(id)];
}

TextureM* DeviceTexture(int32_t id) {
    const SurfaceEntry* s = Find(id);
    return s ? Texture_GetDeviceTexture(s->textureId) : nullptr;
}

// Clears a new render target (colour, depth and stencil) without touching the target stack;
// the targets and the viewport in force come back afterwards.
void ClearNewTarget(TextureM* t) {
    if (!t || !t->surface) return;
    Graphics_FlushBatch();
    gd::Surface* colour = nullptr;
    gd::Surface* depth = nullptr;
    // The current colour and depth targets are fetched first so they can be put back after the
    // clear, then both are passed to Release.
    gd::device->GetRenderTarget(0, &colour);
    gd::device->GetDepthStencilSurface(&depth);
    gd::device->SetRenderTarget(0, t->surface);
    gd::device->SetDepthStencilSurface(t->depthSurface);
    // Depth and stencil are cleared only when the texture has a depth surface.
    gd::device->Clear(gd::D3DCLEAR_TARGET | (t->depthSurface ? gd::D3DCLEAR_ZBUFFER | gd::D3DCLEAR_STENCIL : 0u), 0, 1, 0);
    // Marks the texture as drawn to.
    t->flags |= TEXTUREM_DRAWN;
    // The colour target goes back only when one was fetched, but the depth surface is set back
    // even when it is null.
    if (colour) gd::device->SetRenderTarget(0, colour);
    gd::device->SetDepthStencilSurface(depth);
    gd::device->Release(colour);
    gd::device->Release(depth);
    const int32_t* v = Graphics_Frame.viewport;
    // Switching targets can change the viewport, so the frame's viewport is set again, but only
    // when its width and height are positive.
    if (v[2] > 0 && v[3] > 0) Graphics_SetViewport(v[0], v[1], v[2], v[3]);
}

// Frees the device resources surfaces hold before a device reset; an earlier hook still runs.
void (*g_nextResetHook)() = nullptr;
void FreeForReset() {
    Surface_FreeAll();
    if (g_nextResetHook) g_nextResetHook();
}
// Installed during static initialisation: the hook already present is kept so it still runs after
// the surfaces are freed.
const bool g_resetHookSet =
    (g_nextResetHook = Graphics_FreeDeviceResourcesHook, Graphics_FreeDeviceResourcesHook = FreeForReset, true);
} // namespace

int32_t Surface_Create(int32_t width, int32_t height) {
    // Takes the first free id: with 0, 1 and 2 in use and 1 freed, the new surface gets 1.
    size_t id = 0;
    while (id < g_surfaces.size() && g_surfaces[id].exists) ++id;
    if (id == g_surfaces.size()) g_surfaces.emplace_back();
    const int32_t texture = Texture_Create(width, height, true);
    // On failure -1 is returned and the entry is not marked as existing, so the id stays free.
    if (texture < 0) return -1;
    SurfaceEntry& s = g_surfaces[id];
    s.textureId = texture;
    s.width = width;
    s.height = height;
    s.exists = 1;
    // A new surface starts cleared.
    ClearNewTarget(Texture_GetDeviceTexture(texture));
    return int32_t(id);
}

bool Surface_Exists(int32_t id) { return Find(id) != nullptr; }

int32_t Surface_GetWidth(int32_t id) {
    const SurfaceEntry* s = Find(id);
    return s ? s->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
    const SurfaceEntry* s = Find(id);
    return s ? s->height : -1;
}

int32_t Surface_GetTexture(int32_t id) {
    const SurfaceEntry* s = Find(id);
    return s ? s->textureId : -1;
}

void Surface_Free(int32_t id) {
    SurfaceEntry* s = Find(id);
    if (!s) return;
    // The flush sends queued draws that may still read from this surface's texture before it is
    // freed.
    Graphics_FlushBatch();
    // If the surface is bound in any slot, the whole target set is reset, not just that slot.
    for (int32_t slotId : Surface_Targets.ids)
        if (slotId == id) {
            Surface_ResetTarget();
            break;
        }
    Texture_Free(s->textureId);
    // The entry stays in the table with no texture, ready for reuse by Surface_Create.
    s->textureId = -1;
    s->exists = 0;
}

void Surface_FreeAll() {
    // Free skips ids that no longer exist, so every surface is freed once.
    for (size_t i = 0; i < g_surfaces.size(); ++i) Surface_Free(int32_t(i));
}

bool Surface_SetTarget(int32_t slot, int32_t id) {
    SurfaceTargetSlots& t = Surface_Targets;
    if (slot < 0 || slot > 3) return false;
    Graphics_FlushBatch();
    const SurfaceEntry* s = Find(id);
    if (!s) return false;
    // Binding the same surface to the same slot again succeeds without changing anything.
    if (t.ids[slot] == id) return true;
    TextureM* texture = Texture_GetDeviceTexture(s->textureId);
    if (!texture) return false;
    // Rebinding slot 0 while a surface is there resets everything first, so the view and viewport
    // are restored and saved again; rebinding slots 1 to 3 does not.
    if (slot == 0 && t.ids[0] >= 0) Surface_ResetTarget();
    bool pushedNow = false;
    // Only the first binding saves the viewport and view and pushes the target stack; later
    // bindings share that push, so one Surface_ResetTarget undoes them all.
    if (!t.pushed) {
        std::memcpy(t.savedViewport, Graphics_Frame.viewport, sizeof t.savedViewport);
        std::memcpy(t.savedView, Graphics_Frame.viewArea, sizeof t.savedView);
        if (!RenderTarget_Push()) {
            Code_Error_ShowRuntime("Surface target stack is full: cannot set the surface as the target.", false);
            return false;
        }
        t.pushed = pushedNow = true;
    }
    if (!RenderTarget_Set(slot, texture)) {
        // A push made by this call is undone; bindings made before it stay.
        if (pushedNow) Surface_ResetTarget();
        return false;
    }
    if (slot == 0) {
        // Only slot 0 sets the view: a 256x128 surface gets the view (0, 0, 256, 128) at angle 0
        // and the same viewport.
        Graphics_SetViewProjection(0, 0, float(s->width), float(s->height), 0);
        Graphics_SetViewport(0, 0, s->width, s->height);
    }
    t.ids[slot] = id;
    // Stays true while any surface is bound and goes false again in Surface_ResetTarget.
    D3D_ViewOverride = true;
    return true;
}

bool Surface_SetFirstTarget(int32_t id) { return Surface_SetTarget(0, id); }

bool Surface_ResetTarget() {
    SurfaceTargetSlots& t = Surface_Targets;
    Graphics_FlushBatch();
    // With nothing pushed there is nothing to restore, so the call returns false and changes
    // nothing.
    if (!t.pushed) return false;
    RenderTarget_Pop();
    t.pushed = false;
    const int32_t* v = t.savedViewport;
    const double* a = t.savedView;
    // Restores what the first binding saved, then empties all four slots.
    Graphics_SetViewport(v[0], v[1], v[2], v[3]);
    Graphics_SetViewProjection(a[0], a[1], a[2], a[3], a[4]);
    for (int32_t& slotId : t.ids) slotId = -1;
    D3D_ViewOverride = false;
    return true;
}

void Surface_EndFrame() {
    if (!Surface_Targets.pushed) return;
    // A target still set when the frame ends is reported on the trace console and reset, so the
    // next frame starts on the previous target.
    TraceConsole->Output("Surface target still set at the end of the frame: reset\n");
    Surface_ResetTarget();
}

namespace {

// The part of a surface placed at (x, y) that the view being drawn can show, as a rectangle of
// the surface (left, top, width, height): the view's rectangle, or while the view is turned
// the circle round it, two pixels more on every side. False when the view's own upright camera
// is not the one drawing (a 3-D or a script's camera, a world transform): then all of it.
bool PartInView(const SurfaceEntry& s, double x, double y, double part[4]) {
    const GraphicsFrame& f = Graphics_Frame;
    // Any of these means the visible part cannot be worked out from the view rectangle, so the
    // whole surface is drawn.
    if (!f.viewProjection || f.mode3D || !Matrix_IsIdentity(f.slots[2]) || Texture_GetCornerId())
        return false;
    const double vw = f.viewArea[2], vh = f.viewArea[3];
    const double cx = f.viewArea[0] + vw / 2, cy = f.viewArea[1] + vh / 2;
    double reachX = vw / 2 + 2, reachY = vh / 2 + 2;
    // While the view is turned, both reaches become half its diagonal plus 2: a 640x480 view
    // reaches ceil(400) + 2 = 402 each way instead of 322 and 242.
    if (std::fabs(f.viewArea[4]) >= 0.00001) reachX = reachY = std::ceil(std::sqrt(vw * vw + vh * vh) / 2) + 2;
    const double x0 = std::floor(x), y0 = std::floor(y), w = s.width, h = s.height;
    // The reach is taken relative to the surface's floored origin and clamped to the surface: a
    // 640x480 view at (0, 0) over a 2000x2000 surface at (100, 50) gives left clamp(-2 - 100) = 0
    // and right 642 - 100 = 542, so the part is (0, 0, 542, 432).
    const double fromX = std::clamp(std::floor(cx - reachX) - x0, 0.0, w);
    const double fromY = std::clamp(std::floor(cy - reachY) - y0, 0.0, h);
    const double toX = std::clamp(std::ceil(cx + reachX) - x0, 0.0, w);
    const double toY = std::clamp(std::ceil(cy + reachY) - y0, 0.0, h);
    part[0] = fromX, part[1] = fromY, part[2] = toX - fromX, part[3] = toY - fromY;
    return true;
}
} // namespace

// A room-sized surface is drawn as the part of it that the view shows.
void Surface_Draw(int32_t id, double x, double y) {
    const SurfaceEntry* s = Find(id);
    if (!s) return;
    double part[4];
    if (!PartInView(*s, x, y, part)) {
        Texture_Draw(s->textureId, Graphics_DrawX(x), Graphics_DrawY(y));
    } else if (part[2] > 0 && part[3] > 0) {
        // Placed at the floored origin plus the part's offset, so it lands where that part of the
        // whole surface would; scale 1, no rotation, white, the current alpha.
        Texture_DrawPart(s->textureId, float(part[0]), float(part[1]), float(part[2]), float(part[3]),
                         Graphics_DrawX(std::floor(x) + part[0]), Graphics_DrawY(std::floor(y) + part[1]), 1,
                         1, 0, 0xFFFFFF, Graphics_GetAlpha());
    }
}

void Surface_DrawExt(int32_t id, double x, double y, float xscale, float yscale, float angle, int32_t colour,
                     float alpha) {
    const SurfaceEntry* s = Find(id);
    if (s)
        Texture_DrawExt(s->textureId, 0, 0, Graphics_DrawX(x), Graphics_DrawY(y), xscale, yscale,
                        angle * kDegToRad, colour, alpha);
}

void Surface_DrawStretched(int32_t id, double x, double y, float w, float h, int32_t colour, float alpha) {
    const SurfaceEntry* s = Find(id);
    if (!s || w <= 0 || h <= 0 || s->width <= 0 || s->height <= 0) return;
    // The scale is the target size over the surface size: a 128x64 surface stretched to 256x256
    // gets 2 and 4.
    Texture_DrawExt(s->textureId, 0, 0, Graphics_DrawX(x), Graphics_DrawY(y), w / float(s->width),
                    h / float(s->height), 0, colour, alpha);
}

void Surface_DrawPart(int32_t id, float left, float top, float w, float h, double x, double y, float xscale,
                      float yscale, int32_t colour, float alpha) {
    const SurfaceEntry* s = Find(id);
    if (s)
        Texture_DrawPart(s->textureId, left, top, w, h, Graphics_DrawX(x), Graphics_DrawY(y), xscale, yscale,
                         0, colour, alpha);
}

void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, double x, double y,
                         float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                         int32_t c4, float alpha) {
    const SurfaceEntry* s = Find(id);
    if (s)
        Texture_DrawGeneral(s->textureId, left, top, w, h, Graphics_DrawX(x), Graphics_DrawY(y), xscale,
                            yscale, angle * kDegToRad, c1, c2, c3, c4, alpha);
}

void Surface_DrawTiled(int32_t id, double x, double y, float xscale, float yscale, bool htile, bool vtile,
                       double areaLeft, double areaTop, float areaWidth, float areaHeight, int32_t colour,
                       float alpha) {
    const SurfaceEntry* s = Find(id);
    if (s)
        Texture_DrawTiled(s->textureId, 0, 0, Graphics_DrawX(x), Graphics_DrawY(y), xscale, yscale, htile,
                          vtile, Graphics_DrawX(areaLeft), Graphics_DrawY(areaTop), areaWidth, areaHeight,
                          colour, alpha);
}

TBitmap* Surface_CopyToBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    Graphics_FlushBatch();
    TextureM* texture = DeviceTexture(id);
    if (!texture) return nullptr;
    // Null from the texture or from the read gives a null bitmap.
    uint8_t* pixels = Graphics_ReadTexture(texture, x, y, w, h);
    return pixels ? Graphics_PixelsToBitmap(pixels, w, h) : nullptr;
}

// ---- Built-ins --------------------------------------------------------------------------------

namespace {
// Rounds to the nearest whole number, unlike the truncating handles of the shader built-ins.
int32_t Nearest(const ScriptValue& v) { return Code_RoundDouble(v.real); }
float F(const ScriptValue& v) { return Code_ArgFloat(v); }

// The surface an argument names; reports the missing surface otherwise.
const SurfaceEntry* Needed(const ScriptValue& v) {
    const SurfaceEntry* s = Find(Nearest(v));
    if (!s) Code_Error_ShowRuntime("Trying to use non-existing surface.", false);
    return s;
}

float RoomWidth() { return World_RoomWidth(); }
float RoomHeight() { return World_RoomHeight(); }

// Reads (x, y, w, h) of a surface and writes it as a w x h PNG file.
void SaveSurfaceRect(const SurfaceEntry* s, const ScriptValue& name, int32_t x, int32_t y, int32_t w, int32_t h) {
    const char* file = Code_ArgText(name);
    // A null or empty file name is reported and nothing is read.
    if (!file || !*file) {
        Code_Error_ShowRuntime("Trying to save surface to empty image file name.", false);
        return;
    }
    uint8_t* pixels = Graphics_ReadTexture(Texture_GetDeviceTexture(s->textureId), x, y, w, h);
    if (!pixels) return;
    // Red and blue are swapped in place before the buffer is written, then it is freed with
    // MemoryManager_Free.
    Graphics_SwapRedBlue(pixels, w, h);
    write_png_file(file, pixels, w, h);
    MemoryManager_Free(pixels);
}

void CopySurfaceRect(const ScriptValue* args, int32_t sx, int32_t sy, int32_t w, int32_t h) {
    // Arguments: destination, destination x and y, then source; the destination is checked first,
    // so when both are missing only it is reported.
    const SurfaceEntry* dest = Needed(args[0]);
    if (!dest) return;
    const SurfaceEntry* source = Needed(args[3]);
    if (!source) return;
    Texture_CopyRect(Texture_GetDeviceTexture(dest->textureId), Nearest(args[1]), Nearest(args[2]),
                     Texture_GetDeviceTexture(source->textureId), sx, sy, w, h);
}
} // namespace

void F_SurfaceCreate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    int32_t w, h;
    // Sizes must be positive reals that convert into the int range; anything else is reported.
    if (args[0].real <= 0 || args[1].real <= 0 || !Code_ArgIntIn(args[0], 0, INT32_MAX, &w) ||
        !Code_ArgIntIn(args[1], 0, INT32_MAX, &h)) {
        Code_Error_ShowRuntime("Invalid surface dimensions", false);
        return;
    }
    // A size the device cannot make is the failure result -1.
    Code_SetReal(result, Surface_Create(w, h));
}

void F_SurfaceExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Surface_Exists(Nearest(args[0])) ? 1 : 0);
}

void F_SurfaceFree(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Surface_Free(Nearest(args[0]));
}

void F_SurfaceGetWidth(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Surface_GetWidth(Nearest(args[0])));
}

void F_SurfaceGetHeight(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Surface_GetHeight(Nearest(args[0])));
}

void F_SurfaceGetTexture(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Surface_GetTexture(Nearest(args[0])));
}

void F_SurfaceSetTarget(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    Code_SetReal(result, Surface_SetFirstTarget(Nearest(args[0])) ? 1 : 0);
}

void F_SurfaceSetTargetExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Code_SetReal(result, Surface_SetTarget(Nearest(args[0]), Nearest(args[1])) ? 1 : 0);
}

void F_SurfaceResetTarget(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 0)) return;
    Code_SetReal(result, Surface_ResetTarget() ? 1 : 0);
}

void F_DrawSurface(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Needed reports a missing surface; Surface_Draw then finds it again by the same rounded id.
    if (!Code_ArgsGiven(result, count, args, 3) || !Needed(args[0])) return;
    Surface_Draw(Nearest(args[0]), std::floor(args[1].real), std::floor(args[2].real));
}

void F_DrawSurfaceExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 8) || !Needed(args[0])) return;
    Surface_DrawExt(Nearest(args[0]), args[1].real, args[2].real, F(args[3]), F(args[4]), F(args[5]),
                    Nearest(args[6]), F(args[7]));
}

void F_DrawSurfaceStretched(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 5) || !Needed(args[0])) return;
    Surface_DrawStretched(Nearest(args[0]), args[1].real, args[2].real, F(args[3]), F(args[4]), 0xFFFFFF,
                          Graphics_GetAlpha());
}

void F_DrawSurfaceStretchedExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 7) || !Needed(args[0])) return;
    Surface_DrawStretched(Nearest(args[0]), args[1].real, args[2].real, F(args[3]), F(args[4]),
                          Nearest(args[5]), F(args[6]));
}

void F_DrawSurfacePart(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 7) || !Needed(args[0])) return;
    Surface_DrawPart(Nearest(args[0]), F(args[1]), F(args[2]), F(args[3]), F(args[4]), args[5].real,
                     args[6].real, 1, 1, 0xFFFFFF, Graphics_GetAlpha());
}

void F_DrawSurfacePartExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 11) || !Needed(args[0])) return;
    Surface_DrawPart(Nearest(args[0]), F(args[1]), F(args[2]), F(args[3]), F(args[4]), args[5].real,
                     args[6].real, F(args[7]), F(args[8]), Nearest(args[9]), F(args[10]));
}

void F_DrawSurfaceGeneral(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 15) || !Needed(args[0])) return;
    Surface_DrawGeneral(Nearest(args[0]), F(args[1]), F(args[2]), F(args[3]), F(args[4]), args[5].real,
                        args[6].real, F(args[7]), F(args[8]), F(args[9]), Nearest(args[10]),
                        Nearest(args[11]), Nearest(args[12]), Nearest(args[13]), F(args[14]));
}

void F_DrawSurfaceTiled(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3) || !Needed(args[0])) return;
    // Tiled in both directions at scale 1 over the whole room, from (0, 0) to the room's width and
    // height, white, at the current alpha.
    Surface_DrawTiled(Nearest(args[0]), args[1].real, args[2].real, 1, 1, true, true, 0, 0, RoomWidth(),
                      RoomHeight(), 0xFFFFFF, Graphics_GetAlpha());
}

void F_DrawSurfaceTiledExt(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 7) || !Needed(args[0])) return;
    Surface_DrawTiled(Nearest(args[0]), args[1].real, args[2].real, F(args[3]), F(args[4]), true, true, 0, 0,
                      RoomWidth(), RoomHeight(), Nearest(args[5]), F(args[6]));
}

void F_SurfaceSave(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    if (const SurfaceEntry* s = Needed(args[0])) SaveSurfaceRect(s, args[1], 0, 0, s->width, s->height);
}

void F_SurfaceSavePart(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    if (const SurfaceEntry* s = Needed(args[0]))
        SaveSurfaceRect(s, args[1], Nearest(args[2]), Nearest(args[3]), Nearest(args[4]), Nearest(args[5]));
}

void F_SurfaceGetpixel(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    const SurfaceEntry* s = Needed(args[0]);
    if (!s) return;
    // The position rounds with Code_RoundSingle; a failed read leaves the result as it was.
    uint8_t* pixel = Graphics_ReadTexture(Texture_GetDeviceTexture(s->textureId), Code_RoundSingle(args[1].real),
                                          Code_RoundSingle(args[2].real), 1, 1);
    if (!pixel) return;
    Code_SetReal(result, Graphics_PixelColour(pixel));
    MemoryManager_Free(pixel);
}

void F_SurfaceCopy(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    // The source is looked up without a report here; when it is missing the copy size is 0 and
    // CopySurfaceRect reports it after checking the destination.
    const SurfaceEntry* source = Find(Nearest(args[3]));
    CopySurfaceRect(args, 0, 0, source ? source->width : 0, source ? source->height : 0);
}

void F_SurfaceCopyPart(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 8)) return;
    // Arguments after the source are the source rectangle: x, y, width and height.
    CopySurfaceRect(args, Nearest(args[4]), Nearest(args[5]), Nearest(args[6]), Nearest(args[7]));
}

void Surface_RegisterFunctions() {
    // Each entry pairs a script name with its function and fixed argument count.
    static const BuiltinRegistration table[] = {
        {"surface_create", F_SurfaceCreate, 2},
        {"surface_free", F_SurfaceFree, 1},
        {"surface_exists", F_SurfaceExists, 1},
        {"surface_get_width", F_SurfaceGetWidth, 1},
        {"surface_get_height", F_SurfaceGetHeight, 1},
        {"surface_get_texture", F_SurfaceGetTexture, 1},
        {"surface_set_target", F_SurfaceSetTarget, 1},
        {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
        {"surface_reset_target", F_SurfaceResetTarget, 0},
        {"draw_surface", F_DrawSurface, 3},
        {"draw_surface_ext", F_DrawSurfaceExt, 8},
        {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
        {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
        {"draw_surface_part", F_DrawSurfacePart, 7},
        {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
        {"draw_surface_general", F_DrawSurfaceGeneral, 15},
        {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
        {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
        {"surface_getpixel", F_SurfaceGetpixel, 3},
        {"surface_save", F_SurfaceSave, 2},
        {"surface_save_part", F_SurfaceSavePart, 6},
        {"surface_copy", F_SurfaceCopy, 4},
        {"surface_copy_part", F_SurfaceCopyPart, 8},
    };
    Code_Function_AddAll(table);
}
