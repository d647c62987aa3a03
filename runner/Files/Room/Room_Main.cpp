// Room_Main: CRoom, its ROOM entry reader, run-time rooms and the room's instance lists.
#include "Files/Room/Room_Main.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Base/Runner_Format.h"
#include "Platform/MemoryManager.h"

#include <cstring>

// Not owned here: Room_Free sets it to null before it deletes the registry rooms it may point at.
CRoom* Run_Room = nullptr;

namespace {
// Copies text into *block, reusing the block when it is large enough; null frees it.
void SetText(char** block, const char* text) {
    if (!text) {
        MemoryManager_Free(*block);
        *block = nullptr;
        return;
    }
    // The size counts the terminator, so "abc" needs 4 bytes.
    uint32_t need = uint32_t(std::strlen(text)) + 1;
    // A block at least as large as needed is kept, so a shorter text reuses the larger block
    // rather than shrinking it.
    if (!*block || MemoryManager_GetSize(*block) < need) {
        MemoryManager_Free(*block);
        *block = (char*)MM_ALLOC(need, false);
    }
    // The copy includes the terminator.
    std::memcpy(*block, text, need);
}

// A counted offset list of records of recordSize bytes: *count and the record offsets, every
// record inside the file. A list offset of 0 is no list.
bool ReadList(uint32_t list, const ResourceBlock& block, uint32_t recordSize, const char* what,
              std::vector<uint32_t>& records) {
    // Cleared first, so a refused or absent list leaves no offsets from an earlier call.
    records.clear();
    if (list == 0) return true;
    // The count word itself must lie inside the file before it is read.
    if (!block.Holds(list, 4)) return Resource_Refuse("a room's %s list lies outside the file", what);
    uint32_t count = ReadU32(block.base + list);
    // The product is taken in 64 bits so a huge count cannot wrap; the space left after the count
    // word is size - list - 4, e.g. size 100 and list 88 leave 8 bytes, room for at most 2
    // offsets.
    if (uint64_t(count) * 4 > uint64_t(block.size) - list - 4)
        return Resource_Refuse("a room's %s list of %u entries runs past the end", what, count);
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t r = ReadU32(block.base + list + 4 + 4 * i);
        // A record offset of 0 is kept unchecked as an empty slot; the readers test for it.
        if (r != 0 && !block.Holds(r, recordSize))
            return Resource_Refuse("a room's %s record at %u lies outside the file", what, r);
        records.push_back(r);
    }
    return true;
}


// Each instance leaves the id table and the list before it is deleted, and its successor is taken
// first because deletion frees the node.
void DestroyList(InstanceList& list) {
    for (CInstance* inst = list.first; inst;) {
        CInstance* next = inst->next;
        InstancesById.Remove(inst);
        list.Remove(inst);
        delete inst;
        inst = next;
    }
    list.Forget();
}
} // namespace

// Rooms are allocated and freed through the memory manager, paired with the operator delete below.
void* CRoom::operator new(size_t size) { return MM_ALLOC(uint32_t(size), true); }
void CRoom::operator delete(void* p) { MemoryManager_Free(p); }

// The layer and view objects are made once and live as long as the room; Reset overwrites their
// contents, never these pointers.
CRoom::CRoom() {
    for (auto& b : m_backgrounds)
        b = new RoomBackground;
    for (auto& v : m_views)
        v = new RoomView;
    Reset();
}

CRoom::~CRoom() {
    // The world first: it takes its bodies out of the instances, which then go with Reset.
    Physics_DestroyWorld(m_world);
    m_world = nullptr;
    // Caption and code text are freed and nulled here so Reset's SetCaption(nullptr) and
    // SetCode(nullptr) find nothing left to free.
    MemoryManager_Free(m_caption);
    m_caption = nullptr;
    MemoryManager_Free(m_codeText);
    m_codeText = nullptr;
    Reset();
    for (auto& b : m_backgrounds)
        delete b;
    for (auto& v : m_views)
        delete v;
    // The name goes last because Reset never touches it.
    MemoryManager_Free(m_name);
}

