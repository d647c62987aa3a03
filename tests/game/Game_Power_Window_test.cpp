// A wired level in the game's real window, driven by xdotool as a player would: the level file
// loaded through the controller, the value box of a hovered source in the editor, Enter to
// play (a lit network opens its doors, an unlit one keeps them shut, a switch that starts on
// lights a connector's output and its door run), Escape back to the editor (every door shut).
#include "Game_Circuits.h"
#include "Game_Objects.h"
#include "Game_Sprites.h"
#include "Game_Window.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {
std::vector<double> Open(const Game& game) {
    std::vector<double> open;
    for (double sprite : Circuit_Values(game, "obj_door", "sprite_index"))
        open.push_back(sprite == double(SPR_door_open));
    return open;
}
} // namespace

TEST(PowerWindow, ALitAndADarkNetworkWithTheirDoors) {
    Game game;
    game.displayPointer = true;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(Circuit_LoadKept(game, "power"));
    const std::string id = Game_FocusedWindow(game);
    ASSERT_FALSE(id.empty());

    // Hovering the lit network's source shows its setting above it.
    ASSERT_TRUE(Xdo("mousemove --sync --window " + id + " 80 560"));
    game.Step(4);
    const int32_t source = game.Instances("obj_lazer_box").at(0);
    EXPECT_EQ(game.Var(source, "depth").real, -1330);
    EXPECT_EQ(game.Var(source, "t").text, "Start On: 1");
    EXPECT_EQ(Open(game), std::vector<double>(9, 0));

    ASSERT_TRUE(Xdo("mousemove --sync --window " + id + " 780 20"));
    ASSERT_TRUE(Xdo("keydown Return"));
    game.Step();
    ASSERT_TRUE(Xdo("keyup Return"));
    game.Step(20);
    ASSERT_EQ(game.Global("play").real, 1);
    // The lit network's run, the dark network's run, the connector's run.
    EXPECT_EQ(Open(game), (std::vector<double>{1, 1, 1, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(game.Var(game.Instances("obj_connector").at(0), "powered").real, 1);
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "power_networks");

    ASSERT_TRUE(Xdo("key Escape"));
    game.Step(4);
    EXPECT_EQ(game.Global("play").real, 0);
    EXPECT_EQ(Open(game), std::vector<double>(9, 0));
}
