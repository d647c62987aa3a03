// Sprite_Draw: the sprite's seven drawing operations with view culling, and the sprite
// drawing built-ins (draw_self and the draw_sprite family) with their direct entry points.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_TexturedQuads.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>

namespace {
// Single-precision pi, used to turn degree angles into radians.
constexpr float kPi = 3.1415927f;

// Whether a frame centred at (x, y) lies wholly outside the view being drawn by more than
// mx sideways or my up and down. Compared in double precision; a NaN counts as outside.
bool OutsideView(double mx, double my, double x, double y) {
    const int32_t* v = Draw_CurrentViewArea; // left, top, right, bottom
    // Each test is written as the negation of "within the margin", so a NaN comparison counts as
    // outside. Example: a view with right edge 640 and a margin of 16. A frame at x = 660 gives 16
    // >= 20, which is false, so it is outside; at x = 650 it gives 16 >= 10, so it is drawn.
    return !(my >= v[1] - y) || !(my >= y - v[3]) || !(mx >= v[0] - x) || !(mx >= x - v[2]);
}

// The frame pass draws the screen's own target; a surface set as the target is pushed above it.
bool SurfaceIsTarget() {
    // A depth above 1 means a surface is the target. Draw and DrawGeneral then skip view culling,
    // since the view area describes the screen.
    return RenderTarget_Depth() > 1;
}
} // namespace

void CSprite::DrawFailed() const {
    // A sprite without a name still reports, with an empty name.
    TraceConsole->Output("Error attempting to draw sprite %s\n", name ? name : "");
}

void CSprite::Draw(int32_t frame, double x, double y) {
    int32_t f = ReduceFrame(frame);
    if (f < 0) return;
    // No culling when a surface is the target or D3D_ViewOverride is set.
    if (!SurfaceIsTarget() && !D3D_ViewOverride) {
        // The margin is the same radius on both axes, widened through float to double.
        double r = double(float(radius));
        if (OutsideView(r, r, x, y)) return;
    }
    // The frame's top-left corner is the draw position less the origin, so the origin lands on (x,
    // y).
    float left = Graphics_DrawX(x) - float(xorigin), top = Graphics_DrawY(y) - float(yorigin);
    // Sprites with page items draw from their page. Others draw the frame bitmap's texture id, and
    // a missing texture makes the draw fail and report.
    bool ok = pageItems ? Texture_DrawItem(pageItems[f], left, top) : Texture_Draw(FrameTextureId(f), left, top);
    if (!ok) DrawFailed();
}

void CSprite::DrawExt(int32_t frame, double x, double y, float xscale, float yscale, float angle,
                      uint32_t colour, float alpha) {
    int32_t f = ReduceFrame(frame);
    if (f < 0) return;
    // DrawExt decides on culling by 3D mode, not by the render target as Draw and DrawGeneral do.
    if (!Graphics_Frame.mode3D && !D3D_ViewOverride) {
        float r = float(radius);
        // The margin is the radius times the larger absolute scale. Example: radius 20 with xscale
        // 2 and yscale -0.5 gives 40 on both axes.
        double m = std::fmax(std::fabs(r * xscale), std::fabs(r * yscale));
        // A NaN scaled radius skips the draw without reporting.
        if (std::isnan(r * xscale) || std::isnan(r * yscale) || OutsideView(m, m, x, y)) return;
    }
    // Example: 90 degrees becomes about 1.5708 radians.
    float a = angle * kPi / 180.0f;
    const float dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    // The origin is passed so that scaling and rotation turn the frame about it, with the origin
    // placed at (x, y).
    bool ok = pageItems ? Texture_DrawItemExt(pageItems[f], float(xorigin), float(yorigin), dx, dy, xscale,
                                              yscale, a, int32_t(colour), alpha)
                        : Texture_DrawExt(FrameTextureId(f), float(xorigin), float(yorigin), dx, dy, xscale,
                                          yscale, a, int32_t(colour), alpha);
    if (!ok) DrawFailed();
}

