// LoadSave: where the game's bundle files (those it ships beside the program) are found.
#pragma once
#include <cstdint>

// A bundle-area file name made absolute against the current folder (an absolute name stays),
// written to out (outSize bytes, cut to fit); out.
char* LoadSave_MapToBundle(char* out, int32_t outSize, const char* name);
// The name maps to a regular file that can be opened for reading.
bool LoadSave_BundleFileExists(const char* name);