void CRoom::Reset() {
    // The resource is only dropped, not freed: the registry owns it.
    m_resource = nullptr;
    SetCaption(nullptr);
    m_width = 640;
    m_height = 480;
    m_speed = 30;
    m_persistent = 0;
    m_colour = 0xC0C0C0;
    m_showColour = 1;
    SetCode(nullptr);
    m_physicsWorld = 0;
    for (auto* b : m_backgrounds)
        *b = RoomBackground{};
    m_viewsEnabled = 0;
    for (auto* v : m_views) {
        // The surface id is carried over the reset, so a view with surface 5 still has surface 5
        // afterwards.
        int32_t surface = v->surfaceId;
        *v = RoomView{};
        v->surfaceId = surface;
    }
    ClearActiveInstances();
    ClearDeactivatedInstances();
    // Shrinking releases the vector's memory, not just its contents.
    m_newInstanceIds.clear();
    m_newInstanceIds.shrink_to_fit();
    FreeTiles();
    m_lastTile = -1;
}

void CRoom::SetCaption(const char* text) { SetText(&m_caption, text); }
void CRoom::SetCode(const char* text) { SetText(&m_codeText, text); }
void CRoom::SetName(const char* text) { SetText(&m_name, text); }

// Every check (fixed part, name and caption offsets, the four lists, code texts) runs before
// Reset, so a refused entry changes nothing in the room.
bool CRoom::LoadFromResource(uint32_t entry, const ResourceBlock& block, int32_t version) {
    const uint32_t fixed = Runner_RoomFixedSize(version);
    if (!block.Holds(entry, fixed)) return Resource_Refuse("a room entry at %u runs past the end", entry);
    const uint8_t* e = block.base + entry;
    uint32_t name = ReadU32(e + kRoomName), caption = ReadU32(e + kRoomCaption);
    if (!FixupOffset(name, block, "room name") || !FixupOffset(caption, block, "room caption")) return false;
    std::vector<uint32_t> backgrounds, views, instances, tiles;
    if (!ReadList(ReadU32(e + kRoomBackgroundList), block, kRoomBackgroundSize, "background", backgrounds) ||
        !ReadList(ReadU32(e + kRoomViewList), block, kRoomViewSize, "view", views) ||
        !ReadList(ReadU32(e + kRoomInstanceList), block, kRoomInstanceSize, "instance", instances) ||
        !ReadList(ReadU32(e + kRoomTileList), block, kRoomTileSize, "tile", tiles))
        return false;
    // With compiled code the code words are handed to CCode as numbers; otherwise they are text
    // offsets that must be fixed up and checked.
    bool compiled = Runner_HasCompiledCode();
    int32_t codeWord = ReadS32(e + kRoomCode);
    // Without compiled code the word is a text offset; -1 (none, as with compiled code) and
    // 0 are no text.
    auto textWord = [&](int32_t word, const char* what) {
        return word == -1 || FixupOffset(uint32_t(word), block, what);
    };
    if (!compiled && !textWord(codeWord, "room creation code")) return false;
    // Empty instance slots (offset 0) have no code word to check.
    for (uint32_t r : instances)
        if (r && !compiled && !textWord(ReadS32(block.base + r + kRoomInstanceCode), "instance creation code")) return false;

    Reset();
    // The resource is recorded in the registry's resource list and freed from there, never by the
    // room.
    auto* res = Room_NewResource();
    m_resource = res;
    // A missing name becomes an empty string, so m_name is never null after a load.
    SetName(block.Text(name) ? block.Text(name) : "");
    SetCaption(block.Text(caption));
    m_width = ReadS32(e + kRoomWidth);
    m_height = ReadS32(e + kRoomHeight);
    m_speed = ReadS32(e + kRoomSpeed);
    m_persistent = ReadS32(e + kRoomPersistent) != 0;
    m_colour = ReadU32(e + kRoomColour);
    m_showColour = ReadS32(e + kRoomShowColour) != 0;
    if (compiled) {
        SetCode("");
        // A code word of -1 means no creation code, and nothing is added to owned.
        res->code = codeWord == -1 ? nullptr : new CCode(codeWord, false);
        if (res->code) res->owned.push_back(res->code);
    } else {
        const char* text = codeWord == -1 ? nullptr : block.Text(uint32_t(codeWord));
        SetCode(text ? text : "");
        // Without compiled code a CCode is always made, even for no text, so Room_Prepare can
        // compile it before the room is entered.
        res->code = new CCode(text ? text : "", false); // the text lives in the file
        res->owned.push_back(res->code);
    }
    // The room's code object is the resource's and is freed with it.
    m_code = res->code;
    m_viewsEnabled = ReadS32(e + kRoomViewsEnabled) != 0;
    m_physicsWorld = 0;
    // Older formats have no physics fields; with m_physicsWorld 0 no world is made, and gravity
    // and scale keep their previous values.
    if (version >= 6) {
        m_physicsWorld = ReadS32(e + kRoomPhysicsWorld) != 0;
        // Truncated; a real that fits no integer (NaN, infinite, too large) gives -2147483648.
        m_gravityX = Code_TruncToInt(ReadF32(e + kRoomGravityX));
        m_gravityY = Code_TruncToInt(ReadF32(e + kRoomGravityY));
        m_scale = ReadF32(e + kRoomPhysicsScale);
    }
    Physics_DestroyWorld(m_world);
    // Any earlier world was destroyed above; the new one takes the room speed along with scale and
    // gravity.
    m_world = m_physicsWorld ? Physics_CreateWorld(m_scale, m_speed, m_gravityX, m_gravityY) : nullptr;
    // n advances with i, so an empty slot still uses up a layer: a list of [a, 0, b] fills layers
    // 0 and 2 and leaves layer 1 at its defaults; entries past the eighth are ignored.
    for (size_t i = 0, n = 0; i < backgrounds.size() && n < 8; ++i, ++n) {
        if (!backgrounds[i]) continue;
        const uint8_t* r = block.base + backgrounds[i];
        RoomBackground& b = *m_backgrounds[n];
        b.visible = ReadS32(r) != 0;
        b.foreground = ReadS32(r + 4) != 0;
        b.index = ReadS32(r + 8);
        b.x = float(ReadS32(r + 12));
        b.y = float(ReadS32(r + 16));
        b.htiled = ReadS32(r + 20) != 0;
        b.vtiled = ReadS32(r + 24) != 0;
        b.hspeed = float(ReadS32(r + 28));
        b.vspeed = float(ReadS32(r + 32));
        // Blend and alpha are not in the file's record, so each loaded layer is white and opaque.
        b.blend = 0xFFFFFF;
        b.alpha = 1;
    }
    for (size_t i = 0, n = 0; i < views.size() && n < 8; ++i, ++n) {
        if (!views[i]) continue;
        const uint8_t* r = block.base + views[i];
        RoomView& v = *m_views[n];
        v.visible = ReadS32(r) != 0;
        // The pointer order is the order of the words after visible, four bytes apart from r + 4.
        int32_t* fields[] = {&v.xview,   &v.yview,   &v.wview,  &v.hview,  &v.xport,  &v.yport, &v.wport,
                             &v.hport,   &v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object};
        for (size_t f = 0; f < kRoomViewFields; ++f)
            *fields[f] = ReadS32(r + 4 + 4 * f);
        v.angle = 0;
    }
    // This tells an entry with an empty list apart from one with no list at all.
    res->hasInstanceList = ReadU32(e + kRoomInstanceList) != 0;
    for (uint32_t o : instances) {
        RoomInstanceRecord rec;
        // Empty slots are kept as absent records so positions match the file's list; Room_Prepare
        // numbers its instance labels by these positions.
        if (o) {
            const uint8_t* r = block.base + o;
            rec.x = ReadS32(r + kRoomInstanceX);
            rec.y = ReadS32(r + kRoomInstanceY);
            rec.object = ReadS32(r + kRoomInstanceObject);
            rec.id = ReadS32(r + kRoomInstanceId);
            int32_t code = ReadS32(r + kRoomInstanceCode);
            if (compiled)
                rec.code = code == -1 ? nullptr : new CCode(code, false);
            else {
                const char* text = code == -1 ? nullptr : block.Text(uint32_t(code));
                rec.code = new CCode(text ? text : "", false);
            }
            // Every code object made here is listed in owned, so it is freed with the resource.
            if (rec.code) res->owned.push_back(rec.code);
            rec.xscale = ReadF32(r + kRoomInstanceXScale);
            rec.yscale = ReadF32(r + kRoomInstanceYScale);
            rec.colour = ReadU32(r + kRoomInstanceColour);
            rec.rotation = ReadF32(r + kRoomInstanceRotation);
        } else
            rec.present = false;
        res->instances.push_back(rec);
    }
    res->hasTileList = ReadU32(e + kRoomTileList) != 0;
    for (uint32_t o : tiles) {
        RoomTileRecord rec;
        if (o) {
            const uint8_t* r = block.base + o;
            // These nine words are read in this order from the start of the record, four bytes
            // apart.
            int32_t* fields[] = {&rec.x,     &rec.y,      &rec.background, &rec.left, &rec.top,
                                 &rec.width, &rec.height, &rec.depth,      &rec.id};
            for (size_t f = 0; f < kRoomTileFields; ++f)
                *fields[f] = ReadS32(r + 4 * f);
            rec.xscale = ReadF32(r + kRoomTileXScale);
            rec.yscale = ReadF32(r + kRoomTileYScale);
            rec.colour = ReadU32(r + kRoomTileColour);
        } else
            rec.present = false;
        res->tiles.push_back(rec);
    }
    // A registry room keeps no tile array: its tiles are made from the records on entry.
    return true;
}

