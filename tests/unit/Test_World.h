// A small world of objects and instances in a current room, for tests and benchmarks alike
// (no test framework here): Begin makes it current, End frees every instance, object, list
// and stand-in sprite it gained.
#pragma once
#include "Files/Language/Code_Native.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cstdint>

// A table of count native event functions that do nothing (at most 64), for a game whose code
// names native functions by index when a test only loads it.
inline void TestWorld_IdleNatives(int32_t count) {
    static void (*const idle)(CInstance*, CInstance*) = [](CInstance*, CInstance*) {};
    static NativeFunctionEntry table[64];
    for (NativeFunctionEntry& e : table) e = {"idle", (void*)idle};
    Code_SetNativeFunctions(table, count < 64 ? count : 64);
}

// Gives the object a handler of that event running code (which the event then owns); the
// subtypes below it that have none stay empty.
inline void TestWorld_Handle(int32_t object, int32_t type, int32_t subtype, CCode* code) {
    ObjectEventList& list = VM_FindObject(object)->m_events[type];
    if (subtype >= list.count) {
        list.events = (CEvent**)MM_REALLOC(list.events, size_t(subtype + 1) * sizeof(CEvent*));
        for (int32_t s = list.count; s <= subtype; ++s) list.events[s] = nullptr;
        list.count = subtype + 1;
    }
    auto* e = new CEvent();
    e->m_code = code;
    list.events[subtype] = e;
}

struct TestWorld {
    CRoom room;

    void Begin() {
        Object_Init();
        Instance_SetSlotCount(0);
        Instance_SetIdCounter(kFirstInstanceId - 1);
        Run_ClearPendingLists();
        Run_Room = &room;
    }
    void End() {
        Run_ClearPendingLists();
        room.ClearActiveInstances();
        room.ClearDeactivatedInstances();
        Instance_FreeAll();
        Run_Room = nullptr;
        Object_Free();
        ObjectLists_Free();
        Sprite_Clear();
        Code_SetNativeFunctions(nullptr, 0);
        Instance_SetSlotCount(0);
    }

    // An instance made as the room makes one at run time: a new id, its object's lists, the
    // instance table and the room's active list.
    CInstance* Make(float x, float y, int32_t object) {
        int32_t id = Instance_NewId();
        auto* inst = new CInstance(x, y, id, object, true);
        InstancesById.Insert(inst);
        room.m_active.InsertByDepth(inst);
        return inst;
    }

    // A new object with a sprite, depth and parent (-1: none).
    int32_t AddObject(int32_t sprite = -1, int32_t depth = 0, int32_t parent = -1) {
        int32_t index = Object_Add();
        CObject* o = VM_FindObject(index);
        o->m_sprite = sprite;
        o->m_depth = depth;
        o->m_parentIndex = parent;
        Object_ResolveParents();
        return index;
    }

    // A sprite whose every pixel is set (or the given mask), its box the whole frame.
    static int32_t AddSprite(int32_t w, int32_t h, int32_t ox, int32_t oy, bool precise = false,
                             const uint8_t* mask = nullptr, int32_t frames = 1) {
        return Sprite_AddStandIn({"spr", w, h, ox, oy, frames, 0, 0, w - 1, h - 1, precise, mask});
    }
};
