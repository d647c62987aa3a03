// The level menu's options page in the running game: the arrows and switches with what the
// options file holds after each click, binding a control to the key pressed (named keys,
// unnamed codes, modifiers by side) and playing with the new keys, and the page's drawing with
// its key prompt.
#include "Files/Graphics/Graphics_Services.h"
#include "Game_Ini.h"
#include "Game_LevelMenu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {
// Points of the page, as offsets from the menu's origin.
constexpr double kArrowDown = 282, kArrowUp = 330, kBox = 644;
double SettingRow(int k) {
    return 238 + 32 * k + 16;
}
double ControlRow(int k) {
    return 16 + 32 * k + 16;
}

class Options : public LevelMenu {
  protected:
    // A floor and the start under the menu: the game as a player finds it.
    bool Begin() {
        std::vector<GamePiece> level;
        for (int column = 0; column < 25; ++column) level.push_back({"obj_solid", float(column * 32), 2400});
        level.push_back({"obj_start", 64, 2368});
        if (!game.Start(level)) return false;
        slack = slackY = 1;
        controller = game.Instances("obj_controller").at(0);
        game.SetGlobal("light", -1);
        Open();
        Page(10);
        return true;
    }
    Ini File() const { return ReadIni(OptionsFile(game.Folder())); }
    std::string Key(const char* key) const {
        const Ini ini = File();
        auto it = ini.find(key);
        return it == ini.end() ? "<none>" : it->second;
    }
    // Clicks a control row, then holds the keys (typing text) for one step and lets them go.
    void Bind(int row, const std::vector<int>& keys, const char* typed = "") {
        ClickAt(300, ControlRow(row));
        EXPECT_EQ(M("bindKey").real, 1) << "the click itself is no key";
        for (int key : keys) game.KeyDown(key);
        game.Type(typed);
        Step();
        for (int key : keys) game.KeyUp(key);
        Step();
    }
    // Closes the menu and plays the level: the player stands at the start.
    int32_t Play() {
        game.SetGlobal("menuPhase", 0);
        game.SetGlobal("menu", 0);
        Step(12);
        game.KeyDown(VK_RETURN);
        Step();
        game.KeyUp(VK_RETURN);
        Step(20);
        auto ids = game.Instances("obj_player");
        return ids.empty() ? -1 : ids[0];
    }
};

TEST_F(Options, ArrowsMoveEachSettingByItsStepWithinItsLimitsAndTheFileFollows) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    struct Case {
        double dx;
        int row;
        int clicks;
        const char* global;
        double value;
        const char* key;
        const char* text;
    } cases[] = {
        {kArrowDown, 2, 5, "blood", 0, "settings/blood", "0"},
        {kArrowDown, 2, 1, "blood", 0, "settings/blood", "0"},        // at its limit
        {kArrowUp, 2, 3, "blood", 30, "settings/blood", "30"},
        {kArrowUp, 0, 2, "soundVolume", 1, "settings/sounds", "1"},
        {kArrowUp, 0, 1, "soundVolume", 1, "settings/sounds", "1"},
        {kArrowDown, 1, 2, "musicVolume", 0.6, "settings/music", "0.60"},
        {kArrowUp, 3, 5, "particles", 1000, "settings/particles", "1000"},
        {kArrowUp, 3, 1, "particles", 1000, "settings/particles", "1000"},
        {kArrowDown, 3, 10, "particles", 0, "settings/particles", "0"},
        {kArrowDown, 3, 1, "particles", 0, "settings/particles", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.global) + " x" + std::to_string(c.clicks));
        for (int i = 0; i < c.clicks; ++i) ClickAt(c.dx, SettingRow(c.row));
        EXPECT_NEAR(game.Global(c.global).real, c.value, 1e-6);
        EXPECT_EQ(Key(c.key), c.text);
    }
    // A value off the steps (a hand-edited file) moves by the step towards the range only.
    game.SetGlobal("blood", 55);
    ClickAt(kArrowUp, SettingRow(2));
    EXPECT_EQ(game.Global("blood").real, 65);
    // The arrows' columns and rows are strict: their edges are outside.
    for (auto [dx, dy] : {std::pair{266.0, SettingRow(2)}, {314.0, SettingRow(2)}, {kArrowDown, 238.0 + 64},
                          {kArrowDown, 238.0 + 95}}) {
        const bool across = dy == SettingRow(2);
        slack = across ? 0 : 1, slackY = across ? 1 : 0;
        ClickAt(dx, dy);
        EXPECT_EQ(game.Global("blood").real, 65) << dx << ", " << dy;
    }
}

