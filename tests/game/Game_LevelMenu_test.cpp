// The level menu in the running game: the listings of a save folder, the playlist files, the
// panel's sliding and tabs, picking a level or a playlist with the mouse, managing playlists and
// saving the level by name. The controller's own Step is not part of these tests: the fixture
// does what it does for the menu (wanting it, and activating it while it is wanted).
#include "Game_Circuits.h"
#include "Game_Levels.h"
#include "Game_LevelMenu.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
GameBuiltin g_create{"ds_list_create"};
GameBuiltin g_destroy{"ds_list_destroy"};
GameBuiltin g_exists{"ds_exists"};
constexpr double kTypeList = 2;

Names Sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A level file holding `blocks` blocks, so that a load tells which file it read.
void WriteBlocks(const fs::path& file, int blocks) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << Circuit_LevelFile(Level_Rows(Level_Kind("obj_block"), blocks, 10));
}

// The level names a playlist file holds, in play order.
Names Stored(const fs::path& file) {
    const std::string text = Read(file);
    const std::regex entry("\"playlist([0-9]+)\": *\"([^\"]*)\"");
    Names names;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), entry); m != std::sregex_iterator(); ++m) {
        const size_t at = std::stoul((*m)[1]);
        if (names.size() <= at) names.resize(at + 1);
        names[at] = (*m)[2];
    }
    return names;
}

// ---- Listings -------------------------------------------------------------------------------------

TEST_F(LevelMenu, ListingsShowDisplayNamesOfTheirOwnFilesOnly) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    WriteLevels({"castle.dat", "cave2.dat", "ab.dat", ".dat", "UPPER.dat", "mix Of-Kind_1.dat", "other.pls", "cat.txt"});
    fs::create_directories(Save() / "levels" / "folder.dat");
    fs::create_directories(Save() / "playlists");
    std::ofstream(Save() / "playlists" / "jump_hard_.pls") << "[playlist]\r\nname=Jump\r\n";
    std::ofstream(Save() / "playlists" / "fake.dat") << "";

    Call("update_level_list");
    EXPECT_EQ(Sorted(MenuList("files")), Sorted({"Castle", "Cave2", "Ab", "", "UPPER", "Mix Of-Kind_1"}));
    Call("update_playlist_list");
    EXPECT_EQ(MenuList("playlists"), Names{"Jump_hard_"});

    struct Case {
        const char* text;
        Names found;
    } cases[] = {
        {"ca", {"Castle", "Cave2"}},
        {"CA", {"Castle", "Cave2"}},
        {"", {"Castle", "Cave2", "Ab", "", "UPPER", "Mix Of-Kind_1"}},
        {"c?s", {"Castle"}},
        {"zz", {}},
        // A slash searches no other folder: "../levels/ab" is the text "..levelsab".
        {"../levels/ab", {}},
        {"a/b", {"Ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Call("update_level_list_search", {c.text});
        EXPECT_EQ(Sorted(MenuList("files")), Sorted(c.found));
        EXPECT_EQ(M("search").text, c.text);
    }
    // No folder at all lists nothing.
    fs::remove_all(Save() / "playlists");
    Call("update_playlist_list");
    EXPECT_TRUE(MenuList("playlists").empty());
}

// A listing frees the list it replaces, and only that: the search runs in every step while the
// player types, and list 0 (the playlist being played) belongs to the controller.
TEST_F(LevelMenu, ListingsFreeTheListTheyReplaceAndNoOther) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    WriteLevels({"castle.dat"});
    const double playlist = game.Global("playlist").real;
    const double probe = Game_Call(g_create, nullptr, nullptr).real;
    Game_Call(g_destroy, nullptr, nullptr, {probe});
    for (int i = 0; i < 200; ++i) Call("update_level_list_search", {"ca"});
    for (int i = 0; i < 10; ++i) Call("update_playlist_list");
    EXPECT_EQ(Game_Call(g_create, nullptr, nullptr).real, probe);
    // Menus made and destroyed by loads leave their lists behind neither.
    for (int i = 0; i < 5; ++i) game.Call("load_level", controller, {"castle"});
    Step(2);
    EXPECT_TRUE(Game_True(Game_Call(g_exists, nullptr, nullptr, {playlist, kTypeList}).real));
    const double after = Game_Call(g_create, nullptr, nullptr).real;
    EXPECT_LE(after, probe + 4) << "lists of destroyed menus are left behind";
}

