// Level files in the running game: a level saved by the level menu and loaded by the controller
// comes back piece by piece with its values, in the editor and during play; a file written by
// hand loads; the bytes written are the file format's; damaged and hostile files load as what
// they hold or as an empty level, and the room keeps one controller, one menu and one palette.
#include "Game_Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
GameBuiltin g_deactivate{"instance_deactivate_object"};
GameBuiltin g_listCreate{"ds_list_create"};
GameBuiltin g_listAdd{"ds_list_add"};

// The game with the shell the controller's Create makes (palette, menu, background, play
// button; made here when the controller has not) and the controller's state that loading
// touches; pieces made by the test.
class LevelFiles : public ::testing::Test {
  protected:
    bool Begin(const std::vector<GamePiece>& pieces = {}) {
        if (!game.Start(pieces)) return false;
        controller = game.Instances("obj_controller").at(0);
        for (const char* shell : {"obj_block_menu", "obj_level_menu", "obj_background", "btn_play_stop"})
            if (game.Instances(shell).empty()) game.Create(shell, 0, 0);
        game.SetGlobal("play", 0);
        game.SetGlobal("light", -1);
        return true;
    }
    // The level menu, live or slid away (deactivated).
    int32_t Menu() const {
        auto ids = game.Instances("obj_level_menu");
        return ids.empty() ? game.Deactivated("obj_level_menu").at(0) : ids.at(0);
    }
    fs::path Levels() const { return game.Folder() / "data" / "Warpline" / "levels"; }
    void Save(const char* name) { game.Call("save_level", Menu(), {name}); }
    void Load(const char* name) { game.Call("load_level", controller, {name}); }
    void WriteLevel(const char* file, const std::string& bytes) {
        fs::create_directories(Levels());
        std::ofstream(Levels() / file, std::ios::binary) << bytes;
    }
    // Live and deactivated instances of an object once the step has removed the destroyed.
    size_t Count(const char* object) const {
        return game.Instances(object).size() + game.Deactivated(object).size();
    }
    void ExpectOneShell() const {
        EXPECT_EQ(Count("obj_controller"), 1u);
        EXPECT_EQ(Count("obj_level_menu"), 1u);
        EXPECT_EQ(Count("obj_block_menu"), 1u);
        EXPECT_EQ(Count("btn_play_stop"), 1u);
        EXPECT_EQ(Count("obj_background"), 1u);
    }
    // The pieces of the level: every live instance but the shell, by object name.
    std::vector<std::string> PieceNames(const std::vector<const char*>& kinds) const {
        std::vector<std::string> names;
        for (const char* kind : kinds)
            for (size_t n = game.Instances(kind).size(); n > 0; --n) names.push_back(kind);
        return names;
    }

    Game game;
    int32_t controller = -1;
};

