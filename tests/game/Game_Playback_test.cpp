// A run recorded by hand in a real window (the program started with "-record", driven by
// xdotool): two blocks placed in the editor on the start room's floor, Enter, then the right key
// held and a jump over the new blocks to the exit. Played back here, the player takes the same
// path, step by step, that is kept beside the recording.
#include "Game_Harness.h"
#include "Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
const std::filesystem::path kLevels = std::filesystem::path(WARPLINE_SOURCE_DIR) / "tests" / "game" / "levels";
constexpr size_t kFrame = 2939;

// Whether the level was won at some step of the playback.
bool g_won = false;

// Each step: "x y" of the player, "-" while there is none.
std::vector<std::string> PlayBack(const std::filesystem::path& recording, size_t steps, Game& game) {
    std::vector<std::string> path;
    game.switches = {"-playback", recording.string()};
    if (!game.Start()) return path;
    for (size_t i = 0; i < steps; ++i) {
        game.Step();
        if (game.Global("victory").real == 1) g_won = true;
        auto players = game.Instances("obj_player");
        std::ostringstream line;
        if (players.empty())
            line << "-";
        else
            line << game.Var(players[0], "x").real << " " << game.Var(players[0], "y").real;
        path.push_back(line.str());
    }
    return path;
}
} // namespace

TEST(RecordedRun, AHandRecordedRunPlaysBackOnTheSamePath) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const std::filesystem::path recording =
        std::filesystem::temp_directory_path() / ("warpline-first-run-" + std::to_string(::getpid()) + ".rec");
    Shell("gzip -dc '" + (kLevels / "first_run.rec.gz").string() + "' > '" + recording.string() + "'");
    const size_t steps = std::filesystem::file_size(recording) / kFrame;
    ASSERT_GT(steps, 0u);
    ASSERT_EQ(std::filesystem::file_size(recording) % kFrame, 0u);

    Game game;
    std::vector<std::string> path = PlayBack(recording, steps, game);
    std::filesystem::remove(recording);
    ASSERT_EQ(path.size(), steps) << "no X display";

    const std::filesystem::path kept = kLevels / "first_run.path";
    if (const char* update = std::getenv("WARPLINE_UPDATE_REFERENCES"); update && *update == '1') {
        std::ofstream out(kept);
        for (const std::string& line : path) out << line << "\n";
    }
    std::ifstream in(kept);
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) expected.push_back(line);
    ASSERT_EQ(expected.size(), steps);
    for (size_t i = 0; i < steps; ++i) ASSERT_EQ(path[i], expected[i]) << "step " << i + 1;

    // The run's own story: the two blocks placed on the floor, and the exit reached over them.
    EXPECT_EQ(game.Instances("obj_block").size(), 27u);
    // (A key let go after the win's pause takes the game back to the editor.)
    EXPECT_TRUE(g_won);
}