// The playlist page searches in every step while its search field is active. While the folder
// and the text stay as they were, a step does no work for each level (it makes as many blocks
// with thousands of levels as with a few) and keeps its list; a change of the folder shows in
// the next step.
TEST_F(LevelMenu, ThePlaylistPagesSearchCostsNothingPerLevelWhileNothingChanges) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    Page(2);
    auto blocksPerStep = [&](int levels) {
        Names files;
        for (int i = 0; i < levels; ++i) files.push_back("level " + std::to_string(10000 + i) + ".dat");
        fs::remove_all(Save() / "levels");
        WriteLevels(files);
        // A folder as a player's is, not changed just now.
        fs::last_write_time(Save() / "levels", fs::file_time_type::clock::now() - std::chrono::minutes(1));
        Step();
        EXPECT_EQ(MenuList("files").size(), size_t(levels));
        const double list = M("files").real;
        const uint64_t before = MemoryManager_AllocationCount();
        Step(5);
        EXPECT_EQ(M("files").real, list) << "the list is kept";
        return (MemoryManager_AllocationCount() - before) / 5;
    };
    const uint64_t few = blocksPerStep(20), many = blocksPerStep(2000);
    EXPECT_LT(many, few + 50) << few << " blocks a step with 20 levels, " << many << " with 2,000";
}

// A shared level whose file name has capitals is listed, and a click on it loads that file.
// Saved again under the name it shows, it replaces that file: no second file that differs from
// it only in letter case is left beside it.
TEST_F(LevelMenu, ALevelFileWithCapitalsLoadsAndIsSavedOverItself) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    fs::create_directories(Save() / "levels");
    std::ofstream(Save() / "levels" / "Cave-1.dat", std::ios::binary)
        << Circuit_LevelFile({{"obj_start", 64, 2368}, {"obj_block", 96, 2400}, {"obj_block", 128, 2400}});
    Open();
    Page(0);
    ASSERT_EQ(MenuList("files"), Names{"Cave-1"});
    ClickAt(216 + 5, 16 + 5);
    Step();
    EXPECT_EQ(game.Var(controller, "levelName").text, "cave-1");
    EXPECT_EQ(game.Var(controller, "level").text, "circuits") << "the file's own name: the file was read";
    EXPECT_EQ(game.Instances("obj_block").size(), 2u);

    Open();
    Page(4);
    game.Type("Cave-1");
    Step();
    ClickAt(617, 79);
    EXPECT_EQ(M("saveMessage").text, "Level succesfully saved!");
    Names files;
    for (const fs::directory_entry& e : fs::directory_iterator(Save() / "levels"))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, Names{"Cave-1.dat"});
    game.Call("load_level", controller, {"cave-1"});
    EXPECT_EQ(game.Var(controller, "level").text, "Cave-1") << "what loads is what was saved";
    EXPECT_EQ(game.Instances("obj_block").size(), 2u);
}

// Level files whose names differ only in letter case are levels of their own. Each entry of
// "Select level" loads the file it lists, and the level saved again under the name it shows goes
// back to that file alone. A name typed for a level from no file, where several files differ
// from it only in letter case, makes its own lower-case file rather than replacing one of them.
TEST_F(LevelMenu, LevelFilesWhoseNamesDifferInCaseEachLoadAndAreSavedAsThemselves) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    const fs::path levels = Save() / "levels";
    const std::pair<const char*, const char*> pairs[] = {{"Cave", "cave"}, {"CAVE", "Cave"}};
    // File k of a pair holds k + 1 blocks, so that a load tells which file it read.
    auto write = [&](const std::pair<const char*, const char*>& pair) {
        fs::remove_all(levels);
        fs::create_directories(levels);
        std::vector<std::string> bytes;
        for (const char* name : {pair.first, pair.second}) {
            bytes.push_back(Circuit_LevelFile(Level_Rows(Level_Kind("obj_block"), int(bytes.size()) + 1, 10)));
            std::ofstream(levels / (std::string(name) + ".dat"), std::ios::binary) << bytes.back();
        }
        return bytes;
    };
    auto files = [&] {
        Names names;
        for (const fs::directory_entry& e : fs::directory_iterator(levels)) names.push_back(e.path().filename().string());
        return Sorted(names);
    };
    for (const auto& pair : pairs) {
        const std::string names[] = {pair.first, pair.second};
        SCOPED_TRACE(names[0] + " and " + names[1]);
        std::vector<bool> loaded(2, false);
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            const std::vector<std::string> bytes = write(pair);
            Open();
            Page(0);
            const Names shown = MenuList("files");
            ASSERT_EQ(shown.size(), 2u);
            ClickAt(216 + 5, 16 + 32 * row + 5);
            Step();
            const size_t k = game.Instances("obj_block").size() - 1;
            ASSERT_LT(k, 2u);
            loaded[k] = true;
            EXPECT_EQ(shown[size_t(row)], std::string(1, char(std::toupper(names[k][0]))) + names[k].substr(1))
                << "the file read is the one the entry shows";

            Open();
            Page(4);
            game.Type(shown[size_t(row)].c_str());
            Step();
            ClickAt(617, 79);
            EXPECT_EQ(M("saveMessage").text, "Level succesfully saved!");
            EXPECT_NE(Read(levels / (names[k] + ".dat")), bytes[k]) << "the level's own file is saved";
            EXPECT_EQ(Read(levels / (names[1 - k] + ".dat")), bytes[1 - k]) << "the other level's file stays";
            EXPECT_EQ(files(), Sorted({names[0] + ".dat", names[1] + ".dat"}));
        }
        EXPECT_EQ(loaded, std::vector<bool>(2, true)) << "each entry loads a file of its own";
    }
    // "CAVE.dat" and "Cave.dat" stand; a level from no file saved as "cave" is neither of them.
    game.Call("load_level", controller, {"moon"});
    Step();
    Open();
    Page(4);
    game.Type("cave");
    Step();
    ClickAt(617, 79);
    EXPECT_EQ(M("saveMessage").text, "Level succesfully saved!");
    EXPECT_EQ(files(), (Names{"CAVE.dat", "Cave.dat", "cave.dat"}));
}

