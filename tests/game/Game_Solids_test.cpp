// The solid tiles' look (edge frames from their neighbours, drop shadows) and the editor's
// delete with the right mouse button, in the running game.
#include "Game_Harness.h"
#include "Game_Objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The editor with its panels out of the way (their own code slides them off once written).
struct Editor : Game {
    bool Open(const std::vector<GamePiece>& level) {
        if (!Start(level)) return false;
        CInstance* controller = Instance(Instances("obj_controller")[0]);
        for (int32_t panel : {OBJ_block_menu, OBJ_level_menu})
            Game_Call(B_instance_deactivate_object, controller, controller, {panel});
        Step();
        return true;
    }
    int32_t At(const char* object, float x, float y) const {
        for (int32_t id : Instances(object))
            if (Var(id, "x").real == x && Var(id, "y").real == y) return id;
        return -1;
    }
};

// View 0 shows the room from (0, 1824) until the editor's view is moved.
constexpr int kViewTop = 1824;
} // namespace

// Every set of neighbours gives its own frame; a tile casts a shadow unless a solid of any kind
// lies right below it.
TEST(TileEdges, EachSetOfNeighboursHasItsFrame) {
    const struct {
        const char* sides;
        int frame;
    } table[] = {{"LRUD", 1}, {"LDU", 2}, {"LRU", 3}, {"RDU", 4}, {"LRD", 5}, {"LD", 6},  {"LU", 7},  {"UR", 8},
                 {"RD", 9},   {"RL", 10}, {"DU", 11}, {"D", 12},  {"L", 13},  {"U", 14},  {"R", 15},  {"", 0}};
    std::vector<GamePiece> level;
    std::vector<std::pair<float, float>> centres;
    for (size_t i = 0; i < std::size(table); ++i) {
        const float x = float(64 + (i % 4) * 160), y = float(1888 + (i / 4) * 160);
        centres.push_back({x, y});
        level.push_back({"obj_solid", x, y});
        for (char side : std::string(table[i].sides)) {
            const float dx = side == 'L' ? -32 : side == 'R' ? 32 : 0, dy = side == 'U' ? -32 : side == 'D' ? 32 : 0;
            level.push_back({"obj_solid", x + dx, y + dy});
        }
    }
    // A tile on a portal surface: no join with it, but no shadow either; a lone tile.
    level.push_back({"obj_solid", 704, 1888});
    level.push_back({"obj_block", 704, 1920});
    level.push_back({"obj_solid", 704, 2048});

    Editor game;
    if (!game.Open(level)) GTEST_SKIP() << "no X display";
    for (size_t i = 0; i < std::size(table); ++i) {
        const int32_t tile = game.At("obj_solid", centres[i].first, centres[i].second);
        ASSERT_GE(tile, 0);
        EXPECT_EQ(game.Var(tile, "image_index").real, table[i].frame) << table[i].sides;
        EXPECT_EQ(game.Var(tile, "shadow_y").real, std::string(table[i].sides).find('D') == std::string::npos)
            << table[i].sides;
    }
    const int32_t onBlock = game.At("obj_solid", 704, 1888), lone = game.At("obj_solid", 704, 2048);
    EXPECT_EQ(game.Var(onBlock, "image_index").real, 0);
    EXPECT_EQ(game.Var(onBlock, "shadow_y").real, 0);
    EXPECT_EQ(game.Var(lone, "image_index").real, 0);
    EXPECT_EQ(game.Var(lone, "shadow_y").real, 1);
    // The portal surface sits at its cell's centre and keeps the corner as its start.
    const int32_t block = game.Instances("obj_block")[0];
    EXPECT_EQ(game.Var(block, "x").real, 720);
    EXPECT_EQ(game.Var(block, "y").real, 1936);
    EXPECT_EQ(game.Var(block, "xstart").real, 704);
    EXPECT_EQ(game.Var(block, "shadow_y").real, 1);

    // In play nothing is worked out again: a row's end keeps its frame when its neighbour goes.
    const int32_t right = game.At("obj_solid", centres[14].first, centres[14].second); // "R": frame 15
    game.SetGlobal("play", 1);
    CInstance* neighbour = game.Instance(game.At("obj_solid", centres[14].first + 32, centres[14].second));
    Game_Call(B_instance_destroy, neighbour, neighbour);
    game.Step(2);
    EXPECT_EQ(game.Var(right, "image_index").real, 15);
    game.SetGlobal("reset", 1);
    game.Step();
    EXPECT_EQ(game.Var(right, "image_index").real, 0);
}