// Reset runs first, so a null source leaves a reset room; the code object and the resource are
// shared with the source, not copied.
void CRoom::CreateFrom(const CRoom* src, bool create) {
    Reset();
    if (!src) return;
    SetCaption(src->m_caption);
    m_width = src->m_width;
    m_height = src->m_height;
    m_speed = src->m_speed;
    m_persistent = src->m_persistent;
    m_colour = src->m_colour;
    m_showColour = src->m_showColour;
    SetCode(src->m_codeText);
    m_code = src->m_code;
    m_physicsWorld = src->m_physicsWorld;
    m_gravityX = src->m_gravityX;
    m_gravityY = src->m_gravityY;
    m_scale = src->m_scale;
    Physics_DestroyWorld(m_world);
    // The world is copied rather than shared, since each room owns and destroys its own.
    m_world = src->m_world ? Physics_CopyWorld(src->m_world) : nullptr;
    // All eight layers and views are copied; each view keeps this room's own surface id.
    for (int i = 0; i < 8; ++i) {
        *m_backgrounds[i] = *src->m_backgrounds[i];
        int32_t surface = m_views[i]->surfaceId;
        *m_views[i] = *src->m_views[i];
        m_views[i]->surfaceId = surface;
    }
    m_viewsEnabled = src->m_viewsEnabled;
    m_resource = src->m_resource;
    // With create, the placed instances and tiles come from the resource's records; otherwise the
    // source's tile array is copied, or rebuilt from the records when the source has none.
    if (create && m_resource) {
        m_newInstanceIds.reserve(m_resource->instances.size());
        for (const RoomInstanceRecord& rec : m_resource->instances) {
            // Absent slots and records with a negative object make no instance.
            if (!rec.present || rec.object < 0) continue;
            auto* inst = new CInstance(float(rec.x), float(rec.y), rec.id, rec.object, true);
            inst->SetExtra(&InstanceExtras::creationCode, rec.code);
            inst->SetImageXScale(rec.xscale);
            inst->SetImageYScale(rec.yscale);
            // The colour splits into blend and alpha: 0x80FF0000 gives blend 0xFF0000 and alpha
            // 128/255, about 0.502.
            inst->image_blend = rec.colour & 0xFFFFFF;
            inst->image_alpha = float(rec.colour >> 24) / 255.0f;
            inst->SetImageAngle(rec.rotation);
            // The body is made after position, scale and angle are set.
            inst->CreatePhysicsBody(this);
            m_active.InsertByDepth(inst);
            InstancesById.Insert(inst);
            // Only instances made from records are listed here, not the copies below.
            m_newInstanceIds.push_back(inst->id);
        }
        TilesFromResource();
    } else if (src->m_tileCount > 0) {
        // The copy is sized to the source's count exactly, so capacity equals count.
        m_tiles = (RoomTile*)MM_ALLOC(MemoryManager_ArraySize(size_t(src->m_tileCount), sizeof(RoomTile)), false);
        std::memcpy(m_tiles, src->m_tiles, sizeof(RoomTile) * size_t(src->m_tileCount));
        m_tileCount = m_tileCapacity = src->m_tileCount;
    } else if (m_resource) {
        // A registry room keeps its tiles only as records: take them from there.
        TilesFromResource();
    }
    // The source's own instances are copied in either case: active ones go in by depth,
    // deactivated ones are appended, keeping their deactivation order.
    for (CInstance* s = src->m_active.first; s; s = s->next) {
        auto* inst = new CInstance(0, 0, 0, 0, false);
        inst->CopyFrom(s, true);
        m_active.InsertByDepth(inst);
        InstancesById.Insert(inst);
    }
    for (CInstance* s = src->m_deactivated.first; s; s = s->next) {
        auto* inst = new CInstance(0, 0, 0, 0, false);
        inst->CopyFrom(s, false);
        m_deactivated.Append(inst);
        InstancesById.Insert(inst);
    }
}

