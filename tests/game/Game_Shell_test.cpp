// The controller's start (the options file), the editor's cursor placing pieces with their
// values, and the switch between editing and playing, in the running game with its input.
#include "Game_Harness.h"
#include "Game_Ini.h"
#include "Game_Objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {
// The options every start without a usable file must end with.
void ExpectDefaultOptions(const Game& game) {
    const std::map<std::string, GameVar> defaults = {
        {"up1", 87},         {"left1", 65},        {"down1", 83},        {"right1", 68},       {"use1", 69},
        {"playButton", 13},  {"up_label", "W"},    {"left_label", "A"},  {"down_label", "S"},  {"right_label", "D"},
        {"use_label", "E"},  {"play_label", "Enter"}, {"openMode", 1},   {"laserPointer", 0},  {"hcmode", 0},
        {"soundVolume", 0.8}, {"musicVolume", 0.8}, {"blood", 50},       {"particles", 500},   {"fullscreen", 0},
        {"particlesTotal", 0}};
    for (const auto& [name, value] : defaults) {
        GameVar got = game.Global(name.c_str());
        EXPECT_EQ(got.isString, value.isString) << name;
        if (value.isString)
            EXPECT_EQ(got.text, value.text) << name;
        else
            EXPECT_NEAR(got.real, value.real, 1e-9) << name;
    }
    // The window scaled to the 1920 x 1080 test display.
    EXPECT_EQ(game.Global("screenx").real, 1088);
    EXPECT_EQ(game.Global("screeny").real, 600);
}

// Window position of the middle of the room's cell (column, row) as view 0 shows it from
// (0, 1824).
constexpr int kViewTop = 1824;
int CellX(int column) {
    return column * 32 + 16;
}
int CellY(int row) {
    return row * 32 + 16;
}
float RoomX(int column) {
    return float(column * 32);
}
float RoomY(int row) {
    return float(kViewTop + row * 32);
}

struct Editor : Game {
    // The level starts in the editor, its panels closed: the block palette and the level menu
    // slide out of the view and deactivate themselves, which their own code does once written.
    bool Start(const std::vector<GamePiece>& level) {
        if (!Game::Start(level)) return false;
        CInstance* controller = Instance(Instances("obj_controller")[0]);
        for (int32_t panel : {OBJ_block_menu, OBJ_level_menu})
            Game_Call(B_instance_deactivate_object, controller, controller, {panel});
        Game::Step();
        return true;
    }
    // A key down for one step, then up: pressed in the first step, released in the second.
    void Tap(int key) {
        KeyDown(key);
        Game::Step();
        KeyUp(key);
        Game::Step();
    }
    int32_t Cursor() const {
        auto ids = Instances("obj_mouse");
        return ids.empty() ? -1 : ids[0];
    }
    void Hold(int piece) {
        SetVar(Cursor(), "piece", piece);
        Step();
    }
    void PressTimes(int key, int times) {
        for (int i = 0; i < times; ++i) Tap(key);
    }
    // The pointer over the middle of the room's cell, through the view as the controller left it.
    void ClickAt(int column, int row) {
        MouseMove(int(RoomX(column) - Global("view_xview").real) + 16, int(RoomY(row) - Global("view_yview").real) + 16);
        Click(MB_LEFT);
        Step();
    }
    // The instance of object placed at a cell, -1 when there is none.
    int32_t At(const char* object, int column, int row) const {
        for (int32_t id : Instances(object))
            if (Var(id, "xstart").real == RoomX(column) && Var(id, "ystart").real == RoomY(row)) return id;
        return -1;
    }
};

// Starts the game on an options file of these bytes; false without a display.
bool StartOn(Game& game, const std::string& bytes) {
    game.prepare = [&](const std::filesystem::path& folder) { WriteOptionsFile(folder, bytes); };
    return game.Start();
}
} // namespace

