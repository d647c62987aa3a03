// json_decode under libFuzzer. Seeds: corpus/json. Run: warpline_fuzz_json corpus/json
#include "fuzz/DSFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_JsonDecode(data, size);
    return 0;
}
