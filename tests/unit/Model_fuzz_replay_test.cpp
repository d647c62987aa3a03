// Replays the corpus of the model fuzz target: each input loads, draws, saves and loads again
// without a fault (the sanitizers watch).
#include "fuzz/ModelFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(ModelFuzzCorpus, EveryInputLoadsDrawsAndWritesBack) {
    int files = 0;
    const std::filesystem::path dir = std::filesystem::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus/model";
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        Fuzz_ModelLoad(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