TEST(OptionsFile, FirstStartWritesTheTwentyKeysAndPlaysWithTheirDefaults) {
    Game game;
    if (!game.Start()) GTEST_SKIP() << "no X display";
    const Ini expected = {
        {"controls/up", "87"},         {"controls/down", "83"},        {"controls/right", "68"},
        {"controls/left", "65"},       {"controls/use", "69"},         {"controls/play", "13"},
        {"controls/up_label", "W"},    {"controls/down_label", "S"},   {"controls/right_label", "D"},
        {"controls/left_label", "A"},  {"controls/use_label", "E"},    {"controls/play_label", "Enter"},
        {"game/open", "1"},            {"game/laser", "0"},            {"game/hc", "0"},
        {"settings/sounds", "0.80"},   {"settings/music", "0.80"},     {"settings/blood", "50"},
        {"settings/particles", "500"}, {"settings/fullscreen", "0"}};
    EXPECT_EQ(ReadIni(OptionsFile(game.Folder())), expected);
    ExpectDefaultOptions(game);
}

// A save home that cannot hold a folder: nothing is written, and the game still has every
// option (a play key of 0 would be "no key", pressed in every step without a key).
TEST(OptionsFile, AnUnwritableSaveFolderStillGivesEveryOptionItsDefault) {
    Game game;
    game.prepare = [](const std::filesystem::path& folder) {
        std::filesystem::remove_all(folder / "data");
        std::ofstream(folder / "data") << "not a folder";
    };
    if (!game.Start()) GTEST_SKIP() << "no X display";
    EXPECT_FALSE(std::filesystem::exists(OptionsFile(game.Folder())));
    ExpectDefaultOptions(game);
    game.Step(3);
    EXPECT_EQ(game.Global("play").real, 0);
}

// Values a player typed into the file are taken back into what the options page produces:
// ranges for the settings, on or off for the switches, and a key code outside 2..255 is the
// default's. Good values, missing keys and the labels stay as the file has them, and the
// file is not rewritten.
TEST(OptionsFile, AHandEditedFileIsReadWithinTheOptionsRanges) {
    const std::string text = "[controls]\nup=0\ndown=1\nright=38\nleft=300\nuse=-40\nplay=1000000\nup_label=Up\n"
                             "[game]\nopen=5\nlaser=-2\n"
                             "[settings]\nsounds=7\nmusic=-1\nblood=1000000\nparticles=-500\nfullscreen=0\n";
    Game game;
    if (!StartOn(game, text)) GTEST_SKIP() << "no X display";
    const std::map<std::string, GameVar> expected = {
        {"up1", 87},        {"down1", 83},        {"right1", 38},      {"left1", 65},     {"use1", 69},
        {"playButton", 13}, {"up_label", "Up"},   {"down_label", "S"}, {"openMode", 1},   {"laserPointer", 0},
        {"hcmode", 0},      {"soundVolume", 1},   {"musicVolume", 0},  {"blood", 100},    {"particles", 0}};
    for (const auto& [name, value] : expected) {
        if (value.isString)
            EXPECT_EQ(game.Global(name.c_str()).text, value.text) << name;
        else
            EXPECT_EQ(game.Global(name.c_str()).real, value.real) << name;
    }
    std::stringstream now;
    now << std::ifstream(OptionsFile(game.Folder())).rdbuf();
    EXPECT_EQ(now.str(), text);
}

// A label longer than any a key binding gives (the longest key name, counted in characters)
// would be drawn in every frame: the label a binding gives its key is taken instead, here the
// default keys' own.
TEST(OptionsFile, LabelsLongerThanAnyKeyNameAreNotTaken) {
    Game game;
    std::string e11, e12; // 11 and 12 characters of two bytes each
    for (int i = 0; i < 11; ++i) e11 += "\xC3\x89";
    e12 = e11 + "\xC3\x89";
    const struct {
        const char* key;
        std::string written, taken;
    } table[] = {
        {"up", "Arrow Right", "Arrow Right"}, {"down", "Arrow Rightx", "S"}, {"left", e11, e11},
        {"right", e12, "D"},                 {"use", "\"\"", ""},           {"play", "ID: 255", "ID: 255"},
    };
    std::string file = "[controls]\r\n";
    for (const auto& row : table) file += std::string(row.key) + "_label=" + row.written + "\r\n";
    if (!StartOn(game, file)) GTEST_SKIP() << "no X display";
    for (const auto& row : table)
        EXPECT_EQ(game.Global((std::string(row.key) + "_label").c_str()).text, row.taken) << row.key;
}

