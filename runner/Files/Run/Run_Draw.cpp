// Run_Draw: view following, the views' pictures with the depth merge, the GUI pass, the cursor
// sprite and the screen fit of a room.
#include "Files/Run/Run_Draw.h"
#include "Files/Background/Background_Services.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Walk.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <climits>
#include <cmath>

float Run_PortScaleX = 1, Run_PortScaleY = 1;

namespace {
constexpr int32_t kViews = 8;
constexpr int32_t kDrawGui = 64;
// Particle depths at or below this mean no system is left.
constexpr double kNoParticles = -1e8;

int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The instance a view follows: an object index gives the first live instance of that object
// or its descendants, an id that instance while it is live.
CInstance* FollowedInstance(int32_t target) {
    if (target < 0) return nullptr;
    if (target >= kFirstInstanceId) {
        CInstance* inst = VM_FindInstance(target);
        return inst && inst->IsLive() ? inst : nullptr;
    }
    CObject* object = VM_FindObject(target);
    if (!object) return nullptr;
    for (auto* node = object->m_recursiveInstances.head; node; node = node->next)
        if (node->data->IsLive()) return node->data;
    return nullptr;
}

// One axis of following: the view's start (xview), its size, border and speed; the target's
// position; the room's size on that axis.
int32_t FollowAxis(int32_t start, int32_t size, int32_t border, int32_t speed, int32_t target, int32_t roomSize) {
    int64_t s = start, t = target;
    int64_t next = s;
    if (2 * int64_t(border) >= size) next = t - size / 2;
    else if (t - border < s) next = t - border;
    else if (t + border > s + size) next = t + border - size;
    next = std::max<int64_t>(next, 0);
    // A view wider than the room ends up showing it from a negative start.
    if (next + size > roomSize) next = int64_t(roomSize) - size;
    if (speed >= 0) next = std::clamp(next, s - speed, s + speed);
    return Clamp32(next);
}

void FollowView(RoomView& view, CInstance* target, const CRoom& room) {
    if (target->boxDirty) target->ComputeBoundingBox();
    int32_t x = Code_RoundDouble(target->x), y = Code_RoundDouble(target->y);
    view.xview = FollowAxis(view.xview, view.wview, view.hborder, view.hspeed, x, room.m_width);
    view.yview = FollowAxis(view.yview, view.hview, view.vborder, view.vspeed, y, room.m_height);
}

// The culling rectangle of a view; a turned view is widened by half the other side each way.
void ViewArea(const RoomView& v, int32_t out[4]) {
    if (std::fabs(v.angle) < 0.001f) {
        out[0] = v.xview, out[1] = v.yview;
        out[2] = Clamp32(int64_t(v.xview) + v.wview), out[3] = Clamp32(int64_t(v.yview) + v.hview);
        return;
    }
    out[0] = Clamp32(int64_t(v.xview) - v.hview / 2);
    out[1] = Clamp32(int64_t(v.yview) - v.wview / 2);
    out[2] = Clamp32(int64_t(v.xview) + v.wview + v.hview / 2);
    out[3] = Clamp32(int64_t(v.yview) + v.hview + v.wview / 2);
}

int32_t FrameOf(float imageIndex) {
    return Code_TruncToInt(std::floor(double(imageIndex)));
}

// The last object whose chain was found to have no Draw event. Only script code can give an
// object a handler or a parent, so the answer holds until an event runs; the room's drawing
// starts without it.
const CObject* g_drawsByDefault = nullptr;

// An instance without a Draw event shows its sprite; the plain draw when nothing transforms
// or tints it.
void DrawInstance(CInstance* inst) {
    if (inst->object && inst->object != g_drawsByDefault) {
        if (inst->object->HasEvent(EVENT_DRAW, 0)) {
            PerformInstanceEvent(inst, inst, EVENT_DRAW, 0);
            g_drawsByDefault = nullptr;
            return;
        }
        g_drawsByDefault = inst->object;
    }
    CSprite* sprite = Sprite_Data(inst->sprite_index);
    if (!sprite) return;
    if (inst->image_xscale == 1 && inst->image_yscale == 1 && inst->image_angle == 0 &&
        (inst->image_blend & 0xFFFFFF) == 0xFFFFFF && inst->image_alpha == 1)
        sprite->Draw(FrameOf(inst->image_index), inst->x, inst->y);
    else
        sprite->DrawExt(FrameOf(inst->image_index), inst->x, inst->y, inst->image_xscale, inst->image_yscale,
                        inst->image_angle, inst->image_blend & 0xFFFFFF, inst->image_alpha);
}

// A tile whose background exists and whose placed rectangle (scales may be negative) meets the
// culling rectangle.
void DrawTile(const RoomTile& t) {
    CBackground* background = Background_Data(t.background);
    if (!background) return;
    float x1 = t.x, x2 = t.x + float(t.width) * t.xscale;
    float y1 = t.y, y2 = t.y + float(t.height) * t.yscale;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int32_t* area = Draw_CurrentViewArea;
    if (x2 < float(area[0]) || x1 > float(area[2]) || y2 < float(area[1]) || y1 > float(area[3])) return;
    background->DrawPart(float(t.left), float(t.top), float(t.width), float(t.height), t.x, t.y, t.xscale, t.yscale,
                         uint32_t(t.blend) & 0xFFFFFF, t.alpha);
}

void DrawItem(const RoomDrawItem& item, void*) {
    if (Graphics_Frame.mode3D) {
        double depth = item.kind == RoomDrawItem::PARTICLES ? item.depth
                       : item.kind == RoomDrawItem::INSTANCE ? double(item.instance->depth)
                                                             : double(item.tile->depth);
        Graphics_SetDepth(float(std::min(depth, 11000.0)));
    }
    switch (item.kind) {
    case RoomDrawItem::PARTICLES: Particles_DrawAtDepth(item.depth); break;
    case RoomDrawItem::INSTANCE: DrawInstance(item.instance); break;
    case RoomDrawItem::TILE: DrawTile(*item.tile); break;
    }
}

void DrawLayers(const CRoom& room, bool foreground, const int32_t rect[4]) {
    for (const RoomBackground* layer : room.m_backgrounds) {
        if (!layer || !layer->visible || bool(layer->foreground) != foreground) continue;
        CBackground* background = Background_Data(layer->index);
        if (!background) continue;
        background->DrawTiled(layer->x, layer->y, layer->xscale, layer->yscale, layer->htiled, layer->vtiled,
                              rect[0], rect[1], float(int64_t(rect[2]) - rect[0]),
                              float(int64_t(rect[3]) - rect[1]), layer->blend & 0xFFFFFF, layer->alpha);
    }
}

void SetCullingRectangle(const int32_t rect[4]) {
    std::copy(rect, rect + 4, Draw_CurrentViewArea);
}

// The viewport and the port rectangle that screen reads are cut to, together.
void SetPort(int32_t x, int32_t y, int32_t width, int32_t height) {
    Graphics_SetViewport(x, y, width, height);
    Draw_CurrentPortRect[0] = x, Draw_CurrentPortRect[1] = y;
    Draw_CurrentPortRect[2] = Clamp32(int64_t(x) + width), Draw_CurrentPortRect[3] = Clamp32(int64_t(y) + height);
}

void DrawCursorSprite() {
    CSprite* sprite = Sprite_Data(RunGlobal.cursorSprite);
    if (!sprite) return;
    int32_t x = 0, y = 0;
    Graphics_WindowToGame(IO_GetMouseX(0), IO_GetMouseY(0), &x, &y);
    sprite->DrawExt(RunGlobal.stepCounter, float(x), float(y), 1, 1, 0, 0xFFFFFF, 1);
}
} // namespace

