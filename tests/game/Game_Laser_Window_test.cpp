// Lasers in the game's real window, driven by xdotool as a player would: a level file with two
// emitters loaded in the editor, where the beams already shine and a hovered emitter shows its
// speed; Enter to play, where the beams throw sparks at the walls they end on; and the player
// walked right into a beam, which kills him.
#include "Game_Circuits.h"
#include "Game_Objects.h"
#include "Game_Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
// Where a look at the window is kept when asked for (WARPLINE_LASER_SHOTS=folder).
void Keep(const Game& game, const char* name) {
    if (const char* folder = std::getenv("WARPLINE_LASER_SHOTS"))
        Picture_WritePng(std::string(folder) + "/" + name + ".png", game.Grab());
}
} // namespace

TEST(LaserWindow, BeamsShineInTheEditorThrowSparksInPlayAndKillThePlayer) {
    Game game;
    game.displayPointer = true;
    std::vector<StoredPiece> level;
    for (int column = 0; column < 25; ++column) level.push_back({"obj_solid", column * 32, 2400});
    level.push_back({"obj_start", 64, 2368});
    // One emitter shines right onto a wall; the other down across the player's way.
    level.push_back({"obj_lazer", 320, 2240, {{"c", 255}, {"d", 0}, {"s", 0}}});
    level.push_back({"obj_solid", 544, 2240});
    level.push_back({"obj_lazer", 448, 2176, {{"c", 255}, {"d", 270}, {"s", 0}}});
    if (!Circuit_Load(game, level)) GTEST_SKIP() << "no X display";
    const std::string id = Game_FocusedWindow(game);
    ASSERT_FALSE(id.empty());

    // The first emitter's centre is at (336, 2256), window (336, 432): the mouse just right of
    // and below it raises its speed box.
    ASSERT_TRUE(Xdo("mousemove --sync --window " + id + " 345 441"));
    game.Step(4);
    const std::vector<int32_t> lasers = game.Instances("obj_lazer");
    ASSERT_EQ(lasers.size(), 2u);
    EXPECT_EQ(game.Var(lasers[0], "depth").real, -1330);
    EXPECT_EQ(game.Var(lasers[0], "t").text, "Speed: 0");
    EXPECT_EQ(game.Var(lasers[0], "xx").real, 544) << "the beam shines in the editor too";
    Keep(game, "editor");

    ASSERT_TRUE(Xdo("mousemove --sync --window " + id + " 780 20"));
    ASSERT_TRUE(Xdo("keydown Return"));
    game.Step();
    ASSERT_TRUE(Xdo("keyup Return"));
    game.Step(12);
    ASSERT_EQ(game.Global("play").real, 1);
    ASSERT_EQ(game.Instances("obj_player").size(), 1u);
    EXPECT_FALSE(game.Instances("obj_sparkle").empty());
    Keep(game, "play");

    // Right along the floor into the second beam.
    ASSERT_TRUE(Xdo("keydown d"));
    int steps = 0;
    while (!game.Instances("obj_player").empty() && steps < 180) {
        game.Step();
        ++steps;
    }
    ASSERT_TRUE(Xdo("keyup d"));
    EXPECT_TRUE(game.Instances("obj_player").empty()) << "walked " << steps << " steps";
    game.Step(3);
    Keep(game, "death");
}