// ---- Playlist files -------------------------------------------------------------------------------

TEST_F(LevelMenu, APlaylistIsMadeOpenedExtendedReorderedAndShortened) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    WriteLevels({"one.dat", "two.dat", "three.dat"});
    Call("update_level_list");
    const Names files = MenuList("files");
    auto at = [&](const char* name) { return double(std::find(files.begin(), files.end(), name) - files.begin()); };

    // Adding while nothing is open writes nothing.
    Call("add_to_playlist", {at("One")});
    EXPECT_FALSE(fs::exists(Save() / "playlists"));

    Call("create_playlist", {"Jump:Hard?"});
    const fs::path file = Save() / "playlists" / "jump_hard_.pls";
    ASSERT_TRUE(fs::exists(file));
    const std::string made = Read(file);
    EXPECT_EQ(made.substr(0, made.find("playlist_data")), "[playlist]\r\nname=Jump:Hard?\r\n");
    EXPECT_NE(made.find("\"playlist0\""), std::string::npos) << made;

    Call("update_playlist_list");
    ASSERT_EQ(MenuList("playlists"), Names{"Jump_hard_"});
    Call("open_playlist", {0});
    EXPECT_EQ(M("playlist_name_title").text, "Jump:Hard?");
    EXPECT_EQ(MenuList("levels_on_playlist"), Names{""});

    Call("add_to_playlist", {at("One")});
    EXPECT_EQ(MenuList("levels_on_playlist"), Names{"One"}) << "the first level takes the empty entry's place";
    Call("add_to_playlist", {at("Two")});
    Call("add_to_playlist", {at("Three")});
    EXPECT_EQ(MenuList("levels_on_playlist"), (Names{"One", "Two", "Three"}));
    EXPECT_EQ(fs::directory_iterator(Save() / "playlists")->path(), file) << "one file, written again";

    struct Case {
        double at;
        const char* command;
        Names after;
    } cases[] = {
        {0, "left", {"One", "Two", "Three"}},  {2, "right", {"One", "Two", "Three"}},
        {0, "right", {"Two", "One", "Three"}}, {2, "left", {"Two", "Three", "One"}},
        {1, "Left", {"Two", "Three", "One"}},  {0, "remove", {"Three", "One"}},
        {1, "remove", {"Three"}},              {0, "remove", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(int(c.at)));
        Call("modify_playlist", {c.at, c.command});
        EXPECT_EQ(MenuList("levels_on_playlist"), c.after);
        Call("open_playlist", {0});
        EXPECT_EQ(MenuList("levels_on_playlist"), c.after) << "the file holds what is shown";
    }
    Call("modify_playlist", {1, "remove"});
    EXPECT_EQ(MenuList("levels_on_playlist"), Names{""}) << "a position past the end changes nothing";

    // Creating the same file name again empties it and renames it.
    Call("create_playlist", {"JUMP/HARD:"});
    Call("open_playlist", {0});
    EXPECT_EQ(M("playlist_name_title").text, "JUMP/HARD:");
    EXPECT_EQ(MenuList("levels_on_playlist"), Names{""});
}