void Run_MergeByDepth(CRoom* room, void (*draw)(const RoomDrawItem& item, void* context), void* context) {
    int32_t tile = 0;
    // What the walk reads of a hidden instance lies in the line of the record the step's
    // passes share, the depth of a drawn one further on. Stepping over hidden instances it
    // asks for that line alone, and for the depth's once the line shows the instance drawn.
    auto hidden = [](const CInstance* i) { return i->marked || i->deactivated || !i->visible; };
    auto line = [](const CInstance* i) { __builtin_prefetch(&i->marked); };
    auto drawn = [hidden](const CInstance* i) {
        if (!hidden(i)) __builtin_prefetch(&i->depth);
    };
    auto prefetch = [](const CInstance* i) {
        __builtin_prefetch(&i->marked);
        __builtin_prefetch(&i->depth);
    };
    // The instances the step's survey found drawn, while that holds; else the whole list.
    RoomSurvey::Set shown;
    RoomWalkBack walk = Run_Survey.Shown(&room->m_active, &shown)
                            ? RoomWalkBack(&room->m_active, shown, &Instance_DrawFlagChanges, prefetch)
                            : RoomWalkBack(&room->m_active, prefetch);
    double particles = Particles_TopDepth();
    for (;;) {
        // Re-read every time round: a Draw event may add or delete tiles.
        while (tile < room->m_tileCount && !room->m_tiles[tile].visible) ++tile;
        CInstance* inst = walk.BackWhile(line, drawn, hidden);
        bool haveTile = tile < room->m_tileCount, haveParticles = particles > kNoParticles;
        if (!haveTile && !inst && !haveParticles) return;
        double tileDepth = haveTile ? double(room->m_tiles[tile].depth) : 0;
        if (haveParticles && (!inst || particles > double(inst->depth)) && (!haveTile || particles >= tileDepth)) {
            draw({RoomDrawItem::PARTICLES, particles, nullptr, nullptr}, context);
            double next = Particles_NextDepth(particles);
            particles = next < particles ? next : kNoParticles - 1; // a depth must fall, or the walk ends
        } else if (inst && (!haveTile || !(tileDepth > double(inst->depth)))) {
            draw({RoomDrawItem::INSTANCE, 0, inst, nullptr}, context);
            walk.Back();
        } else {
            draw({RoomDrawItem::TILE, 0, nullptr, &room->m_tiles[tile]}, context);
            ++tile;
        }
    }
}

