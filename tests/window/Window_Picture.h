// The window tests' read-back: the back buffer's pixels after a frame, and one frame drawn into
// a cleared window.
#pragma once
#include "Files/Graphics/Graphics_Frame.h"
#include "d3d9/testing.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

struct Picture {
    std::vector<uint8_t> bgra;
    int w = 0, h = 0;
    // 0xRRGGBB; 0 outside the picture.
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        uint32_t c;
        std::memcpy(&c, bgra.data() + (size_t(y) * size_t(w) + size_t(x)) * 4, 4);
        return c & 0xFFFFFF;
    }
    bool operator==(const Picture& o) const { return w == o.w && h == o.h && bgra == o.bgra; }
};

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
