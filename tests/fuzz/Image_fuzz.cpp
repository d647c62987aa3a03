// The image decoders under libFuzzer. Seeds: corpus/image. Run: warpline_fuzz_image corpus/image
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_DecodeImage(data, size);
    return 0;
}