// The same for playlists: each entry opens the file it lists (its own name and levels), and a
// level added goes to that file alone.
TEST_F(LevelMenu, PlaylistFilesWhoseNamesDifferInCaseEachOpenAndKeepTheirOwn) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    WriteLevels({"one.dat"});
    const fs::path playlists = Save() / "playlists";
    const std::pair<const char*, const char*> pairs[] = {{"Tour", "tour"}, {"TOUR", "Tour"}};
    for (const auto& pair : pairs) {
        const std::string names[] = {pair.first, pair.second};
        SCOPED_TRACE(names[0] + " and " + names[1]);
        fs::remove_all(playlists);
        fs::create_directories(playlists);
        std::string bytes[2];
        for (size_t k = 0; k < 2; ++k) {
            bytes[k] = "[playlist]\r\nname=" + names[k] + "\r\nplaylist_data={ \"playlist0\": \"L" +
                       std::to_string(k) + "\" }\r\n";
            std::ofstream(playlists / (names[k] + ".pls"), std::ios::binary) << bytes[k];
        }
        Call("update_level_list");
        Call("update_playlist_list");
        ASSERT_EQ(MenuList("playlists").size(), 2u);
        std::vector<bool> opened(2, false);
        for (double row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            Call("open_playlist", {row});
            const Names entries = MenuList("levels_on_playlist");
            ASSERT_EQ(entries.size(), 1u);
            const size_t k = entries[0] == "L1" ? 1 : 0;
            opened[k] = true;
            EXPECT_EQ(M("playlist_name_title").text, names[k]) << "the name the file holds";
            const std::string other = Read(playlists / (names[1 - k] + ".pls"));
            Call("add_to_playlist", {0});
            EXPECT_EQ(MenuList("levels_on_playlist"), (Names{"L" + std::to_string(k), "One"}));
            EXPECT_EQ(Stored(playlists / (names[k] + ".pls")), (Names{"L" + std::to_string(k), "one"}))
                << "the level added is stored under its file's name";
            EXPECT_EQ(Read(playlists / (names[1 - k] + ".pls")), other) << "the other playlist's file stays";
            EXPECT_EQ(std::distance(fs::directory_iterator(playlists), fs::directory_iterator()), 2);
        }
        EXPECT_EQ(opened, std::vector<bool>(2, true)) << "each entry opens a file of its own";
    }
}

TEST_F(LevelMenu, PlaylistEntriesAreReadInNumericOrder) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    fs::create_directories(Save() / "playlists");
    std::string json = "{ ";
    for (int i : {10, 2, 11, 0, 1, 3, 4, 5, 6, 7, 8, 9})
        json += "\"playlist" + std::to_string(i) + "\": \"L" + std::to_string(i) + "\", ";
    json += "\"x\": \"y\" }";
    std::ofstream(Save() / "playlists" / "long.pls", std::ios::binary)
        << "[playlist]\r\nplaylist_data=" << json << "\r\nname=Long\r\n";
    Call("update_playlist_list");
    Call("open_playlist", {0});
    Names expected;
    for (int i = 0; i <= 11; ++i) expected.push_back("L" + std::to_string(i));
    expected.push_back("#0"); // 13 members: "playlist12" is read and is not there
    EXPECT_EQ(MenuList("levels_on_playlist"), expected);
}

// ---- The panel ------------------------------------------------------------------------------------

TEST_F(LevelMenu, ThePanelSlidesInAndOutAndDeactivatesItself) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Step(2);
    ASSERT_EQ(game.Deactivated("obj_level_menu").size(), 1u) << "the menu starts closed";
    game.SetGlobal("menuPhase", 1);
    game.SetGlobal("menu", 1);
    std::vector<double> ys;
    for (int i = 0; i < 11; ++i) {
        Step();
        ys.push_back(M("y").real);
    }
    EXPECT_EQ(ys, (std::vector<double>{536, 472, 408, 344, 280, 216, 152, 88, 24, 0, 0}));
    EXPECT_EQ(game.Global("level_menu_xx").real, game.Global("view_wview").real / 2 - 360);
    EXPECT_EQ(game.Global("level_menu_yy").real, game.Global("view_yview").real + 32);

    SetM("menu", 3);
    game.SetGlobal("menuPhase", 0);
    const int32_t menu = Menu();
    int steps = 0;
    while (!game.Instances("obj_level_menu").empty() && steps < 20) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(game.Deactivated("obj_level_menu"), std::vector<int32_t>{menu});
    // Reopened, it slides in from the view's bottom on the page it was left on.
    Open();
    EXPECT_EQ(M("y").real, 0);
    EXPECT_EQ(M("menu").real, 3);
}

