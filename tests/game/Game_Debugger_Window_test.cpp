// The debugger window of a "-debug" run on the display: found beside the game, showing the
// form's status lines, and its buttons driving the run; headless runs show no window.
#include "Game_Harness.h"
#include "Shell.h"

#include "Files/Run/Run_Global.h"
#include "dialogs/DebugWindow.h"
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {
std::string FindWindow(bool wait) {
    return Shell("xdotool search " + std::string(wait ? "--sync " : "") + "--all --onlyvisible --pid " +
                 std::to_string(::getpid()) + " --name '^Drellwick Debugger$' | head -n 1");
}
} // namespace

TEST(DebuggerWindow, ItsButtonsPauseStepAndRunTheGame) {
    Game game;
    game.switches = {"-debug"};
    if (!game.Start()) GTEST_SKIP() << "no X display";
    host::Dialog_SetHeadless(false);
    game.Step(); // the first refresh loads the settings and shows the window
    ASSERT_TRUE(host::DebugWindow_IsShown());
    ASSERT_FALSE(FindWindow(true).empty());
    EXPECT_NE(host::DebugWindow_Text().find("Room Speed: "), std::string::npos) << host::DebugWindow_Text();

    const uint32_t steps = uint32_t(RunGlobal.stepCounter);
    ASSERT_TRUE(host::DebugWindow_Press("Pause"));
    game.Step(3);
    EXPECT_EQ(uint32_t(RunGlobal.stepCounter), steps);
    ASSERT_TRUE(host::DebugWindow_Press("Step"));
    EXPECT_EQ(uint32_t(RunGlobal.stepCounter), steps + 1);
    game.Step(2);
    EXPECT_EQ(uint32_t(RunGlobal.stepCounter), steps + 1);
    ASSERT_TRUE(host::DebugWindow_Press("Run"));
    game.Step(2);
    EXPECT_EQ(uint32_t(RunGlobal.stepCounter), steps + 3);
    EXPECT_FALSE(host::DebugWindow_Press("Missing"));
    EXPECT_TRUE(game.Running());
}

TEST(DebuggerWindow, HeadlessRunsShowNone) {
    Game game;
    game.switches = {"-debug"};
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.Step(2);
    EXPECT_FALSE(host::DebugWindow_IsShown());
    EXPECT_TRUE(FindWindow(false).empty());
}
