// The debugger window of a "-debug" run on the display: found beside the game, showing the
// form's status lines, its buttons driving the run and its close button ending the debugger
// (settings saved, the game going on); headless runs show no window.
#include "Game_Harness.h"
#include "Shell.h"

#include "Files/Debugger/Debug_Form.h"
#include "Files/Run/Run_Global.h"
#include "Platform/Platform_Services.h"
#include "dialogs/DebugWindow.h"
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
std::string FindWindow(bool wait) {
    return Shell("xdotool search " + std::string(wait ? "--sync " : "") + "--all --onlyvisible --pid " +
                 std::to_string(::getpid()) + " --name '^Drellwick Debugger$' | head -n 1");
}

// A button pressed in the window is carried out by the next pump.
bool Press(const char* label) {
    bool found = host::DebugWindow_Press(label);
    PumpMessages();
    return found;
}

uint32_t Steps() { return uint32_t(RunGlobal.stepCounter); }

bool HasSettingsFile(const std::filesystem::path& folder) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.path().filename() == "Debug.ini") return true;
    return false;
}

struct DebuggerWindow : ::testing::Test {
    Game game;
    // The game with -debug, its first step taken (the first refresh shows the window).
    bool Start(bool shown) {
        game.switches = {"-debug"};
        if (!game.Start()) return false;
        host::Dialog_SetHeadless(!shown);
        game.Step();
        return true;
    }
};
} // namespace

TEST_F(DebuggerWindow, ItsButtonsPauseStepAndRunTheGame) {
    if (!Start(true)) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(host::DebugWindow_IsShown());
    ASSERT_FALSE(FindWindow(true).empty());
    EXPECT_NE(host::DebugWindow_Text().find("Room Speed: "), std::string::npos) << host::DebugWindow_Text();

    const uint32_t steps = Steps();
    ASSERT_TRUE(Press("Pause"));
    game.Step(3);
    EXPECT_EQ(Steps(), steps);
    ASSERT_TRUE(Press("Step"));
    EXPECT_EQ(Steps(), steps + 1);
    game.Step(2);
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_TRUE(Press("Run"));
    game.Step(2);
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_FALSE(Press("Missing"));

    // A restart keeps the window, still refreshed after each step of the restarted game.
    ASSERT_TRUE(Press("Restart"));
    game.Step(2);
    EXPECT_TRUE(game.Running());
    EXPECT_TRUE(host::DebugWindow_IsShown());
    EXPECT_EQ(TheDebugForm->status[DEBUG_ROOM_SPEED].rfind("Room Speed: ", 0), 0u);
    ASSERT_TRUE(Press("Stop"));
    game.Step();
    EXPECT_FALSE(game.Running());
}

TEST_F(DebuggerWindow, ClosingItEndsTheDebuggerAndTheGameGoesOn) {
    if (!Start(true)) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(Press("Pause"));
    const uint32_t steps = Steps();
    // A single step and the close in one pump: the step pumps again while it runs, and the
    // close waits until it is over.
    ASSERT_TRUE(host::DebugWindow_Press("Step"));
    ASSERT_TRUE(host::DebugWindow_RequestClose());
    PumpMessages();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TheDebugForm, nullptr);
    EXPECT_FALSE(host::DebugWindow_IsShown());
    EXPECT_TRUE(HasSettingsFile(game.Folder()));
    game.Step(2); // saving the settings let the paused game go on
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_TRUE(game.Running());
}

TEST_F(DebuggerWindow, HeadlessRunsShowNone) {
    if (!Start(false)) GTEST_SKIP() << "no X display";
    game.Step();
    EXPECT_NE(TheDebugForm, nullptr);
    EXPECT_FALSE(host::DebugWindow_IsShown());
    EXPECT_TRUE(FindWindow(false).empty());
}
