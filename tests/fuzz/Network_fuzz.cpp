// The bytes a script's server reads from a peer under libFuzzer. Seeds: corpus/network. Run:
// warpline_fuzz_network corpus/network
#include "fuzz/NetworkFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Fuzz_NetworkSetUp();
    if (!ready || !Fuzz_NetworkRead(data, size)) __builtin_trap(); // a peer the server never let go
    return 0;
}
