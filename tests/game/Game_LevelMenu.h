// The level menu's test fixture: the running game with the menu opened as the controller opens
// it, the mouse moved to points of the menu (or of the room) through the window's pixels, and
// the menu's variables and lists read by name.
#pragma once
#include "Files/Font/Font_Services.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Game_Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline GameBuiltin g_size{"ds_list_size"};
inline GameBuiltin g_find{"ds_list_find_value"};

using Names = std::vector<std::string>;

class LevelMenu : public ::testing::Test {
  protected:
    bool Begin() {
        if (!game.Start()) return false;
        controller = game.Instances("obj_controller").at(0);
        game.SetGlobal("play", 0);
        game.SetGlobal("light", -1);
        return true;
    }
    std::filesystem::path Save() const { return game.Folder() / "data" / "Warpline"; }
    void WriteLevels(const Names& files) {
        std::filesystem::create_directories(Save() / "levels");
        for (const std::string& f : files) std::ofstream(Save() / "levels" / f, std::ios::binary) << "[level]\r\nlevel_data=\r\n";
    }
    int32_t Menu() const {
        auto ids = game.Instances("obj_level_menu");
        return ids.empty() ? -1 : ids[0];
    }
    GameVar M(const char* name) const { return game.Var(Menu(), name); }
    void SetM(const char* name, const GameVar& v) { game.SetVar(Menu(), name, v); }
    GameValue Call(const char* script, std::initializer_list<GameArg> args = {}) {
        return game.Call(script, Menu(), args);
    }
    // The entries of a list, as strings (a number as "#n").
    Names List(double id) const {
        Names out;
        const double n = Game_Call(g_size, nullptr, nullptr, {id}).real;
        for (double i = 0; i < n; ++i) {
            GameValue v = Game_Call(g_find, nullptr, nullptr, {id, i});
            out.push_back(Value_Kind(&v) == VALUE_STRING ? std::string(Game_Text(v)) : "#" + Game_String(v));
        }
        return out;
    }
    Names MenuList(const char* name) const { return List(M(name).real); }

    // Steps, the controller activating the menu (or the block palette) in each while it is
    // wanted.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            const double phase = game.Global("menuPhase").real;
            if (phase == 1 || phase == -1) {
                CInstance* c = game.Instance(controller);
                Game_Call(B_instance_activate_object, c, c,
                          {Game_ObjectIndex(phase == 1 ? "obj_level_menu" : "obj_block_menu")});
            }
            game.Step();
        }
    }
    void Open() {
        game.SetGlobal("menuPhase", 1);
        game.SetGlobal("menu", 1);
        Step(11);
    }
    // The window pixel that shows the room point at (dx, dy) from the menu's origin: the
    // window's pixels do not map one to one onto the view's, so it is looked for around the
    // first guess. False when no pixel shows that point.
    bool WindowOf(double dx, double dy, int* wx, int* wy) const {
        return WindowOfRoom(game.Global("level_menu_xx").real + dx, game.Global("level_menu_yy").real + dy, wx, wy,
                            slack, slackY);
    }
    // The same for a room point, near it by at most `slack` room pixels across (`slackY` down,
    // the same when not given) when no pixel shows the point itself: the window's pixels and
    // the view's need not be the same size.
    bool WindowOfRoom(double rx, double ry, int* wx, int* wy, int slack = 0, int slackY = -1) const {
        if (slackY < 0) slackY = slack;
        const int x = int(rx), y = int(ry);
        // The window's scale, from two of its pixels, gives the first guess.
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Graphics_WindowToRoom(0, 0, &x0, &y0);
        Graphics_WindowToRoom(1000, 1000, &x1, &y1);
        if (x1 == x0 || y1 == y0) return false;
        // In double: a view far out in the room has its pixels near the ends of int's range.
        const int gx = int((double(x) - x0) * 1000.0 / (double(x1) - x0));
        const int gy = int((double(y) - y0) * 1000.0 / (double(y1) - y0));
        for (int d = 0; d <= std::max(slack, slackY); ++d)
            for (*wy = gy - 6; *wy <= gy + 6; ++*wy)
                for (*wx = gx - 6; *wx <= gx + 6; ++*wx) {
                    int32_t px = 0, py = 0;
                    Graphics_WindowToRoom(*wx, *wy, &px, &py);
                    const int64_t dx = std::abs(int64_t(px) - x), dy = std::abs(int64_t(py) - y);
                    if (dx <= std::min(d, slack) && dy <= std::min(d, slackY)) return true;
                }
        return false;
    }
    void MouseTo(double dx, double dy) {
        int wx = 0, wy = 0;
        if (!WindowOf(dx, dy, &wx, &wy)) {
            ADD_FAILURE() << "no window pixel shows the room point " << dx << ", " << dy;
            return;
        }
        game.MouseMove(wx, wy);
        Step();
    }
    // The controller's Draw, which gives the text its left alignment back every frame, is not
    // part of these tests: for pictures of the panels' text the play switch, whose hint leaves
    // the alignment centred, is put aside (deactivated) and the alignment set back once.
    void HidePlayHint() {
        CInstance* c = game.Instance(controller);
        Game_Call(B_instance_deactivate_object, c, c, {Game_ObjectIndex("btn_play_stop")});
        Draw_SetHalign(0);
    }
    // The colour the window shows at a room point of the menu (0xRRGGBB).
    uint32_t Colour(const Picture& picture, double dx, double dy) const {
        int wx = 0, wy = 0;
        EXPECT_TRUE(WindowOf(dx, dy, &wx, &wy)) << dx << ", " << dy;
        return picture.At(wx, wy);
    }
    // A click: the mouse rests there for a frame (the Draw finds the row under it), then the
    // button goes down and up before the next step.
    void ClickAt(double dx, double dy, int button = MB_LEFT) {
        MouseTo(dx, dy);
        game.Click(button);
        Step();
    }
    void Page(double page) {
        static const std::vector<std::pair<double, double>> tabs = {{0, 32}, {1, 64}, {2, 96}, {3, 128}, {4, 160}, {10, 448}};
        for (auto [p, y] : tabs)
            if (p == page) ClickAt(100, y);
    }
    // The first playlist played from its first level on: the blocks of each level loaded, the
    // first picked on "Select playlist", each next one loaded by the controller as when a level
    // is won.
    std::vector<size_t> PlayFirstPlaylist(size_t levels) {
        std::vector<size_t> blocks;
        Open();
        Page(1);
        ClickAt(300, 60);
        ClickAt(500, 48 + 10);
        Step();
        blocks.push_back(game.Instances("obj_block").size());
        for (size_t k = 1; k < levels; ++k) {
            game.SetVar(controller, "alarm", 1, 1);
            Step();
            blocks.push_back(game.Instances("obj_block").size());
        }
        return blocks;
    }

    Game game;
    int32_t controller = -1;
    // How far (in room pixels) the menu's points may be missed across and down: 0 for tests of
    // edges.
    int slack = 0, slackY = 0;
};