// Every key is read wherever it stands, in a file of any size, by the same rules: the game's
// keys before or after megabytes it never reads (sections of others, a label of a megabyte),
// zero bytes read past in a large file as in a small one. A file far larger than the game
// writes is written anew with the game's keys alone, in the game's order, keeping every value
// the player set; a small one is left as it is.
TEST(OptionsFile, EveryKeyIsReadWhereverItStandsAndALargeFileIsWrittenAnewWithThem) {
    using namespace std::string_literals;
    const Ini player = {{"controls/up", "38"},       {"controls/up_label", "Arrow Up"}, {"controls/use", "81"},
                        {"controls/use_label", "Q"}, {"game/hc", "1"},                  {"settings/blood", "70"},
                        {"settings/music", "0.30"},  {"settings/particles", "300"}};
    std::string junk;
    for (int i = 0; i < 20000; ++i) junk += "[junk" + std::to_string(i) + "]\r\nkey=some value\r\n";
    const std::string game = GameOptionsText(player);
    // The player's file with zero bytes in a note before it and after a value of its own.
    std::string zeros = "[notes]\r\nby=\0\r\n"s + game;
    zeros.insert(zeros.find("hc=1") + 4, "\0 was 0"s);
    Ini bigLabel = player;
    bigLabel["controls/use_label"] = std::string(1 << 20, 'Q');
    const struct {
        const char* what;
        std::string bytes;
        const char* useLabel;
        bool rewritten;
    } table[] = {
        {"others' sections after the game's", game + junk, "Q", true},
        {"the game's keys after 64 KB of others", junk + game, "Q", true},
        {"zero bytes in the first 64 KB", zeros + junk, "Q", true},
        {"a label of a megabyte before the settings", GameOptionsText(bigLabel), "Q", true}, // its key's label
        {"zero bytes in a small file", zeros, "Q", false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        Game game;
        if (!StartOn(game, row.bytes)) GTEST_SKIP() << "no X display";
        EXPECT_EQ(game.Global("up1").real, 38);
        EXPECT_EQ(game.Global("up_label").text, "Arrow Up");
        EXPECT_EQ(game.Global("use1").real, 81);
        EXPECT_EQ(game.Global("use_label").text, row.useLabel);
        EXPECT_EQ(game.Global("down_label").text, "S") << "a key the player left: its default";
        EXPECT_EQ(game.Global("hcmode").real, 1);
        EXPECT_EQ(game.Global("blood").real, 70);
        EXPECT_NEAR(game.Global("musicVolume").real, 0.3, 1e-9);
        EXPECT_EQ(game.Global("particles").real, 300);
        const std::filesystem::path file = OptionsFile(game.Folder());
        std::ifstream in(file, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Ini kept = player;
        kept["controls/use_label"] = row.useLabel;
        EXPECT_EQ(now, row.rewritten ? GameOptionsText(kept) : row.bytes);
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
    }
}

// One of each of the 34 pieces, its values set by the value keys before the click. The values
// stay on the cursor from one piece to the next, as in the editor.
TEST(Cursor, PlacesEachPieceWithTheValuesOfTheValueKeys) {
    Editor game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    struct Key {
        int key, times;
    };
    struct Case {
        int piece;
        const char* object;
        std::vector<Key> keys;
        std::map<std::string, GameVar> values; // on the new piece
    } cases[] = {
        {0, "obj_block", {}, {}},
        {1, "obj_start", {}, {}},
        {2, "obj_exit", {}, {}},
        {3, "obj_spike", {}, {}},
        {4, "obj_jumpthru", {}, {}},
        {5, "obj_solid", {}, {}},
        {6, "obj_blockS", {{VK_LEFT, 1}}, {{"image_blend", 0x00FFFF}, {"original", 1}}}, // 0 wraps to 18
        {7, "obj_blockT", {{VK_RIGHT, 1}}, {{"image_blend", 0xFFFF00}, {"original", 1}}}, // 18 wraps to 0
        {8, "obj_lever", {{VK_RIGHT, 2}}, {{"image_blend", 0xFF0000}}},
        {9, "obj_lazer", {{VK_RIGHT, 2}}, {{"image_blend", 0x0000FF}, {"start_direction", 0}, {"start_rSpeed", 1.2}}},
        {10, "obj_whip", {{VK_LEFT, 1}, {VK_UP, 2}},
         {{"image_blend", 0xFF0000}, {"start_rSpeed", 1.1}, {"start_length", 7}}},
        {12, "obj_lazer_box", {{VK_UP, 1}}, {{"isPowered", 1}}},
        {13, "obj_door", {}, {}},
        {14, "obj_circuits", {}, {}},
        {15, "obj_button", {{VK_LEFT, 4}, {VK_RIGHT, 1}, {VK_DOWN, 1}}, {{"baseSeconds", 1}, {"isPowered", 0}}},
        {16, "obj_lift_horizontal", {{VK_RIGHT, 1}}, {{"start_spd", 9}}},
        {17, "obj_lift_vertical", {{VK_LEFT, 10}}, {{"start_spd", -1}}}, // speeds have no limit
        {18, "obj_connector", {{VK_RIGHT, 5}}, {{"maxConnections", 3}}},
        {19, "obj_ice", {{VK_LEFT, 5}}, {{"startTight", 0.5}}},
        {20, "obj_fadeblock", {{VK_RIGHT, 1}}, {{"startEndurance", 2.5}}},
        {21, "obj_weakblock", {{VK_RIGHT, 1}}, {{"startEndurance", 3}}},
        {22, "obj_sandblock", {{VK_LEFT, 9}}, {{"startEndurance", 0.5}}},
        {23, "obj_mindblock", {{VK_RIGHT, 12}}, {{"efficiency", 10}}},
        {24, "obj_clearblock", {}, {}},
        {25, "obj_vanishblock", {}, {}},
        {26, "obj_blade_rails", {}, {}},
        {27, "obj_sawblade", {{VK_LEFT, 1}, {VK_DOWN, 20}}, {{"startSpeed", 3}, {"size", 0.1}}},
        {28, "obj_assy_line", {{VK_LEFT, 5}}, {{"spd", -1}}},
        {29, "obj_mechanic_base", {{VK_RIGHT, 1}}, {{"startSpeed", 4}}},
        {30, "obj_mechanics", {{VK_RIGHT, 1}}, {{"image_blend", 0x404040}, {"start_rSpeed", 1.2}, {"len", 0}}},
        {31, "obj_spring", {{VK_LEFT, 2}, {VK_UP, 2}}, {{"image_index", 6}, {"force", 12}}}, // 0, -2, 6
        {32, "obj_checkpoint", {}, {}},
        {33, "obj_switch", {{VK_UP, 1}}, {{"isPowered", 1}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        game.Hold(c.piece);
        for (const Key& k : c.keys) game.PressTimes(k.key, k.times);
        const int column = 1 + (n % 11) * 3, row = 3 + (n / 11) * 3;
        ++n;
        game.ClickAt(column, row);
        const int32_t id = game.At(c.object, column, row);
        ASSERT_GE(id, 0);
        EXPECT_EQ(game.Instances(c.object).size(), 1u);
        for (const auto& [name, value] : c.values) EXPECT_NEAR(game.Var(id, name.c_str()).real, value.real, 1e-9) << name;
    }
    // The sign takes the text typed after Tab; while it is typed nothing is placed on an empty spot.
    game.Hold(11);
    game.Press(9);
    game.Step();
    game.Type("Mind the gap");
    game.Step();
    game.ClickAt(1, 13);
    EXPECT_TRUE(game.Instances("obj_sign").empty());
    game.Press(9);
    game.Step();
    game.ClickAt(1, 13);
    ASSERT_GE(game.At("obj_sign", 1, 13), 0);
    EXPECT_EQ(game.Var(game.At("obj_sign", 1, 13), "text").text, "Mind the gap");
}

// Each family's own rule for a cell that holds a piece already.
TEST(Cursor, AnOccupiedCellRefusesAPieceByItsFamilysRule) {
    struct Case {
        const char* there;
        int piece;
        const char* placed;
        bool created;
    } cases[] = {
        {"obj_block", 0, "obj_block", false},           // empty spot: anything under it
        {"obj_spike", 3, "obj_spike", false},           // ... solid or not
        {"obj_block", 14, "obj_circuits", true},        // wiring over a block
        {"obj_connector", 14, "obj_circuits", false},   // not over the circuit family
        {"obj_blade_rails", 18, "obj_connector", false}, // nor over rails
        {"obj_circuits", 26, "obj_blade_rails", false},
        {"obj_block", 9, "obj_lazer", true},            // mechanisms over anything
        {"obj_lazer", 29, "obj_mechanic_base", true},
        {"obj_sawblade", 9, "obj_lazer", false},        // but a saw blade
        {"obj_sawblade", 27, "obj_sawblade", false},
    };
    std::vector<GamePiece> level;
    for (int i = 0; i < int(std::size(cases)); ++i) level.push_back({cases[i].there, RoomX(1 + i * 3), RoomY(5)});
    Editor game;
    if (!game.Start(level)) GTEST_SKIP() << "no X display";
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.placed) + " on " + c.there);
        const size_t before = game.Instances(c.placed).size();
        game.Hold(c.piece);
        game.ClickAt(1 + i * 3, 5);
        EXPECT_EQ(game.Instances(c.placed).size(), before + (c.created ? 1 : 0));
    }
    // A click on the controller's icon strip at the view's top right places nothing: it opens the
    // block palette, and a second click there closes it again.
    game.Hold(0);
    const size_t blocks = game.Instances("obj_block").size();
    game.MouseMove(int(game.Global("view_wview", 0).real) - 40, 10);
    for (double phase : {-1, 0}) {
        game.Click(MB_LEFT);
        game.Step();
        EXPECT_EQ(game.Instances("obj_block").size(), blocks);
        EXPECT_EQ(game.Global("menuPhase").real, phase);
    }
    game.Step(20); // the palette slides out of the view and takes no more clicks
    // A new start and a new exit take the place of the old ones.
    for (int piece : {1, 2}) {
        const char* object = piece == 1 ? "obj_start" : "obj_exit";
        const int row = 8 + piece * 2;
        game.Hold(piece);
        game.ClickAt(2, row);
        game.ClickAt(5, row);
        ASSERT_EQ(game.Instances(object).size(), 1u) << object;
        EXPECT_GE(game.At(object, 5, row), 0) << object;
    }
}

// With Shift held the button paints: one attempt per step. Blocks fill the cells the mouse
// passes; lasers stack on one spot.
TEST(Cursor, ShiftPaintsOneAttemptPerStep) {
    Editor game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.Hold(0);
    game.KeyDown(VK_SHIFT);
    game.MouseMove(CellX(2), CellY(6));
    game.MouseDown(MB_LEFT);
    game.Step(3); // three attempts on one cell: one block
    for (int column = 3; column <= 6; ++column) {
        game.MouseMove(CellX(column), CellY(6));
        game.Step();
    }
    EXPECT_EQ(game.Instances("obj_block").size(), 5u);
    for (int column = 2; column <= 6; ++column) EXPECT_GE(game.At("obj_block", column, 6), 0) << column;
    game.MouseUp(MB_LEFT);
    game.Step();
    game.Hold(9);
    game.MouseMove(CellX(2), CellY(9));
    game.MouseDown(MB_LEFT);
    game.Step(3);
    EXPECT_EQ(game.Instances("obj_lazer").size(), 3u);
    game.MouseUp(MB_LEFT);
    game.KeyUp(VK_SHIFT);
    game.Step();
}

// A laser is aimed by holding the button: from the tenth held step the aim follows the mouse
// while the cursor stays on its cell, and the laser is made there on the release. A quicker click
// makes it with the aim left from before (0 at first). Where the button is held does not matter:
// held as long on the open palette it aims too.
TEST(Cursor, AHeldButtonAimsALaserAndAQuickClickKeepsTheLastAim) {
    Editor game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.Hold(9);
    // The aim from the cursor's cell to the mouse, as the editor takes it: whole degrees, y down.
    auto aimFrom = [&](int column, int row) {
        const double dx = game.Global("mouse_x").real - RoomX(column), dy = game.Global("mouse_y").real - RoomY(row);
        double degrees = std::atan2(-dy, dx) * 180 / M_PI;
        if (degrees < 0) degrees += 360;
        return std::floor(degrees);
    };
    auto press = [&](int column, int row, int steps) {
        game.MouseMove(CellX(column), CellY(row));
        game.Step();
        game.MouseDown(MB_LEFT);
        game.Step();
        game.MouseMove(CellX(2), CellY(1)); // away, up and left
        game.Step(steps - 1);
    };
    auto release = [&] {
        game.MouseUp(MB_LEFT);
        game.Step();
    };
    game.ClickAt(4, 8);
    press(8, 8, 9);
    EXPECT_EQ(game.Var(game.Cursor(), "x").real, RoomX(8)) << "held, the cursor stays on its cell";
    release();
    press(12, 8, 10);
    const double aim = aimFrom(12, 8);
    EXPECT_GT(aim, 90);
    EXPECT_LT(aim, 180);
    EXPECT_EQ(game.Var(game.Cursor(), "direction").real, aim);
    release();
    game.ClickAt(16, 8);
    const struct {
        int column;
        double direction;
    } lasers[] = {{4, 0}, {8, 0}, {12, aim}, {16, aim}};
    for (const auto& l : lasers) {
        const int32_t id = game.At("obj_lazer", l.column, 8);
        ASSERT_GE(id, 0) << l.column;
        EXPECT_EQ(game.Var(id, "start_direction").real, l.direction) << l.column;
    }

    // On the open palette: the press picks nothing new but aims all the same.
    game.SetGlobal("menuPhase", -1);
    game.SetGlobal("menu", 1);
    CInstance* controller = game.Instance(game.Instances("obj_controller")[0]);
    Game_Call(B_instance_activate_object, controller, controller, {OBJ_block_menu});
    game.Step(11);
    press(13, 12, 10);
    EXPECT_EQ(game.Var(game.Cursor(), "direction").real, aimFrom(13, 12));
    EXPECT_NE(game.Var(game.Cursor(), "direction").real, aim);
    release();
}

// The play key starts and stops play, Escape always stops it and asks whether to leave; the
// cursor is away exactly while playing; the level's extent counts its own pieces only.
TEST(PlaySwitch, ThePlayKeyAndEscapeSwitchEditingAndPlaying) {
    Editor game;
    if (!game.Start({{"obj_block", 64, 2336}, {"obj_block", 320, 2208}, {"obj_start", 32, 2368}}))
        GTEST_SKIP() << "no X display";
    const int32_t start = game.Instances("obj_start")[0];
    game.Tap(VK_RETURN);
    EXPECT_EQ(game.Global("play").real, 1);
    EXPECT_EQ(game.Cursor(), -1);
    EXPECT_EQ(game.Instances("obj_player").size(), 1u); // the armed start made the player
    EXPECT_EQ(game.Global("lastx").real, 336);         // the block's centre
    EXPECT_EQ(game.Global("lasty").real, 2224);        // not the background at (0, 0)
    game.Tap(VK_RETURN);
    EXPECT_EQ(game.Global("play").real, 0);
    EXPECT_GE(game.Cursor(), 0);
    EXPECT_EQ(game.Var(start, "active").real, 0);
    EXPECT_TRUE(game.Instances("obj_player").empty());

    // An open palette, a won level or Control held keep the play key from starting play.
    game.WheelDown();
    game.Step();
    ASSERT_EQ(game.Global("menu").real, 1);
    game.Tap(VK_RETURN);
    EXPECT_EQ(game.Global("play").real, 0) << "palette open";
    game.WheelUp();
    game.Step(20);
    ASSERT_EQ(game.Global("menu").real, 0);
    game.SetGlobal("victory", 1); // as the exit leaves it, its pause not yet over
    game.SetGlobal("victoryTimer", 100);
    game.Tap(VK_RETURN);
    EXPECT_EQ(game.Global("play").real, 0) << "won";
    game.SetGlobal("victory", 0);
    game.KeyDown(VK_CONTROL);
    game.Tap(VK_RETURN);
    EXPECT_EQ(game.Global("play").real, 0) << "Control";
    game.KeyUp(VK_CONTROL);
    game.Step();

    // Escape in the editor with the palette open: play stays stopped and the cursor stays; the
    // exit question comes up and closes the palette. N takes the question away.
    game.WheelDown();
    game.Step();
    game.Tap(VK_ESCAPE);
    EXPECT_EQ(game.Global("play").real, 0);
    EXPECT_GE(game.Cursor(), 0);
    EXPECT_EQ(game.Global("esc").real, 1);
    EXPECT_EQ(game.Global("menuPhase").real, 0);
    EXPECT_EQ(game.Global("menu").real, 0);
    game.Tap('N');
    EXPECT_EQ(game.Global("esc").real, 0);
    game.Step(20);

    // Escape while playing a won level stops play where the play key would not, and asks the
    // question; a second Escape takes it away and leaves the editor as it is.
    game.Tap(VK_RETURN);
    ASSERT_EQ(game.Global("play").real, 1);
    ASSERT_EQ(game.Instances("obj_player").size(), 1u);
    game.SetGlobal("victory", 1);
    game.SetGlobal("victoryTimer", 100);
    game.Tap(VK_ESCAPE);
    EXPECT_EQ(game.Global("play").real, 0);
    EXPECT_GE(game.Cursor(), 0);
    EXPECT_TRUE(game.Instances("obj_player").empty());
    EXPECT_EQ(game.Var(start, "active").real, 0);
    EXPECT_EQ(game.Global("esc").real, 1);
    game.SetGlobal("victory", 0);
    game.Tap(VK_ESCAPE);
    EXPECT_EQ(game.Global("esc").real, 0);
    EXPECT_EQ(game.Global("play").real, 0);
    EXPECT_GE(game.Cursor(), 0);
    EXPECT_TRUE(game.Running());
}

TEST(PlaySwitch, ALevelOfShellObjectsOnlyKeepsTheRoomAsItsExtent) {
    Editor game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    game.Tap(VK_RETURN);
    EXPECT_EQ(game.Global("play").real, 1);
    EXPECT_EQ(game.Global("lastx").real, 0);
    EXPECT_EQ(game.Global("lasty").real, 2432);
}

// The hint: hidden for 360 steps of editing, then 60 steps rising and 60 falling.
TEST(PlaySwitch, TheHintBlinksWhileEditing) {
    Editor game;
    if (!game.Start({})) GTEST_SKIP() << "no X display";
    const int32_t button = game.Instances("btn_play_stop")[0];
    game.Step(359); // and the step of the start
    EXPECT_EQ(game.Var(button, "alpha").real, 0);
    game.Step(20);
    EXPECT_NEAR(game.Var(button, "alpha").real, 1, 1e-9);
    game.Step(100);
    EXPECT_NEAR(game.Var(button, "alpha").real, 0, 1e-9);
    EXPECT_EQ(game.Var(button, "showText").real, 360);
    game.Tap(VK_RETURN);
    EXPECT_EQ(game.Var(button, "showText").real, 360);
    EXPECT_EQ(game.Var(button, "alpha").real, 0);
}
