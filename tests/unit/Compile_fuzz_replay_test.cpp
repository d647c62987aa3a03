// Replays the compiler fuzzer's corpus: each text compiles or is refused with a compile
// error, without a fault (the sanitizers watch).
#include "fuzz/CompileFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(CompileFuzzCorpus, EveryTextCompilesOrIsRefused) {
    int files = 0;
    const fs::path corpus = fs::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus/compile";
    ASSERT_TRUE(fs::is_directory(corpus));
    Fuzz_CompileSetUp();
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        Fuzz_Compile((const uint8_t*)bytes.data(), bytes.size());
        ++files;
    }
    Fuzz_CompileTearDown();
    EXPECT_GT(files, 0);
}
