// The debugger window of a "-debug" run on the display: found beside the game, showing the
// form's status lines, its buttons driving the run, its menu adding watches and opening panes
// in windows of their own, and its close button ending the debugger (settings saved with the
// panes' places, the game going on); headless runs show no window.
#include "Game_Harness.h"
#include "Shell.h"

#include "Files/Code/Code_Console.h"
#include "Files/Debugger/Debug_Form.h"
#include "Files/Run/Run_Global.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/Platform_Services.h"
#include "dialogs/DebugWindow.h"
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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

std::filesystem::path SettingsFile(const std::filesystem::path& folder) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.path().filename() == "Debug.ini") return e.path();
    return {};
}

bool HasSettingsFile(const std::filesystem::path& folder) { return !SettingsFile(folder).empty(); }

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A menu item chosen is carried out by the next pump.
bool Choose(const char* menu, const char* item) {
    bool found = host::DebugWindow_ChooseMenu(menu, item);
    PumpMessages();
    return found;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct DebuggerWindow : ::testing::Test {
    // GTK's accessibility bridge, started with the first window when no accessibility bus is
    // there, leaves two blocks (56 bytes) of its own unreachable; the window is tested without it.
    static void SetUpTestSuite() { ::setenv("NO_AT_BRIDGE", "1", 1); }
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

TEST_F(DebuggerWindow, AWatchFromTheMenuFollowsTheStepsAndThePanesKeepTheirPlaces) {
    if (!Start(true)) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(Choose("Run", "Pause"));

    // Two watches; the second, selected in the window, is deleted from the menu.
    TheDebugForm->AddWatch("global.probe * 2");
    TheDebugForm->AddWatch("1+1");
    TheDebugForm->UpdateStatus(); // as the Add command does
    ASSERT_TRUE(host::DebugWindow_SelectWatch(1));
    ASSERT_TRUE(Choose("Watch", "Delete"));
    ASSERT_EQ(TheDebugForm->watches.size(), 1u);
    EXPECT_TRUE(Contains(host::DebugWindow_Text(), "global.probe * 2  Unable to evaluate")) << host::DebugWindow_Text();
    EXPECT_FALSE(Contains(host::DebugWindow_Text(), "1+1")) << host::DebugWindow_Text();

    ScriptValue probe{};
    probe.real = 21;
    Variable_SetGlobal(Code_Variable_Find("probe"), -1, &probe);
    const uint32_t steps = Steps();
    ASSERT_TRUE(Press("Step"));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(Contains(host::DebugWindow_Text(), "global.probe * 2  42")) << host::DebugWindow_Text();

    // The globals pane opens as a window of its own; its place is saved at the close.
    ASSERT_TRUE(Choose("Tools", "Show Global Variables"));
    EXPECT_TRUE(Contains(host::DebugWindow_Text(), "[Globals]\nmouse_x  ")) << host::DebugWindow_Text();
    PumpMessages();
    int placed[4];
    ASSERT_TRUE(host::DebugWindow_PaneRect(DEBUG_PANE_GLOBALS, placed));
    ASSERT_GT(placed[2], placed[0]);
    ASSERT_TRUE(host::DebugWindow_RequestClose());
    PumpMessages();
    ASSERT_EQ(TheDebugForm, nullptr);
    const std::filesystem::path file = SettingsFile(game.Folder());
    std::string ini = Read(file);
    EXPECT_TRUE(Contains(ini, "NumWatches=1")) << ini;
    EXPECT_TRUE(Contains(ini, "Watch0=global.probe * 2")) << ini;
    const std::string globals = ini.substr(ini.find("[GlobalsWindow]"));
    const std::string keys[] = {"Visible=true", "left=" + std::to_string(placed[0]), "top=" + std::to_string(placed[1]),
                                "right=" + std::to_string(placed[2]), "bottom=" + std::to_string(placed[3])};
    for (const std::string& key : keys) EXPECT_TRUE(Contains(globals.substr(0, globals.find("[", 1)), key)) << key;
    EXPECT_TRUE(Contains(ini, "[InstancesWindow]\r\nVisible=false")) << ini;

    // A debugger made again reads them back: the watch, and the pane at the place the file
    // gives it.
    const int moved[4] = {640, 200, 1240, 500};
    size_t at = ini.find("[GlobalsWindow]");
    ini = ini.substr(0, at) + "[GlobalsWindow]\r\nVisible=true\r\nbottom=500\r\ntop=200\r\nleft=640\r\nright=1240\r\n" +
          ini.substr(ini.find("[", at + 1));
    std::ofstream(file, std::ios::binary) << ini;
    DebugForm_Start();
    game.Step();
    PumpMessages();
    ASSERT_NE(TheDebugForm, nullptr);
    EXPECT_TRUE(Contains(host::DebugWindow_Text(), "global.probe * 2  42")) << host::DebugWindow_Text();
    int again[4];
    ASSERT_TRUE(host::DebugWindow_PaneRect(DEBUG_PANE_GLOBALS, again));
    EXPECT_EQ(std::vector<int>(again, again + 4), std::vector<int>(moved, moved + 4));

    // A pane's own close button hides only the pane.
    ASSERT_TRUE(host::DebugWindow_RequestPaneClose(DEBUG_PANE_GLOBALS));
    PumpMessages();
    EXPECT_FALSE(TheDebugForm->panes[DEBUG_PANE_GLOBALS].visible);
    EXPECT_TRUE(host::DebugWindow_IsShown());
}

TEST_F(DebuggerWindow, AddWatchAsksForTheExpressionInADialog) {
    if (!Start(true)) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(Press("Pause"));
    host::Dialog_ScriptSteps({"type:7*6", "OK"});
    ASSERT_TRUE(Press("Add Watch"));
    EXPECT_FALSE(host::Dialog_ScriptFailed());
    ASSERT_EQ(TheDebugForm->watches.size(), 1u);
    EXPECT_TRUE(Contains(host::DebugWindow_Text(), "7*6  42")) << host::DebugWindow_Text();
    host::Dialog_ScriptSteps({});
}

TEST_F(DebuggerWindow, ItsPanesAnswerTheWheelDoubleClicksAndCtrlC) {
    if (!Start(true)) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(Press("Pause"));
    ASSERT_TRUE(Choose("Tools", "Show Global Variables"));
    ASSERT_TRUE(Choose("Tools", "Show Messages"));
    PumpMessages();

    // The wheel moves the selection: toward the player to the next row, away to the one before.
    ASSERT_TRUE(host::DebugWindow_SelectPaneRows(DEBUG_PANE_GLOBALS, {2}));
    ASSERT_TRUE(host::DebugWindow_Wheel(DEBUG_PANE_GLOBALS, false));
    EXPECT_EQ(host::DebugWindow_SelectedRows(DEBUG_PANE_GLOBALS), std::vector<int>{3});
    EXPECT_EQ(TheDebugForm->panes[DEBUG_PANE_GLOBALS].lists[1].selected, 3);
    ASSERT_TRUE(host::DebugWindow_Wheel(DEBUG_PANE_GLOBALS, true));
    EXPECT_EQ(host::DebugWindow_SelectedRows(DEBUG_PANE_GLOBALS), std::vector<int>{2});

    // A double-click on a global's row watches it.
    ASSERT_TRUE(host::DebugWindow_DoubleClickPaneRow(DEBUG_PANE_GLOBALS, 9));
    PumpMessages();
    ASSERT_EQ(TheDebugForm->watches.size(), 1u);
    EXPECT_EQ(TheDebugForm->watches[0]->expression, "score");
    EXPECT_TRUE(Contains(host::DebugWindow_Text(), "\nscore  ")) << host::DebugWindow_Text();

    // Ctrl+C copies the selected lines of the messages pane; the wheel there moves the first
    // selected line alone.
    TraceConsole->Output("first\n");
    TraceConsole->Output("second\n");
    TheDebugForm->UpdateStatus();
    ASSERT_TRUE(host::DebugWindow_SelectPaneRows(DEBUG_PANE_MESSAGES, {0, 1}));
    ASSERT_TRUE(host::DebugWindow_CopyPane(DEBUG_PANE_MESSAGES));
    EXPECT_EQ(host::Clipboard_GetText(), "second\n\nfirst\n\n");
    ASSERT_TRUE(host::DebugWindow_SelectPaneRows(DEBUG_PANE_MESSAGES, {0, 2}));
    ASSERT_TRUE(host::DebugWindow_Wheel(DEBUG_PANE_MESSAGES, false));
    EXPECT_EQ(host::DebugWindow_SelectedRows(DEBUG_PANE_MESSAGES), (std::vector<int>{1, 2}));
}
