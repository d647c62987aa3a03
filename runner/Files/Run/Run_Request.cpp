// Run_Request: room-change, end and restart requests.
#include "Files/Run/Run_Request.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"

// Records what scripts ask of the game in Run_RoomChangeRequest for the frame to act on, each
// request also zeroing the transition kind. Room requests are checked against the room registry. A
// missing room, or stepping past either end of the room order, is reported as a runtime error and
// becomes ROOM_CHANGE_FATAL, which ends the run.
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
    // At the first room the computed previous index is never used: the request turns fatal
    // instead.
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

// Going through Run_RequestRoom, the restart ends and re-enters the room like any other room
// change.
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