void CSprite::DrawPos(int32_t frame, double x1, double y1, double x2, double y2, double x3, double y3,
                      double x4, double y4, int32_t colour, float alpha) {
    int32_t f = ReduceFrame(frame);
    // A sprite drawing only from textures draws nothing here, and reports nothing.
    if (f < 0 || !pageItems) return;
    if (!Texture_DrawItemPos(pageItems[f], Graphics_DrawX(x1), Graphics_DrawY(y1), Graphics_DrawX(x2),
                             Graphics_DrawY(y2), Graphics_DrawX(x3), Graphics_DrawY(y3), Graphics_DrawX(x4),
                             Graphics_DrawY(y4), colour, alpha))
        DrawFailed();
}

void CSprite::DrawStretched(int32_t frame, double x, double y, float w, float h, int32_t colour,
                            float alpha) {
    int32_t f = ReduceFrame(frame);
    // A zero, negative or NaN target size draws nothing, and so does a sprite with no size.
    if (f < 0 || !(w > 0) || !(h > 0) || width <= 0 || height <= 0) return;
    // Example: a 32 x 16 sprite stretched to 64 x 8 is drawn with xscale 2 and yscale 0.5.
    float xscale = float(double(w) / double(width)), yscale = float(double(h) / double(height));
    const float dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    // The origin is 0, 0 and the angle 0, so the frame's top-left corner sits at (x, y).
    bool ok = pageItems ? Texture_DrawItemExt(pageItems[f], 0, 0, dx, dy, xscale, yscale, 0, colour, alpha)
                        : Texture_DrawExt(FrameTextureId(f), 0, 0, dx, dy, xscale, yscale, 0, colour, alpha);
    if (!ok) DrawFailed();
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, double x, double y,
                       float xscale, float yscale, int32_t colour, float alpha) {
    int32_t f = ReduceFrame(frame);
    if (f < 0) return;
    // DrawPart never culls, and it is always drawn unrotated.
    const float dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    bool ok =
        pageItems
            ? Texture_DrawItemPart(pageItems[f], left, top, w, h, dx, dy, xscale, yscale, 0, colour, alpha)
            : Texture_DrawPart(FrameTextureId(f), left, top, w, h, dx, dy, xscale, yscale, 0, colour, alpha);
    if (!ok) DrawFailed();
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, double x, double y,
                          float xscale, float yscale, float angle, int32_t colour1, int32_t colour2,
                          int32_t colour3, int32_t colour4, float alpha) {
    int32_t f = ReduceFrame(frame);
    if (f < 0) return;
    if (!SurfaceIsTarget() && !D3D_ViewOverride) {
        float r = float(radius);
        // The margins differ per axis, taken from the radius times the absolute x and y scales. A
        // NaN margin counts as outside through OutsideView.
        if (OutsideView(std::fabs(r * xscale), std::fabs(r * yscale), x, y)) return;
    }
    float a = angle * kPi / 180.0f;
    const float dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    bool ok = pageItems ? Texture_DrawItemGeneral(pageItems[f], left, top, w, h, dx, dy, xscale, yscale, a,
                                                  colour1, colour2, colour3, colour4, alpha)
                        : Texture_DrawGeneral(FrameTextureId(f), left, top, w, h, dx, dy, xscale, yscale, a,
                                              colour1, colour2, colour3, colour4, alpha);
    if (!ok) DrawFailed();
}

