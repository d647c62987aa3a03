// Replays the image fuzzer's corpus: every file is decoded or refused by each decoder without
// a fault, and nothing decoded is left behind (the sanitizers watch).
#include "fuzz/ImageFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(ImageFuzzCorpus, EveryFileDecodesOrIsRefused) {
    int files = 0;
    const fs::path corpus = fs::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus/image";
    ASSERT_TRUE(fs::is_directory(corpus));
    const int64_t before = MemoryManager_Total();
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        Fuzz_DecodeImage((const uint8_t*)bytes.data(), bytes.size());
        ++files;
    }
    EXPECT_EQ(MemoryManager_Total(), before);
    EXPECT_GT(files, 0);
}