TEST_F(LevelMenu, TabsAreChosenInsideTheirRowsOnly) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    struct Case {
        double dx, dy;
        double page; // -1: no tab
    } cases[] = {
        {100, 17, 0}, {100, 47, 0}, {100, 48, -1}, {100, 49, 1}, {17, 64, 1}, {16, 64, -1}, {198, 96, 2},
        {200, 96, -1}, {100, 112, -1}, {100, 128, 3}, {100, 160, 4}, {100, 176, -1}, {100, 300, -1},
        {100, 433, 10}, {100, 463, 10}, {100, 464, -1},
    };
    game.SetGlobal("menu", 0); // the tabs do not need an opened panel
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.dx)) + ", " + std::to_string(int(c.dy)));
        SetM("menu", 5);
        ClickAt(c.dx, c.dy);
        EXPECT_EQ(M("menu").real, c.page < 0 ? 5 : c.page);
    }
    // Leaving the page of key binding ends the wait for a key.
    SetM("menu", 10);
    SetM("bindKey", 1);
    ClickAt(100, 32);
    EXPECT_EQ(M("bindKey").real, 0);
}

// ---- Picking a level or a playlist ----------------------------------------------------------------

TEST_F(LevelMenu, TheLevelGridPagesAndPicksTheNameDrawnInTheCell) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Names files;
    for (int i = 0; i < 120; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "l%03d.dat", i);
        files.push_back(name);
    }
    WriteLevels(files);
    Open();
    Page(0);
    EXPECT_EQ(M("count").real, 42);
    // The next page is the Draw's: its button's left edge counts, its top edge does not.
    ClickAt(704, 16);
    EXPECT_EQ(M("selectPage").real, 0);
    ClickAt(704, 17);
    EXPECT_EQ(M("selectPage").real, 1);
    ClickAt(719, 31); // (the menu's right edge itself lies beside the menu: a click there closes it)
    EXPECT_EQ(M("selectPage").real, 2);
    Step();
    EXPECT_EQ(M("count").real, 36);
    ClickAt(712, 24); // no next page after the last
    EXPECT_EQ(M("selectPage").real, 2);
    ClickAt(712, 8); // the previous page is the Step's
    EXPECT_EQ(M("selectPage").real, 1);

    // The second column's third row of page 1: entry 42 + 14 + 2.
    const std::string expected = MenuList("files").at(58);
    ClickAt(216 + 162 + 5, 16 + 64 + 5);
    Step();
    EXPECT_EQ(game.Var(controller, "levelName").text, std::string(1, char(std::tolower(expected[0]))) + expected.substr(1));
    EXPECT_EQ(game.Instances("obj_level_menu").size() + game.Deactivated("obj_level_menu").size(), 1u);
    EXPECT_TRUE(List(game.Global("playlist").real).empty()) << "a level picked from the grid is played alone";
    EXPECT_EQ(game.Global("menuPhase").real, 0);
}

TEST_F(LevelMenu, ARowBelowAShortListPicksNothing) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    WriteLevels({"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"});
    Open();
    game.Call("load_level", controller, {"b"});
    Step(2);
    Open();
    ClickAt(300, 176);
    ClickAt(300, 200);
    ClickAt(216 + 162 + 5, 20); // the second column is empty
    EXPECT_EQ(game.Var(controller, "levelName").text, "b");
    const Names files = MenuList("files");
    ClickAt(300, 175);
    Step();
    EXPECT_EQ(game.Var(controller, "levelName").text, std::string(1, char(std::tolower(files.at(4)[0]))));
}