// The right button held over pieces in the editor deletes them, both of two overlapping ones in
// the same step; not while Space is held (Space with the right button pans the view), and
// nothing during play.
TEST(EditorDelete, RightButtonDeletesUnderTheCursorInTheEditorOnly) {
    Editor game;
    if (!game.Open({{"obj_solid", 96, 1888}, {"obj_checkpoint", 96, 1888}, {"obj_solid", 160, 1888}, {"obj_start", 224, 1888}}))
        GTEST_SKIP() << "no X display";
    // The pointer over the middle of a piece's cell, through the view as it stands.
    auto over = [&](float x, float y) {
        game.MouseMove(int(x - game.Global("view_xview").real) + 16, int(y - game.Global("view_yview").real) + 16);
    };

    over(160, 1888);
    game.KeyDown(VK_SPACE);
    game.MouseDown(MB_RIGHT);
    game.Step(2);
    EXPECT_GE(game.At("obj_solid", 160, 1888), 0) << "Space held";
    EXPECT_LT(game.Global("view_yview").real, kViewTop) << "the view pans towards the pointer";
    game.KeyUp(VK_SPACE);
    over(160, 1888);
    game.Step();
    EXPECT_EQ(game.At("obj_solid", 160, 1888), -1);

    over(96, 1888);
    game.Step();
    EXPECT_EQ(game.At("obj_solid", 96, 1888), -1);
    EXPECT_EQ(game.At("obj_checkpoint", 96, 1888), -1);
    game.MouseUp(MB_RIGHT);
    game.Step();

    // Playing: the cursor is deactivated, and the start survives the held button.
    game.KeyDown(VK_RETURN);
    game.Step();
    game.KeyUp(VK_RETURN);
    game.Step();
    ASSERT_EQ(game.Global("play").real, 1);
    ASSERT_TRUE(game.Instances("obj_mouse").empty());
    game.MouseDown(MB_RIGHT);
    for (int i = 0; i < 2; ++i) {
        over(224, 1888);
        game.Step();
    }
    EXPECT_GE(game.At("obj_start", 224, 1888), 0);
}

// Walls of every join: a filled block, rows, a column, corners, T shapes and a lone tile, each
// tile edged by its neighbours and shadowed where nothing solid lies below; a portal surface
// beside them casts its shadow in the same place under its cell.
TEST(TileEdges, AWallPicture) {
    const char* const rows[] = {
        "..........................",
        ".###...#....###....#...#..",
        ".###...#.....#....###..##.",
        ".###...#.....#.....#......",
        ".......................B..",
        ".#####...##...#.#.........",
        ".........#....###....B#...",
    };
    std::vector<GamePiece> level;
    for (size_t r = 0; r < std::size(rows); ++r)
        for (size_t c = 0; rows[r][c]; ++c) {
            if (rows[r][c] == '#') level.push_back({"obj_solid", float(c * 32), float(1888 + r * 32)});
            if (rows[r][c] == 'B') level.push_back({"obj_block", float(c * 32), float(1888 + r * 32)});
        }
    Editor game;
    if (!game.Open(level)) GTEST_SKIP() << "no X display";
    game.MouseMove(1000, 10);
    game.Step(2);
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "tiled_wall");
}

// Joined tiles make one wall: wherever the view stands, a long band repeats every 32 pixels
// across and a tall column every 32 pixels down, with no seam between two tiles.
TEST(TileEdges, AJoinedWallShowsNoSeamWhereverTheViewStands) {
    std::vector<GamePiece> level;
    constexpr int kBandLeft = 160, kBandRight = 928, kBandTop = 1888, kColumnLeft = 992, kColumnBottom = 2272;
    for (int y = kBandTop; y < kBandTop + 96; y += 32)
        for (int x = kBandLeft; x < kBandRight; x += 32) level.push_back({"obj_solid", float(x), float(y)});
    for (int y = kBandTop; y < kColumnBottom; y += 32)
        for (int x = kColumnLeft; x < kColumnLeft + 64; x += 32) level.push_back({"obj_solid", float(x), float(y)});
    Editor game;
    if (!game.Open(level)) GTEST_SKIP() << "no X display";
    game.MouseMove(600, 560);
    // The inner tiles only: the ends have frames of their own.
    for (int offset : {0, 1, 5, 16, 27, 31}) {
        SCOPED_TRACE("view moved by " + std::to_string(offset));
        const int viewX = offset, viewY = kViewTop + offset;
        game.SetGlobal("view_xview", viewX);
        game.SetGlobal("view_yview", viewY);
        game.Step();
        const Picture p = game.Grab();
        int across = 0, down = 0;
        for (int y = kBandTop; y < kBandTop + 96; ++y)
            for (int x = kBandLeft + 32; x < kBandRight - 64; ++x)
                across += p.At(x - viewX, y - viewY) != p.At(x + 32 - viewX, y - viewY);
        for (int y = kBandTop + 32; y < kColumnBottom - 64; ++y)
            for (int x = kColumnLeft; x < kColumnLeft + 64; ++x)
                down += p.At(x - viewX, y - viewY) != p.At(x - viewX, y + 32 - viewY);
        EXPECT_EQ(across, 0);
        EXPECT_EQ(down, 0);
    }
}
