// Run_Request: what scripts ask of the game as a whole: go to another room, restart the room
// or the game, end it, and save or load it. The room requests only set the room-change
// request (Run_RoomChangeRequest) that the frame acts on at its end; saves and loads wait in a
// queue for the save module to take them.
#pragma once
#include <cstdint>

// Go to room at the end of the frame; a room that does not exist is a fatal error and
// ends the game. Every request sets the transition kind to 0.
void Run_RequestRoom(int32_t room);
// The room before / after the current one in the room order; past either end is a fatal
// error that ends the game.
void Run_RequestPreviousRoom();
void Run_RequestNextRoom();
void Run_RequestRoomRestart();
void Run_RequestEnd();
void Run_RequestRestart();
// The entry of the game's compiled code for game_end.
void Run_RequestGameEnd();

// A save or load asked for by a script: into or from a file (name set) or a buffer (id).
struct GameStoreRequest {
    enum Kind : int32_t { NONE = 0, SAVE_FILE, LOAD_FILE, SAVE_BUFFER, LOAD_BUFFER } kind = NONE;
    char* fileName = nullptr; // memory-manager block, owned by the request
    int32_t buffer = -1;
};
// Queues a request (file names are copied); requests are kept in the order they came.
void Run_QueueGameStore(GameStoreRequest::Kind kind, const char* fileName, int32_t buffer);
// Takes the oldest request into *out (the caller then owns its file name); false when none.
bool Run_TakeGameStore(GameStoreRequest* out);
// Drops every queued request.
void Run_ClearGameStore();