TEST_F(LevelMenu, APlaylistIsPlayedFromTheLevelPicked) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    WriteLevels({"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"});
    fs::create_directories(Save() / "playlists");
    std::ofstream(Save() / "playlists" / "five.pls", std::ios::binary)
        << "[playlist]\r\nplaylist_data={ \"playlist0\": \"A\", \"playlist1\": \"B\", \"playlist2\": \"C\", "
           "\"playlist3\": \"D\", \"playlist4\": \"E\" }\r\nname=Five\r\n";
    Open();
    Page(1);
    ClickAt(300, 60); // the first playlist
    EXPECT_EQ(MenuList("levels_on_playlist"), (Names{"A", "B", "C", "D", "E"}));
    ClickAt(500, 48 + 64 + 10); // its third level
    Step();
    EXPECT_EQ(List(game.Global("playlist").real), (Names{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(game.Global("currentLevel").real, 2);
    EXPECT_EQ(game.Var(controller, "levelName").text, "c");
    EXPECT_EQ(game.Instances("obj_level_menu").size() + game.Deactivated("obj_level_menu").size(), 1u);
}

// "Cave.dat" and "cave.dat" both list as "Cave". Each added to a playlist from the listing is
// stored under its own file's name, shows as before, keeps its file when moved, and plays that
// file, picked on "Select playlist" or loaded next.
TEST_F(LevelMenu, PlaylistEntriesOfLevelsWhoseNamesDifferInCaseEachPlayTheirOwnFile) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    const fs::path levels = Save() / "levels";
    WriteBlocks(levels / "Cave.dat", 1);
    WriteBlocks(levels / "cave.dat", 2);
    const std::map<std::string, size_t> blocksOf = {{"Cave", 1}, {"cave", 2}};
    Open();
    Page(2);
    Call("create_playlist", {"Tour"});
    Call("update_playlist_list");
    ClickAt(500, 280);
    ASSERT_EQ(M("playlist_name_title").text, "Tour");
    ASSERT_EQ(MenuList("files"), (Names{"Cave", "Cave"}));
    ClickAt(300, 48 + 10);
    ClickAt(300, 48 + 32 + 10);
    EXPECT_EQ(MenuList("levels_on_playlist"), (Names{"Cave", "Cave"})) << "shown as the listing shows them";
    const fs::path tour = Save() / "playlists" / "tour.pls";
    const Names stored = Stored(tour);
    EXPECT_EQ(Sorted(stored), (Names{"Cave", "cave"})) << Read(tour);
    ASSERT_EQ(stored.size(), 2u);

    // Moved, each keeps its file.
    Call("modify_playlist", {0, "right"});
    EXPECT_EQ(MenuList("levels_on_playlist"), (Names{"Cave", "Cave"}));
    const Names moved = Stored(tour);
    EXPECT_EQ(moved, (Names{stored[1], stored[0]}));

    EXPECT_EQ(PlayFirstPlaylist(2), (std::vector<size_t>{blocksOf.at(moved[0]), blocksOf.at(moved[1])}));
    EXPECT_EQ(List(game.Global("playlist").real), (Names{"Cave", "Cave"}));
    EXPECT_EQ(Stored(tour), moved) << "playing writes nothing";
}

// Playlists written before, their entries shown as the listing shows a level or typed in any
// case, show and play as they did: the lower-cased name's file, or the one file of that name in
// another case.
TEST_F(LevelMenu, PlaylistsWrittenBeforePlayAsTheyDid) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    struct Case {
        std::vector<std::pair<const char*, int>> levels; // file, blocks
        Names entries;
        std::vector<size_t> blocks;
    } cases[] = {
        {{{"cave.dat", 1}, {"MOON.dat", 2}}, {"Cave", "CAVE", "moon", "Moon"}, {1, 1, 2, 2}},
        {{{"Cave.dat", 1}, {"cave.dat", 2}}, {"CAVE", "cAVE"}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries.front());
        fs::remove_all(Save() / "levels");
        for (const auto& [file, blocks] : c.levels) WriteBlocks(Save() / "levels" / file, blocks);
        fs::remove_all(Save() / "playlists");
        fs::create_directories(Save() / "playlists");
        std::string json = "{ ";
        for (size_t k = 0; k < c.entries.size(); ++k)
            json += (k ? ", \"playlist" : "\"playlist") + std::to_string(k) + "\": \"" + c.entries[k] + "\"";
        std::ofstream(Save() / "playlists" / "old.pls", std::ios::binary)
            << "[playlist]\r\nname=Old\r\nplaylist_data=" << json << " }\r\n";
        EXPECT_EQ(PlayFirstPlaylist(c.entries.size()), c.blocks);
        EXPECT_EQ(List(game.Global("playlist").real), c.entries) << "shown as stored";
        EXPECT_EQ(Stored(Save() / "playlists" / "old.pls"), c.entries);
    }
}

// ---- Managing playlists ---------------------------------------------------------------------------