TEST_F(Options, SwitchesToggleAndEveryClickOnThePageRewritesTheEightSettings) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    struct Case {
        int row;
        const char* global;
        const char* key;
    } cases[] = {{0, "openMode", "game/open"}, {1, "laserPointer", "game/laser"}, {3, "hcmode", "game/hc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global);
        const double before = game.Global(c.global).real;
        ClickAt(kBox, SettingRow(c.row));
        EXPECT_EQ(game.Global(c.global).real, 1 - before);
        EXPECT_EQ(Key(c.key), before == 1 ? "0" : "1");
        ClickAt(kBox, SettingRow(c.row));
        EXPECT_EQ(game.Global(c.global).real, before);
    }
    // The third row reaches the fourth's top edge; that edge is in neither.
    slackY = 0;
    ClickAt(kBox, 238 + 96);
    slackY = 1;
    EXPECT_EQ(game.Global("fullscreen").real, 0);
    EXPECT_EQ(game.Global("hcmode").real, 0);

    // The fullscreen box changes the window at once; twice gives the scaled window back, and
    // the window reports the size it has in each.
    auto window = [] {
        return std::pair{Game_Call(B_window_get_width, nullptr, nullptr).real,
                         Game_Call(B_window_get_height, nullptr, nullptr).real};
    };
    const double width = game.Global("screenx").real;
    ASSERT_EQ(width, 1088) << "the tests' display is 1920 x 1080";
    ClickAt(kBox, SettingRow(2));
    Step(); // the menu takes its place in the resized view
    EXPECT_EQ(game.Global("fullscreen").real, 1);
    EXPECT_TRUE(Graphics_IsFullScreen());
    EXPECT_EQ(Key("settings/fullscreen"), "1");
    EXPECT_EQ(window(), std::pair(1920.0, 1080.0));
    EXPECT_EQ(game.Global("screenx").real, 1920);
    ClickAt(kBox, SettingRow(2));
    Step();
    EXPECT_EQ(game.Global("fullscreen").real, 0);
    EXPECT_FALSE(Graphics_IsFullScreen());
    EXPECT_EQ(window(), std::pair(1088.0, 600.0));
    EXPECT_EQ(game.Global("screenx").real, width);
    EXPECT_EQ(game.Global("screeny").real, 600);
    EXPECT_EQ(game.Global("view_wview", 0).real, width);

    // A click on bare panel writes the eight settings again (and only the file's other keys
    // are left as they were).
    std::filesystem::remove(OptionsFile(game.Folder()));
    ClickAt(600, 440);
    const Ini expected = {{"settings/sounds", "0.80"}, {"settings/music", "0.80"}, {"settings/blood", "50"},
                          {"settings/particles", "500"}, {"game/open", "1"},       {"game/laser", "0"},
                          {"game/hc", "0"},              {"settings/fullscreen", "0"}};
    EXPECT_EQ(File(), expected);
    // A release with the right button is no click.
    std::filesystem::remove(OptionsFile(game.Folder()));
    ClickAt(kBox, SettingRow(0), MB_RIGHT);
    EXPECT_FALSE(std::filesystem::exists(OptionsFile(game.Folder())));
    EXPECT_EQ(game.Global("openMode").real, 1);
}

TEST_F(Options, AControlIsBoundToTheKeyHeldWithItsLabel) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    constexpr int kLeftShift = 160, kRightCtrl = 163, kF1 = 112;
    struct Case {
        int row;
        std::vector<int> keys;
        const char* typed;
        double code;
        const char* label;
    } cases[] = {
        {0, {VK_SHIFT, kLeftShift, 'W'}, "W", kLeftShift, "Left Shift"}, // named keys come before the scan
        {1, {VK_LEFT, VK_SHIFT, kLeftShift}, "", VK_LEFT, "Arrow Left"},  // the first of the table wins
        {2, {'W'}, "w", 'W', "W"},
        {3, {kF1}, "", kF1, "ID: 112"},
        {4, {'A', 'W'}, "aw", 'W', "AW"}, // the highest code, labelled by both letters
        {5, {VK_CONTROL, kRightCtrl}, "", kRightCtrl, "Right Ctrl"},
        {0, {' '}, " ", ' ', "Space"},
        {1, {192}, " ", 192, "ID: 192"}, // a typed blank is no label
    };
    const char* const globals[6][3] = {{"up1", "up_label", "up"},          {"down1", "down_label", "down"},
                                       {"left1", "left_label", "left"},    {"right1", "right_label", "right"},
                                       {"use1", "use_label", "use"},       {"playButton", "play_label", "play"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bind(c.row, c.keys, c.typed);
        const char* const* g = globals[c.row];
        EXPECT_EQ(game.Global(g[0]).real, c.code);
        EXPECT_EQ(game.Global(g[1]).text, c.label);
        EXPECT_EQ(M("bindKey").real, 0);
        EXPECT_EQ(Key((std::string("controls/") + g[2]).c_str()), Game_String(GameValue(c.code)));
        EXPECT_EQ(Key((std::string("controls/") + g[2] + "_label").c_str()), c.label);
    }
    // No key held any more when the page looks: the wait ends and the old key stays.
    const Ini before = File();
    SetM("bindKey", 1);
    Call("key_bind", {"left", "q"});
    EXPECT_EQ(M("bindKey").real, 0);
    EXPECT_EQ(game.Global("left1").real, 'W');
    EXPECT_EQ(File(), before);
    // An action the page does not have changes no key but is written under its own name.
    game.KeyDown('Z');
    Step();
    game.Call("key_bind", Menu(), {"jump", "z"});
    EXPECT_EQ(Key("controls/jump"), "90");
    EXPECT_EQ(Key("controls/jump_label"), "Z");
    game.KeyUp('Z');
}

