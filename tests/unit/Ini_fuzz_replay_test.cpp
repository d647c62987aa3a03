// Replays the corpus of the INI fuzz target: each input is read, changed and written again
// without a fault (the sanitizers watch).
#include "fuzz/IniFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(IniFuzzCorpus, EveryInputParsesAndWritesBack) {
    int files = 0;
    const std::filesystem::path dir = std::filesystem::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus/ini";
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        Fuzz_IniParse((const uint8_t*)bytes.data(), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
