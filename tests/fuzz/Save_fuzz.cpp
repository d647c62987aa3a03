// The game-save loader under libFuzzer. Seeds: corpus/save. Run: warpline_fuzz_save corpus/save
#include "fuzz/SaveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_LoadSave(data, size);
    return 0;
}
