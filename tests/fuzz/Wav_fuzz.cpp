// The WAV reader under libFuzzer. Seeds: corpus/wav. Run: warpline_fuzz_wav corpus/wav
#include "fuzz/WavFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_ReadWav(data, size);
    return 0;
}
