// Object_Main: the object registry and the OBJT reader.
#include "Files/Object/Object_Main.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Runner/Runner_Load.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

Hash<CObject>* ObjectTable = nullptr;
int32_t ObjectCount = 0;
int32_t ObjectMarkerFlag = 0;

namespace {
constexpr int32_t kMaxObjectIndex = 99999;

CObject* ParentOf(const CObject* o) {
    return o->m_parentIndex < 0 ? nullptr : VM_FindObject(o->m_parentIndex);
}

const char* NameOf(const CObject* o) {
    return o->m_name ? o->m_name : "<undefined>";
}

// Cuts every parent chain that loops back on itself. Each object is followed up its chain
// (by parent index, as the event lookups walk it); meeting an object of the same walk again
// closes a loop, and the link of the object that closes it is cut.
void CutParentLoops() {
    if (!ObjectTable || ObjectTable->Count() == 0) return;
    // Every object of the table has an index below the object count.
    const int32_t slots = ObjectCount > 0 ? ObjectCount : 1;
    auto* state = (uint8_t*)MM_ALLOC(size_t(slots), true); // 0 unseen, 1 on this walk, 2 done
    auto stateOf = [&](const CObject* o) -> uint8_t* {
        return o->m_index >= 0 && o->m_index < slots ? &state[o->m_index] : nullptr;
    };
    HashIterator<CObject> it(ObjectTable);
    for (CObject* start = it.First(); it.node; start = it.Next()) {
        if (!start || !stateOf(start) || *stateOf(start)) continue;
        CObject* last = nullptr;
        CObject* o = start;
        while (o && stateOf(o) && *stateOf(o) == 0) {
            *stateOf(o) = 1;
            last = o;
            o = ParentOf(o);
        }
        if (o && stateOf(o) && *stateOf(o) == 1) {
            TraceConsole->Output(
                "Object %d (%s): its parent %d (%s) is also its descendant; the parent link is cut\n",
                last->m_index, NameOf(last), o->m_index, NameOf(o));
            last->m_parentIndex = -1;
            last->m_parent = nullptr;
        }
        for (CObject* p = start; p && stateOf(p) && *stateOf(p) == 1; p = ParentOf(p))
            *stateOf(p) = 2;
    }
    MemoryManager_Free(state);
}
} // namespace

void Object_Init() {
    Object_Free();
    ObjectTable = new Hash<CObject>(512);
    ObjectMarkerFlag = 0;
}

bool Object_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    // The loader has checked the count and that every entry offset lies inside the file.
    int32_t count = ReadS32(payload);
    ObjectCount = count;
    int32_t version = Runner_Header.format;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * uint32_t(i));
        if (entry == 0) continue;
        auto* o = new CObject(i);
        if (!o->Load(entry, block, version)) {
            delete o;
            return false;
        }
        o->SetName(block.Text(ReadU32(block.base + entry)));
        ObjectTable->Insert(i, o);
    }
    Object_ResolveParents();
    return true;
}

void Object_ResolveParents() {
    if (!ObjectTable) return;
    HashIterator<CObject> it(ObjectTable);
    for (CObject* o = it.First(); it.node; o = it.Next()) {
        if (!o || uint32_t(o->m_parentIndex) > uint32_t(kMaxObjectIndex)) continue;
        if (CObject* parent = VM_FindObject(o->m_parentIndex)) o->m_parent = parent;
    }
    CutParentLoops();
}

bool Object_Prepare() {
    TraceConsole->Output("Preparing %d objects:\n", ObjectCount);
    if (ObjectTable) {
        HashIterator<CObject> it(ObjectTable);
        for (CObject* o = it.First(); it.node; o = it.Next()) {
            if (!o) continue;
            TraceConsole->Output("\tObjects %d: %s\n", o->m_index, NameOf(o));
            Code_ErrorContext.objectIndex = o->m_index;
            if (!o->Compile()) return false;
        }
    }
    Object_ResolveParents();
    return true;
}

CObject* VM_FindObject(int32_t index) {
    return ObjectTable ? ObjectTable->Find(index) : nullptr;
}

uint64_t Object_PlaceStamp(int32_t index) {
    const CObject* o = VM_FindObject(index);
    return o ? o->PlaceStamp() : 0;
}

bool Object_Exists(int32_t index) {
    return VM_FindObject(index) != nullptr;
}

const char* Object_Name(int32_t index) {
    const CObject* o = VM_FindObject(index);
    return o ? NameOf(o) : "<undefined>";
}

int32_t Object_Find(const char* name) {
    if (!ObjectTable || !name) return -1;
    HashIterator<CObject> it(ObjectTable);
    for (CObject* o = it.First(); it.node; o = it.Next())
        if (o && o->m_name && std::strcmp(o->m_name, name) == 0) return o->m_index;
    return -1;
}

int32_t Object_Add() {
    if (!ObjectTable) ObjectTable = new Hash<CObject>(512);
    int32_t index = ObjectCount;
    auto* o = new CObject(index);
    char name[32];
    std::snprintf(name, sizeof name, "__newobject%d", index);
    o->SetName(name);
    ObjectTable->Insert(index, o);
    ++ObjectCount;
    return index;
}

bool Object_Delete(int32_t index) {
    CObject* o = VM_FindObject(index);
    if (!o) return true;
    // Nothing may keep pointing at the object: its instances (in the table, and any a room
    // holds that are not in it: the current room's, those of persistent rooms left for
    // later, those of registry rooms) are left without an object, its children without a
    // parent, and the per-event lists forget it. Instances carried to the next room hold no
    // object until they arrive (Run_GotoRoom).
    auto detach = [o](CInstance* inst) {
        if (inst->object == o) inst->object = nullptr;
        if (inst->Extras().previousObject == o) inst->extras->previousObject = nullptr;
    };
    auto detachRoom = [&detach](CRoom* room) {
        if (!room) return;
        for (InstanceList* list : {&room->m_active, &room->m_deactivated})
            for (CInstance* inst = list->first; inst; inst = inst->next)
                detach(inst);
    };
    InstancesById.ForEach(detach);
    detachRoom(Run_Room);
    for (CRoom* room : LiveRoomTable)
        detachRoom(room);
    for (int32_t i = 0, n = Room_Count(); i < n; ++i)
        detachRoom(Room_Data(i));
    HashIterator<CObject> objects(ObjectTable);
    for (CObject* child = objects.First(); objects.node; child = objects.Next())
        if (child && child->m_parent == o) child->m_parent = nullptr;
    ObjectLists_Forget(index);
    ObjectTable->Delete(index, DISPOSE_DELETE);
    return true;
}

void Object_ClearEvent(CEvent*) {}

void Object_Free() {
    ObjectLists_Free(); // they keep the objects' handlers
    Instance_ForgetSlotLayouts();
    ObjectCount = 0;
    if (!ObjectTable) return;
    ObjectTable->Clear(DISPOSE_DELETE);
    delete ObjectTable;
    ObjectTable = nullptr;
}
