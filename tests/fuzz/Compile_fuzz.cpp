// The script compiler under libFuzzer. Seeds: corpus/compile. Run:
// warpline_fuzz_compile corpus/compile
#include "fuzz/CompileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Fuzz_CompileSetUp(), true);
    (void)ready;
    Fuzz_Compile(data, size);
    return 0;
}
