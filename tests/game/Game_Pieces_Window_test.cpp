// A level of springs, spikes, a jump-through floor, a sign and a lever with its colour blocks,
// played in the game's real window on the X display with keys from xdotool, as a player would:
// walk past the sign, pull the lever to open the red wall, ride the spring up through the floor
// above it, and walk off into the spikes.
#include "Game_Circuits.h"
#include "Game_Objects.h"
#include "Game_Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<StoredPiece> PlayLevel() {
    constexpr double kRed = 255;
    std::vector<StoredPiece> level;
    for (int x = 0; x < 800; x += 32) level.push_back({"obj_solid", x, 2400});
    level.push_back({"obj_start", 32, 2368});
    level.push_back({"obj_sign", 96, 2368, {{"t", 0}}});
    level.push_back({"obj_lever", 160, 2368, {{"c", kRed}}});
    for (int y = 2272; y <= 2368; y += 32) level.push_back({"obj_blockS", 224, y, {{"c", kRed}}});
    level.push_back({"obj_blockT", 288, 2272, {{"c", kRed}}});
    level.push_back({"obj_spring", 352, 2368, {{"i", 0}, {"f", 10}}});
    level.push_back({"obj_jumpthru", 352, 2240});
    level.push_back({"obj_jumpthru", 384, 2240});
    for (int x = 480; x <= 576; x += 32) level.push_back({"obj_spike", x, 2368});
    return level;
}
} // namespace

TEST(PiecesWindow, SignLeverSpringJumpThroughAndSpikes) {
    Game game;
    game.displayPointer = true;
    if (!Circuit_Load(game, PlayLevel())) GTEST_SKIP() << "no X display";
    game.SetVar(game.Instances("obj_sign")[0], "text", "Pull the lever with the use key to open the red wall.");
    const std::string id = Game_FocusedWindow(game);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(Xdo("mousemove --sync --window " + id + " 790 10"));
    auto player = [&] {
        const auto ids = game.Instances("obj_player");
        return ids.empty() ? -1 : ids[0];
    };
    auto hold = [&](const char* key, int steps) {
        ASSERT_TRUE(Xdo(std::string("keydown ") + key));
        game.Step(steps);
        ASSERT_TRUE(Xdo(std::string("keyup ") + key));
        game.Step();
    };

    hold("Return", 1);
    game.Step();
    ASSERT_GE(player(), 0) << "play started and the player was made at the start";
    const int32_t sign = game.Instances("obj_sign")[0];

    // Walk to the sign: its panel fades in over 14 steps.
    for (int i = 0; i < 100 && game.Var(player(), "x").real < 112; ++i) hold("d", 1);
    game.Step(14);
    EXPECT_EQ(game.Var(sign, "alpha").real, 1);

    // The red wall stops the player; the lever opens it and closes the floating red block.
    hold("d", 40);
    EXPECT_LT(game.Var(player(), "x").real, 224);
    for (int i = 0; i < 100 && game.Var(player(), "x").real > 176; ++i) hold("a", 1);
    game.Step(10);
    hold("e", 2);
    game.Step();
    EXPECT_TRUE(game.Instances("obj_blockS").size() == 1 && game.Instances("obj_blockT").size() == 4)
        << "the wall passable, the floating block solid";
    EXPECT_EQ(game.Var(sign, "alpha").real, 0);

    // Through the opened wall onto the spring: thrown up, through the floor above, onto it.
    double highest = 2400;
    ASSERT_TRUE(Xdo("keydown d"));
    for (int i = 0; i < 200 && game.Var(player(), "x").real < 360; ++i) game.Step();
    ASSERT_TRUE(Xdo("keyup d"));
    for (int i = 0; i < 150; ++i) {
        game.Step();
        highest = std::min(highest, game.Var(player(), "y").real);
    }
    EXPECT_LT(highest, 2240) << "thrown above the jump-through floor";
    EXPECT_EQ(game.Var(player(), "y").real, 2240 - 16) << "standing on the jump-through floor";

    // Off the floor to the right, into the spikes: the player dies.
    hold("d", 60);
    EXPECT_EQ(player(), -1) << "killed by the spikes";
    EXPECT_FALSE(game.Instances("obj_replay_dummy").empty());
}
