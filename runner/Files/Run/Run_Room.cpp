// Run_Room: room change, game start and game end.
#include "Files/Run/Run_Room.h"
#include "Files/Debugger/Debug_Form.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Console.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Services.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Draw.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Support/Support_Services.h"
#include "Platform/MemoryManager.h"

#include <vector>

namespace {
// Copies of the persistent instances of the room left last, waiting for the next room. They
// are in no object list, no room and not in the instance table, and hold no object: it is
// looked up by index when they arrive, so an object deleted meanwhile is never reached.
std::vector<CInstance*>& g_carried = *new std::vector<CInstance*>;

constexpr int32_t EV_CREATE = 0, EV_OTHER = 7;
constexpr int32_t OTHER_GAME_START = 2, OTHER_GAME_END = 3, OTHER_ROOM_START = 4, OTHER_ROOM_END = 5;

void EmptyCarried() {
    for (CInstance* c : g_carried)
        delete c;
    g_carried.clear();
}

void Remove() {
    if (Run_Room) Run_Room->RemoveMarkedInstances();
}

void DestroyLiveRooms() {
    for (CRoom*& r : LiveRoomTable) {
        if (r == Run_Room) Run_Room = nullptr;
        delete r;
        r = nullptr;
    }
    LiveRoomTable.clear();
}
} // namespace

void StartGame() {
    DebugForm_Start(); // debug runs: the debugger window, made at the first start and kept through restarts
    TraceConsole->Output("StartGame()\n");
    Common_StartTimer();
    ObjectLists_Build();
    RunGlobal.score = 0;
    RunGlobal.lives = -1;
    RunGlobal.cursorSprite = -1;
    RunGlobal.stepCounter = 0;
    RunGlobal.transitionKind = 0;
    Library_RunInitCode();
    if (!Extension_InitFunctions()) return; // reported as fatal: the run ends before the first frame
    Graphics_SetCursor(Options.showCursor ? 0 : -1);
    DestroyLiveRooms();
    LiveRoomTable.assign(size_t(Room_Count()), nullptr);
    EmptyCarried();
    int32_t first = Room_First();
    if (first < 0) {
        // A file without a room order has nowhere to start: the frame loop ends the run as
        // it ends any game.
        TraceConsole->Output("StartGame(): the room order is empty - ending the game\n");
        Run_RoomChangeRequest = ROOM_CHANGE_END;
        return;
    }
    Run_GotoRoom(first, true);
    TraceConsole->Output("StartGame() - DONE\n");
    MemoryManager_DumpTotal();
}

void EndGame() {
    Run_EndRoom(true);
    DestroyLiveRooms();
    Run_Room = nullptr;
    if (Extension_FinalFunctions()) Graphics_SetCursor(0);
}

void Run_EndRoom(bool gameEnd) {
    CRoom* room = Run_Room;
    if (!room) return;
    Remove();
    int32_t request = Run_RoomChangeRequest;
    Run_RoomChangeRequest = ROOM_CHANGE_NONE;
    PerformEventAll(EV_OTHER, OTHER_ROOM_END);
    Remove();
    if (gameEnd) {
        PerformEventAll(EV_OTHER, OTHER_GAME_END);
        Remove();
    }
    Run_RoomChangeRequest = request;
    IO_ClearVirtualButtons();

    EmptyCarried();
    g_carried.reserve(10);
    for (CInstance* inst = room->m_active.first; inst; inst = inst->next) {
        if (!inst->persistent || inst->marked || inst->deactivated) continue;
        auto* copy = new CInstance(inst->x, inst->y, inst->id, inst->object_index, false);
        copy->CopyFrom(inst, false);
        copy->object = nullptr;
        g_carried.push_back(copy);
        Instance_MarkForRemoval(inst);
    }
    Remove();

    if (room->m_persistent) {
        // The room keeps its instances, but they leave the object lists and the table until
        // the room is entered again.
        for (CInstance* inst = room->m_active.first; inst; inst = inst->next) {
            if (inst->marked || inst->deactivated || inst->persistent) continue;
            if (inst->object) inst->object->RemoveInstance(inst);
            InstancesById.Remove(inst);
        }
    } else {
        for (CRoom*& r : LiveRoomTable)
            if (r == room) r = nullptr;
        delete room;
        Run_Room = nullptr;
    }
}

