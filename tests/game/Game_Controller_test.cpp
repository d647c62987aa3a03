// The controller's Step in the running game: the camera while playing (ease, lean, the closed
// world's bounds, the hold while the player is dead, the ghost), the editor's overview and
// drag, the menus, questions and timer, the recording, and the whole-level shift and clear.
#include "Game_Harness.h"
#include "Game_Objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
constexpr int kWindowWidth = 1088, kWindowHeight = 600; // the test display's scaled window

struct Play : Game {
    // A key down for one step, then up: pressed in the first step, released in the second.
    void Tap(int key) {
        KeyDown(key);
        Step();
        KeyUp(key);
        Step();
    }
    int32_t First(const char* object) const {
        auto ids = Instances(object);
        return ids.empty() ? -1 : ids[0];
    }
    int32_t Controller() const { return First("obj_controller"); }
    double View(const char* name) const { return Global(name).real; }
    void Kill(int32_t id) {
        CInstance* inst = Instance(id);
        Game_Call(B_instance_destroy, inst, inst);
    }
    size_t All(const char* object) const { return Instances(object).size() + Deactivated(object).size(); }
};

// A floor of blocks from x = 0 to `right`, with the start over its right end.
std::vector<GamePiece> Floor(int right, int startX) {
    std::vector<GamePiece> level;
    for (int x = 0; x <= right; x += 32) level.push_back({"obj_block", float(x), 2400});
    level.push_back({"obj_start", float(startX), 2368});
    return level;
}
} // namespace

// The camera closes a sixteenth of its distance to the player in a step and leans a
// sixty-fourth of the mouse's distance from the player towards it: far away it makes up
// 1/16 of the gap at once, and at rest the two pulls balance (within the view's whole pixels),
// with the view well to the side of the mouse at the window's edge.
TEST(Camera, EasesToThePlayerAndLeansTowardsTheMouse) {
    Play game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.MouseMove(kWindowWidth / 2, kWindowHeight / 2);
    game.Tap(VK_RETURN);
    game.Step(100);
    const int32_t player = game.First("obj_player");
    ASSERT_GE(player, 0);
    const double px = game.Var(player, "x").real, py = game.Var(player, "y").real;
    const double tx = px - kWindowWidth / 2.0, ty = py - kWindowHeight / 2.0;
    // What a step adds to each view coordinate at the view's present place.
    auto pull = [&](const char* view, const char* mouse, double target, double p) {
        return (target - game.View(view)) / 16 + (game.Global(mouse).real - p) / 64;
    };

    game.SetGlobal("view_xview", tx + 1600);
    game.Step();
    const double x0 = game.View("view_xview"), expected = pull("view_xview", "mouse_x", tx, px);
    game.Step();
    EXPECT_NEAR(game.View("view_xview") - x0, expected, 3);
    EXPECT_LT(game.View("view_xview") - x0, -50);

    for (int mouseX : {kWindowWidth / 2, kWindowWidth - 1}) {
        game.MouseMove(mouseX, kWindowHeight / 2);
        game.Step(400);
        EXPECT_LT(std::abs(pull("view_xview", "mouse_x", tx, px)), 1.5) << mouseX;
        EXPECT_LT(std::abs(pull("view_yview", "mouse_y", ty, py)), 1.5) << mouseX;
    }
    EXPECT_GT(game.View("view_xview") - tx, 100); // leaning right, towards the mouse
}