void CSprite::DrawTiled(int32_t frame, double x, double y, float xscale, float yscale, bool htiled,
                        bool vtiled, double areaLeft, double areaTop, float areaWidth, float areaHeight,
                        int32_t colour, float alpha) {
    int32_t f = ReduceFrame(frame);
    if (f < 0) return;
    const float dx = Graphics_DrawX(x), dy = Graphics_DrawY(y);
    // Only the area's corner goes through the coordinate conversion. Its width and height are
    // passed as given.
    const float left = Graphics_DrawX(areaLeft), top = Graphics_DrawY(areaTop);
    bool ok =
        pageItems
            ? Texture_DrawItemTiled(pageItems[f], float(xorigin), float(yorigin), dx, dy, xscale, yscale,
                                    htiled, vtiled, left, top, areaWidth, areaHeight, colour, alpha)
            : Texture_DrawTiled(FrameTextureId(f), float(xorigin), float(yorigin), dx, dy, xscale, yscale,
                                htiled, vtiled, left, top, areaWidth, areaHeight, colour, alpha);
    if (!ok) DrawFailed();
}

// ---- The built-ins ------------------------------------------------------------------------

namespace {
// White in 0xBBGGRR, used by the built-ins that take no colour argument.
constexpr int32_t kWhite = 0xFFFFFF;
const char* const kMissing = "Trying to draw non-existing sprite.";

CSprite* SpriteOrReport(int32_t index) {
    // When no sprite has this index, kMissing is raised as a runtime error and null is returned.
    CSprite* s = Sprite_Data(index);
    if (!s) Code_Error_ShowRuntime(kMissing, false);
    return s;
}

// The frame and sprite arguments of the draw_sprite family: the frame is floor of the
// single-precision subimg, the calling instance's image frame when that is negative; the
// index is truncated. Null (reported) when no sprite is there.
CSprite* SpriteArgs(CInstance* self, const ScriptValue* args, int32_t* frame) {
    // The subimg is rounded down in single precision: 2.7 gives frame 2.
    float sub = std::floor(float(args[1].real));
    // A negative subimg such as -1 takes the instance's image index, rounded down, or frame 0
    // without an instance.
    if (sub < 0) sub = self ? std::floor(World_ImageIndex(self)) : 0.0f;
    *frame = std::isfinite(sub) ? int32_t(sub) : 0;
    // The sprite index is truncated, so 3.9 names sprite 3.
    return SpriteOrReport(Code_TruncToInt(args[0].real));
}

float Fl(const ScriptValue& v) { return Code_ArgFloat(v); }
int32_t Colour(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// The tiled forms cover the current room.
void RoomArea(float* w, float* h) {
    *w = World_RoomWidth();
    *h = World_RoomHeight();
}
} // namespace

void Draw_Self(CInstance* self) {
    if (!self) return;
    WorldInstanceLook look = World_InstanceLook(self);
    CSprite* s = SpriteOrReport(look.sprite);
    if (!s) return;
    // The instance's image index is rounded down, and a non-finite one draws frame 0. Position,
    // scale, angle, blend and alpha come from the instance's look unchanged.
    float f = std::floor(look.imageIndex);
    s->DrawExt(std::isfinite(f) ? int32_t(f) : 0, look.x, look.y, look.xscale, look.yscale, look.angle, look.blend,
               look.alpha);
}

void Draw_SpriteExt(int32_t sprite, int32_t frame, double x, double y, float xscale, float yscale,
                    float angle, int32_t colour, float alpha) {
    // The direct entry point passes the frame as given, so DrawExt wraps it.
    if (CSprite* s = SpriteOrReport(sprite)) s->DrawExt(frame, x, y, xscale, yscale, angle, uint32_t(colour), alpha);
}

namespace {
void F_DrawSelf(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Each built-in does its work only when Code_ArgsGiven returns true for the count it needs.
    if (Code_ArgsGiven(result, count, args, 0)) Draw_Self(self);
}

void F_DrawSprite(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    // Arguments: sprite, subimg, x, y.
    if (CSprite* s = SpriteArgs(self, args, &f)) s->Draw(f, args[2].real, args[3].real);
}

void F_DrawSpriteExt(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 9)) return;
    if (CSprite* s = SpriteArgs(self, args, &f))
        s->DrawExt(f, args[2].real, args[3].real, Fl(args[4]), Fl(args[5]), Fl(args[6]),
                   uint32_t(Colour(args[7])), Fl(args[8]));
}

