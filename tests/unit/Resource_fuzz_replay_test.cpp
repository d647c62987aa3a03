// Replays the resource fuzzer's corpus and the test games through the loader: each must
// load or be refused without a fault (the sanitizers watch).
#include "fuzz/ResourceFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(ResourceFuzzCorpus, EveryInputLoadsOrIsRefused) {
    int files = 0;
    const fs::path corpus = fs::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus/resource";
    for (const fs::path& dir : {corpus, fs::path(WARPLINE_TEST_GAMES)}) {
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (dir != corpus && ext != ".kxr" && ext != ".kxdebug")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            SCOPED_TRACE(e.path().string());
            Fuzz_LoadResource((const uint8_t*)bytes.data(), bytes.size());
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}
