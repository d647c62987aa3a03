// Room_Serialise: a room's record in a game save: settings, layers, views, tiles and both
// instance lists. A save file is outside input: every count is checked against the bytes left.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Math.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

namespace {
constexpr int32_t S = BUFFER_S32, U = BUFFER_U32, F = BUFFER_F32;

void Put(IBuffer* b, int32_t type, double d) {
    ScriptValue v{};
    v.real = d;
    b->Write(type, &v);
}

struct Reader {
    IBuffer* b;
    bool ok = true;
    double Real(int32_t type) {
        if (!ok || b->Remaining() < Buffer_SizeOf(type)) {
            ok = false;
            return 0;
        }
        ScriptValue v{};
        b->Read(type, &v);
        return v.real;
    }
    int32_t Int() { return Code_TruncToInt(Real(S)); }
    uint8_t Flag() { return Real(S) != 0 ? 1 : 0; }
    float Float() { return float(Real(F)); }
    // A new copy of the text; false at the end of the buffer.
    char* Text() {
        if (!ok || b->Remaining() < 1) {
            ok = false;
            return nullptr;
        }
        return b->ReadString();
    }
    // A count that cannot be negative and whose records, each at least `each` bytes, fit.
    int32_t Count(int32_t each) {
        int32_t n = Int();
        if (n < 0 || int64_t(n) * each > b->Remaining()) ok = false;
        return ok ? n : 0;
    }
};

constexpr int32_t kTileBytes = 15 * 4;
// The fixed fields at the head of an instance record come to well over this.
constexpr int32_t kInstanceBytesAtLeast = 16;
} // namespace

void CRoom::Serialise(IBuffer* b) {
    if (m_world) Code_Error_ShowRuntime("ERROR: game_save unavailable for rooms using physics", true);
    b->WriteString(m_caption);
    for (int32_t v : {m_width, m_height, m_speed, int32_t(m_persistent)})
        Put(b, S, v);
    Put(b, U, m_colour);
    Put(b, S, m_showColour);
    b->WriteString(m_codeText);
    for (const RoomBackground* l : m_backgrounds) {
        Put(b, S, l->visible);
        Put(b, S, l->foreground);
        Put(b, S, l->index);
        Put(b, F, l->x);
        Put(b, F, l->y);
        Put(b, S, l->htiled);
        Put(b, S, l->vtiled);
        for (float f : {l->hspeed, l->vspeed, l->xscale, l->yscale})
            Put(b, F, f);
        Put(b, S, int32_t(l->blend));
        Put(b, F, l->alpha);
    }
    Put(b, S, m_viewsEnabled);
    for (const RoomView* v : m_views) {
        for (int32_t i : {int32_t(v->visible), v->xview, v->yview, v->wview, v->hview, v->xport, v->yport, v->wport,
                          v->hport})
            Put(b, S, i);
        Put(b, F, v->angle);
        for (int32_t i : {v->hborder, v->vborder, v->hspeed, v->vspeed, v->object, v->surfaceId})
            Put(b, S, i);
    }
    Put(b, S, m_tileCount);
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const RoomTile& t = m_tiles[i];
        Put(b, F, t.x);
        Put(b, F, t.y);
        for (int32_t v : {t.background, t.left, t.top, t.width, t.height})
            Put(b, S, v);
        Put(b, F, t.depth);
        Put(b, S, t.id);
        Put(b, F, t.xscale);
        Put(b, F, t.yscale);
        Put(b, S, t.blend);
        Put(b, F, t.alpha);
        Put(b, S, t.visible);
    }
    Put(b, S, m_active.count);
    for (CInstance* inst = m_active.first; inst; inst = inst->next)
        inst->Serialise(b);
    Put(b, S, m_deactivated.count);
    for (CInstance* inst = m_deactivated.first; inst; inst = inst->next)
        inst->Serialise(b);
}

bool CRoom::Deserialise(IBuffer* b) {
    Reader r{b};
    char* caption = r.Text();
    MemoryManager_Free(m_caption);
    m_caption = caption;
    m_width = r.Int();
    m_height = r.Int();
    m_speed = r.Int();
    m_persistent = r.Flag();
    m_colour = uint32_t(r.Real(U));
    m_showColour = r.Flag();
    char* code = r.Text();
    MemoryManager_Free(m_codeText);
    m_codeText = code;
    for (RoomBackground* l : m_backgrounds) {
        l->visible = r.Flag();
        l->foreground = r.Flag();
        l->index = r.Int();
        l->x = r.Float();
        l->y = r.Float();
        l->htiled = r.Flag();
        l->vtiled = r.Flag();
        for (float* f : {&l->hspeed, &l->vspeed, &l->xscale, &l->yscale})
            *f = r.Float();
        l->blend = uint32_t(r.Int());
        l->alpha = r.Float();
    }
    m_viewsEnabled = r.Flag();
    for (RoomView* v : m_views) {
        v->visible = r.Flag();
        for (int32_t* i : {&v->xview, &v->yview, &v->wview, &v->hview, &v->xport, &v->yport, &v->wport, &v->hport})
            *i = r.Int();
        v->angle = r.Float();
        for (int32_t* i : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->object, &v->surfaceId})
            *i = r.Int();
    }
    int32_t tiles = r.Count(kTileBytes);
    if (!r.ok) return false;
    if (tiles > m_tileCapacity) {
        m_tileCapacity = tiles;
        MemoryManager_ReAllocField((void**)&m_tiles, MemoryManager_ArraySize(size_t(tiles), sizeof(RoomTile)),
                                   __FILE__, __LINE__);
    }
    for (int32_t i = 0; i < tiles; ++i) {
        RoomTile t{};
        t.x = r.Float();
        t.y = r.Float();
        for (int32_t* v : {&t.background, &t.left, &t.top, &t.width, &t.height})
            *v = r.Int();
        t.depth = r.Float();
        int32_t id = r.Int();
        t.xscale = r.Float();
        t.yscale = r.Float();
        t.blend = r.Int();
        t.alpha = r.Float();
        t.visible = r.Flag();
        if (!r.ok) return false;
        // The stored id, and the counter as it was: the save restores the counter itself.
        m_tiles[AddTile(t)].id = id;
        Tile_SetIdCounter(Tile_GetIdCounter() - 1);
    }
    for (int list = 0; list < 2; ++list) {
        int32_t count = r.Count(kInstanceBytesAtLeast);
        if (!r.ok) return false;
        for (int32_t i = 0; i < count; ++i) {
            auto* inst = new CInstance(0, 0, 0, 0, false);
            if (!inst->Deserialise(b)) {
                delete inst;
                return false;
            }
            if (list == 0) {
                m_active.InsertByDepth(inst);
            } else {
                inst->prev = m_deactivated.last;
                inst->next = nullptr;
                (m_deactivated.last ? m_deactivated.last->next : m_deactivated.first) = inst;
                m_deactivated.last = inst;
                ++m_deactivated.count;
            }
            InstancesById.Insert(inst->id, inst);
        }
    }
    return r.ok;
}