void F_DrawSpritePos(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 11)) return;
    // This one truncates its frame and keeps a negative one (it wraps to the last frames).
    int32_t f = Code_TruncToInt(args[1].real);
    if (CSprite* s = SpriteOrReport(Code_TruncToInt(args[0].real)))
        s->DrawPos(f, args[2].real, args[3].real, args[4].real, args[5].real, args[6].real, args[7].real,
                   args[8].real, args[9].real, -1, Fl(args[10]));
}

void F_DrawSpritePart(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 8)) return;
    if (CSprite* s = SpriteArgs(self, args, &f))
        s->DrawPart(f, Fl(args[2]), Fl(args[3]), Fl(args[4]), Fl(args[5]), args[6].real, args[7].real, 1, 1,
                    kWhite, Graphics_GetAlpha());
}

void F_DrawSpritePartExt(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 12)) return;
    if (CSprite* s = SpriteArgs(self, args, &f))
        s->DrawPart(f, Fl(args[2]), Fl(args[3]), Fl(args[4]), Fl(args[5]), args[6].real, args[7].real,
                    Fl(args[8]), Fl(args[9]), Colour(args[10]), Fl(args[11]));
}

void F_DrawSpriteGeneral(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 16)) return;
    if (CSprite* s = SpriteArgs(self, args, &f))
        s->DrawGeneral(f, Fl(args[2]), Fl(args[3]), Fl(args[4]), Fl(args[5]), args[6].real, args[7].real,
                       Fl(args[8]), Fl(args[9]), Fl(args[10]), Colour(args[11]), Colour(args[12]),
                       Colour(args[13]), Colour(args[14]), Fl(args[15]));
}

void F_DrawSpriteStretched(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    if (CSprite* s = SpriteArgs(self, args, &f))
        s->DrawStretched(f, args[2].real, args[3].real, Fl(args[4]), Fl(args[5]), kWhite,
                         Graphics_GetAlpha());
}

void F_DrawSpriteStretchedExt(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    if (!Code_ArgsGiven(result, count, args, 8)) return;
    if (CSprite* s = SpriteArgs(self, args, &f))
        s->DrawStretched(f, args[2].real, args[3].real, Fl(args[4]), Fl(args[5]), Colour(args[6]),
                         Fl(args[7]));
}

void F_DrawSpriteTiled(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    float w, h;
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    // The tiled forms tile both ways over the whole room from its corner at (0, 0). The room size
    // is read before the sprite is looked up.
    RoomArea(&w, &h);
    if (CSprite* s = SpriteArgs(self, args, &f))
        s->DrawTiled(f, args[2].real, args[3].real, 1, 1, true, true, 0, 0, w, h, kWhite,
                     Graphics_GetAlpha());
}

void F_DrawSpriteTiledExt(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    int32_t f;
    float w, h;
    if (!Code_ArgsGiven(result, count, args, 8)) return;
    RoomArea(&w, &h);
    if (CSprite* s = SpriteArgs(self, args, &f))
        s->DrawTiled(f, args[2].real, args[3].real, Fl(args[4]), Fl(args[5]), true, true, 0, 0, w, h,
                     Colour(args[6]), Fl(args[7]));
}

} // namespace

void Sprite_RegisterDrawFunctions() {
    // The count in each entry matches the one its function checks with Code_ArgsGiven.
    static const BuiltinRegistration table[] = {
        {"draw_self", F_DrawSelf, 0},
        {"draw_sprite", F_DrawSprite, 4},
        {"draw_sprite_ext", F_DrawSpriteExt, 9},
        {"draw_sprite_pos", F_DrawSpritePos, 11},
        {"draw_sprite_part", F_DrawSpritePart, 8},
        {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
        {"draw_sprite_general", F_DrawSpriteGeneral, 16},
        {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
        {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
        {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
        {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    };
    // All the sprite drawing built-ins are registered in one call from this table.
    Code_Function_AddAll(table);
}
