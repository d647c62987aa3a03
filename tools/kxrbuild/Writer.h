// Writer: turns a manifest into the bytes of a resource file (the FORM container and its
// chunks), resolving names of objects, rooms, code entries and native functions.
#pragma once
#include "Manifest.h"

#include <cstdint>
#include <vector>

namespace kxr {

bool WriteResourceFile(const Manifest& manifest, std::vector<uint8_t>& out);

} // namespace kxr
