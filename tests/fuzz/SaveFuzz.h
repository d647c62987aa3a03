// SaveFuzz: outside bytes through the game-save loader, as the fuzz target and the corpus
// replay run it. A small running game (two objects, a kept room and a current room holding
// instances) takes each input; whatever was loaded or left is released at the end.
#pragma once
#include "Files/Buffer/IBuffer.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Save.h"
#include "Files/Variable/Variable_Main.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void Fuzz_SaveWorldBegin() {
    Object_Init();
    Object_Add();
    Object_Add();
    Instance_SetSlotCount(0);
    Instance_SetIdCounter(kFirstInstanceId - 1);
    Variable_Init();
    RunGlobal_Init();
    Room_Clear();
    for (int i = 0; i < 3; ++i) Room_Add();
    LiveRoomTable.assign(3, nullptr);
    LiveRoomTable[2] = new CRoom;
    CRoom* room = LiveRoomTable[0] = new CRoom;
    SetCurrentRoom(room);
    Run_RoomIndex = 0;
    for (int i = 0; i < 3; ++i) {
        auto* inst = new CInstance(float(i), 0, Instance_NewId(), i % 2, true);
        room->m_active.InsertByDepth(inst);
        InstancesById.Insert(inst);
    }
}

inline void Fuzz_SaveWorldEnd() {
    SetCurrentRoom(nullptr);
    for (CRoom* r : LiveRoomTable) delete r;
    LiveRoomTable.clear();
    Instance_FreeAll();
    Room_Free();
    Object_Free();
    ObjectLists_Free();
    RunGlobal_Free();
    Variable_Free();
    Run_RoomIndex = -1;
    GameLoad_Clear();
}

inline void Fuzz_LoadSave(const uint8_t* data, size_t size) {
    Fuzz_SaveWorldBegin();
    Buffer_Standard buffer{int32_t(size)};
    if (size) std::memcpy(buffer.data, data, size);
    if (GameLoad_FromBuffer(&buffer)) {
        // What was loaded saves again.
        Buffer_Standard again(0);
        GameSave_Write(&again);
    }
    Fuzz_SaveWorldEnd();
}
