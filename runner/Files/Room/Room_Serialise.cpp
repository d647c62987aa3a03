// Room_Serialise: a room's record in a game save (settings, layers, views, tiles and both
// instance lists) and the rooms block of a save (every live room with the id counters). A save
// file is outside input: every count is checked against the bytes left.
#include "Files/Buffer/IBuffer.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Math.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Draw.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <unordered_set>

namespace {
// Short names for the value kinds that Buffer_Put writes and the reader reads: signed 32-bit,
// unsigned 32-bit and 32-bit float.
constexpr int32_t S = BUFFER_S32, U = BUFFER_U32, F = BUFFER_F32;

// The per-tile byte figure that the reader's Count uses to check a saved tile count against the
// bytes left in the buffer.
constexpr int32_t kTileBytes = 15 * 4;
// The fixed fields at the head of an instance record come to well over this.
constexpr int32_t kInstanceBytesAtLeast = 16;
} // namespace

// Writes fields in exactly the order that Deserialise reads them, so the two must change together.
// The background layers and views carry no count: both sides walk the room's fixed m_backgrounds
// and m_views arrays.
void CRoom::Serialise(IBuffer* b) {
    // A room with a physics world reports a runtime error here, because the world's state has no
    // place in the record.
    if (m_world) Code_Error_ShowRuntime("ERROR: game_save unavailable for rooms using physics", true);
    b->WriteString(m_caption);
    // m_persistent goes out as a full signed int, but Deserialise reads it back with Flag.
    for (int32_t v : {m_width, m_height, m_speed, int32_t(m_persistent)})
        Buffer_Put(b, S, v);
    Buffer_Put(b, U, m_colour);
    Buffer_Put(b, S, m_showColour);
    b->WriteString(m_codeText);
    for (const RoomBackground* l : m_backgrounds) {
        Buffer_Put(b, S, l->visible);
        Buffer_Put(b, S, l->foreground);
        Buffer_Put(b, S, l->index);
        Buffer_Put(b, F, l->x);
        Buffer_Put(b, F, l->y);
        Buffer_Put(b, S, l->htiled);
        Buffer_Put(b, S, l->vtiled);
        for (float f : {l->hspeed, l->vspeed, l->xscale, l->yscale})
            Buffer_Put(b, F, f);
        Buffer_Put(b, S, int32_t(l->blend));
        Buffer_Put(b, F, l->alpha);
    }
    Buffer_Put(b, S, m_viewsEnabled);
    for (const RoomView* v : m_views) {
        for (int32_t i : {int32_t(v->visible), v->xview, v->yview, v->wview, v->hview, v->xport, v->yport, v->wport,
                          v->hport})
            Buffer_Put(b, S, i);
        Buffer_Put(b, F, v->angle);
        for (int32_t i : {v->hborder, v->vborder, v->hspeed, v->vspeed, v->object, v->surfaceId})
            Buffer_Put(b, S, i);
    }
    // The tile count comes first so that the reader can check it against the bytes left before it
    // reads any tile.
    Buffer_Put(b, S, m_tileCount);
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const RoomTile& t = m_tiles[i];
        Buffer_Put(b, F, t.x);
        Buffer_Put(b, F, t.y);
        for (int32_t v : {t.background, t.left, t.top, t.width, t.height})
            Buffer_Put(b, S, v);
        Buffer_Put(b, F, t.depth);
        Buffer_Put(b, S, t.id);
        Buffer_Put(b, F, t.xscale);
        Buffer_Put(b, F, t.yscale);
        Buffer_Put(b, S, t.blend);
        Buffer_Put(b, F, t.alpha);
        Buffer_Put(b, S, t.visible);
    }
    // The count written must equal the number of nodes in the list, because the reader makes
    // exactly that many instances.
    Buffer_Put(b, S, m_active.count);
    for (CInstance* inst = m_active.first; inst; inst = inst->next)
        inst->Serialise(b);
    Buffer_Put(b, S, m_deactivated.count);
    for (CInstance* inst = m_deactivated.first; inst; inst = inst->next)
        inst->Serialise(b);
}

bool CRoom::Deserialise(IBuffer* b) {
    IBufferReader r{b};
    // The new caption is read before the old one is freed, so the room never holds a freed pointer
    // in m_caption.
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
    // Nothing before this point stops on a short buffer; this is the first check of r.ok, and it
    // also covers every field above.
    int32_t tiles = r.Count(kTileBytes);
    if (!r.ok) return false;
    // Capacity only grows here. AddTile appends after any tiles the room already holds.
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
        // Each tile is checked before it is added, so a truncated record never reaches the array.
        if (!r.ok) return false;
        // The stored id, and the counter as it was: the save restores the counter itself.
        m_tiles[AddTile(t)].id = id;
        // AddTile has pre-incremented the shared tile counter. Stepping it back by one leaves the
        // counter as it was before this tile, whatever id the save stored.
        Tile_SetIdCounter(Tile_GetIdCounter() - 1);
    }
    // The first pass fills the active list and the second fills the deactivated list, matching the
    // two counts and lists that Serialise writes.
    for (int list = 0; list < 2; ++list) {
        int32_t count = r.Count(kInstanceBytesAtLeast);
        if (!r.ok) return false;
        for (int32_t i = 0; i < count; ++i) {
            // A blank instance that reads its own record from b. It shares b's position with the
            // reader r, so the next read follows straight after it.
            auto* inst = new CInstance(0, 0, 0, 0, false);
            if (!inst->Deserialise(b)) {
                delete inst;
                return false;
            }
            // Active instances are placed in depth order. Deactivated ones keep their saved order.
            if (list == 0)
                m_active.InsertByDepth(inst);
            else
                m_deactivated.Append(inst);
        }
    }
    return r.ok;
}