using Values = std::vector<std::pair<const char*, GameVar>>;
// A piece of each kind, the values the editor would have given it (none of them a default),
// and where loading puts them.
struct KindCase {
    const char* kind;
    Values set;
    Values loaded;
};
const std::vector<KindCase> kAllKinds = {
    {"obj_block", {}, {}},
    {"obj_start", {}, {}},
    {"obj_exit", {}, {}},
    {"obj_spike", {}, {}},
    {"obj_jumpthru", {}, {}},
    {"obj_solid", {}, {}},
    {"obj_blockS", {{"image_blend", 255}}, {{"image_blend", 255}, {"original", 1}}},
    {"obj_blockT", {{"image_blend", 65280}}, {{"image_blend", 65280}, {"original", 1}}},
    {"obj_lever", {{"image_blend", 16711680}}, {{"image_blend", 16711680}}},
    {"obj_lazer",
     {{"image_blend", 33023}, {"rSpeed", 0.5}, {"direction", 90}},
     {{"image_blend", 33023}, {"start_rSpeed", 0.5}, {"start_direction", 90}}},
    {"obj_whip",
     {{"image_blend", 8421504}, {"rSpeed", -1.25}, {"direction", 270}, {"length", 7}},
     {{"image_blend", 8421504}, {"start_rSpeed", -1.25}, {"start_direction", 270}, {"start_length", 7}}},
    {"obj_sign", {{"text", "Say \"hi\" \\ go"}}, {{"text", "Say \"hi\" \\ go"}}},
    {"obj_lazer_box", {{"isPowered", 1}}, {{"isPowered", 1}}},
    {"obj_door", {}, {}},
    {"obj_circuits", {}, {}},
    {"obj_button", {{"baseSeconds", 5}, {"isPowered", 1}}, {{"baseSeconds", 5}, {"isPowered", 1}}},
    {"obj_lift_horizontal", {{"spd", 12}}, {{"start_spd", 12}}},
    {"obj_lift_vertical", {{"spd", -6.5}}, {{"start_spd", -6.5}}},
    {"obj_connector", {{"maxConnections", 4}}, {{"maxConnections", 4}}},
    {"obj_ice", {{"startTight", 2.75}}, {{"startTight", 2.75}}},
    {"obj_fadeblock", {{"startEndurance", 1.5}}, {{"startEndurance", 1.5}}},
    {"obj_weakblock", {{"startEndurance", 3}}, {{"startEndurance", 3}}},
    {"obj_sandblock", {{"startEndurance", 0.75}}, {{"startEndurance", 0.75}}},
    {"obj_mindblock", {{"efficiency", 1.0 / 3}}, {{"efficiency", 0.33}}},
    {"obj_clearblock", {}, {}},
    {"obj_vanishblock", {}, {}},
    {"obj_blade_rails", {}, {}},
    {"obj_sawblade", {{"startSpeed", 2.5}, {"size", 1.75}}, {{"startSpeed", 2.5}, {"size", 1.75}}},
    {"obj_assy_line", {{"spd", -4}}, {{"spd", -4}}},
    {"obj_mechanic_base", {{"startSpeed", 3.25}}, {{"startSpeed", 3.25}}},
    {"obj_mechanics",
     {{"start_rSpeed", 1.5}, {"len", 64}, {"x2", 320}, {"y2", -96}, {"direction", 45}},
     {{"start_rSpeed", 1.5}, {"len", 64}, {"start_direction", 45}}}, // x2, y2: see below
    {"obj_spring", {{"force", 18}, {"image_single", 2}}, {{"force", 18}, {"image_single", 2}}},
    {"obj_checkpoint", {}, {}},
    {"obj_switch", {{"isPowered", 1}}, {{"isPowered", 1}}},
};
// Kinds whose new piece the controller's `obj` records.
bool Recorded(const std::string& kind) {
    static const std::vector<std::string> plain = {"obj_block",    "obj_start", "obj_exit",    "obj_spike",
                                                   "obj_jumpthru", "obj_solid", "obj_door", "obj_circuits"};
    return std::find(plain.begin(), plain.end(), kind) == plain.end();
}

float CellX(size_t k) {
    return 64 + 32 * float(k % 12);
}
float CellY(size_t k) {
    return 256 + 64 * float(k / 12);
}

void ExpectVar(const Game& game, int32_t id, const char* kind, const char* name, const GameVar& want) {
    GameVar got = game.Var(id, name);
    if (want.isString)
        EXPECT_EQ(got.text, want.text) << kind << "." << name;
    else
        EXPECT_NEAR(got.real, want.real, 1e-9) << kind << "." << name;
}
} // namespace

