// The highscore table: its insertion rule, the changed flag, and "hiscore.dat" written and
// read back, with damaged files leaving the table alone.
#include "Files/IO/Run_Score.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
struct Highscores : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("warpline-score-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        Highscore_Init();
        HighscoreSave((dir / "reset.dat").c_str()); // clears the changed flag
    }
    void TearDown() override {
        Highscore_Free();
        std::filesystem::remove_all(dir);
    }
    std::string File(const char* name) { return (dir / name).string(); }
    void Write(const char* name, const std::string& bytes) {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    std::string Read(const char* name) {
        std::ifstream in(File(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    static std::string Name(int32_t position) {
        const char* n = HighscoreName(position);
        return n ? n : "(null)";
    }
};

TEST_F(Highscores, PlaceholdersAndTheInsertionRule) {
    EXPECT_EQ(HighscoreValue(1), 0);
    EXPECT_EQ(Name(1), "<nobody>");
    HighscoreAdd("zero", 0); // not above any placeholder
    EXPECT_FALSE(Highscore_Changed());
    HighscoreAdd("first", 100);
    HighscoreAdd("low", 50);
    HighscoreAdd("second", 100);
    EXPECT_TRUE(Highscore_Changed());
    EXPECT_EQ(Name(1), "first");
    EXPECT_EQ(Name(2), "second");
    EXPECT_EQ(Name(3), "low");
    EXPECT_EQ(HighscoreValue(3), 50);
    for (int i = 1; i <= 11; ++i) HighscoreAdd(("r" + std::to_string(i)).c_str(), 1000 + i);
    EXPECT_EQ(Name(1), "r11");
    EXPECT_EQ(Name(10), "r2"); // the first of the eleven fell off
    EXPECT_EQ(HighscoreValue(0), 0);
    EXPECT_EQ(HighscoreName(11), nullptr);
    HighscoreClear();
    EXPECT_TRUE(Highscore_Changed()); // clearing leaves the flag alone
}

TEST_F(Highscores, SaveAndLoadRoundTrip) {
    HighscoreAdd("ten", 10);      // a 0x0A byte in the file
    HighscoreAdd(nullptr, 7);     // no name: written as length 0, score 0
    HighscoreSet(4, "", 33);      // empty name: its own score, read back without a name
    ASSERT_TRUE(HighscoreSave(File("hiscore.dat").c_str()));
    EXPECT_FALSE(Highscore_Changed());
    EXPECT_FALSE(std::filesystem::exists(File("hiscore.dat.tmp")));
    std::string bytes = Read("hiscore.dat");
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    EXPECT_EQ(uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8, int(bytes.size()));

    Highscore_Init();
    ASSERT_TRUE(HighscoreLoad(File("hiscore.dat").c_str()));
    EXPECT_EQ(Name(1), "ten");
    EXPECT_EQ(HighscoreValue(1), 10);
    EXPECT_EQ(Name(2), "(null)");
    EXPECT_EQ(HighscoreValue(2), 0);
    EXPECT_EQ(Name(4), "(null)");
    EXPECT_EQ(HighscoreValue(4), 33);
    EXPECT_EQ(Name(5), "<nobody>");
}

TEST_F(Highscores, DamagedFilesLeaveTheTable) {
    HighscoreAdd("kept", 5);
    ASSERT_TRUE(HighscoreSave(File("good.dat").c_str()));
    std::string good = Read("good.dat");
    std::string longName = good;
    longName[8] = char(0x01), longName[9] = char(0x01); // first name length 257
    std::string tooLong = good;
    tooLong[4] = char(tooLong[4] + 1); // says one byte more than it has
    const std::pair<const char*, std::string> files[] = {
        {"empty.dat", ""},
        {"foreign.dat", "HISX" + good.substr(4)},
        {"short.dat", tooLong},
        {"cut.dat", good.substr(0, good.size() - 3)},
        {"name.dat", longName},
    };
    HighscoreAdd("current", 1);
    for (const auto& [name, bytes] : files) {
        Write(name, bytes);
        EXPECT_FALSE(HighscoreLoad(File(name).c_str())) << name;
        EXPECT_EQ(Name(1), "kept") << name;
        EXPECT_EQ(Name(2), "current") << name;
        EXPECT_FALSE(Highscore_Changed()) << name;
    }
    EXPECT_FALSE(HighscoreLoad(File("missing.dat").c_str()));
    EXPECT_FALSE(HighscoreSave((dir / "no-such-folder" / "x.dat").c_str()));
}
} // namespace
