// Room_Registry: the room registry, the room order and the live-room table.
#include "Files/Room/Room_Registry.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Runner/Runner_Load.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

// The tables are never destroyed: what they hold stays reachable until Room_Free, however
// late the process ends.
std::vector<CRoom*>& LiveRoomTable = *new std::vector<CRoom*>;
int32_t Run_RoomIndex = -1;

namespace {
// g_rooms and g_names stay the same length, index for index, with null at empty slots; g_order
// holds room indices, and g_resources owns every resource the rooms point at.
std::vector<CRoom*>& g_rooms = *new std::vector<CRoom*>;
std::vector<char*>& g_names = *new std::vector<char*>;
std::vector<int32_t>& g_order = *new std::vector<int32_t>;
std::vector<RoomResource*>& g_resources = *new std::vector<RoomResource*>;

// Each resource's code objects are deleted before the resource itself.
void FreeResources() {
    for (RoomResource* r : g_resources) {
        for (CCode* c : r->owned)
            delete c;
        delete r;
    }
    g_resources.clear();
}

// Puts a new room and its name at index, which is the end of both arrays.
int32_t Append(CRoom* room) {
    // The new index is the current size, so room 3 is named "__newroom3"; the table keeps one copy
    // of the name and the room another.
    int32_t index = int32_t(g_rooms.size());
    char name[128];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    g_names.push_back(MemoryManager_StrDup(name, __FILE__, __LINE__));
    g_rooms.push_back(room);
    room->SetName(name);
    return index;
}
} // namespace

RoomResource* Room_NewResource() {
    g_resources.push_back(new RoomResource);
    return g_resources.back();
}

void Room_Clear() {
    // A file read before this one gave its rooms to nobody else: release them here.
    Room_Free();
}

bool Room_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    // The loader has checked the count and that every entry offset lies inside the file.
    int32_t count = ReadS32(payload);
    for (CRoom* r : g_rooms)
        delete r;
    for (char* n : g_names)
        MemoryManager_Free(n);
    // Slots whose entry offset is 0 stay null.
    g_rooms.assign(size_t(count), nullptr);
    g_names.assign(size_t(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * uint32_t(i));
        if (entry == 0) continue;
        auto* room = new CRoom;
        // A refusal stops the load; rooms read before it stay in the table.
        if (!room->LoadFromResource(entry, block, Runner_Header.format)) {
            delete room;
            return false;
        }
        g_rooms[size_t(i)] = room;
        // The table keeps its own copy of the room's name.
        g_names[size_t(i)] = MemoryManager_StrDup(room->m_name, __FILE__, __LINE__);
    }
    return true;
}

bool Room_ReadOrder(const uint8_t* header, int32_t version) {
    const uint8_t* p = header + Runner_RoomOrderPosition(version);
    // Only reads the count and indices; Room_CheckOrder checks them against the room table.
    uint32_t count = ReadU32(p);
    g_order.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        g_order[i] = ReadS32(p + 4 + 4 * i);
    return true;
}

// Each entry must name a slot inside the table that holds a loaded room.
bool Room_CheckOrder() {
    for (size_t i = 0; i < g_order.size(); ++i) {
        int32_t room = g_order[i];
        if (room < 0 || room >= Room_Count())
            return Resource_Refuse("the room order's entry %zu names room %d, outside the room table (room count %d)",
                                   i, room, Room_Count());
        if (!g_rooms[size_t(room)])
            return Resource_Refuse("the room order's entry %zu names room %d, which the file leaves empty", i,
                                   room);
    }
    return true;
}

