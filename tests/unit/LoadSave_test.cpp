// The save-area and bundle mappings and the whole-file services, on the three folders of
// File_Test.h.
#include "File_Test.h"
#include "Unprivileged.h"
#include "Drellwick/Drellwick.h"
#include "Files/Base/LoadSave.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Run/Variable_Global.h"
#include "Linux/DrellwickM.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
using LoadSaveTest = FileFoldersT<::testing::Test>;
} // namespace

TEST_F(LoadSaveTest, NamesMapUnderTheRootsInTheirOrder) {
    const std::string s = save.string(), p = program.string(), w = work.string();
    struct Case {
        std::string name, saveArea, bundle;
    } cases[] = {
        {"levels/a.dat", s + "/levels/a.dat", p + "/levels/a.dat"},
        {"levels\\a.dat", s + "/levels/a.dat", p + "/levels/a.dat"},
        {"./levels/../b.ini", s + "/b.ini", p + "/b.ini"},
        {w + "/x.txt", s + "/x.txt", p + "/x.txt"},
        {p + "/levels/a.dat", s + "/levels/a.dat", p + "/levels/a.dat"},
        {s + "/levels/a.dat", s + "/levels/a.dat", ""}, // the save root is no bundle root
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveMap(c.name), c.saveArea) << c.name;
        EXPECT_EQ(BundleMap(c.name), c.bundle) << c.name;
    }
    // With the parent of the program folder current, the current folder matches first.
    fs::current_path(base);
    EXPECT_EQ(SaveMap(p + "/levels/a.dat"), s + "/program/levels/a.dat");
}

TEST_F(LoadSaveTest, HostileNamesNeverLeaveTheRoots) {
    fs::create_directories(save);
    fs::create_directories(base / "outside");
    fs::create_directory_symlink(base / "outside", save / "link");
    fs::create_directory_symlink(base / "outside", program / "link");
    const std::string p = program.string();
    const std::string hostile[] = {
        "../outside/x.txt",         "../../../../../../etc/passwd", "/etc/passwd",
        "\\etc\\passwd",            "..\\outside\\x",               p + "2/x.txt", // a sibling sharing the prefix
        p + "/../outside/x.txt",    "link/x.txt",                   "link/../link/x.txt",
        (base / "outside").string(),
    };
    for (const std::string& name : hostile) {
        EXPECT_EQ(SaveMap(name), "") << name;
        EXPECT_EQ(BundleMap(name), "") << name;
        EXPECT_FALSE(LoadSave_WriteFile(name.c_str(), (const uint8_t*)"x", 1)) << name;
    }
    EXPECT_TRUE(fs::is_empty(base / "outside"));
    // Climbing back in is no escape.
    EXPECT_EQ(SaveMap("../work/a.txt"), save.string() + "/a.txt");
    char small[8];
    EXPECT_STREQ(LoadSave_MapToSaveArea(small, sizeof small, "levels/a.dat"), "");
    EXPECT_EQ(LoadSave_MapToSaveArea(small, 0, "a"), nullptr);
    EXPECT_EQ(SaveMap(std::string()), save.string());
}