TEST_F(LevelMenu, PlaylistsAreMadeAndEditedOnTheirPage) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    WriteLevels({"castle.dat", "cave.dat", "moon.dat"});
    Open();
    Page(2);
    // The search field takes the typing; the new-playlist field keeps its own text.
    game.Type("ca");
    Step();
    EXPECT_EQ(M("search_level").text, "ca");
    EXPECT_EQ(MenuList("files").size(), 2u);
    ClickAt(500, 430);
    EXPECT_EQ(M("field_to_write").text, "new");
    game.Type("Tour");
    Step();
    ClickAt(216, 430); // the edge counts
    game.Type("s");
    Step();
    EXPECT_EQ(M("search_level").text, "cas");
    EXPECT_EQ(M("new_playlist").text, "Tour");
    // Enter makes the playlist only from the new-playlist field, and on its release.
    game.KeyDown(VK_RETURN);
    Step();
    game.KeyUp(VK_RETURN);
    Step();
    EXPECT_FALSE(fs::exists(Save() / "playlists" / "tour.pls"));
    ClickAt(601, 430);
    game.KeyDown(VK_RETURN);
    Step();
    EXPECT_FALSE(fs::exists(Save() / "playlists" / "tour.pls"));
    game.KeyUp(VK_RETURN);
    Step();
    EXPECT_TRUE(fs::exists(Save() / "playlists" / "tour.pls"));
    EXPECT_EQ(M("new_playlist").text, "");
    EXPECT_EQ(MenuList("playlists"), Names{"Tour"});

    // Open it, add all three levels (the search emptied), then edit.
    ClickAt(300, 430);
    game.Type("\b\b\b");
    Step();
    ASSERT_EQ(M("search_level").text, "");
    ClickAt(500, 280);
    EXPECT_EQ(M("playlist_name_title").text, "Tour");
    const Names files = MenuList("files");
    for (int row = 0; row < 3; ++row) ClickAt(300, 48 + 32 * row + 10);
    EXPECT_EQ(MenuList("levels_on_playlist"), files);

    auto hold = [&](int button, double dx, double dy, bool control) {
        MouseTo(dx, dy);
        if (control) game.KeyDown(VK_CONTROL);
        game.MouseDown(button);
        Step();
        game.MouseUp(button);
        Step();
        if (control) game.KeyUp(VK_CONTROL);
        Step();
    };
    hold(MB_LEFT, 500, 60, false); // the first cannot move earlier
    EXPECT_EQ(MenuList("levels_on_playlist"), files);
    hold(MB_RIGHT, 500, 60, false);
    EXPECT_EQ(MenuList("levels_on_playlist"), (Names{files[1], files[0], files[2]}));
    hold(MB_RIGHT, 500, 60, true);
    EXPECT_EQ(MenuList("levels_on_playlist"), (Names{files[0], files[2]}));
    // A click on an empty row does nothing.
    hold(MB_RIGHT, 500, 200, true);
    EXPECT_EQ(MenuList("levels_on_playlist"), (Names{files[0], files[2]}));
}

// ---- Saving ---------------------------------------------------------------------------------------

// A name is saved whole or not at all: the longest that a file name holds is saved, and a
// longer one that begins with it is refused with a message, writes nothing and leaves the
// other level's file as it was.
TEST_F(LevelMenu, ANameTooLongForAFileIsRefusedAndOverwritesNothing) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    Page(4);
    const std::string longest = "Level " + std::string(238, 'x'); // 244 characters
    game.Type(longest.c_str());
    ClickAt(617, 79);
    ASSERT_EQ(M("saveMessage").text, "Level succesfully saved!");
    const fs::path file = Save() / "levels" / ("level " + std::string(238, 'x') + ".dat");
    std::ifstream in(file, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(saved.empty());

    for (size_t length : {245, 1000}) {
        SCOPED_TRACE(length);
        Page(4); // empties the field
        const std::string longer = longest + std::string(length - longest.size(), 'y');
        game.Type(longer.c_str());
        ClickAt(617, 79);
        EXPECT_EQ(M("saveMessage").text, "Use at most 244 characters!");
        EXPECT_EQ(M("levelName").text, longer) << "a refused name stays to be mended";
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(Save() / "levels")) ++files, (void)e;
        EXPECT_EQ(files, 1u);
        std::ifstream again(file, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), saved);
    }
}