void Room_FitScreenSize() {
    CRoom* room = Run_Room;
    if (!room) return;
    int32_t width = room->m_width, height = room->m_height;
    if (room->m_viewsEnabled) {
        int64_t w = 8, h = 8;
        for (const RoomView* v : room->m_views)
            if (v && v->visible) {
                w = std::max(w, int64_t(v->xport) + v->wport);
                h = std::max(h, int64_t(v->yport) + v->hport);
            }
        width = Clamp32(w), height = Clamp32(h);
    }
    // Without a desktop (no display) there is nothing to limit to.
    if (int32_t w = Display_GetScreenWidth(); w > 0) width = std::min(width, w);
    if (int32_t h = Display_GetScreenHeight(); h > 0) height = std::min(height, h);
    int32_t screenWidth = 0, screenHeight = 0;
    Graphics_GetScreenSize(&screenWidth, &screenHeight);
    if (width != screenWidth || height != screenHeight) Graphics_SetScreenSize(width, height);
    Graphics_GetScreenSize(&screenWidth, &screenHeight);
    const int32_t port[4] = {0, 0, screenWidth, screenHeight};
    std::copy(port, port + 4, Draw_CurrentPortRect);
}

void Run_UpdateViews() {
    CRoom* room = Run_Room;
    if (!room) return;
    if (!room->m_viewsEnabled) {
        for (int32_t n = 0; n < kViews; ++n) Graphics_ClearViewMapping(n);
        return;
    }
    for (RoomView* v : room->m_views) {
        if (!v || !v->visible || v->object < 0) continue;
        if (CInstance* target = FollowedInstance(v->object)) FollowView(*v, target, *room);
    }
    int64_t left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int32_t n = 0; n < kViews; ++n) {
        Graphics_ClearViewMapping(n);
        const RoomView* v = room->m_views[n];
        if (!v || !v->visible) continue;
        Graphics_SetViewMapping(n, v->xport, v->yport, v->wport, v->hport, v->xview, v->yview, v->wview, v->hview,
                                v->angle, v->surfaceId);
        left = std::min<int64_t>(left, v->xport);
        top = std::min<int64_t>(top, v->yport);
        right = std::max(right, int64_t(v->xport) + v->wport);
        bottom = std::max(bottom, int64_t(v->yport) + v->hport);
    }
    int32_t screenWidth = 0, screenHeight = 0;
    Graphics_GetScreenSize(&screenWidth, &screenHeight);
    // Ports that span nothing (none visible, or all of no size) leave the screen unscaled.
    Run_PortScaleX = right > left ? float(screenWidth) / float(right - left) : 1.0f;
    Run_PortScaleY = bottom > top ? float(screenHeight) / float(bottom - top) : 1.0f;
    Graphics_SetPortScale(Run_PortScaleX, Run_PortScaleY);
}

void Run_DrawRoom(const int32_t rect[4]) {
    CRoom* room = Run_Room;
    if (!room) return;
    SetCullingRectangle(rect);
    g_drawsByDefault = nullptr;
    Graphics_ClearDepthStencil();
    if (room->m_showColour) Graphics_DrawClear(0xFF000000u | (room->m_colour & 0xFFFFFF));
    Graphics_SetDepth(12000);
    DrawLayers(*room, false, rect);
    Run_MergeByDepth(room, DrawItem, nullptr);
    Graphics_SetDepth(-12000);
    DrawLayers(*room, true, rect);
    Graphics_SetDepth(-13000);
}