TEST_F(LevelFiles, EveryKindComesBackWithItsValuesInTheEditorAndDuringPlay) {
    std::vector<GamePiece> pieces;
    for (size_t k = 0; k < kAllKinds.size(); ++k) pieces.push_back({kAllKinds[k].kind, CellX(k), CellY(k)});
    if (!Begin(pieces)) GTEST_SKIP() << "no X display";
    ASSERT_EQ(kAllKinds.size(), 34u);
    for (const KindCase& c : kAllKinds)
        for (const auto& [name, value] : c.set) game.SetVar(game.Instances(c.kind).at(0), name, value);

    Save("Every Kind");
    EXPECT_EQ(game.Var(Menu(), "levelName").text, "every kind");
    ASSERT_TRUE(fs::exists(Levels() / "every kind.dat"));

    for (int play = 0; play <= 1; ++play) {
        SCOPED_TRACE(play ? "during play" : "in the editor");
        game.SetGlobal("play", play);
        game.SetGlobal("menu", 1);
        game.SetGlobal("menuPhase", -1);
        if (play) Game_Call(g_deactivate, game.Instance(controller), nullptr, {game.Instances("obj_mouse").at(0)});
        Load("EVERY KIND");
        // The hand's end point comes back from the file, until its first step works it out anew.
        EXPECT_EQ(game.Var(game.Instances("obj_mechanics").at(0), "x2").real, 320);
        EXPECT_EQ(game.Var(game.Instances("obj_mechanics").at(0), "y2").real, -96);
        game.Step();

        EXPECT_EQ(game.Var(controller, "levelName").text, "every kind");
        EXPECT_EQ(game.Var(controller, "level").text, "Every Kind");
        EXPECT_EQ(game.Global("play").real, play);
        EXPECT_EQ(game.Global("menu").real, 0);
        EXPECT_EQ(game.Global("menuPhase").real, 0);
        ExpectOneShell();
        // Loading during play keeps the cursor that play put away and makes another.
        EXPECT_EQ(game.Instances("obj_mouse").size(), 1u);
        EXPECT_EQ(game.Deactivated("obj_mouse").size(), size_t(play));

        int32_t lastRecorded = -1;
        for (size_t k = 0; k < kAllKinds.size(); ++k) {
            const KindCase& c = kAllKinds[k];
            std::vector<int32_t> ids = game.Instances(c.kind);
            ASSERT_EQ(ids.size(), 1u) << c.kind;
            EXPECT_EQ(game.Var(ids[0], "xstart").real, CellX(k)) << c.kind;
            EXPECT_EQ(game.Var(ids[0], "ystart").real, CellY(k)) << c.kind;
            for (const auto& [name, value] : c.loaded) ExpectVar(game, ids[0], c.kind, name, value);
            if (Recorded(c.kind)) lastRecorded = std::max(lastRecorded, ids[0]);
        }
        EXPECT_EQ(game.Var(controller, "obj").real, lastRecorded);
    }
}

// A level file written by hand from the format: an INI section [level] whose level_data is the
// base64 of {"level", "ic", n0/d0/x0/y0..., with the kinds' own keys}. Its JSON text, readable,
// lies beside it in tests/game/levels/golden.json.
TEST_F(LevelFiles, AHandWrittenFileLoadsItsPieces) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    std::ifstream in(fs::path(WARPLINE_SOURCE_DIR) / "tests/game/levels/golden.dat", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    WriteLevel("golden.dat", bytes);

    Load("Golden");
    // The hand's end point as stored, before its first step works it out anew.
    EXPECT_EQ(game.Var(game.Instances("obj_mechanics").at(0), "x2").real, 320);
    EXPECT_EQ(game.Var(game.Instances("obj_mechanics").at(0), "y2").real, 2336);
    // The spring's frame as stored, before its first step brings it back to rest.
    EXPECT_EQ(game.Var(game.Instances("obj_spring").at(0), "image_single").real, 1);
    game.Step();
    ExpectOneShell();
    EXPECT_EQ(game.Var(controller, "level").text, "Golden Cave");
    EXPECT_EQ(PieceNames({"obj_block", "obj_lazer", "obj_spring", "obj_sign", "obj_lift_vertical", "obj_ice",
                          "obj_mechanics", "obj_player"}),
              (std::vector<std::string>{"obj_block", "obj_block", "obj_lazer", "obj_spring", "obj_sign",
                                        "obj_lift_vertical", "obj_ice", "obj_mechanics"}));

    std::vector<int32_t> blocks = game.Instances("obj_block");
    EXPECT_EQ(game.Var(blocks.at(0), "xstart").real, 0);
    EXPECT_EQ(game.Var(blocks.at(0), "ystart").real, 2400);
    EXPECT_EQ(game.Var(blocks.at(1), "xstart").real, 32);
    EXPECT_EQ(game.Var(blocks.at(1), "x").real, 48); // a portal surface sits at its cell's centre
    int32_t lazer = game.Instances("obj_lazer").at(0);
    EXPECT_EQ(game.Var(lazer, "image_blend").real, 255);
    EXPECT_EQ(game.Var(lazer, "start_rSpeed").real, 0.5);
    EXPECT_EQ(game.Var(lazer, "start_direction").real, 90);
    int32_t spring = game.Instances("obj_spring").at(0);
    EXPECT_EQ(game.Var(spring, "force").real, 14);
    EXPECT_EQ(game.Var(game.Instances("obj_sign").at(0), "text").text, "Jump \"high\"");
    EXPECT_EQ(game.Var(game.Instances("obj_lift_vertical").at(0), "start_spd").real, 8);
    // An ice block stored with tightness 0 would divide by it: it gets the editor's least.
    EXPECT_EQ(game.Var(game.Instances("obj_ice").at(0), "startTight").real, 0.5);
    int32_t hand = game.Instances("obj_mechanics").at(0);
    EXPECT_EQ(game.Var(hand, "start_rSpeed").real, 1.5);
    EXPECT_EQ(game.Var(hand, "len").real, 64);
    EXPECT_EQ(game.Var(hand, "start_direction").real, 180);
    EXPECT_EQ(game.Var(controller, "obj").real, hand);
}