CInstance* CRoom::AddInstance(float x, float y, int32_t object) {
    int32_t id = Instance_NewId();
    auto* inst = new CInstance(x, y, id, object, true);
    // The physics body is made before the instance joins the room's list and the id table.
    inst->CreatePhysicsBody(this);
    m_active.InsertByDepth(inst);
    InstancesById.Insert(inst);
    return inst;
}

void CRoom::RemoveInstance(CInstance* inst) {
    InstancesById.Remove(inst);
    // It is unlinked only when it lies in one of this room's lists, but deleted in every case; the
    // pointer is invalid afterwards.
    if (inst->linkedIn == &m_active || inst->linkedIn == &m_deactivated) inst->linkedIn->Remove(inst);
    delete inst;
}

void CRoom::RemoveMarkedInstances() {
    // The pending depth changes forget the instances about to go, in one pass that keeps the
    // order of the rest.
    if (Instance_MarksSinceSweep == 0) return;
    // The counter is cleared before the scan, so marks made later start a new count.
    Instance_MarksSinceSweep = 0;
    bool any = false;
    // The first pass only flags the instances to remove; none is freed while the pending list
    // still points at them.
    for (CInstance* inst = m_active.first; inst; inst = inst->next)
        if (inst->marked) {
            inst->leaving = 1;
            any = true;
        }
    if (!any) return;
    PendingList& depths = PendingDepthChangeList;
    int32_t out = 0;
    // An in-place compaction: [A, B, C] with B leaving becomes [A, C] with count 2, the survivors
    // in their order.
    for (int32_t i = 0; i < depths.count; ++i)
        if (!((CInstance*)depths.items[i])->leaving) depths.items[out++] = depths.items[i];
    depths.count = out;
    for (CInstance* inst = m_active.first; inst;) {
        // Taken before RemoveInstance deletes the node.
        CInstance* next = inst->next;
        if (inst->leaving) RemoveInstance(inst);
        inst = next;
    }
}