void Run_DrawGui(const int32_t rect[4]) {
    CRoom* room = Run_Room;
    if (!room) return;
    SetCullingRectangle(rect);
    // Most games draw nothing there: then no instance needs a look.
    if (!ObjectLists_MayHandle(EVENT_DRAW, kDrawGui)) return;
    for (CInstance* inst = room->m_active.last; inst; inst = inst->prev)
        if (inst->IsLive() && inst->visible && inst->object && inst->object->HasEvent(EVENT_DRAW, kDrawGui))
            PerformInstanceEvent(inst, inst, EVENT_DRAW, kDrawGui);
}

void Run_DrawViews() {
    CRoom* room = Run_Room;
    if (!room) return;
    Run_UpdateViews();
    room->SortTiles();
    int32_t screenWidth = 0, screenHeight = 0;
    Graphics_GetScreenSize(&screenWidth, &screenHeight);
    if (room->m_viewsEnabled) {
        Graphics_DrawClear(0xFF000000u | uint32_t(Graphics_GetWindowColour()));
        for (int32_t n = 0; n < kViews; ++n) {
            const RoomView* v = room->m_views[n];
            if (!v || !v->visible) continue;
            RunGlobal.currentView = n;
            float sx = Run_PortScaleX, sy = Run_PortScaleY;
            // A view with a surface draws into it, port for pixel.
            bool onSurface = v->surfaceId != -1 && Surface_Exists(v->surfaceId);
            if (onSurface) {
                Graphics_FlushBatch();
                RenderTarget_Push();
                RenderTarget_Set(0, Texture_GetDeviceTexture(Surface_GetTexture(v->surfaceId)));
                sx = sy = 1;
            }
            Graphics_SetViewProjection(v->xview, v->yview, v->wview, v->hview, v->angle);
            SetPort(Code_TruncToInt(double(float(v->xport) * sx)), Code_TruncToInt(double(float(v->yport) * sy)),
                    Code_TruncToInt(double(float(v->wport) * sx)), Code_TruncToInt(double(float(v->hport) * sy)));
            int32_t area[4];
            ViewArea(*v, area);
            Run_DrawRoom(area);
            // The view's events may have turned the room's views off or changed this one; what
            // was pushed is popped all the same.
            if (onSurface) RenderTarget_Pop();
        }
        Graphics_FlushBatch();
        SetPort(0, 0, screenWidth, screenHeight);
        Graphics_SetViewProjection(0, 0, float(screenWidth), float(screenHeight), 0);
        const int32_t screen[4] = {0, 0, screenWidth, screenHeight};
        SetCullingRectangle(screen);
    } else {
        RunGlobal.currentView = 0;
        Graphics_FlushBatch();
        SetPort(0, 0, screenWidth, screenHeight);
        Graphics_SetViewProjection(0, 0, float(room->m_width), float(room->m_height), 0);
        const int32_t whole[4] = {0, 0, room->m_width, room->m_height};
        Run_DrawRoom(whole);
    }
    // The GUI layer: never in 3-D, in the GUI size's coordinates (the screen's where unset).
    bool was3D = Graphics_Frame.mode3D;
    Graphics_Set3DMode(false);
    int32_t guiWidth = Platform_GuiWidth < 0 ? screenWidth : Platform_GuiWidth;
    int32_t guiHeight = Platform_GuiHeight < 0 ? screenHeight : Platform_GuiHeight;
    SetPort(0, 0, screenWidth, screenHeight);
    Graphics_SetViewProjection(0, 0, float(guiWidth), float(guiHeight), 0);
    const int32_t gui[4] = {0, 0, guiWidth, guiHeight};
    Run_DrawGui(gui);
    DrawCursorSprite();
    Graphics_Set3DMode(was3D);
    RunGlobal.currentView = 0;
}

GraphicsViewInfo Run_ViewInfo() {
    GraphicsViewInfo info;
    const CRoom* room = Run_Room;
    if (!room) return info;
    info.roomCurrent = true;
    info.roomWidth = room->m_width, info.roomHeight = room->m_height;
    info.viewsEnabled = room->m_viewsEnabled != 0;
    if (const RoomView* v = room->m_views[0]) {
        info.view0Visible = v->visible != 0;
        info.portWidth = v->wport, info.portHeight = v->hport;
        info.viewWidth = v->wview, info.viewHeight = v->hview;
    }
    return info;
}
