// The editor in the game's real window on the X display, driven by xdotool as a player would:
// the mouse moves, three clicks place three blocks, Enter starts play and Escape stops it.
#include "Game_Harness.h"
#include "Game_Objects.h"
#include "Game_Window.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

TEST(EditorWindow, ThreeClicksPlaceThreeBlocksAndEnterAndEscapeSwitchPlay) {
    Game game;
    game.displayPointer = true;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    const std::string id = Game_FocusedWindow(game);
    ASSERT_FALSE(id.empty());

    // Three cells of the row at window y 400 (room y 2208).
    for (int column : {4, 5, 7}) {
        ASSERT_TRUE(Xdo("mousemove --sync --window " + id + " " + std::to_string(column * 32 + 16) + " 400"));
        game.Step();
        ASSERT_TRUE(Xdo("click 1"));
        game.Step(2);
    }
    const auto blocks = game.Instances("obj_block");
    ASSERT_EQ(blocks.size(), 3u);
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(game.Var(blocks[i], "ystart").real, 2208) << i;
    const int32_t cursor = game.Instances("obj_mouse")[0];
    EXPECT_EQ(game.Var(cursor, "x").real, 224);
    EXPECT_EQ(game.Var(cursor, "visible").real, 1);

    // Held for a step, as a player's press lasts longer than a frame.
    ASSERT_TRUE(Xdo("keydown Return"));
    game.Step();
    ASSERT_TRUE(Xdo("keyup Return"));
    game.Step();
    EXPECT_EQ(game.Global("play").real, 1);
    EXPECT_TRUE(game.Instances("obj_mouse").empty());
    ASSERT_TRUE(Xdo("key Escape"));
    game.Step(2);
    EXPECT_EQ(game.Global("play").real, 0);
    // The same Escape asks whether to leave the game: N answers it.
    EXPECT_EQ(game.Global("esc").real, 1);
    ASSERT_TRUE(Xdo("key n"));
    game.Step(2);
    EXPECT_EQ(game.Global("esc").real, 0);
    EXPECT_EQ(game.Instances("obj_mouse").size(), 1u);
    // The picture shows where the cursor put the pieces: the blocks with their shadows, and a
    // spike drawn by the runner's default drawing, under the cursor's preview of the spike it holds.
    game.SetVar(game.Instances("obj_mouse")[0], "piece", 3);
    ASSERT_TRUE(Xdo("mousemove --sync --window " + id + " 304 400 click 1"));
    game.Step(2);
    ASSERT_EQ(game.Instances("obj_spike").size(), 1u);
    EXPECT_EQ(game.Var(game.Instances("obj_spike")[0], "x").real, 288);
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "editor_placed_pieces");
}
