// Replays the corpora of the json_decode and text-form fuzz targets: each input is decoded
// or read (or refused) without a fault, and leaves nothing behind (the sanitizers watch).
#include "fuzz/DSFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
int Replay(const char* corpus, void (*run)(const uint8_t*, size_t)) {
    int files = 0;
    const fs::path dir = fs::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus" / corpus;
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        run((const uint8_t*)bytes.data(), bytes.size());
        ++files;
    }
    return files;
}
} // namespace

TEST(DSFuzzCorpus, JsonDecodeOfEveryInput) {
    DS_FreeAll();
    EXPECT_GT(Replay("json", Fuzz_JsonDecode), 0);
    EXPECT_EQ(DS_Maps.count, 0);
}

TEST(DSFuzzCorpus, EveryTextFormReadsEveryInput) {
    EXPECT_GT(Replay("ds_text", Fuzz_ReadTextForms), 0);
}
