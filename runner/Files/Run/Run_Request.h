// Run_Request: what scripts ask of the game as a whole: go to another room, restart the room
// or the game, or end it. The requests only set the room-change request
// (Run_RoomChangeRequest) that the frame acts on at its end. Saves and loads are Run_Save's.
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