// The bytes of a small level: its JSON text (the members in the map's order, the engine's
// `json_encode` form) and the INI text around its base64.
TEST_F(LevelFiles, ASmallLevelIsWrittenAsTheFormatSays) {
    if (!Begin({{"obj_lever", 64, 96}})) GTEST_SKIP() << "no X display";
    // Only the menu that saves and the lever stay active.
    for (const char* other : {"obj_controller", "obj_mouse", "obj_block_menu", "obj_background", "btn_play_stop"})
        for (int32_t id : game.Instances(other)) Game_Call(g_deactivate, game.Instance(Menu()), nullptr, {id});
    game.SetVar(game.Instances("obj_lever").at(0), "image_blend", 255);
    game.SetVar(game.Instances("obj_lever").at(0), "direction", 0.5);
    game.SetVar(Menu(), "direction", 1.0 / 3);
    // The menu that saves is open: wanted in the view and fully in.
    game.SetGlobal("menuPhase", 1);
    game.SetVar(Menu(), "y", 0);
    game.Step(); // deactivation takes effect

    Save("Lever");
    std::ifstream in(Levels() / "lever.dat", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream want(fs::path(WARPLINE_SOURCE_DIR) / "tests/game/levels/lever.dat", std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(want)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, expected);
}

// A save that cannot reach its file says so: the levels folder is a plain file here.
TEST_F(LevelFiles, AFailedSaveIsReportedAsFailed) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    WriteLevel("kept.dat", "[level]\r\nlevel_data=\r\n");
    EXPECT_EQ(game.Call("save_level", Menu(), {"Kept"}).real, 1);
    fs::remove_all(Levels());
    std::ofstream(Levels()) << "not a folder";
    EXPECT_EQ(game.Call("save_level", Menu(), {"Lost"}).real, 0);
}

// Damaged and hostile files: each loads what it holds or an empty level, says why when it
// cannot be read, and leaves the shell whole.
TEST_F(LevelFiles, BadFilesLoadWithoutHangOrCrash) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    auto base64 = [&](const std::string& text) {
        GameBuiltin encode{"base64_encode"};
        return std::string(Game_Text(Game_Call(encode, nullptr, nullptr, {text})));
    };
    auto file = [&](const std::string& json) { return "[level]\r\nlevel_data=" + base64(json) + "\r\n"; };
    std::string junk(10 << 20, '\0');
    std::mt19937 random(49);
    for (char& c : junk) c = char(random());

    const std::string block = R"("n0": "obj_block", "x0": "64", "y0": "96")";
    struct Case {
        const char* name;
        std::string bytes;
        size_t blocks;       // obj_block pieces made
        const char* line;    // a line the game prints, or null
    } cases[] = {
        {"truncated", file("{ \"ic\": \"1\", " + block + " }").substr(0, 30) + "\r\n", 0, "not a level"},
        {"not json", file("{ \"ic\": \"1\", " + block), 0, "not a level"},
        {"not an object", file("[1, 2, 3]"), 0, "not a level"},
        {"count too large", file("{ \"ic\": \"1e9\", " + block + " }"), 1, nullptr},
        {"count not a number", file("{ \"ic\": \"many\", " + block + " }"), 0, nullptr},
        {"no count", file("{ " + block + " }"), 0, "not a level"},
        {"no name", file(R"({ "ic": "1", "x0": "64", "y0": "96" })"), 0, nullptr},
        {"no position", file(R"({ "ic": "1", "n0": "obj_block" })"), 1, nullptr},
        {"unknown kind",
         file(R"({ "ic": "3", "n0": "obj_player", "n1": "obj_nothing", "n2": "obj_block", "x2": "64", "y2": "96" })"),
         1, nullptr},
        {"name not a string", file(R"({ "ic": "1", "n0": 2 })"), 0, nullptr},
        {"no data", "[level]\r\n", 0, nullptr},
        {"junk", junk, 0, nullptr},
        {"bad name", "", 0, "only letters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        if (name == "bad name")
            name = "../../escape";
        else
            WriteLevel((name + ".dat").c_str(), c.bytes);
        size_t before = game.Output().size();
        Load(name.c_str());
        game.Step();
        ExpectOneShell();
        EXPECT_EQ(game.Instances("obj_block").size(), c.blocks);
        EXPECT_EQ(game.Instances("obj_player").size(), 0u);
        std::string printed = game.Output().substr(before);
        if (c.line) {
            EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        }
        EXPECT_EQ(printed.find("Data structure"), std::string::npos) << printed;
        EXPECT_TRUE(game.Running());
    }
}