// Reactivations run first; an instance moved back has deactivated false, so the second pass leaves
// it in the active list.
void CRoom::ApplyActivations() {
    for (CInstance* inst = m_deactivated.first; inst;) {
        CInstance* next = inst->next;
        if (!inst->deactivated) {
            m_deactivated.Remove(inst);
            m_active.InsertByDepth(inst);
            // A reactivated marked instance adds to the mark count, so the next sweep does not
            // skip it.
            Instance_MarksSinceSweep += inst->marked;
            if (inst->object) inst->object->AddInstance(inst);
        }
        inst = next;
    }
    for (CInstance* inst = m_active.first; inst;) {
        CInstance* next = inst->next;
        if (inst->deactivated) {
            m_active.Remove(inst);
            m_deactivated.Append(inst);
            if (inst->object) inst->object->RemoveInstance(inst);
        }
        inst = next;
    }
}

void CRoom::ClearActiveInstances() { DestroyList(m_active); }
void CRoom::ClearDeactivatedInstances() { DestroyList(m_deactivated); }

// Every layer moves, shown or not, by its speed once per call.
void CRoom::ScrollBackgrounds() {
    for (RoomBackground* b : m_backgrounds) {
        b->x += b->hspeed;
        b->y += b->vspeed;
    }
}

// Both lists are marked present though empty; the other settings stay as the constructor or Reset
// left them.
void CRoom::CreateBlankResource() {
    m_resource = Room_NewResource();
    m_resource->hasInstanceList = true;
    m_resource->hasTileList = true;
    SetName("NewRoom");
    SetCaption("");
    m_speed = 30;
}

int32_t CRoom::AddResourceInstance(float x, float y, int32_t object) {
    RoomInstanceRecord rec;
    // Coordinates are truncated toward zero: 10.9 gives 10 and -3.7 gives -3.
    rec.x = int32_t(x);
    rec.y = int32_t(y);
    rec.object = object;
    // Ids come from the same counter as run-time instances.
    rec.id = Instance_NewId();
    m_resource->hasInstanceList = true;
    m_resource->instances.push_back(rec);
    return rec.id;
}

int32_t CRoom::AddResourceTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                               int32_t x, int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour) {
    RoomTileRecord rec;
    rec.x = x;
    rec.y = y;
    rec.background = background;
    rec.left = left;
    rec.top = top;
    rec.width = width;
    rec.height = height;
    rec.depth = depth;
    rec.xscale = xscale;
    rec.yscale = yscale;
    rec.colour = colour;
    // The counter is advanced before it is read, so a counter of 41 gives this tile id 42.
    Tile_SetIdCounter(Tile_GetIdCounter() + 1);
    rec.id = Tile_GetIdCounter();
    m_resource->hasTileList = true;
    m_resource->tiles.push_back(rec);
    return rec.id;
}

void CRoom::ClearResourceInstances() {
    // The cleared records' code objects stay in owned and are freed with the resource.
    m_resource->instances.clear();
    m_resource->hasInstanceList = false;
}
