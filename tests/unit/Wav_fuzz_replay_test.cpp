// Replays the WAV fuzzer's corpus: every file is read or refused without a fault (the
// sanitizers watch).
#include "fuzz/WavFuzz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

TEST(WavFuzzCorpus, EveryFileIsReadOrRefused) {
    int files = 0;
    const fs::path corpus = fs::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus/wav";
    ASSERT_TRUE(fs::is_directory(corpus));
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        // Through a block of exactly the file's size, so a read past it shows.
        std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
        std::memcpy(block.get(), bytes.data(), bytes.size());
        Fuzz_ReadWav(block.get(), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
