// The game as the harness runs it: its room entered with its placed instances, frames stepped
// and drawn into its window, the input of a step reaching the runner's input state, variables
// read and written by name, and a level made in the test in place of the room's pieces.
#include "Game_Harness.h"

#include "Files/Option/Option_Main.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(GameHarness, StartsTheRoomWithItsPlacedInstancesAndDrawsIt) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    EXPECT_EQ(game.Instances("obj_block").size(), 25u);
    ASSERT_EQ(game.Instances("obj_controller").size(), 1u);
    EXPECT_EQ(game.Instances("obj_controller")[0], 100028);
    EXPECT_EQ(game.Var(100026, "x").real, 32); // obj_start
    EXPECT_EQ(game.Var(100026, "y").real, 2368);
    game.Step(3);
    EXPECT_TRUE(game.Running());
    // The picture the program shows in its window for the same room, its pointer at the centre.
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "game_room");
}

TEST(GameHarness, InputOfAStepReachesTheRunner) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.Type("ab");
    game.KeyDown('Z');
    game.MouseMove(120, 70);
    game.MouseDown(MB_LEFT);
    game.Step();
    EXPECT_EQ(game.Global("keyboard_string").text, "ab");
    EXPECT_EQ(game.Global("keyboard_key").real, 'Z');
    EXPECT_EQ(game.Global("mouse_button").real, MB_LEFT);
    // View 0 shows the room from (0, 1824). The controller sized the view and the window to the
    // display (1088 x 600) while the port stays 800 x 608, so the position passes two scalings
    // and may round down by one.
    EXPECT_EQ(game.Global("mouse_x").real, 120);
    EXPECT_NEAR(game.Global("mouse_y").real, 1824 + 70, 1);
    game.KeyUp('Z');
    game.MouseUp(MB_LEFT);
    game.Step();
    EXPECT_EQ(game.Global("keyboard_key").real, 0);
    EXPECT_EQ(game.Global("mouse_button").real, 0);
}

TEST(GameHarness, VariablesByName) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    const int32_t block = game.Instances("obj_block")[0];
    game.SetGlobal("soundVolume", 0.5);    // a game global, in its slot
    game.SetGlobal("score", 12);           // a built-in global
    game.SetVar(block, "td", "up");        // a game instance variable, in its slot
    game.SetVar(block, "x", 64);           // a built-in instance variable
    game.SetGlobal("view_wview", 640, 0);  // an element of a built-in array
    EXPECT_EQ(game.Global("soundVolume").real, 0.5);
    EXPECT_EQ(game.Global("score").real, 12);
    EXPECT_EQ(game.Var(block, "td").text, "up");
    EXPECT_TRUE(game.Var(block, "td").isString);
    EXPECT_EQ(game.Var(block, "x").real, 64);
    EXPECT_EQ(game.Global("view_wview", 0).real, 640);
}

TEST(GameHarness, ALevelMadeInTheTestTakesThePlaceOfTheRoomsPieces) {
    Game game;
    if (!game.Start({{"obj_block", 0, 2368}, {"obj_block", 32, 2368}, {"obj_start", 64, 2336}}))
        GTEST_SKIP() << "no X display";
    game.Step();
    EXPECT_EQ(game.Instances("obj_block").size(), 2u);
    EXPECT_EQ(game.Instances("obj_exit").size(), 0u);
    ASSERT_EQ(game.Instances("obj_start").size(), 1u);
    EXPECT_EQ(game.Var(game.Instances("obj_start")[0], "y").real, 2336);
    EXPECT_EQ(game.Instances("obj_controller").size(), 1u);
    EXPECT_EQ(game.Instances("obj_mouse").size(), 1u);
}

TEST(GameServices, StringFormsAndEpsilonComparisons) {
    struct Case {
        GameArg value;
        const char* text;
    } cases[] = {{4, "4"}, {-1, "-1"}, {1.1, "1.10"}, {0.8, "0.80"}, {1.5, "1.50"}, {"text", "text"}};
    for (const Case& c : cases) EXPECT_EQ(Game_String(c.value.v), c.text);
    GameArg nan(std::nan(""));
    EXPECT_EQ(Game_String(nan.v), "NaN");
    EXPECT_TRUE(Game_Equal(1, 1 + 5e-6));
    EXPECT_FALSE(Game_Greater(1 + 5e-6, 1));
    EXPECT_TRUE(Game_Greater(1 + 2e-5, 1));
    EXPECT_TRUE(Game_Less(1, 1 + 2e-5));
    EXPECT_FALSE(Game_True(0.5));
    EXPECT_TRUE(Game_True(100000)); // an instance id
    EXPECT_FALSE(Game_True(-4));    // noone
}


TEST(GameHarness, SwitchesReachTheCommandLine) {
    Game game;
    game.switches = {"-noaudio", "-inawindow"};
    if (!game.Start()) GTEST_SKIP() << "no X display";
    EXPECT_TRUE(Runner_Switches.audioDisabled);
    EXPECT_TRUE(Runner_Switches.forceWindowed);
}
