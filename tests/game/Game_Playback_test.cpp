// Runs recorded with "-record": by hand in a real window driven by xdotool, or through the harness
// with the input of each step set by the recording test. Played back here, the player takes the
// same path, step by step, that is kept beside each recording.
#include "Game_Harness.h"
#include "Game_Objects.h"
#include "Game_Play.h"
#include "Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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
        path.push_back(Game_PlayerAt(game));
    }
    return path;
}
// Plays back the recording levels/NAME.rec.gz and expects the path kept in levels/NAME.path
// (rewritten with WARPLINE_UPDATE_REFERENCES=1); false when it could not be played.
bool PlaysBackOnTheKeptPath(const std::string& name, Game& game) {
    const std::filesystem::path recording =
        std::filesystem::temp_directory_path() / ("warpline-" + name + "-" + std::to_string(::getpid()) + ".rec");
    Shell("gzip -dc '" + (kLevels / (name + ".rec.gz")).string() + "' > '" + recording.string() + "'");
    const size_t steps = std::filesystem::file_size(recording) / kFrame;
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(std::filesystem::file_size(recording) % kFrame, 0u);

    std::vector<std::string> path = PlayBack(recording, steps, game);
    std::filesystem::remove(recording);
    if (path.size() != steps || steps == 0) return false;

    Game_ExpectKeptPath(kLevels / (name + ".path"), path);
    return true;
}
} // namespace

// Two blocks placed in the editor on the start room's floor, Enter, then the right key held and a
// jump over the new blocks to the exit.
TEST(RecordedRun, AHandRecordedRunPlaysBackOnTheSamePath) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Game game;
    ASSERT_TRUE(PlaysBackOnTheKeptPath("first_run", game)) << "no X display";

    // The run's own story: the two blocks placed on the floor, and the exit reached over them.
    EXPECT_EQ(game.Instances("obj_block").size(), 27u);
    // (A key let go after the win's pause takes the game back to the editor.)
    EXPECT_TRUE(g_won);
}

// Recorded through the harness, each aim put on its room point through the view the camera had
// then: three blocks stacked into a wall in the editor, Enter, an orange portal shot onto the
// wall's side and a blue one onto the floor; the player walks onto the blue portal and is thrown
// back out of the orange one, walks back to the wall and jumps into the orange portal, out of the
// blue one, and after the cool-down falls back into it and out of the orange one again.
TEST(RecordedRun, AShotPortalPairPlaysBackOnTheSamePath) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Game game;
    ASSERT_TRUE(PlaysBackOnTheKeptPath("portal_run", game)) << "no X display";

    auto blue = game.Instances("obj_portal_blue"), orange = game.Instances("obj_portal_orange");
    ASSERT_EQ(blue.size(), 1u);
    ASSERT_EQ(orange.size(), 1u);
    EXPECT_EQ(game.Var(blue[0], "x").real, 112); // on the floor
    EXPECT_EQ(game.Var(blue[0], "y").real, 2400);
    EXPECT_EQ(game.Var(blue[0], "image_angle").real, 0);
    EXPECT_EQ(game.Var(orange[0], "x").real, 256); // on the middle block's left side
    EXPECT_EQ(game.Var(orange[0], "y").real, 2352);
    EXPECT_EQ(game.Var(orange[0], "image_angle").real, 90);
    auto players = game.Instances("obj_player");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(game.Var(players[0], "portal").real, OBJ_portal_orange);
}
