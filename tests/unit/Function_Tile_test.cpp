// The tile built-ins on a current room: adding, finding (with its edge and depth-side rules),
// changing, layers by exact single-precision depth, and deleting down to no tile list.
#include "Files/Background/Background_Services.h"
#include "Files/Code/Code_Function.h"
#include "Files/Room/Function_Tile.h"
#include "Files/Room/Room_Main.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The fixture clears the backgrounds and gives a fresh empty background a 32 x 32 white image, so
// background 0 exists for every tile_add. It also makes a new room the current one that the
// built-ins act on.
struct Tiles : BuiltinTest {
    void SetUp() override {
        BuiltinTest::SetUp();
        Background_Clear();
        Background_Data(Background_CreateEmpty())->CreateColour(32, 32, 0xFFFFFF, false);
        // Registration runs only when tile_add is not yet found, so fixtures that run again in the
        // same process do not register the tile built-ins twice.
        if (!Code_Function_Find("tile_add", &id)) Tile_RegisterFunctions();
        room = new CRoom;
        Run_Room = room;
    }
    void TearDown() override {
        // The current-room pointer is cleared before the room is deleted, so no built-in can reach
        // a freed room between tests.
        Run_Room = nullptr;
        delete room;
        Background_Clear();
        BuiltinTest::TearDown();
    }
    // A tile built-in by name, as scripts reach it.
    static Value T(const char* name, std::initializer_list<Value> args) {
        // The name is looked up on every call; a missing name fails the test with that name in the
        // message.
        int32_t fn = -1;
        EXPECT_TRUE(Code_Function_Find(name, &fn)) << name;
        return Call(BuiltinFunctions[fn].function, args);
    }
    // A 10 x 10 tile of background 0 at (x, y) and depth.
    static int32_t Add(double x, double y, double depth) {
        // Argument order is background, left, top, width and height of the region, then x, y and
        // depth, as the first test reads it back.
        return int32_t(T("tile_add", {0, 0, 0, 10, 10, x, y, depth}).Real());
    }
    int32_t id = -1;
    CRoom* room = nullptr;
};
} // namespace

TEST_F(Tiles, AddSetsTheDefaultsAndGettersReadThem) {
    // The region left of 1.4 reads back as 1 and the top of 2.6 reads back as 3, so region values
    // are rounded to whole pixels, while x = 5.5 and y = 6.25 keep their fractions.
    const int32_t t = int32_t(T("tile_add", {0, 1.4, 2.6, 8, 9, 5.5, 6.25, 100}).Real());
    EXPECT_GT(t, 0);
    struct Get {
        const char* name;
        double value;
    };
    for (const Get& g : {Get{"tile_get_x", 5.5}, Get{"tile_get_y", 6.25}, Get{"tile_get_left", 1},
                         Get{"tile_get_top", 3}, Get{"tile_get_width", 8}, Get{"tile_get_height", 9},
                         Get{"tile_get_depth", 100}, Get{"tile_get_xscale", 1}, Get{"tile_get_yscale", 1},
                         Get{"tile_get_alpha", 1}, Get{"tile_get_blend", 0xFFFFFF}, Get{"tile_get_visible", 1},
                         Get{"tile_get_background", 0}})
        EXPECT_EQ(T(g.name, {t}).Real(), g.value) << g.name;
    EXPECT_EQ(T("tile_exists", {t}).Real(), 1);
    // Quiet confirms that none of the getters above reported an error for a live tile.
    EXPECT_TRUE(Quiet());

    T("tile_set_position", {t, 1, 2});
    T("tile_set_scale", {t, 2, 3});
    T("tile_set_region", {t, 4, 5, 6, 7});
    T("tile_set_blend", {t, 255});
    T("tile_set_alpha", {t, 0.5});
    // A visible argument of 0.4 reads back as 0.
    T("tile_set_visible", {t, 0.4});
    T("tile_set_background", {t, 42}); // not checked against the registry
    EXPECT_EQ(T("tile_get_y", {t}).Real(), 2);
    EXPECT_EQ(T("tile_get_yscale", {t}).Real(), 3);
    EXPECT_EQ(T("tile_get_height", {t}).Real(), 7);
    EXPECT_EQ(T("tile_get_blend", {t}).Real(), 255);
    EXPECT_EQ(T("tile_get_alpha", {t}).Real(), 0.5);
    EXPECT_EQ(T("tile_get_visible", {t}).Real(), 0);
    EXPECT_EQ(T("tile_get_background", {t}).Real(), 42);
    EXPECT_TRUE(Quiet());
}

TEST_F(Tiles, UnknownTileOrBackgroundIsReportedAndChangesNothing) {
    // Only background 0 exists, so background 3 gives -1, reports the error and leaves the room
    // with no tiles.
    EXPECT_EQ(T("tile_add", {3, 0, 0, 10, 10, 0, 0, 0}).Real(), -1);
    EXPECT_TRUE(Reported("Background does not exist."));
    EXPECT_EQ(room->m_tileCount, 0);
    const int32_t t = Add(0, 0, 0);
    // The id t + 1 was never handed out; a getter on it reports and returns 0.
    EXPECT_EQ(T("tile_get_x", {t + 1}).Real(), 0);
    EXPECT_TRUE(Reported("Tile does not exist."));
    T("tile_set_depth", {t + 1, 5});
    EXPECT_TRUE(Reported("Tile does not exist."));
    T("tile_delete", {t + 1});
    EXPECT_TRUE(Reported("Tile does not exist."));
    // tile_exists answers 0 for an unknown id without reporting, as the Quiet check after it
    // shows.
    EXPECT_EQ(T("tile_exists", {t + 1}).Real(), 0);
    EXPECT_TRUE(Quiet());
    // The failed depth change and delete left the one real tile in place.
    EXPECT_EQ(room->m_tileCount, 1);
}

