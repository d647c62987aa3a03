// A level file of the real game under libFuzzer. Seeds: corpus/level. Run: warpline_fuzz_level corpus/level
#include "fuzz/LevelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    levelfuzz::Level(data, size);
    return 0;
}
