// Room_Main: CRoom, a level: its settings, eight background layers, eight views, its tiles,
// its creation code and the instances placed in it. Registry rooms are templates made from
// the resource file; the game plays in run-time rooms made from them with CreateFrom.
#pragma once
#include "Files/Object/Instance_Class.h"

#include <cstdint>
#include <vector>

class CCode;
class CPhysicsWorld;
class IBuffer;
struct ResourceBlock;

struct RoomBackground {
    uint8_t visible = 0, foreground = 0;
    int32_t index = -1; // background resource, -1 none
    float x = 0, y = 0;
    uint8_t htiled = 1, vtiled = 1;
    float hspeed = 0, vspeed = 0, xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
};

struct RoomView {
    uint8_t visible = 0;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480, xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;     // followed object, -1 none
    int32_t surfaceId = -1;  // view_surface_id; survives Reset
};

// One tile of a run-time room's tile array.
struct RoomTile {
    float x, y;
    int32_t background;
    int32_t left, top, width, height; // source rectangle in the background, pixels
    float depth;
    int32_t id;
    float xscale, yscale;
    int32_t blend; // 0xBBGGRR
    float alpha;
    uint8_t visible;
};

// A placed instance of a room resource. The creation code is kept here, beside the record,
// never written into the file's bytes.
struct RoomInstanceRecord {
    bool present = true; // an offset of 0 in the file's list leaves an empty slot
    int32_t x = 0, y = 0, object = -1, id = 0;
    CCode* code = nullptr;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF; // blend in the low 24 bits, alpha 0-255 in the top byte
    float rotation = 0;
};

struct RoomTileRecord {
    bool present = true;
    int32_t x = 0, y = 0, background = -1, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

// What a room was made from: the decoded ROOM entry, or a blank one made at run time.
// Owned by the room registry and shared by every room made from it (CreateFrom copies the
// pointer), so a room never frees it.
struct RoomResource {
    bool hasInstanceList = false;
    bool hasTileList = false;
    std::vector<RoomInstanceRecord> instances;
    std::vector<RoomTileRecord> tiles;
    CCode* code = nullptr;     // the room's creation code
    std::vector<CCode*> owned; // every code object made for this resource (freed with it)
};

class CRoom {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // The defaults (640 x 480, speed 30, grey, no layers or views shown); removes and releases
    // every instance and the tiles. The creation code, the world and view surface ids stay.
    void Reset();
    // Fills a registry room from the ROOM entry at entry; false (with a trace line) when the
    // entry or one of its lists does not fit in the file.
    bool LoadFromResource(uint32_t entry, const ResourceBlock& block, int32_t version);
    // Takes source's settings and resource; with create, makes the resource's placed
    // instances (no events; their ids in m_newInstanceIds) and tiles.
    void CreateFrom(const CRoom* source, bool create);
    void SetCaption(const char* text);
    void SetCode(const char* text);
    void SetName(const char* text);

    // A new instance with the next id, in the object's lists, the room and the table; no event.
    CInstance* AddInstance(float x, float y, int32_t object);
    void RemoveInstance(CInstance* instance);
    void RemoveMarkedInstances();
    void ApplyActivations();
    void ClearActiveInstances();
    void ClearDeactivatedInstances();
    void ScrollBackgrounds();

    // Cores of room_add, room_instance_add, room_tile_add(_ext) and room_instance_clear; the
    // resource must not be null (the room registry's rooms always have one).
    void CreateBlankResource();
    int32_t AddResourceInstance(float x, float y, int32_t object);
    int32_t AddResourceTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                            int32_t x, int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour);
    void ClearResourceInstances();

    // The room's game-save record (Room_Serialise.cpp). Deserialise reads into a newly made
    // room; a record whose counts the buffer cannot hold, or that ends early, gives false and
    // leaves what was read so far for the caller to discard.
    void Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer);

    // Tiles (Room_Tile.cpp). Indices are array positions, ids tile ids.
    int32_t AddTile(const RoomTile& tile);
    int32_t FindTile(int32_t id);
    int32_t FindTileAt(int32_t x, int32_t y, bool foreground);
    int32_t FindTileInLayer(float depth, float x, float y);
    void DeleteTile(int32_t index);
    void DeleteTilesAt(int32_t x, int32_t y, bool foreground);
    void DeleteTileLayer(float depth);
    void DeleteTilesInLayerAt(float depth, float x, float y);
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    void SetTileLayerDepth(float depth, float newDepth);
    void ClearTiles();
    // Descending depth, equal depths in their order; one pass when already in order.
    void SortTiles();

    int32_t m_lastTile = -1; // the last found tile index, -1 none
    char* m_caption = nullptr;
    int32_t m_speed = 30; // steps per second
    int32_t m_width = 640;
    int32_t m_height = 480;
    uint8_t m_persistent = 0;
    uint32_t m_colour = 0xC0C0C0;
    uint8_t m_showColour = 1;
    RoomBackground* m_backgrounds[8] = {};
    uint8_t m_viewsEnabled = 0;
    RoomView* m_views[8] = {};
    char* m_codeText = nullptr;
    CCode* m_code = nullptr; // shared with the rooms made from this one
    uint8_t m_physicsWorld = 0;
    int32_t m_gravityX = 0, m_gravityY = 0;
    float m_scale = 0.1f; // metres per pixel
    InstanceList m_active;      // the live and marked instances, by depth
    InstanceList m_deactivated; // in the order of deactivation
    std::vector<int32_t> m_newInstanceIds; // made by CreateFrom, consumed by room entry
    RoomResource* m_resource = nullptr;
    CPhysicsWorld* m_world = nullptr; // owned; null without a physics world
    int32_t m_tileCount = 0;
    int32_t m_tileCapacity = 0;
    RoomTile* m_tiles = nullptr;
    char* m_name = nullptr;

  private:
    void FreeTiles();
    void TilesFromResource();
};

// The current room; null before the first room is entered and after the game ends.
extern CRoom* Run_Room;

// The tile id counter: tiles added at run time take the counter plus one.
void Tile_SetIdCounter(int32_t id);
int32_t Tile_GetIdCounter();
