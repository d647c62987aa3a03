// Rooms: the ROOM reader, placed instances, the registry and room order, room change with
// its event order and persistent instances, and the tile array.
#include "World_Test.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// Native function i logs "i:self-id".
std::vector<std::string> g_log;
template <int32_t I> void Log(CInstance* self, CInstance*) {
    g_log.push_back(std::to_string(I) + ":" + std::to_string(self ? self->id : -1));
}
template <int32_t... I> std::vector<NativeFunctionEntry> MakeTable(std::integer_sequence<int32_t, I...>) {
    return {{"f", (void*)&Log<I>}...};
}
const std::vector<NativeFunctionEntry> kNatives = MakeTable(std::make_integer_sequence<int32_t, 40>());

using Log_t = std::vector<std::string>;

struct Rooms : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        Code_SetNativeFunctions(kNatives.data(), int32_t(kNatives.size()));
        g_log.clear();
        Run_RoomChangeRequest = ROOM_CHANGE_NONE;
        ASSERT_TRUE(Load(kGames / "rooms.kxr")) << Trace();
    }
    void TearDown() override {
        EndGame();
        Runner_FreeCarriedInstances();
        Room_Free();
        Run_Room = &room;
        WorldTest::TearDown();
    }
    Log_t Take() { return std::exchange(g_log, {}); }
};

TEST_F(Rooms, ReaderAndPlacedInstances) {
    ASSERT_EQ(Room_Count(), 2);
    EXPECT_STREQ(Room_Name(0), "room_a");
    EXPECT_EQ(Room_Find("room_b"), 1);
    EXPECT_EQ(Room_Find("ROOM_B"), -1);
    EXPECT_STREQ(Room_Name(2), "<undefined>");
    const CRoom* a = Room_Data(0);
    EXPECT_STREQ(a->m_caption, "First");
    EXPECT_EQ(a->m_width, 320);
    EXPECT_EQ(a->m_speed, 60);
    EXPECT_EQ(a->m_views[0]->wview, 160);
    EXPECT_EQ(a->m_views[0]->object, 1);
    EXPECT_EQ(a->m_active.count, 0); // registry rooms hold no instances
    EXPECT_EQ(Room_First(), 0);
    EXPECT_EQ(Room_Last(), 1);

    CRoom live;
    live.CreateFrom(a, true);
    EXPECT_EQ(live.m_newInstanceIds, (std::vector<int32_t>{100001, 100002})); // the object -1 record makes none
    CInstance* plain = VM_FindInstance(100001);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->image_blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(plain->image_alpha, 128.0f / 255.0f);
    ASSERT_EQ(live.m_tileCount, 1);
    EXPECT_EQ(live.m_tiles[0].id, 10000001);
    EXPECT_TRUE(g_log.empty()); // no events
}

TEST_F(Rooms, SaveRecordRoundTripsAndRefusesShortData) {
    IBuffer saved;
    {
        CRoom live;
        live.CreateFrom(Room_Data(0), true);
        live.m_views[0]->surfaceId = 4;
        VM_FindInstance(100002)->deactivated = 1;
        live.ApplyActivations();
        live.Serialise(&saved);
    }
    const int32_t full = saved.position;
    int32_t counter = Tile_GetIdCounter();
    {
        saved.Seek(0, 0);
        CRoom back;
        ASSERT_TRUE(back.Deserialise(&saved));
        EXPECT_STREQ(back.m_caption, "First");
        EXPECT_EQ(back.m_views[0]->surfaceId, 4);
        ASSERT_EQ(back.m_tileCount, 1);
        EXPECT_EQ(back.m_tiles[0].id, 10000001);
        EXPECT_EQ(Tile_GetIdCounter(), counter);
        ASSERT_EQ(back.m_active.count, 1);
        EXPECT_EQ(back.m_active.first->id, 100001);
        ASSERT_EQ(back.m_deactivated.count, 1);
        EXPECT_EQ(back.m_deactivated.first->id, 100002);
    }
    // Every shorter record is refused without reading past the end.
    for (int32_t cut : {0, 8, full / 2, full - 1}) {
        IBuffer part;
        part.data = (uint8_t*)MM_ALLOC(uint32_t(full), false);
        std::memcpy(part.data, saved.data, size_t(full));
        part.size = cut;
        CRoom back;
        EXPECT_FALSE(back.Deserialise(&part)) << cut;
        MemoryManager_Free(part.data); // the buffer does not own a block it was handed
        part.data = nullptr;
    }
}