// Values no editor gives (a whip of length 1e9, a saw blade of size 1e30, speeds and a spring's
// force of 1e9 and more, sign texts longer than a player can type, of 1,500 characters and of
// 10 MB) load held to the bounds of a level built by hand, and the level's first frames are
// stepped and drawn, in the editor and in play; values on the bounds load as stored. The file's
// JSON text lies beside it in tests/game/levels/hostile.json.
TEST_F(LevelFiles, HostileValuesLoadHeldToTheEditorsBounds) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    std::ifstream in(fs::path(WARPLINE_SOURCE_DIR) / "tests/game/levels/hostile.dat", std::ios::binary);
    WriteLevel("hostile.dat", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    std::ifstream json(fs::path(WARPLINE_SOURCE_DIR) / "tests/game/levels/hostile.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    const std::string key = "\"t13\": \"";
    const size_t t = text.find(key) + key.size();
    const std::string signText = text.substr(t, text.find('"', t) - t);
    ASSERT_EQ(signText.size(), 1500u);

    Load("Hostile");
    // The piece of a kind that stands at x.
    auto at = [&](const char* kind, double x) {
        for (int32_t id : game.Instances(kind))
            if (game.Var(id, "xstart").real == x) return id;
        ADD_FAILURE() << "no " << kind << " at " << x;
        return -1;
    };
    struct Want {
        const char* kind;
        double x;
        const char* name;
        double value;
    } wants[] = {
        {"obj_whip", 320, "start_length", 100},          {"obj_whip", 320, "start_rSpeed", 100},
        {"obj_whip", 640, "start_length", 100},          {"obj_whip", 640, "start_rSpeed", -100},
        {"obj_sawblade", 960, "size", 10},               {"obj_sawblade", 960, "startSpeed", -100},
        {"obj_sawblade", 1280, "size", 10},              {"obj_sawblade", 1280, "startSpeed", 100},
        {"obj_lift_horizontal", 1600, "start_spd", 100}, {"obj_lift_vertical", 1664, "start_spd", -100},
        {"obj_assy_line", 1728, "spd", 100},             {"obj_mechanic_base", 1792, "startSpeed", 100},
        {"obj_lazer", 1856, "start_rSpeed", -100},       {"obj_mechanics", 1920, "start_rSpeed", 100},
        {"obj_spring", 2048, "force", 100},
    };
    for (const Want& w : wants) ExpectVar(game, at(w.kind, w.x), w.kind, w.name, w.value);
    ExpectVar(game, at("obj_sign", 2112), "obj_sign", "text", signText.substr(0, 1024));

    // The editor's first frames, the whip's value boxes shown, then play.
    game.Step(3);
    game.KeyDown(VK_RETURN);
    game.Step();
    game.KeyUp(VK_RETURN);
    game.Step(30);
    EXPECT_TRUE(game.Running());
    EXPECT_EQ(game.Instances("obj_whip").size(), 2u);

    // A sign of 10 MB keeps the first 1,024 characters (an accented letter is one).
    GameBuiltin encode{"base64_encode"};
    std::string huge;
    while (huge.size() < (10u << 20)) huge += "word \xC3\xA4 ";
    const std::string json10 = R"({ "ic": "1", "n0": "obj_sign", "x0": "64", "y0": "2368", "t0": ")" + huge + "\" }";
    WriteLevel("long sign.dat", std::string("[level]\r\nlevel_data=") +
                                    Game_Text(Game_Call(encode, nullptr, nullptr, {json10})) + "\r\n");
    Load("long sign");
    std::string kept;
    for (int k = 0; k < 146; ++k) kept += "word \xC3\xA4 "; // 7 characters each
    kept += "wo";
    ExpectVar(game, game.Instances("obj_sign").at(0), "obj_sign", "text", kept);
    game.Step(3);
    EXPECT_TRUE(game.Running());
}

