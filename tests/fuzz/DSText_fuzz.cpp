// The data structures' _read text forms under libFuzzer. Seeds: corpus/ds_text.
// Run: warpline_fuzz_ds_text corpus/ds_text
#include "fuzz/DSFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_ReadTextForms(data, size);
    return 0;
}
