// A level whose start stands far out of the room, as far as positions no float holds: the
// camera follows the player there, and what the game draws over the view (the HUD, the icon
// strip, the level menu, the exit question) is drawn there just as it is in the room; a save
// through the menu writes its file; and a level loaded afterwards is drawn as it is after a
// fresh start.
#include "Game_LevelMenu.h"
#include "Game_Levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kYellow = 0xFFFF00, kWhite = 0xFFFFFF;
constexpr int kPlaySteps = 40; // the start makes the player after 30

// A level near the room's bottom: a start over a floor of three walls.
std::vector<StoredPiece> NearLevel() {
    const LevelKind& wall = Level_Kind("obj_solid");
    return {Level_Piece(Level_Kind("obj_start"), 2, 70), Level_Piece(wall, 1, 71), Level_Piece(wall, 2, 71),
            Level_Piece(wall, 3, 71)};
}
// Nine walls at y 1600 and the start at (at, at), far from its floor.
std::vector<StoredPiece> FarLevel(double at) {
    std::vector<StoredPiece> level;
    for (int column = 0; column < 9; ++column)
        level.push_back(Level_Piece(Level_Kind("obj_solid"), column, 48));
    StoredPiece start = Level_Piece(Level_Kind("obj_start"), 0, 0);
    start.beyond = {{at, at}};
    level.push_back(start);
    return level;
}

// The picture with every pixel of another colour than the text's made black: where the
// letters are, whatever they are drawn over.
Picture Letters(Picture p, uint32_t colour) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.At(x, y) != colour) std::fill_n(p.bgra.begin() + (std::ptrdiff_t(y) * p.w + x) * 4, 3, 0);
    return p;
}

// What the view shows over the level, in each state, as pictures of the window.
struct Shown {
    Picture editor, menu, question, play;
};

struct GameFarView : LevelMenu, ::testing::WithParamInterface<double> {
    void Load(const std::vector<StoredPiece>& level) {
        Circuit_LoadBytes(game, Circuit_LevelFile(level));
        Step(2);
    }
    // The window's area that shows the room's rectangle from (x1, y1) to (x2, y2).
    PictureArea AreaOfRoom(double x1, double y1, double x2, double y2) const {
        int l = 0, t = 0, r = 0, b = 0;
        EXPECT_TRUE(WindowOfRoom(x1, y1, &l, &t, 2) && WindowOfRoom(x2, y2, &r, &b, 2)) << x1 << ", " << y1;
        return {l, t, r, b};
    }
    double Xv() const { return game.Global("xv").real; }
    double Yv() const { return game.Global("yv").real; }
    double Wv() const { return game.Global("view_wview").real; }
    double Hv() const { return game.Global("view_hview").real; }
    // The HUD's three lines and the icon strip, at the view's top left and top right.
    PictureArea Hud() const { return AreaOfRoom(Xv(), Yv(), Xv() + 160, Yv() + 80); }
    PictureArea Icons() const { return AreaOfRoom(Xv() + Wv() - 128, Yv(), Xv() + Wv() - 1, Yv() + 31); }
    // The exit question's second line, "(Y)es or (N)o?", under the view's centre.
    PictureArea Answers() const {
        const double x = Xv() + Wv() / 2, y = Yv() + Hv() / 2;
        return AreaOfRoom(x - 100, y + 8, x + 100, y + 26);
    }
    // The level menu's panel while it is open.
    PictureArea MenuPanel() const {
        const double x = Xv() + Wv() / 2;
        return AreaOfRoom(x - 360, Yv() + 32, x + 360, Yv() + 512);
    }