// A closed world holds the view between the level's left edge and its right-most cell, and no
// higher than the room's bottom allows; an open world lets the camera go past them.
TEST(Camera, AClosedWorldHoldsTheViewInsideTheLevel) {
    for (double open : {0.0, 1.0}) {
        Play game;
        if (!game.Start(Floor(2016, 1984))) GTEST_SKIP() << "no X display";
        game.SetGlobal("openMode", open);
        game.MouseMove(kWindowWidth - 1, kWindowHeight - 1);
        game.Tap(VK_RETURN);
        game.Step(300);
        if (open == 0) {
            // The right-most block's centre (2032) rounds up to the cell edge 2048.
            EXPECT_EQ(game.Global("lastx").real, 2048);
            EXPECT_EQ(game.View("view_xview"), 2048 - kWindowWidth);
            EXPECT_EQ(game.View("view_yview"), 2432 - kWindowHeight);
        } else {
            EXPECT_GT(game.View("view_xview"), 2048 - kWindowWidth);
            EXPECT_GT(game.View("view_yview"), 2432 - kWindowHeight);
        }
    }
    // A level narrower than the window: the view's left edge stays at 0.
    Play game;
    if (!game.Start(Floor(96, 32))) GTEST_SKIP() << "no X display";
    game.SetGlobal("openMode", 0);
    game.Tap(VK_RETURN);
    game.Step(100);
    EXPECT_EQ(game.Global("lastx").real, 128);
    EXPECT_EQ(game.View("view_xview"), 0);
}

// While the player is dead and the level waits to bring it back, the camera stands still
// whatever the mouse does; once the level resets it moves again.
TEST(Camera, StandsStillWhileThePlayerIsDead) {
    Play game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.MouseMove(kWindowWidth / 2, kWindowHeight / 2);
    game.Tap(VK_RETURN);
    game.Step(100);
    game.Kill(game.First("obj_player"));
    game.Step();
    const double x = game.View("view_xview"), y = game.View("view_yview");
    for (int i = 0; i < 50; ++i) {
        game.MouseMove(i * 20, i * 10);
        game.Step();
        ASSERT_EQ(game.View("view_xview"), x) << "step " << i;
        ASSERT_EQ(game.View("view_yview"), y) << "step " << i;
    }
    game.Step(20); // Alarm 0 arms the start; the reset and the new player free the camera
    EXPECT_GE(game.First("obj_player"), 0);
    EXPECT_NE(game.View("view_xview"), x);
}

// After a win with only a ghost left, the camera stands on the ghost at once.
TEST(Camera, JumpsToTheReplayingGhost) {
    Play game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.SetGlobal("play", 1);
    game.SetGlobal("victory", 1);
    game.Create("obj_replay_dummy", 0, 0);
    game.SetGlobal("dummyX", 1000);
    game.SetGlobal("dummyY", 900);
    game.Step();
    EXPECT_EQ(game.View("view_xview"), 1000 - kWindowWidth / 2);
    EXPECT_EQ(game.View("view_yview"), 900 - kWindowHeight / 2);
}

// Control shows the level from its left edge to past its right-most piece and from its top-most
// piece to the room's bottom; its release puts the view back. Space with the left button drags
// the view by the mouse's motion, held inside the room in a closed world.
TEST(Camera, TheEditorsOverviewAndDrag) {
    Play game;
    if (!game.Start({{"obj_solid", 1600, 1000}, {"obj_solid", 64, 2400}})) GTEST_SKIP() << "no X display";
    game.Step();
    const double x = game.View("view_xview"), y = game.View("view_yview");
    game.KeyDown(VK_CONTROL);
    game.Step();
    EXPECT_EQ(game.View("view_xview"), 0);
    EXPECT_EQ(game.View("view_yview"), 1000);
    EXPECT_EQ(game.View("view_wview"), 1632);
    EXPECT_EQ(game.View("view_hview"), 1432);
    game.KeyUp(VK_CONTROL);
    game.Step();
    EXPECT_EQ(game.View("view_xview"), x);
    EXPECT_EQ(game.View("view_yview"), y);
    EXPECT_EQ(game.View("view_wview"), kWindowWidth);
    EXPECT_EQ(game.View("view_hview"), kWindowHeight);

    for (double open : {1.0, 0.0}) {
        game.SetGlobal("openMode", open);
        game.MouseMove(100, 300);
        game.KeyDown(VK_SPACE);
        game.MouseDown(MB_LEFT);
        game.Step(); // the first step only notes where the drag began
        EXPECT_EQ(game.View("view_xview"), x);
        game.MouseMove(400, 300);
        game.Step();
        EXPECT_EQ(game.View("view_xview"), open == 1 ? x - 300 : 0);
        game.MouseUp(MB_LEFT);
        game.KeyUp(VK_SPACE);
        game.Step();
        game.SetGlobal("view_xview", x);
    }
}

