// Replays the corpora of the level-file and playlist-file fuzz targets: each input runs in the
// headless game as the target runs it, without a fault (the sanitizers watch) and without the
// game ending.
#include "fuzz/LevelFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
void Replay(const char* corpus, void (*run)(const uint8_t*, size_t)) {
    ASSERT_TRUE(levelfuzz::Start());
    int files = 0;
    const std::filesystem::path dir = std::filesystem::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus" / corpus;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        run((const uint8_t*)bytes.data(), bytes.size());
        EXPECT_TRUE(RunGlobal.running);
        ++files;
    }
    EXPECT_GT(files, 0);
    levelfuzz::Stop();
}
} // namespace

TEST(LevelFuzzCorpus, EveryLevelLoadsAndRuns) {
    Replay("level", levelfuzz::Level);
}

TEST(LevelFuzzCorpus, EveryPlaylistOpensAndPlays) {
    Replay("playlist", levelfuzz::Playlist);
}