bool Room_Prepare() {
    // With compiled code there is nothing to compile.
    if (Runner_HasCompiledCode()) return true;
    bool result = true;
    for (size_t i = 0; i < g_rooms.size(); ++i) {
        CRoom* room = g_rooms[i];
        if (!room) continue;
        char label[256];
        auto report = [] {
            char message[4096];
            std::snprintf(message, sizeof message, "COMPILATION ERROR in room script\n%s",
                          Code_Error_CompileText ? Code_Error_CompileText : "");
            Code_Error_Report(message, false);
        };
        // An empty text is compiled too: it compiles to nothing, and the tree interpreter
        // refuses to run code that was never compiled when the room is entered.
        if (room->m_code) {
            std::snprintf(label, sizeof label, "Room.%s", room->m_name ? room->m_name : "");
            result = room->m_code->Compile(label);
            if (!result) {
                report();
                // A failing room code reports and stops every further compile at once.
                return false;
            }
        }
        if (!room->m_resource) continue;
        int32_t j = 0;
        for (const RoomInstanceRecord& rec : room->m_resource->instances) {
            if (rec.present && rec.code) {
                // j counts every slot, empty ones included, so the third record of room "a" is
                // labelled "Instance.a.2".
                std::snprintf(label, sizeof label, "Instance.%s.%d", room->m_name ? room->m_name : "", j);
                result = rec.code->Compile(label);
                if (!result) {
                    report();
                    // A failing instance code reports and ends only this room's instance loop.
                    break;
                }
            }
            ++j;
        }
    }
    return result;
}

int32_t Room_Count() { return int32_t(g_rooms.size()); }
bool Room_Exists(int32_t i) { return i >= 0 && i < Room_Count() && g_rooms[size_t(i)]; }
CRoom* Room_Data(int32_t i) { return i >= 0 && i < Room_Count() ? g_rooms[size_t(i)] : nullptr; }
const char* Room_Name(int32_t i) {
    // Empty or out-of-range slots give "<undefined>", never null.
    return Room_Exists(i) && g_names[size_t(i)] ? g_names[size_t(i)] : "<undefined>";
}
int32_t Room_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_rooms.size(); ++i)
        if (g_rooms[i] && g_names[i] && std::strcmp(g_names[i], name) == 0) return int32_t(i);
    return -1;
}

int32_t Room_First() { return g_order.empty() ? -1 : g_order.front(); }
int32_t Room_Last() { return g_order.empty() ? -1 : g_order.back(); }

// Searches from the second entry, so the first match counts: with order [4, 2, 7], Previous(2) is
// 4 and Previous(4) is -1.
int32_t Room_Previous(int32_t room) {
    if (g_order.size() < 2) return -1;
    for (size_t i = 1; i < g_order.size(); ++i)
        if (g_order[i] == room) return g_order[i - 1];
    return -1;
}

int32_t Room_Next(int32_t room) {
    if (g_order.size() < 2) return -1;
    // Searches backward from the second-last entry: with order [4, 2, 7], Next(2) is 7 and Next(7)
    // is -1.
    for (size_t i = g_order.size() - 1; i-- > 0;)
        if (g_order[i] == room) return g_order[i + 1];
    return -1;
}

int32_t Room_Add() {
    auto* room = new CRoom;
    room->CreateBlankResource();
    return Append(room);
}

int32_t Room_Duplicate(int32_t index) {
    if (!Room_Exists(index)) return -1;
    auto* room = new CRoom;
    room->CreateFrom(g_rooms[size_t(index)], false);
    return Append(room);
}

bool Room_Assign(int32_t destination, int32_t source) {
    if (!Room_Exists(destination) || !Room_Exists(source)) return false;
    // Making a room from itself would leave a reset room: the room already is what was asked for.
    if (destination == source) return true;
    auto* room = new CRoom;
    // The replacement gets the source's instances and tiles made from its records, plus copies of
    // the source's live instances.
    room->CreateFrom(g_rooms[size_t(source)], true);
    // The name is copied before the old room is deleted, since SetName copies the text.
    room->SetName(g_rooms[size_t(destination)]->m_name);
    delete g_rooms[size_t(destination)];
    g_rooms[size_t(destination)] = room;
    return true;
}

void SetCurrentRoom(CRoom* room) { Run_Room = room; }

void Room_Free() {
    // Cleared first so no current-room pointer outlives the rooms.
    Run_Room = nullptr;
    for (CRoom* r : g_rooms)
        delete r;
    for (char* n : g_names)
        MemoryManager_Free(n);
    g_rooms.clear();
    g_names.clear();
    g_order.clear();
    g_order.shrink_to_fit();
    // Resources go last, after every room that shared them.
    FreeResources();
}
