// The options page in the game's real window on the X display, driven by xdotool as a player
// would: the Options tab, the Up row, the J key pressed to bind it, then play, where J jumps
// and W no longer does. The level menu is brought up as the controller does it (its Step,
// which opens the menu on the player's request, is not part of this test).
#include "Game_LevelMenu.h"
#include "Shell.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {
bool Xdo(const std::string& args) {
    return Shell("timeout 30 xdotool " + args + " && echo ok") == "ok";
}

class OptionsWindow : public LevelMenu {
  protected:
    std::string window;
    // A click of the real mouse at a point of the menu; the mouse rests there for a frame
    // first, as a player's does.
    void Click(double dx, double dy) {
        int wx = 0, wy = 0;
        ASSERT_TRUE(WindowOf(dx, dy, &wx, &wy));
        ASSERT_TRUE(Xdo("mousemove --sync --window " + window + " " + std::to_string(wx) + " " + std::to_string(wy)));
        Step();
        ASSERT_TRUE(Xdo("click 1"));
        Step();
    }
    // A key held for two steps, as a player's press lasts longer than a frame.
    void Key(const char* name) {
        ASSERT_TRUE(Xdo(std::string("keydown ") + name));
        Step(2);
        ASSERT_TRUE(Xdo(std::string("keyup ") + name));
        Step();
    }
};

TEST_F(OptionsWindow, JumpIsReboundToALetterAndThatLetterJumps) {
    std::vector<GamePiece> level;
    for (int column = 0; column < 25; ++column) level.push_back({"obj_solid", float(column * 32), 2400});
    level.push_back({"obj_start", 64, 2368});
    if (!game.Start(level)) GTEST_SKIP() << "no X display";
    game.UseDisplayPointer();
    controller = game.Instances("obj_controller").at(0);
    game.SetGlobal("light", -1);
    Step();
    window = Shell("timeout 30 xdotool search --sync --onlyvisible --pid " + std::to_string(::getpid()) +
                   " --class KXDrellwickKX | head -n 1");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Xdo("windowfocus --sync " + window));
    Open();

    Click(100, 448); // the Options tab
    ASSERT_EQ(M("menu").real, 10);
    Click(300, 32); // "Up: W"
    ASSERT_EQ(M("bindKey").real, 1);
    Key("j");
    EXPECT_EQ(M("bindKey").real, 0);
    EXPECT_EQ(game.Global("up1").real, 'J');
    EXPECT_EQ(game.Global("up_label").text, "J");

    game.SetGlobal("menuPhase", 0);
    game.SetGlobal("menu", 0);
    Step(12);
    Key("Return");
    Step(20);
    ASSERT_EQ(game.Global("play").real, 1);
    ASSERT_EQ(game.Instances("obj_player").size(), 1u);
    const int32_t player = game.Instances("obj_player")[0];
    const double y = game.Var(player, "y").real;
    Key("w");
    Step(2);
    EXPECT_EQ(game.Var(player, "y").real, y) << "W is no longer the jump";
    ASSERT_TRUE(Xdo("keydown j"));
    Step(4);
    EXPECT_LT(game.Var(player, "y").real, y - 4) << "J jumps";
    ASSERT_TRUE(Xdo("keyup j"));
    Step();
}
} // namespace
