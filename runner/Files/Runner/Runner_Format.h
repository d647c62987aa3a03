// Runner_Format: facts of the resource file's layout shared by the loader and kxrbuild, so the
// reader and the writer cannot drift apart. Header-only: kxrbuild does not link the runner.
#pragma once
#include <cstdint>

// Where the room order's count lies in the header record of a format version.
inline uint32_t Runner_RoomOrderPosition(int32_t format) {
    if (format < 8) return 36;
    switch (format) {
    case 10: return 104;
    case 11: return 112;
    case 12: return 120;
    case 13: return 124;
    default: return 100;
    }
}