// The wheel moves between the palette, none and the level menu and stops at both ends; the
// icon strip opens the level menu on its save page and asks the clear question.
TEST(ControllerStep, TheWheelAndTheIconStripOpenTheMenus) {
    Play game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.Step();
    struct Notch {
        bool up;
        double phase;
    };
    for (Notch n : {Notch{true, 1}, Notch{true, 1}, Notch{false, 0}, Notch{false, -1}, Notch{false, -1}}) {
        n.up ? game.WheelUp() : game.WheelDown();
        game.Step();
        EXPECT_EQ(game.Global("menuPhase").real, n.phase);
        EXPECT_EQ(game.Global("menu").real, n.phase == 0 ? 0 : 1);
    }
    game.WheelUp();
    game.Step(20);
    EXPECT_EQ(game.Global("menu").real, 0);

    // The fourth cell from the right: the save page.
    game.MouseMove(kWindowWidth - 112, 16);
    game.Click(MB_LEFT);
    game.Step();
    EXPECT_EQ(game.Global("menuPhase").real, 1);
    ASSERT_EQ(game.Instances("obj_level_menu").size(), 1u);
    EXPECT_EQ(game.Var(game.First("obj_level_menu"), "menu").real, 4);
    game.Click(MB_LEFT); // again: closed
    game.Step();
    EXPECT_EQ(game.Global("menuPhase").real, 0);

    game.MouseMove(kWindowWidth - 80, 16);
    game.Click(MB_LEFT);
    game.Step();
    EXPECT_EQ(game.Global("clear").real, 1);
    game.Tap('N');
    EXPECT_EQ(game.Global("clear").real, 0);
}

// Escape asks whether to leave, and closes the menus and the clear question while it is up;
// N answers it. G and B switch the grid and its snap only while nothing else takes the keys.
TEST(ControllerStep, TheExitQuestionAndTheGridKeys) {
    Play game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.SetGlobal("menuPhase", 1);
    game.SetGlobal("clear", 1);
    game.Tap(VK_ESCAPE);
    EXPECT_EQ(game.Global("esc").real, 1);
    EXPECT_EQ(game.Global("menuPhase").real, 0);
    EXPECT_EQ(game.Global("menu").real, 0);
    EXPECT_EQ(game.Global("clear").real, 0);
    const double message = game.Var(game.Controller(), "escMessage").real;
    EXPECT_TRUE(message >= 0 && message <= 9);
    game.Tap('N');
    EXPECT_EQ(game.Global("esc").real, 0);
    EXPECT_TRUE(game.Running());

    game.Tap('G');
    EXPECT_EQ(game.Global("grid").real, 1);
    game.Tap('B');
    EXPECT_EQ(game.Global("snapGrid").real, 0);
    game.SetVar(game.First("obj_mouse"), "editText", 1); // a sign text being typed
    game.Tap('G');
    EXPECT_EQ(game.Global("grid").real, 1);
}

// The level timer counts while playing (9900 a second), stands while won, and the recording
// keeps at most 30000 samples, rewriting the last.
TEST(ControllerStep, TheTimerAndTheRecording) {
    Play game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    game.Tap(VK_RETURN);
    const int32_t controller = game.Controller();
    game.SetVar(controller, "tenSeconds", 0);
    game.SetVar(controller, "seconds", 59);
    game.Step(60);
    EXPECT_EQ(game.Var(controller, "seconds").real, 0);
    EXPECT_EQ(game.Var(controller, "minutes").real, 1);
    game.SetGlobal("victory", 1);
    const double ten = game.Var(controller, "tenSeconds").real;
    game.Step(5);
    EXPECT_EQ(game.Var(controller, "tenSeconds").real, ten);
    game.SetGlobal("victory", 0);

    game.SetVar(controller, "replayCount", 29999);
    game.Step(2);
    EXPECT_EQ(game.Var(controller, "replayCount").real, 30000);
    const int32_t player = game.First("obj_player");
    CInstance* self = game.Instance(controller);
    EXPECT_EQ(Game_Element(Game_Slot(self, IV_replayX), 30000).real, game.Var(player, "x").real);
    EXPECT_EQ(Game_Element(Game_Slot(self, IV_replayY), 30000).real, game.Var(player, "y").real);
}

