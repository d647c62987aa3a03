// Room_Registry: the rooms of the resource file by index with their names, the rooms made
// at run time, the room order, the live-room table of run-time rooms and the current room.
#pragma once
#include "Files/Room/Room_Main.h"

#include <cstdint>
#include <vector>

struct ResourceBlock;

// One slot per room index: the run-time room of that index, or null (room change fills and
// empties it).
extern std::vector<CRoom*>& LiveRoomTable;
// The index of the current room (what `room` reads); -1 before the first room.
extern int32_t Run_RoomIndex;

// Before the resource file is read: no rooms, names or order (nothing is released).
void Room_Clear();
// The ROOM chunk reader; false when an entry does not fit in the file.
bool Room_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
// The room order at the end of the header record (the loader has checked that it fits).
bool Room_ReadOrder(const uint8_t* header, int32_t version);
// After the chunk pass: every room the order names is a room of the file; false (with the
// refusal on the trace console) for an index outside the room table or an empty slot.
bool Room_CheckOrder();
// Compiles the rooms'' and placed instances' creation code texts (nothing with compiled code).
bool Room_Prepare();

int32_t Room_Count();
bool Room_Exists(int32_t index);
CRoom* Room_Data(int32_t index);
const char* Room_Name(int32_t index); // "<undefined>" when the room does not exist
int32_t Room_Find(const char* name);  // byte-wise, case-sensitive; -1 when none

// The room order; -1 when it is empty or the room is not in it (see the definitions).
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);

// Cores of room_add, room_duplicate and room_assign; new rooms are not put into the order.
int32_t Room_Add();
int32_t Room_Duplicate(int32_t index);
bool Room_Assign(int32_t destination, int32_t source);

void SetCurrentRoom(CRoom* room);
// The room built-ins (Resource_RegisterFunctions).
void Room_RegisterFunctions();

class IBuffer;
// The rooms block of a game save: the live-room table's slot count, the instance and tile id
// counters, then per slot a present flag and the room's record.
void Room_SaveAll(IBuffer* buffer);
// The rooms block read back in two halves, so a game load can check all of a save before it
// changes anything. Room_ReadAll leaves the running game alone (the rooms it makes are nobody's
// yet); false for a block the buffer does not hold whole or that gives two instances one id.
// Room_TakeAll puts the rooms in place of the live ones: the current room's instances and
// every old room go, the room of index current becomes the current room with its instances in
// the instance table, and the counters are restored. Room_DropAll releases unused rooms.
struct SavedRooms {
    std::vector<CRoom*> rooms;
    int32_t instanceCounter = 0;
    int32_t tileCounter = 0;
    int32_t highestId = 0;
};
bool Room_ReadAll(IBuffer* buffer, SavedRooms* out);
void Room_TakeAll(SavedRooms* saved, int32_t current);
void Room_DropAll(SavedRooms* saved);
// A blank resource record, owned by the registry until Room_Free.
RoomResource* Room_NewResource();
// At exit: no current room; every registry room, resource and name released; no order.
void Room_Free();