// A name not there as given finds an entry that differs only in the letter case of ASCII
// letters, folder by folder, as on the file system the games were made for; a write to it
// replaces that file instead of making a second one. Where several differ from it so, none is
// its file: a write makes the name as given and leaves them.
TEST_F(LoadSaveTest, NamesFindTheirFilesInAnyLetterCase) {
    Put(save / "Levels/Cave-1.dat", "shared");
    Put(save / "Levels/exact.dat", "exact");
    Put(save / "Levels/EXACT.dat", "upper");
    Put(save / "Levels/Twin.dat", "T");
    Put(save / "Levels/twiN.dat", "t");
    Put(program / "Shipped.TXT", "shipped");
    const std::string s = save.string(), p = program.string();
    struct Case {
        std::string name, saveArea;
    } cases[] = {
        {"levels/cave-1.dat", s + "/Levels/Cave-1.dat"},
        {"LEVELS/CAVE-1.DAT", s + "/Levels/Cave-1.dat"},
        {"levels/exact.dat", s + "/Levels/exact.dat"},    // there as given: no other is looked for
        {"levels/twin.dat", s + "/Levels/twin.dat"},      // two differ from it in case: neither
        {"levels/Twin.dat", s + "/Levels/Twin.dat"},
        {"levels/new.dat", s + "/Levels/new.dat"},        // nothing in any case: as given, in the folder found
        {"levels/sub/new.dat", s + "/Levels/sub/new.dat"},
        {"levels/*.DAT", s + "/Levels/*.DAT"},            // a search pattern stays as it is
        {"other/cave-1.dat", s + "/other/cave-1.dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveMap(c.name), c.saveArea) << c.name;
    EXPECT_EQ(BundleMap("shipped.txt"), p + "/Shipped.TXT");

    int32_t size = 0;
    uint8_t* block = LoadSave_ReadSaveFile("levels/CAVE-1.dat", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string((char*)block, size_t(size)), "shared");
    MemoryManager_Free(block);
    ASSERT_TRUE(LoadSave_WriteFile("levels/cave-1.dat", (const uint8_t*)"saved", 5));
    EXPECT_EQ(Read(save / "Levels/Cave-1.dat"), "saved");
    EXPECT_FALSE(fs::exists(save / "levels")) << "no second folder";
    EXPECT_EQ(std::distance(fs::directory_iterator(save / "Levels"), fs::directory_iterator()), 5);
    EXPECT_EQ(LoadSave_ReadSaveFile("levels/twin.dat", &size), nullptr);
    ASSERT_TRUE(LoadSave_WriteFile("levels/TWIN.dat", (const uint8_t*)"new", 3));
    EXPECT_EQ(Read(save / "Levels/TWIN.dat"), "new");
    EXPECT_EQ(Read(save / "Levels/Twin.dat") + Read(save / "Levels/twiN.dat"), "Tt");

    // A link found so leads no further out than one named exactly.
    fs::create_directories(base / "outside");
    fs::create_directory_symlink(base / "outside", save / "Away");
    EXPECT_EQ(SaveMap("away/x.txt"), "");
}

TEST_F(LoadSaveTest, PickedPathsPassOnlyTheirOwnMapping) {
    const std::string picked = (base / "Elsewhere" / "Picked.TXT").string();
    const std::string asked = (base / "elsewhere" / "picked.txt").string();
    EXPECT_EQ(SaveMap(asked), "");
    LoadSave_AddPickedSave(picked.c_str());
    EXPECT_EQ(SaveMap(asked), asked); // any letter case
    EXPECT_EQ(BundleMap(asked), "");
    LoadSave_AddPickedOpen(picked.c_str());
    EXPECT_EQ(BundleMap(asked), asked);
}

TEST_F(LoadSaveTest, ReadsLookInTheSaveAreaFirstAndWritesGoThere) {
    Put(program / "both.txt", "program");
    Put(save / "both.txt", "save");
    Put(program / "only.txt", "shipped");
    Put(save / "empty.txt", "");
    fs::create_directories(save / "folder");

    int32_t size = -5;
    uint8_t* block = LoadSave_ReadSaveFile("both.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string((char*)block, size_t(size)), "save");
    MemoryManager_Free(block);
    EXPECT_FALSE(LoadSave_SaveFileExists("only.txt"));
    EXPECT_TRUE(LoadSave_BundleFileExists("only.txt"));
    block = LoadSave_ReadBundleFile("only.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string((char*)block, size_t(size)), "shipped");
    MemoryManager_Free(block);

    block = LoadSave_ReadSaveFile("empty.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(block[0], 0);
    MemoryManager_Free(block);

    size = 77;
    EXPECT_EQ(LoadSave_ReadSaveFile("missing.txt", &size), nullptr);
    EXPECT_EQ(LoadSave_ReadSaveFile("folder", &size), nullptr);
    EXPECT_EQ(size, 77);
    EXPECT_FALSE(LoadSave_SaveFileExists("folder"));
    EXPECT_EQ(LoadSave_SaveFileSize("both.txt"), 4);
    EXPECT_EQ(LoadSave_SaveFileSize("missing.txt"), -1);
    // Missing only when nothing stands there: a folder of the name, which does not open as a
    // file, is there all the same.
    for (auto [name, missing] : {std::pair{"missing.txt", true}, {"only.txt", true}, {"both.txt/x", true},
                                 {"both.txt", false}, {"empty.txt", false}, {"folder", false}})
        EXPECT_EQ(LoadSave_SaveFileMissing(name), missing) << name;
    EXPECT_EQ(LoadSave_BundleFileSize("both.txt"), 7);

    ASSERT_TRUE(LoadSave_WriteFile("only.txt", (const uint8_t*)"mine", 4));
    EXPECT_EQ(Read(save / "only.txt"), "mine");
    EXPECT_EQ(Read(program / "only.txt"), "shipped");
}

TEST_F(LoadSaveTest, WritesMakeFoldersAndReplaceWholeFiles) {
    fs::remove_all(save);
    ASSERT_TRUE(LoadSave_WriteFile("levels\\deep\\x.dat", (const uint8_t*)"first version", 13));
    EXPECT_EQ(Read(save / "levels/deep/x.dat"), "first version");
    ASSERT_TRUE(LoadSave_WriteFile("levels/deep/x.dat", (const uint8_t*)"2nd", 3));
    EXPECT_EQ(Read(save / "levels/deep/x.dat"), "2nd");
    ASSERT_TRUE(LoadSave_WriteFile("levels/deep/x.dat", nullptr, 0));
    EXPECT_EQ(Read(save / "levels/deep/x.dat"), "");
    // Only the target is left behind: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(save / "levels/deep"), fs::directory_iterator()), 1);
    // A target that cannot be replaced keeps its old bytes and reports the failure.
    fs::create_directories(save / "busy");
    EXPECT_FALSE(LoadSave_WriteFile("busy", (const uint8_t*)"x", 1));
    EXPECT_TRUE(fs::is_directory(save / "busy"));

    EXPECT_TRUE(_WriteFile((base / "plain.bin").c_str(), (const uint8_t*)"ab", 2));
    EXPECT_EQ(Read(base / "plain.bin"), "ab");
    EXPECT_FALSE(_WriteFile((base / "no/such/folder/f").c_str(), (const uint8_t*)"ab", 2));
    EXPECT_TRUE(File_CreateDirectoryTree((base / "a/b/c/").c_str()));
    EXPECT_TRUE(fs::is_directory(base / "a/b/c"));
    EXPECT_FALSE(File_CreateDirectoryTree(""));
}

// A file the player cannot write is not replaced, as a file of a read-only folder is not, and a
// file that is replaced keeps its mode; a new one is made 0644. The writes run as an
// unprivileged user (Unprivileged.h): root writes any file.
TEST_F(LoadSaveTest, AFileThePlayerCannotWriteIsNotReplacedAndAReplacedOneKeepsItsMode) {
    const struct {
        const char* name;
        int mode; // -1: no file
        bool written;
        int after;
    } cases[] = {
        {"read-only.ini", 0444, false, 0444}, {"none.ini", 0000, false, 0000}, {"owner.ini", 0600, true, 0600},
        {"group.ini", 0640, true, 0640},      {"all.ini", 0666, true, 0666},   {"new.ini", -1, true, 0644},
    };
    fs::create_directories(save);
    std::vector<fs::path> own = {save};
    for (const auto& c : cases) {
        if (c.mode < 0) continue;
        Put(save / c.name, "old");
        own.push_back(save / c.name);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode >= 0) fs::permissions(save / c.name, fs::perms(c.mode));
        const int written = Unprivileged_Run(own, [&] {
            return (LoadSave_WriteFile(c.name, (const uint8_t*)"new", 3) ? 1 : 0) +
                   (_WriteFile((save / c.name).c_str(), (const uint8_t*)"new", 3) ? 2 : 0);
        });
        EXPECT_EQ(written, c.written ? 3 : 0);
        EXPECT_EQ(int(fs::status(save / c.name).permissions() & fs::perms::mask), c.after);
        fs::permissions(save / c.name, fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(Read(save / c.name), c.written ? "new" : "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()), 6) << "no file left beside";
}
