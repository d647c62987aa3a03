// Run_Request: room-change, end, restart, save and load requests.
#include "Files/Run/Run_Request.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

#include <deque>

namespace {
std::deque<GameStoreRequest> g_stores;
}

void Run_RequestRoom(int32_t room) {
    Run_RoomChangeRequest = room;
    RunGlobal.transitionKind = 0;
    if (!Room_Exists(room)) {
        Code_Error_ShowRuntime(Command_ErrorText("Unexisting room number: ", room), true);
        Run_RoomChangeRequest = ROOM_CHANGE_FATAL;
    }
}

void Run_RequestPreviousRoom() {
    RunGlobal.transitionKind = 0;
    int32_t previous = Room_Previous(Run_RoomIndex);
    if (Run_RoomIndex == Room_First()) {
        Code_Error_ShowRuntime("Moving to previous room before the first room.", true);
        Run_RoomChangeRequest = ROOM_CHANGE_FATAL;
        return;
    }
    Run_RequestRoom(previous);
}

void Run_RequestNextRoom() {
    RunGlobal.transitionKind = 0;
    int32_t next = Room_Next(Run_RoomIndex);
    if (Run_RoomIndex == Room_Last()) {
        Code_Error_ShowRuntime("Moving to next room after the last room.", true);
        Run_RoomChangeRequest = ROOM_CHANGE_FATAL;
        return;
    }
    Run_RequestRoom(next);
}

void Run_RequestRoomRestart() { Run_RequestRoom(Run_RoomIndex); }

void Run_RequestEnd() {
    Run_RoomChangeRequest = ROOM_CHANGE_END;
    RunGlobal.transitionKind = 0;
}

void Run_RequestRestart() {
    Run_RoomChangeRequest = ROOM_CHANGE_RESTART;
    RunGlobal.transitionKind = 0;
}

void Run_RequestGameEnd() { Run_RequestEnd(); }

void Run_QueueGameStore(GameStoreRequest::Kind kind, const char* fileName, int32_t buffer) {
    GameStoreRequest r;
    r.kind = kind;
    r.fileName = fileName ? MM_STRDUP(fileName) : nullptr;
    r.buffer = buffer;
    g_stores.push_back(r);
}

bool Run_TakeGameStore(GameStoreRequest* out) {
    if (g_stores.empty()) return false;
    *out = g_stores.front();
    g_stores.pop_front();
    return true;
}

void Run_ClearGameStore() {
    for (GameStoreRequest& r : g_stores) MemoryManager_Free(r.fileName);
    g_stores.clear();
}
