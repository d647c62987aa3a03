// The 3-D model reader under libFuzzer. Seeds: corpus/model. Run: warpline_fuzz_model corpus/model
#include "fuzz/ModelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_ModelLoad(data, size);
    return 0;
}
