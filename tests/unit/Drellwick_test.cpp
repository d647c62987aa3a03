// The command line: tokens, switches, the '@' file mover, and what shut-down frees.
#include "Test_Helpers.h"
#include "World_Test.h"
#include "Drellwick/Drellwick.h"
#include "Files/Option/Option_Main.h"
#include "Files/Language/Code_VMLocals.h"
#include "Files/Path/Path_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Linux/DrellwickM.h"
#include "Files/Runner/Runner_Load.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Each NextToken call returns the position after the token it read and leaves its text in the
// global CommandLine_Token. The text is copied at once, since the next call overwrites it. A call
// that only skips trailing blanks still pushes one empty token.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    int pos = 0;
    while (pos < (int)line.size()) {
        pos = CommandLine_NextToken(pos, line.c_str());
        out.push_back(CommandLine_Token);
    }
    return out;
}

// After each test an empty line is parsed, which resets Runner_Switches to its defaults, and the
// game path is cleared, so switches and path never carry into the next test.
struct FreshSwitches : ::testing::Test {
    void SetUp() override { Runner_SetGamePath(nullptr); }
    void TearDown() override {
        ParseCommandLine("");
        Runner_SetGamePath(nullptr);
    }
};
} // namespace

// Quotes group blanks into a token and are removed, even mid-word ("a\"b c\"d" gives "ab cd"). An
// empty pair gives an empty token, and an unmatched quote takes the rest of the line.
TEST(CommandLine, Tokens) {
    struct Case {
        std::string line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"prog -game a.kxr", {"prog", "-game", "a.kxr"}},
        {"  prog\t-trace  ", {"prog", "-trace", ""}}, // trailing blanks read as one empty token
        {"prog -record \"my file.rec\" -trace", {"prog", "-record", "my file.rec", "-trace"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog -output \"unmatched rest of line", {"prog", "-output", "unmatched rest of line"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog caf\xc3\xa9", {"prog", "caf\xc3\xa9"}}, // bytes above 127 belong to the token
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;

    // Nothing to read: the token is emptied and the position stays.
    EXPECT_EQ(CommandLine_NextToken(3, "abc"), 3);
    EXPECT_STREQ(CommandLine_Token, "");
    EXPECT_EQ(CommandLine_NextToken(0, nullptr), 0);
}

// The 5000-character word is cut to 4095 characters. Its remaining characters do not become a
// token of their own, since exactly three tokens come back and the third is "-trace".
TEST(CommandLine, LongTokenIsCutNotOverflowed) {
    std::string line = "prog " + std::string(5000, 'x') + " -trace";
    std::vector<std::string> t = Tokens(line);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1], std::string(4095, 'x'));
    EXPECT_EQ(t[2], "-trace");
}

// Arguments holding a blank, or empty, are quoted, so tokenising the joined line gives back the
// original argv element for element.
TEST(CommandLine, FromArgvKeepsArgumentsWhole) {
    char a0[] = "/usr/bin/warpline", a1[] = "-game", a2[] = "my game.kxr", a3[] = "";
    char* argv[] = {a0, a1, a2, a3};
    std::string line = CommandLine_FromArgv(4, argv);
    EXPECT_EQ(line, "/usr/bin/warpline -game \"my game.kxr\" \"\"");
    EXPECT_EQ(Tokens(line), (std::vector<std::string>{"/usr/bin/warpline", "-game", "my game.kxr", ""}));
}

// -noerrors clears showErrors, -oldexec clears newExecutionEngine, and -ext sets
// extensionCallsDisabled. Each of -record, -output and -debugoutput takes the next token as its
// file. -unknown is passed over without disturbing the rest.
TEST_F(FreshSwitches, SwitchTable) {
    ParseCommandLine("prog -trace -ext -noerrors -oldexec -noaudio -inawindow -steam -record r.rec "
                     "-output o.txt -debugoutput d.txt -unknown");
    const RunnerSwitches& s = Runner_Switches;
    EXPECT_TRUE(s.trace);
    EXPECT_TRUE(s.extensionCallsDisabled);
    EXPECT_FALSE(s.showErrors);
    EXPECT_FALSE(s.newExecutionEngine);
    EXPECT_TRUE(s.audioDisabled);
    EXPECT_TRUE(s.forceWindowed);
    EXPECT_TRUE(s.steam);
    EXPECT_TRUE(s.record);
    EXPECT_FALSE(s.playback);
    EXPECT_STREQ(s.recordFile, "r.rec");
    EXPECT_STREQ(s.outputFile, "o.txt");
    EXPECT_STREQ(s.debugOutputFile, "d.txt");
    EXPECT_FALSE(s.debugMode);

    // A new parse starts from the defaults.
    ParseCommandLine("prog -playback p.rec");
    EXPECT_FALSE(Runner_Switches.trace);
    EXPECT_TRUE(Runner_Switches.showErrors);
    EXPECT_TRUE(Runner_Switches.playback);
    EXPECT_FALSE(Runner_Switches.record);
    EXPECT_STREQ(Runner_Switches.recordFile, "p.rec");
}

// The first -game wins. -debug counts only when it comes before -game, which also sets
// debugOverlayFlags to 2. When a data.kxr was known before parsing, that path stays and debug
// stays off.
TEST_F(FreshSwitches, GameAndDebugOrder) {
    struct Case {
        const char* line;
        const char* knownPath; // a data.kxr found before parsing
        const char* game;
        bool debug;
    } cases[] = {
        {"prog -game a.kxr -game b.kxr", nullptr, "a.kxr", false},
        {"prog -debug -game a.kxr", nullptr, "a.kxr", true},
        {"prog -game a.kxr -debug", nullptr, "a.kxr", false},
        {"prog -debug -game a.kxr", "/opt/w/data.kxr", "/opt/w/data.kxr", false},
    };
    for (const Case& c : cases) {
        Runner_SetGamePath(c.knownPath);
        ParseCommandLine(c.line);
        EXPECT_STREQ(Runner_GamePath, c.game) << c.line;
        EXPECT_EQ(Runner_Switches.debugMode, c.debug) << c.line;
        EXPECT_EQ(Runner_Switches.debugOverlayFlags, c.debug ? 2 : 0) << c.line;
        Runner_SetGamePath(nullptr);
    }
}

// snprintf writes at most sizeof - 1 characters. Inputs of 8191, 8192 and 8193 all come back as
// 8191 characters, so the buffer holds exactly 8192 bytes: 8191 characters and the terminator.
TEST_F(FreshSwitches, CommandLineBufferKeeps8191Characters) {
    for (int length : {8191, 8192, 8193}) {
        std::string arg(length - 5, 'a'); // "prog " + arg
        char p[] = "prog";
        char* argv[] = {p, arg.data()};
        std::string line = CommandLine_FromArgv(2, argv);
        ASSERT_EQ((int)line.size(), length);
        std::snprintf(CommandLine_Buffer, sizeof CommandLine_Buffer, "%s", line.c_str());
        EXPECT_EQ((int)std::string(CommandLine_Buffer).size(), 8191) << length;
    }
}

// Backslashes become slashes and the trailing separator is kept; a bare file name gives "/".
TEST(Folders, GameDirectory) {
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {
        {"/opt/warpline/game.kxr", "/opt/warpline/"},
        {"games\\level.kxr", "games/"},
        {"plain.kxr", "/"},
    };
    for (const Case& c : cases) {
        Runner_SetGamePath(c.path);
        EXPECT_STREQ(GetGameDirectory(), c.dir) << c.path;
    }
    Runner_SetGamePath(nullptr);
}

// The folder is XDG_DATA_HOME plus the game name and "/". A name that would climb out ("..",
// "../../etc") or a null name falls back to "Warpline". Each case resets the folder cache first
// and checks that the folder now exists.
TEST(Folders, SaveDirectoryIsOneComponentUnderXdgData) {
    TestFolder folder("warpline-save");
    const fs::path& base = folder.path;
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    struct Case {
        const char* name;
        const char* folder;
    } cases[] = {{"Warpline Test", "Warpline Test"}, {"../../etc", "Warpline"}, {"..", "Warpline"}, {nullptr, "Warpline"}};
    for (const Case& c : cases) {
        Runner_Header.gameName = c.name;
        Runner_ResetFolderCache();
        const char* dir = GetSaveDirectory();
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(std::string(dir), (base / c.folder).string() + "/");
        EXPECT_TRUE(fs::is_directory(dir));
    }
    Runner_Header.gameName = nullptr;
    Runner_ResetFolderCache();
    ::unsetenv("XDG_DATA_HOME");
}

TEST(AtFileMover, MovesPlainFilesAndLeavesTheRest) {
    TestFolder folder("warpline-at");
    const fs::path& dir = folder.path;
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    write("a@b@c.txt", "payload");
    write("top@file.bin", "x");
    write(".hidden@x", "h");
    write("readonly@x", "r");
    ::chmod((dir / "readonly@x").c_str(), 0444);
    write("..@..@escape", "e");
    write("@lead", "l");
    write("trail@", "t");
    write("dot@.@x", "d");
    write("target.txt", "t");
    fs::create_symlink(dir / "target.txt", dir / "link@x");
    fs::create_directories(dir / "outside");
    // "sym" leads outside, so moving sym@y would write outside/y through the link, which the test
    // checks against.
    fs::create_directory_symlink(dir / "outside", dir / "sym");
    write("sym@y", "s");
    write("exists@z", "new");
    fs::create_directories(dir / "exists");
    std::ofstream(dir / "exists" / "z") << "old";

    Runner_MoveAtFiles(dir.c_str());

    std::ifstream moved(dir / "a" / "b" / "c.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(moved)), {});
    EXPECT_EQ(bytes, "payload");
    EXPECT_FALSE(fs::exists(dir / "a@b@c.txt"));
    EXPECT_TRUE(fs::exists(dir / "top" / "file.bin"));
    for (const char* stays : {".hidden@x", "readonly@x", "..@..@escape", "@lead", "trail@", "dot@.@x", "sym@y", "exists@z"})
        EXPECT_TRUE(fs::exists(dir / stays)) << stays;
    EXPECT_TRUE(fs::is_symlink(dir / "link@x"));
    EXPECT_FALSE(fs::exists(dir / "outside" / "y"));
    // The existing exists/z keeps its old bytes and exists@z stays beside it.
    std::ifstream old(dir / "exists" / "z");
    std::string kept((std::istreambuf_iterator<char>(old)), {});
    EXPECT_EQ(kept, "old");
    // The mode is given back so TestFolder can delete the file during cleanup.
    fs::permissions(dir / "readonly@x", fs::perms::owner_all);
}

// Shut-down gives back what the game's resources took, the path and time line registries
// and the locals pool among them: nothing more is held than before the game was loaded.
TEST_F(WorldTest, FreeAllReleasesEveryResourceOfTheGame) {
    const std::filesystem::path games = WARPLINE_TEST_GAMES;
    // A game without paths or time lines first: what a first load keeps for good is kept.
    ASSERT_TRUE(Load(games / "minimal.kxr")) << Trace();
    Runner_FreeAll();
    const int64_t before = MemoryManager_Total();
    TestWorld_IdleNatives(8); // the game names native functions 0 to 7
    ASSERT_TRUE(Load(games / "resources.kxr")) << Trace();
    ASSERT_GT(Path_Count(), 0);
    ASSERT_GT(TimeLine_Count(), 0);
    // Opening and closing three locals makes the locals pool allocate, so Runner_FreeAll must
    // return that memory too.
    VM_CloseLocals(VM_OpenLocals(3), 3);
    Runner_FreeAll();
    EXPECT_EQ(Path_Count(), 0);
    EXPECT_EQ(TimeLine_Count(), 0);
    // The total must return exactly to the baseline taken after the first load was freed.
    EXPECT_EQ(MemoryManager_Total(), before);
}

