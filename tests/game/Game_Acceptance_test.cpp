// The game from a player's seat, in one run: a small level built with the mouse (the palette
// opened from the icon strip, a kind picked, cells clicked), played to the exit with the keys,
// saved by name from the level menu, cleared, picked again from the menu's level grid and played
// once more with the same keys. The two plays take the same path, step by step.
#include "Game_LevelMenu.h"
#include "Game_Play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {
using Pieces = std::vector<std::tuple<std::string, double, double>>;

// The default keys: right and jump.
constexpr int kRight = 'D', kJump = 'W';
// The frames of the play (from the first with the right key held) the jump key is held.
constexpr int kJumpFrom = 34, kJumpTo = 50;

const char* const kPieceObjects[] = {"obj_block", "obj_start", "obj_exit"};

class Acceptance : public LevelMenu {
  protected:
    bool Begin() {
        if (!game.Start({})) return false;
        controller = game.Instances("obj_controller").at(0);
        game.SetGlobal("light", -1);
        // The panels made with the room slide out of sight and put themselves aside.
        Run(20);
        return true;
    }
    // Frames, the controller opening the panels itself.
    void Run(int frames = 1) { game.Step(frames); }
    double V(const char* name) const { return game.Global(name).real; }

    // The pointer over a room point (through the window's pixels), then a frame.
    void PointAt(double rx, double ry) {
        int wx = 0, wy = 0;
        ASSERT_TRUE(WindowOfRoom(rx, ry, &wx, &wy, 2)) << rx << ", " << ry;
        game.MouseMove(wx, wy);
        Run();
    }
    // A left click there: the button goes down and up before the next frame.
    void ClickRoom(double rx, double ry) {
        PointAt(rx, ry);
        game.Click(MB_LEFT);
        Run();
    }
    // A click on a cell of the icon strip along the view's top right corner, counted from the
    // right: 1 the level menu, 2 the palette, 3 the clear question, 4 the save page.
    void ClickIcon(int fromRight) {
        ClickRoom(V("xv") + V("view_wview") - 32 * fromRight + 16, V("yv") + 16);
    }
    // The cursor takes a kind from the palette: the palette opened by its icon, slid in, the
    // kind's entry clicked; the palette then slides out and puts itself aside.
    void Pick(int piece) {
        ClickIcon(2);
        Run(11);
        // A click marks the entry and hands its kind over; a second on the marked entry closes
        // the palette.
        const double x = V("block_menu_xx") + (piece % 15) * 48 + 8 + 16;
        const double y = V("block_menu_yy") + (piece / 15) * 48 + 8 + 16;
        ClickRoom(x, y);
        ClickRoom(x, y);
        Run(12);
        ASSERT_EQ(game.Var(game.Instances("obj_mouse").at(0), "piece").real, piece);
        ASSERT_TRUE(game.Instances("obj_block_menu").empty());
    }
    // A click on a point of the level menu, from its origin.
    void ClickMenu(double dx, double dy) { ClickRoom(V("level_menu_xx") + dx, V("level_menu_yy") + dy); }
    // A key down for a frame, then up.
    void Tap(int key) {
        game.KeyDown(key);
        Run();
        game.KeyUp(key);
        Run();
    }
    // After the win's pause a key takes the game back to the editor.
    void BackToTheEditor() {
        while (V("victoryTimer") >= 0)
            Run();
        Tap(VK_SPACE);
        ASSERT_EQ(V("victory"), 0);
        ASSERT_EQ(V("play"), 0);
    }
    // The level's pieces, sorted.
    Pieces Level() const {
        Pieces out;
        for (const char* object : kPieceObjects)
            for (int32_t id : game.Instances(object))
                out.emplace_back(object, game.Var(id, "x").real, game.Var(id, "y").real);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Plays the level: Enter, then the right key held (and the jump key over the frames
    // given) until the exit is reached; the player's position at each step.
    std::vector<std::string> Play() {
        std::vector<std::string> path;
        game.KeyDown(VK_RETURN);
        Run();
        game.KeyUp(VK_RETURN);
        game.KeyDown(kRight);
        for (int i = 0; i < 600 && V("victory") == 0; ++i) {
            if (i == kJumpFrom) game.KeyDown(kJump);
            if (i == kJumpTo) game.KeyUp(kJump);
            Run();
            path.push_back(Game_PlayerAt(game));
        }
        game.KeyUp(kRight);
        Run();
        return path;
    }
};

TEST_F(Acceptance, ALevelBuiltWithTheMouseIsSavedPickedAgainAndPlaysTheSame) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    // A floor along the view's lower part, the start over its left end and the exit over its
    // right end, each piece put by a click on its cell.
    const double floorY = V("yv") + V("view_hview") - 96;
    Pick(0);
    for (double x = 64; x <= 512; x += 32)
        ClickRoom(x + 16, floorY + 16);
    Pick(1);
    ClickRoom(96 + 16, floorY - 32 + 16);
    Pick(2);
    ClickRoom(480 + 16, floorY - 32 + 16);
    // A block on the floor half way, to be jumped over.
    Pick(0);
    ClickRoom(288 + 16, floorY - 32 + 16);
    const Pieces built = Level();
    ASSERT_EQ(built.size(), 18u);
    EXPECT_EQ(game.Instances("obj_start").size(), 1u);
    EXPECT_EQ(game.Instances("obj_exit").size(), 1u);

    const std::vector<std::string> first = Play();
    ASSERT_EQ(V("victory"), 1) << "the exit is not reached in " << first.size() << " frames";
    BackToTheEditor();

    // The save page from the icon strip; the name typed and SAVE clicked.
    ClickIcon(4);
    Run(11);
    ASSERT_EQ(M("menu").real, 4);
    ASSERT_EQ(M("y").real, 0);
    game.Type("Over the Block");
    Run();
    EXPECT_EQ(M("levelName").text, "Over the Block");
    ClickMenu(641, 64);
    EXPECT_EQ(M("saveMessage").text, "Level succesfully saved!");
    EXPECT_TRUE(std::filesystem::exists(Save() / "levels" / "over the block.dat"));
    // Closed again by its icon.
    ClickIcon(1);
    Run(12);
    ASSERT_TRUE(game.Instances("obj_level_menu").empty());

    // The clear question, answered Y: the level is gone.
    ClickIcon(3);
    ASSERT_EQ(V("clear"), 1);
    Tap('Y');
    ASSERT_TRUE(Level().empty());

    // The level menu from its icon, on its "Select level" page; the saved level is in the grid.
    ClickIcon(1);
    Run(11);
    ClickMenu(100, 32);
    ASSERT_EQ(M("menu").real, 0);
    const Names files = MenuList("files");
    const auto at = std::find(files.begin(), files.end(), "Over the block"); // the file's name, capitalised
    ASSERT_NE(at, files.end()) << "not listed: " << ::testing::PrintToString(files);
    const double index = double(at - files.begin());
    const double column = std::floor(index / 14), row = index - column * 14;
    ClickMenu(216 + 162 * column + 40, 16 + 32 * row + 16);
    // The loader made the level again, and one new menu in place of the old.
    EXPECT_EQ(Level(), built);
    EXPECT_EQ(game.Instances("obj_level_menu").size() + game.Deactivated("obj_level_menu").size(), 1u);
    EXPECT_EQ(V("menuPhase"), 0);
    Run(12);

    const std::vector<std::string> second = Play();
    ASSERT_EQ(V("victory"), 1);
    EXPECT_EQ(second, first);
}
} // namespace