TEST_F(Options, TheBoundKeysMoveThePlayerAndStayAfterARestart) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Bind(3, {'L'}, "l");
    Bind(0, {'I'}, "i");
    const int32_t player = Play();
    ASSERT_GE(player, 0);
    const double x = game.Var(player, "x").real, y = game.Var(player, "y").real;
    game.KeyDown('D'); // the old key no longer moves it
    Step(5);
    game.KeyUp('D');
    Step();
    EXPECT_EQ(game.Var(player, "x").real, x);
    game.KeyDown('L');
    Step(5);
    game.KeyUp('L');
    Step();
    EXPECT_GT(game.Var(player, "x").real, x + 4);
    game.KeyDown('I');
    Step(4);
    EXPECT_LT(game.Var(player, "y").real, y - 4) << "the new jump key jumps";
    game.KeyUp('I');

    // The next start reads them back from the file: the game ends and a new one starts on the
    // same file.
    const std::filesystem::path file = OptionsFile(game.Folder());
    const Ini saved = ReadIni(file);
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    game.~Game();
    new (&game) Game();
    game.prepare = [&](const std::filesystem::path& folder) {
        std::filesystem::create_directories(OptionsFile(folder).parent_path());
        std::ofstream(OptionsFile(folder), std::ios::binary) << text;
    };
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(game.Global("right1").real, 'L');
    EXPECT_EQ(game.Global("right_label").text, "L");
    EXPECT_EQ(game.Global("up1").real, 'I');
    EXPECT_EQ(game.Global("up_label").text, "I");
    EXPECT_EQ(ReadIni(OptionsFile(game.Folder())), saved);
}