TEST_F(LevelMenu, TheLevelIsSavedUnderAGoodNameOnly) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    Open();
    Page(4);
    struct Case {
        const char* typed;
        const char* message;
        const char* file; // written, or null
    } cases[] = {
        {"My Level_1-a", "Level succesfully saved!", "my level_1-a.dat"},
        {"   ", "Level succesfully saved!", "   .dat"},
        {"", "Name your level, please!", nullptr},
        {"a.b", "Use only letters and numbers!", nullptr},
        {"a/b", "Use only letters and numbers!", nullptr},
        {"..", "Use only letters and numbers!", nullptr},
        {"caf\xC3\xA9", "Use only letters and numbers!", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::remove_all(Save() / "levels");
        game.Type(c.typed);
        Step();
        EXPECT_EQ(M("levelName").text, c.typed);
        ClickAt(617, 79);
        EXPECT_EQ(M("saveMessage").text, c.message);
        if (c.file) {
            EXPECT_TRUE(fs::exists(Save() / "levels" / c.file));
            Step();
            EXPECT_EQ(M("levelName").text, "") << "the field empties after a save";
        } else {
            EXPECT_FALSE(fs::exists(Save() / "levels"));
            EXPECT_EQ(M("levelName").text, c.typed) << "a refused name stays to be mended";
        }
        Page(4); // empties the field
    }
    // The edge of the button is not the button; Enter does not save.
    game.Type("edge");
    ClickAt(616, 60);
    game.Press(VK_RETURN);
    Step();
    EXPECT_FALSE(fs::exists(Save() / "levels" / "edge.dat"));

    // A save that cannot reach its file says so and keeps the name.
    fs::remove_all(Save() / "levels");
    std::ofstream(Save() / "levels") << "not a folder";
    ClickAt(640, 60);
    EXPECT_EQ(M("saveMessage").text, "Could not save the level!");
    EXPECT_EQ(M("levelName").text, "edge");
    // The page acts only once a panel has been opened.
    fs::remove(Save() / "levels");
    game.SetGlobal("menuPhase", 0);
    game.SetGlobal("menu", 0);
    ClickAt(640, 60);
    EXPECT_FALSE(fs::exists(Save() / "levels"));
}
} // namespace

// ---- Drawing --------------------------------------------------------------------------------------

constexpr uint32_t kPanel = 0x800000, kGrey = 0x404040, kYellow = 0xFFFF00, kBlack = 0x000000;

TEST_F(LevelMenu, ThePanelItsTabsAndTheRowUnderTheMouseAreDrawn) {
    if (!Begin()) GTEST_SKIP() << "no X display";
    WriteLevels({"abcdefghijklmnopqrst.dat", "abcdefghijklmnopqrstu.dat"});
    Open();
    Page(0);
    MouseTo(380, 100);
    Step();
    EXPECT_EQ(M("pickedx").real, 1);
    EXPECT_EQ(M("pickedy").real, 2);
    const std::string last = M("drawLevelName").text;
    EXPECT_TRUE(last == "Abcdefghijklmnopqrst" || last == "Abcdefghijklmnopqrs...") << last;
    Picture p = game.Grab();
    EXPECT_EQ(Colour(p, 390, 100), kYellow) << "the cell under the mouse";
    EXPECT_EQ(Colour(p, 370, 100), kGrey) << "the cell beside it";
    EXPECT_EQ(Colour(p, 100, 40), kGrey) << "the current tab";
    EXPECT_EQ(Colour(p, 100, 300), kPanel) << "the bare tab column";
    EXPECT_EQ(Colour(p, 100, 72), kPanel) << "another tab";
    EXPECT_EQ(Colour(p, 0, 300), kBlack) << "the border";
    EXPECT_EQ(Colour(p, 1, 300), kBlack);

    // No page: the frame and the tabs, none highlighted; the hover rows are left alone.
    SetM("menu", 5);
    MouseTo(550, 300);
    p = game.Grab();
    EXPECT_EQ(Colour(p, 100, 40), kPanel);
    EXPECT_EQ(Colour(p, 550, 300), kGrey);
    EXPECT_EQ(M("pickedx").real, 1);

    // The SAVE button lights strictly inside its edges.
    SetM("menu", 4);
    MouseTo(616, 60);
    EXPECT_EQ(Colour(game.Grab(), 640, 70), kGrey);
    MouseTo(617, 60);
    EXPECT_EQ(Colour(game.Grab(), 640, 70), kYellow);

    // Page 2: the opened playlist's title is shortened to 20 characters.
    SetM("menu", 2);
    SetM("playlist_name_title", "A title of twenty-one");
    Step();
    EXPECT_EQ(M("p_n_t").text, "A title of twenty-o...");
    MouseTo(606, 407);
    EXPECT_EQ(Colour(game.Grab(), 605, 401), kYellow) << "the create button's right edge counts";
    MouseTo(608, 407);
    EXPECT_EQ(Colour(game.Grab(), 605, 401), kGrey);
}