TEST_F(Rooms, EventOrderAcrossRoomChangeAndRestart) {
    const Log_t start = {"1:100001", "20:100001", "11:100002", "21:100002", // Create, then creation code
                         "2:100001", "12:100002",                           // Game Start
                         "30:0",                                            // room creation code
                         "3:100001", "13:100002"};                          // Room Start
    StartGame();
    EXPECT_EQ(Take(), start);
    EXPECT_NE(Trace().find("StartGame() - DONE\n"), std::string::npos);

    CInstance* keeper = VM_FindInstance(100002);
    ASSERT_TRUE(keeper);
    keeper->x = 77;
    keeper->SetAlarm(3, 9);
    Run_EndRoom(false);
    Run_GotoRoom(1, false);
    // The carried keeper gets no second Create; it joins Room Start after the room's own.
    EXPECT_EQ(Take(), (Log_t{"4:100001", "14:100002", "1:100003", "22:100003", "31:0", "3:100003", "13:100002"}));
    EXPECT_FALSE(VM_FindInstance(100001));
    keeper = VM_FindInstance(100002);
    ASSERT_TRUE(keeper);
    EXPECT_EQ(keeper->x, 77);
    EXPECT_EQ(keeper->GetAlarm(3), 9);
    EXPECT_EQ(Run_RoomIndex, 1);

    // Back to the first room: the keeper merges into its placed twin, created once.
    Run_EndRoom(false);
    Run_GotoRoom(0, false);
    EXPECT_EQ(Take(), (Log_t{"4:100003", "14:100002", "1:100001", "20:100001", "30:0", "3:100001", "13:100002"}));
    int keepers = 0;
    for (CInstance* i = Run_Room->m_active.first; i; i = i->next)
        keepers += i->id == 100002;
    EXPECT_EQ(keepers, 1);
    EXPECT_EQ(VM_FindInstance(100002)->x, 77);

    // Restart: Room End then Game End for the last room, then everything afresh.
    EndGame();
    EXPECT_EQ(Take(), (Log_t{"4:100001", "14:100002", "5:100001", "15:100002"}));
    StartGame();
    EXPECT_EQ(Take(), start);
    EXPECT_EQ(VM_FindInstance(100002)->x, 30);
}

TEST_F(Rooms, RequestSetAsideAroundRoomEnd) {
    StartGame();
    Take();
    Run_RoomChangeRequest = 1;
    Run_EndRoom(true);
    EXPECT_EQ(Take(), (Log_t{"4:100001", "14:100002", "5:100001", "15:100002"}));
    EXPECT_EQ(Run_RoomChangeRequest, 1);
    Run_RoomChangeRequest = ROOM_CHANGE_NONE;
}

TEST_F(Rooms, PersistentRoomKeepsItsInstances) {
    Room_Data(1)->m_persistent = 1;
    StartGame();
    Run_EndRoom(false);
    Run_GotoRoom(1, false);
    VM_FindInstance(100003)->x = 5;
    Run_EndRoom(false);
    EXPECT_FALSE(VM_FindInstance(100003)); // out of the table while the room is left
    Run_GotoRoom(0, false);
    Run_EndRoom(false);
    Take();
    Run_GotoRoom(1, false);
    // No Create and no creation code again; Room Start runs.
    EXPECT_EQ(Take(), (Log_t{"3:100003", "13:100002"}));
    ASSERT_TRUE(VM_FindInstance(100003));
    EXPECT_EQ(VM_FindInstance(100003)->x, 5);
}

