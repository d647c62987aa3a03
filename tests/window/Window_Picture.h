// The window tests' read-back: the back buffer's pixels after a frame, and one frame drawn into
// a cleared window.
#pragma once
#include "Files/Graphics/Graphics_Frame.h"
#include "Reference_Picture.h"
#include "d3d9/testing.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

inline Picture BackBuffer() {
    Picture p;
    host::d3d9::testing::ReadBackBuffer(p.bgra, p.w, p.h);
    return p;
}

// One frame of a w x h window cleared to black with draw() in it; the pixels afterwards.
inline Picture DrawFrame(int w, int h, const std::function<void()>& draw) {
    Graphics_BeginFrame();
    Graphics_SetViewport(0, 0, w, h);
    Graphics_SetViewProjection(0, 0, float(w), float(h), 0);
    Graphics_Clear(0xFF000000, 1);
    draw();
    Graphics_EndFrame(true);
    return BackBuffer();
}
