// Replays the game-save fuzzer's corpus: each input loads or is refused without a fault, and
// the game it was loaded into is released whole (the sanitizers watch).
#include "fuzz/SaveFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(SaveFuzzCorpus, EveryInputLoadsOrIsRefused) {
    int files = 0;
    const fs::path dir = fs::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus/save";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        Fuzz_LoadSave((const uint8_t*)bytes.data(), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
