// The game's files and their modes: the options file, a level and a playlist that the player
// cannot write are not replaced (the game says so as it does for a read-only folder), and a file
// the game replaces keeps the mode the player gave it. The game runs as an unprivileged user
// (Unprivileged.h), since root writes any file whatever its mode.
#include "Game_Ini.h"
#include "Game_LevelMenu.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The permission bits, as a number (0644).
int Mode(const fs::path& path) {
    return int(fs::status(path).permissions() & fs::perms::mask);
}
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
// The names in a folder that begin with the file's name and are not it: what a write left
// beside it.
std::vector<std::string> LeftBeside(const fs::path& file) {
    std::vector<std::string> left;
    const std::string name = file.filename().string();
    for (const fs::directory_entry& e : fs::directory_iterator(file.parent_path())) {
        const std::string other = e.path().filename().string();
        if (other != name && other.compare(0, name.size(), name) == 0) left.push_back(other);
    }
    return left;
}

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kReadOnlyFolder = kFolder & ~fs::perms::owner_write;
constexpr fs::perms k0600 = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms k0640 = k0600 | fs::perms::group_read;

class FileModes : public LevelMenu {
  protected:
    // The test's work, with the game it starts, as a player: in a child process (Unprivileged.h).
    void AsPlayer(const std::function<void()>& work) {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const int failed = Unprivileged_Run({}, [&] {
            work();
            if (!game.Folder().empty()) fs::remove_all(game.Folder());
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        EXPECT_EQ(failed, 0) << "the run as a player failed: its failures are printed above";
    }
};

TEST_F(FileModes, AFileThePlayerCannotWriteIsNotReplacedAndAReplacedFileKeepsItsMode) {
    AsPlayer([&] {
        if (!Begin()) return ADD_FAILURE() << "the game did not start";
        slack = slackY = 1;
        Open();
        const fs::path options = OptionsFile(game.Folder()), levels = Save() / "levels",
                       playlists = Save() / "playlists";
        WriteLevels({"one.dat", "locked.dat", "mine.dat", "shut.dat"});
        fs::create_directories(playlists);
        for (const char* name : {"locked", "mine", "shut"})
            std::ofstream(playlists / (std::string(name) + ".pls"), std::ios::binary)
                << "[playlist]\r\nname=" << name << "\r\nplaylist_data={ \"playlist0\": \"\" }\r\n";

        // What the game says while it writes: a line on its console, or the save page's message.
        auto said = [&](const std::function<void()>& write) {
            const std::string before = game.Output();
            write();
            return game.Output().substr(before.size());
        };
        // A click on the options page's arrow that raises the blood setting.
        auto click = [&] {
            return said([&] {
                Page(10);
                ClickAt(330, 238 + 32 * 2 + 16);
            });
        };
        auto save = [&](const char* name) {
            return [=, this] {
                Page(4);
                game.Type(name);
                Step();
                ClickAt(617, 79);
                return M("saveMessage").text;
            };
        };
        auto add = [&](const char* shown) {
            return [=, this] {
                return said([&] {
                    Call("update_level_list");
                    Call("update_playlist_list");
                    const Names lists = MenuList("playlists");
                    Call("open_playlist", {double(std::find(lists.begin(), lists.end(), shown) - lists.begin())});
                    Call("add_to_playlist", {0});
                });
            };
        };
        const std::string optionsFailed = "The options file \"options.ini\" could not be written";
        struct Case {
            const char* what;
            fs::path file;
            fs::perms mode, folderMode;
            std::function<std::string()> write;
            std::string says; // in what the game says (nothing more when empty)
            bool replaced;
        } cases[] = {
            {"options, read-only", options, kReadOnly, kFolder, click, optionsFailed, false},
            {"options, read-only folder", options, k0600, kReadOnlyFolder, click, optionsFailed, false},
            {"options, 0600", options, k0600, kFolder, click, "", true},
            {"level, read-only", levels / "locked.dat", kReadOnly, kFolder, save("Locked"), "Could not save the level!",
             false},
            {"level, read-only folder", levels / "shut.dat", k0640, kReadOnlyFolder, save("Shut"),
             "Could not save the level!", false},
            {"level, 0640", levels / "mine.dat", k0640, kFolder, save("Mine"), "Level succesfully saved!", true},
            {"playlist, read-only", playlists / "locked.pls", kReadOnly, kFolder, add("Locked"),
             "The playlist file \"locked.pls\" could not be written", false},
            {"playlist, read-only folder", playlists / "shut.pls", k0600, kReadOnlyFolder, add("Shut"),
             "The playlist file \"shut.pls\" could not be written", false},
            {"playlist, 0600", playlists / "mine.pls", k0600, kFolder, add("Mine"), "", true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            fs::permissions(c.file, c.mode);
            fs::permissions(c.file.parent_path(), c.folderMode);
            const std::string before = Bytes(c.file);
            const std::string says = c.write();
            fs::permissions(c.file.parent_path(), kFolder);
            if (c.says.empty())
                EXPECT_EQ(says, "");
            else
                EXPECT_NE(says.find(c.says), std::string::npos) << says;
            EXPECT_EQ(Bytes(c.file) != before, c.replaced);
            EXPECT_EQ(Mode(c.file), int(c.mode));
            EXPECT_EQ(LeftBeside(c.file), std::vector<std::string>{});
        }
    });
}

// An options file the player cannot read (one they may only write) holds their settings all the
// same: the game runs on the defaults and writes nothing over it, neither at the start nor from
// the options page or a key binding, whose changes hold for the session; it says so once.
TEST_F(FileModes, AnOptionsFileThePlayerCannotReadIsNeverWritten) {
    AsPlayer([&] {
        constexpr fs::perms kWriteOnly = fs::perms::owner_write;
        const std::string bytes =
            GameOptionsText({{"controls/up", "75"}, {"controls/up_label", "K"}, {"settings/blood", "70"}});
        game.prepare = [&](const fs::path& folder) {
            WriteOptionsFile(folder, bytes);
            fs::permissions(OptionsFile(folder), kWriteOnly);
        };
        if (!Begin()) return ADD_FAILURE() << "the game did not start";
        const fs::path file = OptionsFile(game.Folder());
        auto expectKept = [&](const char* after) {
            SCOPED_TRACE(after);
            EXPECT_EQ(Mode(file), int(kWriteOnly));
            fs::permissions(file, k0600); // to read it back
            EXPECT_EQ(Bytes(file), bytes);
            fs::permissions(file, kWriteOnly);
        };
        EXPECT_EQ(game.Global("up1").real, 87);
        EXPECT_EQ(game.Global("up_label").text, "W");
        EXPECT_EQ(game.Global("blood").real, 50);
        expectKept("the start");

        slack = slackY = 1;
        Open();
        Page(10);
        ClickAt(330, 238 + 32 * 2 + 16); // raises the blood setting
        EXPECT_EQ(game.Global("blood").real, 60);
        expectKept("a click on the options page");
        ClickAt(300, 16 + 16); // binds Up
        game.KeyDown('I');
        game.Type("i");
        Step();
        game.KeyUp('I');
        Step();
        EXPECT_EQ(game.Global("up1").real, 'I');
        EXPECT_EQ(game.Global("up_label").text, "I");
        expectKept("a key binding");
        EXPECT_EQ(Count(game.Output(), "\"options.ini\" could not be read; the game runs on the default options and "
                                       "will not write the file"),
                  1u)
            << game.Output();
    });
}

// An options file far larger than the game writes is written anew at the start, beside it, and
// put in its place: not when the player cannot write it, and then the game says that it could
// not be written anew, as for a read-only folder.
TEST_F(FileModes, AnOversizedOptionsFileIsWrittenAnewOnlyWhereThePlayerMayWriteIt) {
    AsPlayer([&] {
        std::string bytes = "[settings]\r\nblood=70\r\n";
        for (int i = 0; i < 5000; ++i) bytes += "[junk" + std::to_string(i) + "]\r\nkey=some value\r\n";
        const struct {
            const char* what;
            fs::perms mode, folderMode;
            bool replaced;
        } cases[] = {
            {"read-only", kReadOnly, kFolder, false},
            {"read-only folder", k0600, kReadOnlyFolder, false},
            {"0640", k0640, kFolder, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            Game run;
            run.prepare = [&](const fs::path& folder) {
                const fs::path file = OptionsFile(folder);
                fs::create_directories(file.parent_path());
                std::ofstream(file, std::ios::binary) << bytes;
                fs::permissions(file, c.mode);
                fs::permissions(file.parent_path(), c.folderMode);
            };
            if (!run.Start()) return ADD_FAILURE() << "the game did not start";
            const fs::path file = OptionsFile(run.Folder());
            fs::permissions(file.parent_path(), kFolder);
            EXPECT_EQ(run.Global("blood").real, 70);
            EXPECT_EQ(Count(run.Output(), c.replaced ? "it is written anew" : "it could not be written anew"), 1u)
                << run.Output();
            EXPECT_EQ(Bytes(file) != bytes, c.replaced);
            EXPECT_EQ(Mode(file), int(c.mode));
            EXPECT_EQ(LeftBeside(file), std::vector<std::string>{});
        }
    });
}
} // namespace