// Deleting an object reaches every instance, not only those of the current room: the left
// persistent room's (re-entering it would put them back into the freed object's lists) and
// the copies carried to the next room.
TEST_F(Rooms, DeletedObjectLeavesNoInstanceAnywhere) {
    Room_Data(0)->m_persistent = 1;
    StartGame();
    Run_EndRoom(false); // room_a kept with 100001 (obj_plain); 100002 (obj_keeper) carried
    EXPECT_TRUE(Object_Delete(0));
    EXPECT_TRUE(Object_Delete(1));
    for (CInstance* i = LiveRoomTable[0]->m_active.first; i; i = i->next)
        EXPECT_EQ(i->object, nullptr) << i->id;
    Run_GotoRoom(1, false);
    ASSERT_TRUE(VM_FindInstance(100002));
    EXPECT_EQ(VM_FindInstance(100002)->object, nullptr);
    EXPECT_EQ(VM_FindInstance(100002)->object_index, 1);
    Run_EndRoom(false);
    Run_GotoRoom(0, false);
    ASSERT_TRUE(VM_FindInstance(100001));
    EXPECT_EQ(VM_FindInstance(100001)->object, nullptr);
    EXPECT_EQ(VM_FindInstance(100001)->object_index, 0);
}

TEST_F(Rooms, RegistryEdits) {
    // room_assign(r, r) leaves the room as it was.
    CRoom* a = Room_Data(0);
    EXPECT_TRUE(Room_Assign(0, 0));
    EXPECT_EQ(Room_Data(0), a);
    EXPECT_EQ(Room_Data(0)->m_width, 320);
    EXPECT_FALSE(Room_Assign(0, 5));

    int32_t added = Room_Add();
    EXPECT_EQ(added, 2);
    EXPECT_STREQ(Room_Name(2), "__newroom2");
    EXPECT_EQ(Room_Data(2)->m_width, 640);
    EXPECT_EQ(Room_Next(2), -1);
    EXPECT_EQ(Room_Previous(2), -1);
    int32_t copy = Room_Duplicate(0);
    EXPECT_EQ(copy, 3);
    EXPECT_EQ(Room_Data(3)->m_resource, a->m_resource);
    EXPECT_EQ(Room_Data(3)->m_tileCount, 1); // taken from the records
    EXPECT_EQ(Room_Duplicate(9), -1);
    EXPECT_EQ(Room_Data(2)->AddResourceInstance(1, 2, 0), 100011);
}

// Gravity is kept as whole numbers truncated from the file's reals; a real that fits no
// 32-bit integer (NaN, infinite, beyond the range) becomes -2147483648.
TEST_F(WorldTest, RoomGravityOutsideTheIntegerRange) {
    ASSERT_TRUE(Load(kGames / "gravity.kxr")) << Trace();
    struct Case {
        const char* room;
        int32_t x, y;
    } cases[] = {{"room_nan", INT32_MIN, INT32_MIN},
                 {"room_inf", INT32_MIN, INT32_MIN},
                 {"room_plain", 12, -12},
                 {"room_edge", 2147483520, INT32_MIN}};
    for (const Case& c : cases) {
        const CRoom* r = Room_Data(Room_Find(c.room));
        ASSERT_TRUE(r) << c.room;
        EXPECT_EQ(r->m_gravityX, c.x) << c.room;
        EXPECT_EQ(r->m_gravityY, c.y) << c.room;
    }
    Room_Free();
}

TEST(RoomOrder, NextAndPrevious) {
    // The order 3, 1, 2 in a header record of format 13 (count at 124).
    std::vector<uint8_t> header(200, 0);
    const int32_t order[] = {3, 3, 1, 2};
    std::memcpy(header.data() + 124, order, sizeof order);
    Room_ReadOrder(header.data(), 13);
    struct Case {
        int32_t room, next, previous;
    } cases[] = {{1, 2, 3}, {2, -1, 1}, {3, 1, -1}, {7, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
    }
    EXPECT_EQ(Room_First(), 3);
    EXPECT_EQ(Room_Last(), 2);
    header.assign(200, 0);
    Room_ReadOrder(header.data(), 13);
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
    Room_Free();
}

TEST_F(WorldTest, EmptyRoomOrderEndsTheRun) {
    Room_Free();
    StartGame();
    EXPECT_EQ(Run_RoomChangeRequest, ROOM_CHANGE_END); // the next frame ends the run
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_NE(Trace().find("the room order is empty"), std::string::npos);
    Run_RoomChangeRequest = ROOM_CHANGE_NONE;
}

RoomTile Tile(float x, float y, int32_t w, int32_t h, float depth) {
    RoomTile t{};
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.depth = depth;
    t.xscale = t.yscale = 1;
    t.visible = 1;
    return t;
}

std::vector<int32_t> TileIds(const CRoom& r) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < r.m_tileCount; ++i)
        ids.push_back(r.m_tiles[i].id);
    return ids;
}

