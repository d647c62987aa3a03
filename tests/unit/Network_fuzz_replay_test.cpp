// Replays the corpora of the network and debugger-link fuzz targets: every input is read from a
// real peer without a fault (the sanitizers watch), and each time the peer is let go again.
#include "fuzz/DebuggerFuzz.h"
#include "fuzz/NetworkFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
int Replay(const char* corpus, bool (*read)(const uint8_t*, size_t)) {
    int files = 0;
    for (const auto& e :
         fs::directory_iterator(fs::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus" / corpus)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(e.path().string());
        EXPECT_TRUE(read((const uint8_t*)bytes.data(), bytes.size()));
        ++files;
    }
    return files;
}
} // namespace

TEST(NetworkFuzzCorpus, EveryInputIsReadAndThePeerLetGo) {
    ASSERT_TRUE(Fuzz_NetworkSetUp());
    EXPECT_GT(Replay("network", Fuzz_NetworkRead), 0);
    Fuzz_NetworkTearDown();
}

TEST(DebuggerFuzzCorpus, EveryInputIsReadAndTheGameRunsOn) {
    ASSERT_TRUE(Fuzz_DebuggerSetUp());
    EXPECT_GT(Replay("debugger", Fuzz_DebuggerRead), 0);
    Fuzz_DebuggerTearDown();
}