// A save keeps the file's order: a file the game made keeps the order it was made in, and the
// game's sections stay before a section others added after them.
TEST_F(Options, ASaveKeepsTheOrderOfTheFile) {
    const struct {
        const char* what;
        std::string others; // a section others added after the game's
        bool made;          // no file before the start: the game makes it
    } table[] = {{"made by the game", "", true}, {"a section added", "[mods]\r\nextra=1\r\n", false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        game.~Game();
        new (&game) Game();
        if (!row.made)
            game.prepare = [&](const std::filesystem::path& folder) {
                WriteOptionsFile(folder, GameOptionsText() + row.others);
            };
        if (!Begin()) GTEST_SKIP() << "no X display";
        auto text = [&] {
            std::ifstream in(OptionsFile(game.Folder()), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        EXPECT_EQ(text(), GameOptionsText() + row.others);
        ClickAt(600, 440); // bare panel: the eight settings written as they are
        EXPECT_EQ(text(), GameOptionsText() + row.others);
        ClickAt(kArrowDown, SettingRow(2));
        Bind(0, {'I'}, "i");
        EXPECT_EQ(text(), GameOptionsText({{"settings/blood", "40"}, {"controls/up", "73"}, {"controls/up_label", "I"}}) +
                              row.others);
    }
}

// A label too long to be taken gives way to the one a binding gives the key read, whose code is
// kept: the page, the globals and the file written anew name the key that acts. The first label
// makes the file far larger than the game writes, and is too long even to be read; a label the
// file lacks keeps its default.
TEST_F(Options, ALabelThatGivesWayNamesItsKey) {
    const struct {
        const char* action;
        const char* code;
        std::string written; // none when empty
        const char* taken;
    } table[] = {
        {"up", "75", std::string(70000, 'x'), "K"},
        {"down", "32", "Space and more", "Space"},
        {"left", "186", "Semicolon key", "ID: 186"},
        {"right", "49", "The digit one", "1"},
        {"use", "81", "", "E"},
    };
    std::string bytes = "[controls]\r\n";
    Ini kept;
    for (const auto& row : table) {
        bytes += std::string(row.action) + "=" + row.code + "\r\n";
        if (!row.written.empty()) bytes += std::string(row.action) + "_label=" + row.written + "\r\n";
        kept["controls/" + std::string(row.action)] = row.code;
        kept["controls/" + std::string(row.action) + "_label"] = row.taken;
    }
    game.prepare = [&](const std::filesystem::path& folder) { WriteOptionsFile(folder, bytes); };
    if (!Begin()) GTEST_SKIP() << "no X display";
    for (const auto& row : table)
        EXPECT_EQ(game.Global((std::string(row.action) + "_label").c_str()).text, row.taken) << row.action;
    std::ifstream in(OptionsFile(game.Folder()), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), GameOptionsText(kept));

    // The page shows "Up: K": what it draws for that label, and not what it draws for "W".
    auto page = [&](const char* label) {
        if (label) game.SetGlobal("up_label", label);
        Step();
        return game.Grab();
    };
    const Picture shown = page(nullptr);
    EXPECT_TRUE(shown == page("K"));
    EXPECT_FALSE(shown == page("W"));
}

// The blood set on the page is what a death spills: 20 drops after three clicks down from 50.
TEST_F(Options, TheBloodSetOnThePageIsWhatADeathSpills) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    for (int i = 0; i < 3; ++i) ClickAt(kArrowDown, SettingRow(2));
    ASSERT_EQ(game.Global("blood").real, 20);
    const int32_t player = Play();
    ASSERT_GE(player, 0);
    game.SetVar(player, "y", 2500);
    Step();
    EXPECT_TRUE(game.Instances("obj_player").empty());
    EXPECT_EQ(game.Instances("obj_blood").size(), 20u);
}

// ---- Drawing --------------------------------------------------------------------------------------

TEST_F(Options, TheHelpPictureFollowsTheControlUnderTheMouse) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    SetM("helpTimer", 0);
    SetM("helpPic", 0);
    MouseTo(300, ControlRow(1)); // Down
    EXPECT_EQ(M("helpPic").real, 4);
    EXPECT_EQ(M("pickedy").real, 1);
    std::vector<double> seen;
    for (int i = 0; i < 61; ++i) {
        Step();
        if (seen.empty() || seen.back() != M("helpPic").real) seen.push_back(M("helpPic").real);
    }
    EXPECT_EQ(seen, (std::vector<double>{4, 5, 4}));
    // Over to Up when the timer runs out: frame 0 first (4 is not 0), then 1.
    MouseTo(300, ControlRow(0));
    seen.clear();
    for (int i = 0; i < 61; ++i) {
        Step();
        if (seen.empty() || seen.back() != M("helpPic").real) seen.push_back(M("helpPic").real);
    }
    EXPECT_EQ(seen.front(), 4);
    EXPECT_EQ(std::vector<double>(seen.begin() + 1, seen.end()), (std::vector<double>{0, 1}));
    // The rows' lower edge is outside: nothing changes there.
    const double pic = M("helpPic").real;
    SetM("helpTimer", 0);
    MouseTo(300, 208);
    Step();
    EXPECT_EQ(M("helpPic").real, pic);
}

TEST_F(Options, ThePageAndTheKeyPromptAreDrawn) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    game.SetGlobal("laserPointer", 1);
    HidePlayHint();
    MouseTo(300, ControlRow(4));
    Step();
    ExpectMatchesReference(game.Grab(), WARPLINE_SOURCE_DIR, "options_page");

    ClickAt(300, ControlRow(0));
    Step();
    const Picture p = game.Grab();
    ExpectMatchesReference(p, WARPLINE_SOURCE_DIR, "options_key_prompt");
    EXPECT_EQ(M("xcent").real, game.Global("view_xview").real + game.Global("view_wview").real / 2);
    EXPECT_EQ(M("ycent").real, game.Global("view_yview").real + game.Global("view_hview").real / 2);
    // The grey box sits on the view's centre line, the shade covers the rest.
    int wx = 0, wy = 0;
    ASSERT_TRUE(WindowOfRoom(M("xcent").real + 150, M("ycent").real + 16, &wx, &wy));
    EXPECT_EQ(p.At(wx, wy), 0x808080u);
    ASSERT_TRUE(WindowOfRoom(M("xcent").real + 150, M("ycent").real - 20, &wx, &wy));
    for (int shift : {0, 8, 16}) EXPECT_LT((p.At(wx, wy) >> shift) & 0xFF, 0x20u);
}
} // namespace