namespace {
// A room read from a save that the game did not take: its instances were never entered in the
// instance table, so they go without touching it (another instance may hold the same id there).
void Discard(CRoom* room) {
    for (InstanceList* list : {&room->m_active, &room->m_deactivated}) {
        for (CInstance* inst = list->first; inst;) {
            CInstance* next = inst->next;
            delete inst;
            inst = next;
        }
        // After the deletes, the list is told to drop its links, so it no longer points at freed
        // instances when the room itself is deleted.
        list->Forget();
    }
    delete room;
}
} // namespace

void Room_SaveAll(IBuffer* b) {
    // Room_ReadAll reads these in this order: slot count, instance id counter, tile id counter,
    // then one present flag and record per slot.
    Buffer_Put(b, S, int32_t(LiveRoomTable.size()));
    Buffer_Put(b, S, Instance_GetIdCounter());
    Buffer_Put(b, S, Tile_GetIdCounter());
    for (CRoom* room : LiveRoomTable) {
        Buffer_Put(b, S, room ? 1 : 0);
        if (room) room->Serialise(b);
    }
}

bool Room_ReadAll(IBuffer* b, SavedRooms* out) {
    // Releases rooms and clears highestId left from any earlier read, so each call starts empty.
    Room_DropAll(out);
    IBufferReader r{b};
    int32_t count = r.Count(4); // each slot at least its present flag
    out->instanceCounter = r.Int();
    out->tileCounter = r.Int();
    if (!r.ok) return false;
    // Every slot starts null. Absent slots, and slots after a failed read, stay null.
    out->rooms.assign(size_t(count), nullptr);
    std::unordered_set<int32_t> ids;
    for (CRoom*& slot : out->rooms) {
        int32_t present = r.Int();
        // A short buffer stops the loop. The rooms read so far are released at the end.
        if (!r.ok) break;
        if (!present) continue;
        slot = new CRoom;
        // On failure the partly read room is still in its slot, so the Room_DropAll below frees it
        // together with the others.
        if (!slot->Deserialise(b)) {
            r.ok = false;
            break;
        }
        // Two instances of one id would leave the table pointing at a deleted one.
        for (InstanceList* list : {&slot->m_active, &slot->m_deactivated})
            for (CInstance* inst = list->first; inst && r.ok; inst = inst->next) {
                // The set spans every room in the save, so an id repeated in two different rooms
                // is refused too.
                if (!ids.insert(inst->id).second) r.ok = false;
                // The largest id read from the save is kept, so that Room_TakeAll can move the
                // instance counter past every loaded instance.
                out->highestId = std::max(out->highestId, inst->id);
            }
        if (!r.ok) break;
    }
    if (!r.ok) Room_DropAll(out);
    return r.ok;
}

void Room_TakeAll(SavedRooms* saved, int32_t current) {
    // The current room's instances are in the instance table, so they are cleared through the room
    // before the room is deleted.
    if (Run_Room) {
        Run_Room->ClearActiveInstances();
        Run_Room->ClearDeactivatedInstances();
    }
    // No current room while the old rooms are deleted, so nothing points at a freed room.
    SetCurrentRoom(nullptr);
    // This deletes every old live room, including the one that was current.
    for (CRoom* room : LiveRoomTable)
        delete room;
    // After the swap, saved->rooms holds the old, already deleted pointers. Clearing it keeps a
    // later Room_DropAll from freeing them a second time.
    LiveRoomTable.swap(saved->rooms);
    saved->rooms.clear();
    for (size_t i = 0; i < LiveRoomTable.size(); ++i) {
        CRoom* room = LiveRoomTable[i];
        if (!room) continue;
        // Only the room that becomes current has its instances, from both lists, entered in
        // InstancesById.
        if (int32_t(i) == current) {
            for (InstanceList* list : {&room->m_active, &room->m_deactivated})
                for (CInstance* inst = list->first; inst; inst = inst->next)
                    InstancesById.Insert(inst);
        } else {
            // As a room that was left: its instances wait outside the object lists.
            for (CInstance* inst = room->m_active.first; inst; inst = inst->next)
                if (inst->object) inst->object->RemoveInstance(inst);
        }
    }
    // New instances never take an id that a loaded one holds.
    Instance_SetIdCounter(std::max(saved->instanceCounter, saved->highestId));
    // Restored as saved. Deserialise left the counter unchanged for each loaded tile.
    Tile_SetIdCounter(saved->tileCounter);
    // When current is negative or past the table, the game is left with no current room.
    if (current >= 0 && size_t(current) < LiveRoomTable.size()) SetCurrentRoom(LiveRoomTable[size_t(current)]);
    // Runs after the current room is set, so it sees the loaded room's settings.
    Room_FitScreenSize();
}

void Room_DropAll(SavedRooms* saved) {
    for (CRoom* room : saved->rooms)
        if (room) Discard(room);
    saved->rooms.clear();
    // Only highestId is reset. The two saved counters keep whatever was last read.
    saved->highestId = 0;
}