// Zero or missing start values of ice and the wearing blocks load as the editor's least, 0.5;
// values the game wrote come back as they were.
TEST_F(LevelFiles, ZeroStartValuesLoadAsTheLeast) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    GameBuiltin encode{"base64_encode"};
    const std::string json = R"({ "ic": "5", "level": "Zero", )"
                             R"("n0": "obj_ice", "t0": "0", "n1": "obj_fadeblock", "e1": "0", )"
                             R"("n2": "obj_weakblock", "n3": "obj_sandblock", "e3": "-2", )"
                             R"("n4": "obj_ice", "t4": "0.75" })";
    WriteLevel("zero.dat", std::string("[level]\r\nlevel_data=") +
                               Game_Text(Game_Call(encode, nullptr, nullptr, {json})) + "\r\n");
    Load("zero");
    game.Step();
    std::vector<int32_t> ice = game.Instances("obj_ice");
    ASSERT_EQ(ice.size(), 2u);
    EXPECT_EQ(game.Var(ice[0], "startTight").real, 0.5);
    EXPECT_EQ(game.Var(ice[1], "startTight").real, 0.75);
    for (const char* kind : {"obj_fadeblock", "obj_weakblock", "obj_sandblock"})
        EXPECT_EQ(game.Var(game.Instances(kind).at(0), "startEndurance").real, 0.5) << kind;
}

// Closed panels (deactivated) and panels still sliding away (active) are replaced, not doubled
// or lost, whether the level exists or not.
TEST_F(LevelFiles, LoadingLeavesOneMenuAndOnePalette) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    for (int round = 0; round < 4; ++round) {
        const char* closed = round == 0 ? "obj_level_menu" : round == 1 ? "obj_block_menu" : nullptr;
        if (closed) {
            Game_Call(g_deactivate, game.Instance(controller), nullptr, {game.Instances(closed).at(0)});
            game.Step();
            ASSERT_EQ(game.Deactivated(closed).size(), 1u);
        }
        Load("nowhere");
        game.Step();
        ExpectOneShell();
        EXPECT_EQ(game.Var(controller, "level").real, 0);
    }
}

// The playlist's next level: Alarm 1 loads it, plays it at once with the cursor gone, and
// starts the new level's reset and timer.
TEST_F(LevelFiles, AlarmOneLoadsThePlaylistsNextLevel) {
    if (!Begin({{"obj_start", 320, 2368}, {"obj_block", 0, 2400}})) GTEST_SKIP() << "no X display";
    game.SetVar(game.Instances("obj_start").at(0), "x", 480);
    Save("Second");
    const int32_t list = int32_t(Game_Call(g_listCreate, nullptr, nullptr).real);
    Game_Call(g_listAdd, nullptr, nullptr, {list, "first"});
    Game_Call(g_listAdd, nullptr, nullptr, {list, "Second"});
    game.SetGlobal("playlist", list);
    game.SetGlobal("currentLevel", 0);
    game.SetGlobal("play", 1);
    game.SetGlobal("victory", 1);
    game.SetVar(controller, "minutes", 2);
    game.SetVar(controller, "alarm", 1, 1);
    game.Step();

    EXPECT_EQ(game.Global("currentLevel").real, 1);
    EXPECT_EQ(game.Var(controller, "levelToLoad").text, "Second");
    EXPECT_EQ(game.Var(controller, "level").text, "Second");
    EXPECT_EQ(game.Var(controller, "dip").text, "out");
    EXPECT_EQ(game.Global("victory").real, 0);
    EXPECT_EQ(game.Global("play").real, 1);
    EXPECT_EQ(game.Global("reset").real, 1);
    EXPECT_EQ(game.Global("resetTimer").real, 29); // 30, and the controller's Step of that frame counted one
    EXPECT_EQ(game.Var(controller, "minutes").real, 0);
    EXPECT_EQ(game.Instances("obj_mouse").size(), 0u);
    EXPECT_EQ(game.Instances("obj_block").size(), 1u);
    std::vector<int32_t> start = game.Instances("obj_start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(game.Var(start[0], "x").real, 320); // created at its stored start, not where it was moved
    EXPECT_GE(game.Var(start[0], "alarm", 0).real, 29);
}
