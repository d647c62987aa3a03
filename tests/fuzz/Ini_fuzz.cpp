// The INI reader under libFuzzer. Seeds: corpus/ini. Run: warpline_fuzz_ini corpus/ini
#include "fuzz/IniFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_IniParse(data, size);
    return 0;
}