TEST_F(Tiles, FindAndDeleteAtFollowTheirEdgeAndDepthRules) {
    // Three 10 x 10 tiles at x 0, 20 and 40 sit in front of, on, and behind depth 0.
    const int32_t front = Add(0, 0, -5), zero = Add(20, 0, 0), back = Add(40, 0, 5);
    struct Find {
        double x, y, foreground;
        int32_t expected;
    };
    // A foreground of 1 only finds tiles with negative depth, and 0 only finds tiles at depth 0 or
    // more. The point (9, 9) hits front, but 10 and 9.6 both miss it, so find excludes the right
    // edge.
    for (const Find& f : {Find{0, 0, 1, front}, Find{9, 9, 1, front}, Find{10, 0, 1, -1}, Find{5, 5, 0, -1},
                          Find{25, 5, 0, zero}, Find{25, 5, 1, -1}, Find{45, 5, 0, back}, Find{45, 5, 1, -1},
                          Find{9.6, 0, 1, -1}})
        EXPECT_EQ(T("tile_find", {f.x, f.y, f.foreground}).Real(), f.expected) << f.x << "," << f.foreground;

    // The right edge counts for deletion, and depth 0 goes from either side.
    T("tile_delete_at", {10, 10, 1});
    // (10, 10) is front's bottom-right corner, which find would miss, yet delete_at removes it.
    EXPECT_EQ(T("tile_exists", {front}).Real(), 0);
    T("tile_delete_at", {30, 0, 1});
    EXPECT_EQ(T("tile_exists", {zero}).Real(), 0);
    // back at depth 5 is not on the foreground side, so it survives.
    EXPECT_EQ(T("tile_exists", {back}).Real(), 1);
}

TEST_F(Tiles, LayersMatchTheSinglePrecisionDepth) {
    // a and b share layer 100, and c sits alone on layer 50.
    const int32_t a = Add(0, 0, 100), b = Add(20, 0, 100), c = Add(40, 0, 50);
    // 100.0000001 rounds to exactly 100.0 in single precision, so it hides both tiles on layer 100
    // and leaves c alone.
    T("tile_layer_hide", {100.0000001});
    EXPECT_EQ(T("tile_get_visible", {a}).Real(), 0);
    EXPECT_EQ(T("tile_get_visible", {b}).Real(), 0);
    EXPECT_EQ(T("tile_get_visible", {c}).Real(), 1);
    T("tile_layer_show", {100});
    EXPECT_EQ(T("tile_get_visible", {b}).Real(), 1);

    // Each tile on layer 100 moves by (5, -2). b goes from x 20 to 25, and a goes from y 0 to -2.
    T("tile_layer_shift", {100, 5, -2});
    EXPECT_EQ(T("tile_get_x", {b}).Real(), 25);
    EXPECT_EQ(T("tile_get_y", {a}).Real(), -2);
    // After the shift b covers x 25 to 35, so 29.5 falls inside it.
    EXPECT_EQ(T("tile_layer_find", {100, 29.5, 0}).Real(), b);
    EXPECT_EQ(T("tile_layer_find", {100, 35, 0}).Real(), -1); // right edge outside
    // c still covers x 40 to 50 on layer 50.
    EXPECT_EQ(T("tile_layer_find", {50, 45, 5}).Real(), c);

    // A depth change moves the tile to the other layer; the room draws them sorted.
    T("tile_set_depth", {c, 100});
    // c joined layer 100 before this call, so the depth change to 7 carries it along with a and b.
    T("tile_layer_depth", {100, 7});
    EXPECT_EQ(T("tile_get_depth", {c}).Real(), 7);
    // (25, 0) lies inside b's shifted region, but a only spans x 0 to 10.
    T("tile_layer_delete_at", {7, 25, 0});
    EXPECT_EQ(T("tile_exists", {b}).Real(), 0);
    EXPECT_EQ(T("tile_exists", {a}).Real(), 1);
    // a and c are the last tiles on layer 7, so the room ends with none.
    T("tile_layer_delete", {7});
    EXPECT_EQ(room->m_tileCount, 0);
    EXPECT_TRUE(Quiet());
}

TEST_F(Tiles, DeletingTheLastTileFreesTheListAndAddingMakesANewOne) {
    const int32_t a = Add(0, 0, 0), b = Add(0, 0, 0);
    T("tile_delete", {a});
    EXPECT_EQ(T("tile_find", {1, 1, 0}).Real(), b); // the order of the others is kept
    T("tile_delete", {b});
    // Removing the last tile frees the list itself, not only the count.
    EXPECT_EQ(room->m_tiles, nullptr);
    const int32_t c = Add(0, 0, 0);
    // The new id is above b's, so ids of deleted tiles are not handed out again.
    EXPECT_GT(c, b);
    EXPECT_NE(room->m_tiles, nullptr);
    EXPECT_EQ(T("tile_find", {1, 1, 0}).Real(), c);
}