// Space with an arrow shifts every piece a cell, wrapping round the room; start positions
// follow, the shell stays; a text that names no direction moves nothing but still wraps.
TEST(LevelShift, ShiftsEveryPieceACellWithWrap) {
    Play game;
    if (!game.Start({{"obj_solid", 64, 0}, {"obj_solid", 3168, 1000}})) GTEST_SKIP() << "no X display";
    game.Step();
    const auto solids = game.Instances("obj_solid");
    const int32_t top = solids[0], right = solids[1];
    game.KeyDown(VK_SPACE);
    game.Step();
    game.Press(VK_UP);
    game.Press(VK_RIGHT); // one shift a step: up goes first
    game.Step();
    game.KeyUp(VK_SPACE);
    EXPECT_EQ(game.Var(top, "y").real, 2400);
    EXPECT_EQ(game.Var(top, "ystart").real, 2400);
    EXPECT_EQ(game.Var(right, "y").real, 968);
    EXPECT_EQ(game.Var(right, "x").real, 3168);

    // The shell's objects stay.
    const int32_t mouse = game.First("obj_mouse"), menu = game.First("btn_play_stop");
    const double mouseX = game.Var(mouse, "x").real, buttonX = game.Var(menu, "x").real;
    game.Call("scr_move_blocks", game.Controller(), {"right"});
    EXPECT_EQ(game.Var(mouse, "x").real, mouseX);
    EXPECT_EQ(game.Var(menu, "x").real, buttonX);
    EXPECT_EQ(game.Var(right, "x").real, 0);
    EXPECT_EQ(game.Var(right, "xstart").real, 0);
    EXPECT_EQ(game.Var(top, "x").real, 96);

    // A piece below the room comes back by a room's height, one axis a call.
    const int32_t spike = game.Create("obj_spike", 3300, 3000);
    game.Call("scr_move_blocks", game.Controller(), {"sideways"});
    EXPECT_EQ(game.Var(spike, "y").real, 3000 - 2432);
    EXPECT_EQ(game.Var(spike, "x").real, 3300);
    EXPECT_EQ(game.Var(top, "x").real, 96);
    game.Call("scr_move_blocks", game.Controller(), {"sideways"});
    EXPECT_EQ(game.Var(spike, "x").real, 3300 - 3200);
}

// The clear leaves the caller and exactly one of each shell object, even with the level menu
// slid away and deactivated and the palette sliding out, and starts an empty playlist.
TEST(LevelClear, LeavesExactlyOneOfEachShellObject) {
    Play game;
    if (!game.Start({{"obj_solid", 64, 2400}, {"obj_block", 128, 2400}, {"obj_start", 32, 2368}}))
        GTEST_SKIP() << "no X display";
    game.Step(20); // the level menu slides away and deactivates itself
    ASSERT_EQ(game.Deactivated("obj_level_menu").size(), 1u);
    game.SetGlobal("menuPhase", -1);
    game.Step(10);
    game.SetGlobal("menuPhase", 0);
    game.Step(); // the palette starts to slide out
    game.SetGlobal("clear", 1);
    game.Tap('Y');
    EXPECT_EQ(game.Global("clear").real, 0);
    for (const char* shell : {"obj_controller", "obj_background", "btn_play_stop", "obj_mouse", "obj_level_menu",
                              "obj_block_menu"})
        EXPECT_EQ(game.All(shell), 1u) << shell;
    for (const char* piece : {"obj_solid", "obj_block", "obj_start", "obj_exit"})
        EXPECT_EQ(game.All(piece), 0u) << piece;
    EXPECT_EQ(game.Global("currentLevel").real, 0);
}
