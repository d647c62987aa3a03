// A playlist file of the real game under libFuzzer. Seeds: corpus/playlist.
// Run: warpline_fuzz_playlist corpus/playlist
#include "fuzz/LevelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    levelfuzz::Playlist(data, size);
    return 0;
}
