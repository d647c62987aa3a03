// The bytes the debugger link reads from a debugger under libFuzzer. Seeds: corpus/debugger.
// Run: warpline_fuzz_debugger corpus/debugger
#include "fuzz/DebuggerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Fuzz_DebuggerSetUp();
    if (!ready || !Fuzz_DebuggerRead(data, size)) __builtin_trap(); // the game held or the link locked
    return 0;
}
