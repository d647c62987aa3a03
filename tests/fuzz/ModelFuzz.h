// ModelFuzz: outside text through the 3-D model reader, as the fuzz target and the corpus replay
// run it: loaded, drawn through the recorder (no device needed), written and loaded again; a
// second round trip must give the same text.
#pragma once
#include "Files/Graphics/Graphics_3D_Model.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline void Fuzz_ModelLoad(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return;
    CModel3D model;
    model.LoadText(reinterpret_cast<const char*>(data), int32_t(size));
    model.Draw(0, 0, 0, -1);
    const std::string first = model.Text();
    CModel3D again;
    if (!again.LoadText(first.data(), int32_t(first.size())) || again.CommandCount() != model.CommandCount())
        __builtin_trap();
    const std::string second = again.Text();
    CModel3D third;
    third.LoadText(second.data(), int32_t(second.size()));
    if (third.Text() != second) __builtin_trap();
}
