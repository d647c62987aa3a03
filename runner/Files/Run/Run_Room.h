// Run_Room: moving the game from room to room, and starting and ending the game as a whole.
// Persistent instances are carried across a room change; persistent rooms are kept, with
// their instances, until the game ends.
#pragma once

// "StartGame()": resets the game-wide values and enters the first room of the room order.
void StartGame();
// Room End and Game End for the current room, then every live room destroyed.
void EndGame();
// Enters room n (growing the live-room table when needed): Create and creation code of each
// placed instance in placement order, Game Start when first, the room's creation code, then
// Room Start.
void Run_GotoRoom(int room, bool first);
// Room End (and Game End when gameEnd) for the current room; carries its persistent
// instances; keeps the room when it is persistent, else destroys it.
void Run_EndRoom(bool gameEnd);
// At program exit: deletes any carried copies and frees the list.
void Runner_FreeCarriedInstances();