TEST(RoomTiles, SortKeepsEqualDepthsInOrder) {
    struct Case {
        std::vector<float> depths;
        std::vector<int32_t> order; // ids after the sort (ids 1, 2, ... in add order)
    } cases[] = {
        {{1, 2}, {2, 1}},
        {{10, 5, 7}, {1, 3, 2}},
        {{5, 9, 5, 9, 5}, {2, 4, 1, 3, 5}},
        {{3, 3, 1}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Tile_SetIdCounter(0);
        CRoom r;
        for (float d : c.depths)
            r.AddTile(Tile(0, 0, 1, 1, d));
        r.SortTiles();
        EXPECT_EQ(TileIds(r), c.order);
    }
}

TEST(RoomTiles, AddFindDelete) {
    Tile_SetIdCounter(100);
    CRoom r;
    EXPECT_EQ(r.AddTile(Tile(0, 0, 10, 10, 0)), 0);   // id 101, depth 0
    EXPECT_EQ(r.AddTile(Tile(20, 0, 10, 10, -5)), 1); // id 102, foreground
    EXPECT_EQ(r.AddTile(Tile(40, 0, 10, 10, 5)), 2);  // id 103
    EXPECT_EQ(r.m_tileCapacity, 10);
    EXPECT_EQ(r.FindTile(102), 1);
    EXPECT_EQ(r.FindTile(999), -1);
    struct Find {
        int32_t x, y;
        bool foreground;
        int32_t index;
    } finds[] = {{5, 5, false, 0}, {5, 5, true, -1}, {25, 5, true, 1}, {25, 5, false, -1},
                 {10, 5, false, -1}, {49, 9, false, 2}, {50, 5, false, -1}};
    for (const Find& f : finds)
        EXPECT_EQ(r.FindTileAt(f.x, f.y, f.foreground), f.index) << f.x << "," << f.y << "," << f.foreground;
    EXPECT_EQ(r.FindTileInLayer(5, 41, 1), 2);
    EXPECT_EQ(r.FindTileInLayer(4, 41, 1), -1);

    // tile_delete_at takes the right edge and depth 0 from either side.
    r.DeleteTilesAt(50, 10, false);
    EXPECT_EQ(TileIds(r), (std::vector<int32_t>{101, 102}));
    r.DeleteTilesAt(10, 10, true);
    EXPECT_EQ(TileIds(r), (std::vector<int32_t>{102}));
    r.DeleteTile(5);
    r.DeleteTile(r.FindTile(102));
    EXPECT_EQ(r.m_tileCount, 0);
    EXPECT_EQ(r.m_tileCapacity, 0);
    EXPECT_EQ(r.m_tiles, nullptr);
    EXPECT_EQ(r.FindTileInLayer(-5, 21, 1), -1);
    EXPECT_EQ(r.FindTile(102), -1); // the cache is checked against the count
    r.AddTile(Tile(0, 0, 1, 1, 0));
    EXPECT_EQ(r.m_tileCapacity, 10);
    EXPECT_EQ(r.m_tiles[0].id, 104);

    r.AddTile(Tile(0, 0, 1, 1, 3));
    r.AddTile(Tile(0, 0, 1, 1, 3));
    r.ShiftTileLayer(3, 2, 4);
    r.HideTileLayer(3);
    EXPECT_EQ(r.m_tiles[1].x, 2);
    EXPECT_EQ(r.m_tiles[2].visible, 0);
    EXPECT_EQ(r.m_tiles[0].visible, 1);
    r.DeleteTileLayer(3);
    EXPECT_EQ(TileIds(r), (std::vector<int32_t>{104}));
    r.ClearTiles();
    EXPECT_EQ(r.m_lastTile, -1);
}
} // namespace
