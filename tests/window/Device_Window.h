// The game window with a graphics device on it, for the tests that draw: software GL, the event
// pump started, a borderless window of the given size at (40, 40). False without an X display
// or when the device cannot be made.
#pragma once
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Linux/IO_WindowM.h"

#include <cstdlib>
#include <vector>

inline bool Test_OpenDeviceWindow(const char* title, int width, int height) {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (!std::getenv("DISPLAY")) return false;
    host::EventPump_Start();
    host::RegisterClassEx("KXDrellwickKX", Window_Proc);
    host::HWND w = host::CreateWindowEx("KXDrellwickKX", title, host::WS_POPUP, 40, 40, width, height);
    if (!w || host::EventPump_IsHeadless()) return false;
    Window_State.handle = w;
    return GR_D3D_Init(w, width, height, 0) && Graphics_HasDevice();
}

// Normal blending, no filtering, the default drawing colour: the state each pixel test starts from.
inline void Test_PlainDrawingState() {
    Graphics_SetBlendMode(0);
    Graphics_SetInterpolation(false);
    Graphics_ResetColour();
}

// A 4x4 texture of opaque texels, texel (i, j) in colour(i, j): the suites' texture pattern.
inline int32_t Test_PatternTexture(uint32_t (*colour)(int, int)) {
    std::vector<uint32_t> t;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) t.push_back(0xFF000000u | colour(i, j));
    return Texture_CreateFromPixels(4, 4, t.data(), 64);
}

// The device, its textures and the event pump let go (after the suite's own resources).
inline void Test_CloseDeviceWindow() {
    Texture_Shutdown();
    Graphics_Shutdown();
    host::EventPump_Stop();
}