    // The save icon, then a name and the menu's SAVE button, as a player saves; the picture of
    // the menu as it opened.
    Picture SaveThroughTheMenu(const char* name) {
        int wx = 0, wy = 0;
        EXPECT_TRUE(WindowOfRoom(Xv() + Wv() - 112, Yv() + 16, &wx, &wy));
        game.MouseMove(wx, wy);
        Step();
        game.Click(MB_LEFT);
        Step(12);
        const Picture opened = game.Grab();
        game.Type(name);
        Step();
        ClickAt(617, 79);
        EXPECT_EQ(M("saveMessage").text, "Level succesfully saved!");
        // The icon again closes the menu; the pointer goes back to the window's centre.
        game.MouseMove(wx, wy);
        Step();
        game.Click(MB_LEFT);
        game.MouseMove(544, 300);
        Step(12);
        return opened;
    }
    Picture Question() {
        game.Press(VK_ESCAPE);
        Step();
        const Picture asked = game.Grab();
        game.Press('N');
        Step();
        return asked;
    }
    Picture Play() {
        Level_PlayKey(game);
        Step(kPlaySteps);
        return game.Grab();
    }
    void Stop() {
        Level_PlayKey(game);
        Step(2);
    }
};

TEST_P(GameFarView, WhatIsDrawnOverTheViewIsDrawnThereAsInTheRoom) {
    const double at = GetParam();
    if (!Begin()) GTEST_SKIP() << "no X display";
    const std::filesystem::path levels = Save() / "levels";

    // The near level, as after a fresh start: what each state shows, once a second has passed
    // and the HUD shows the frame rate.
    Load(NearLevel());
    Step(60);
    Shown fresh;
    fresh.editor = game.Grab();
    const double roomStartX = Xv(), roomStartY = Yv();
    const PictureArea hud = Hud(), icons = Icons(), answers = Answers(), menu = MenuPanel();
    fresh.menu = SaveThroughTheMenu("near");
    EXPECT_TRUE(std::filesystem::exists(levels / "near.dat"));
    fresh.question = Question();
    fresh.play = Play();
    Stop();

    // The far level: played, stopped, saved, asked to quit.
    Load(FarLevel(at));
    const Picture far = Play();
    EXPECT_EQ(Picture_DifferencesIn(Letters(far, kYellow), Letters(fresh.play, kYellow), hud), 0)
        << "the HUD in play";
    Stop();
    EXPECT_GT(std::abs(Xv()), 1e6) << "the camera stays with the start";
    const Picture stopped = game.Grab();
    EXPECT_EQ(Picture_DifferencesIn(Letters(stopped, kYellow), Letters(fresh.editor, kYellow), hud), 0)
        << "the HUD after stopping";
    EXPECT_EQ(Picture_DifferencesIn(stopped, fresh.editor, icons), 0) << "the icon strip";
    EXPECT_EQ(Picture_DifferencesIn(SaveThroughTheMenu("far"), fresh.menu, menu), 0) << "the level menu";
    EXPECT_TRUE(std::filesystem::exists(levels / "far.dat")) << "the save through the menu";
    const Picture question = Question();
    EXPECT_EQ(Picture_DifferencesIn(Letters(question, kWhite), Letters(fresh.question, kWhite), answers), 0)
        << "the exit question";
    EXPECT_EQ(Picture_DifferencesIn(question, fresh.question, icons), 0)
        << "the question's veil over the view";

    // The near level again: with the camera where the room starts it (the pointer's room
    // position follows the view a frame later), the editor shows what it showed after the fresh
    // start, and play draws as it drew then.
    Load(NearLevel());
    game.SetGlobal("view_xview", roomStartX);
    game.SetGlobal("view_yview", roomStartY);
    Step(2);
    const PictureArea whole = {0, 0, fresh.editor.w, fresh.editor.h};
    EXPECT_EQ(Picture_DifferencesIn(game.Grab(), fresh.editor, whole), 0) << "the level loaded afterwards";
    EXPECT_EQ(Picture_DifferencesIn(Play(), fresh.play, whole), 0) << "the level loaded afterwards, in play";
}

// From where float positions still hold every pixel to where they hold none, and beyond what a
// float holds at all.
const double kStarts[] = {1e7, 1e8, 1e9, 1e15, 1e18, 1e300};
std::string StartName(const ::testing::TestParamInfo<double>& info) {
    return "At1e" + std::to_string(std::lround(std::log10(info.param)));
}
INSTANTIATE_TEST_SUITE_P(Starts, GameFarView, ::testing::ValuesIn(kStarts), StartName);
} // namespace