void Run_GotoRoom(int n, bool first) {
    Run_RoomChangeRequest = ROOM_CHANGE_NONE;
    IO_Clear();
    Effect_Clear();
    if (n < 0) return;
    if (size_t(n) >= LiveRoomTable.size()) LiveRoomTable.resize(size_t(n) + 1, nullptr);
    Run_RoomIndex = n;
    CRoom* room = LiveRoomTable[size_t(n)];
    bool kept = room != nullptr;
    if (kept) {
        SetCurrentRoom(room);
        for (CInstance* inst = room->m_active.first; inst; inst = inst->next) {
            if (inst->object) inst->object->AddInstance(inst);
            InstancesById.Insert(inst);
        }
    } else {
        room = new CRoom;
        LiveRoomTable[size_t(n)] = room;
        room->CreateFrom(Room_Data(n), true);
        SetCurrentRoom(room);
    }
    Room_FitScreenSize();

    for (CInstance* copy : g_carried) {
        copy->object = VM_FindObject(copy->object_index);
        // The room's active instance of the same id. Every one is in the table; when the table
        // gives an instance outside the active list, the list is walked.
        CInstance* target = VM_FindInstance(copy->id);
        bool inActive = !target || (!target->deactivated && target->linkedIn == &room->m_active);
        if (!inActive) {
            target = nullptr;
            for (CInstance* inst = room->m_active.first; inst && !target; inst = inst->next)
                if (inst->id == copy->id) target = inst;
        }
        if (target) {
            target->CopyFrom(copy, true);
        } else {
            target = new CInstance(copy->x, copy->y, copy->id, copy->object_index, false);
            target->CopyFrom(copy, true);
            room->m_active.InsertByDepth(target);
            InstancesById.Insert(target);
        }
        target->carriedOver = 1;
        target->RebuildPhysicsBody(room);
        delete copy;
    }
    g_carried.clear();
    g_carried.shrink_to_fit();

    if (!kept) {
        std::vector<int32_t> ids;
        ids.swap(room->m_newInstanceIds);
        for (int32_t id : ids) {
            CInstance* inst = VM_FindInstance(id);
            if (!inst) continue;
            if (inst->carriedOver) {
                inst->carriedOver = 0;
                continue;
            }
            if (inst->marked || inst->deactivated) continue;
            PerformEvent(inst, inst, inst->object_index, EV_CREATE, 0);
            if (CCode* code = inst->Extras().creationCode) {
                ScriptValue result{};
                Code_ExecuteOrReport(inst, inst, code, &result);
                Code_FreeValue(&result);
            }
            inst->created = 1;
        }
    }
    Remove();
    if (first) {
        PerformEventAll(EV_OTHER, OTHER_GAME_START);
        Remove();
    }
    if (!kept && room->m_code) {
        // The room's creation code runs with an instance that is in no room and no table, so
        // it sees only the room's own instances.
        auto* temp = new CInstance(0, 0, 0, 0, false);
        ScriptValue result{};
        Code_ExecuteOrReport(temp, temp, room->m_code, &result);
        Code_FreeValue(&result);
        delete temp;
    }
    PerformEventAll(EV_OTHER, OTHER_ROOM_START);
    Remove();
    if (Run_RoomChangeRequest == ROOM_CHANGE_NONE && RunGlobal.drawEnabled) Run_DrawViews();
}

void Runner_FreeCarriedInstances() {
    EmptyCarried();
    g_carried.shrink_to_fit();
}
