// The resource loader under libFuzzer. Seeds: the test games (build tree, tests/games) and
// corpus/resource. Run: warpline_fuzz_resource corpus/resource <build>/tests/games
#include "fuzz/ResourceFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_LoadResource(data, size);
    return 0;
}
