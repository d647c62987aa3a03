// Surfaces and screen grabs at the game's size (an 800 x 608 picture): a frame that does what the
// game does with its two full-room surfaces (each bound, cleared, reset and drawn onto the
// picture), and the grabs: reading the whole picture back, and screen_save (read-back, PNG
// encoding and the crash-safe write into the save folder). Each frame or grab waits for GL to
// finish; the figures are medians.
// Runs on the display in DISPLAY (scripts/bench starts Xvfb when there is none).
#include "Bench_Paired.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_ScreenGrab.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Files/Runner/Runner_Load.h"
#include "Linux/DrellwickM.h"
#include "Linux/IO_WindowM.h"
#include "Platform/MemoryManager.h"
#include "d3d9/testing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dt = host::d3d9::testing;

namespace {
constexpr int Width = 800, Height = 608, Runs = 60;

double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs + 3; ++i) {
        double t = bench::NowMs();
        work();
        dt::Finish();
        if (i >= 3) times.push_back(bench::NowMs() - t);
    }
    return bench::Median(times);
}
} // namespace

int main() {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "warpline-bench-surface";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    Runner_Header.gameName = "Bench";
    Runner_ResetFolderCache();
    if (!std::getenv("DISPLAY") || !host::EventPump_Start()) {
        std::printf("no GL display: nothing measured\n");
        return 0;
    }
    host::RegisterClassEx("KXDrellwickKX", Window_Proc);
    host::HWND window = host::CreateWindowEx("KXDrellwickKX", "Surfaces", host::WS_POPUP, 0, 0, Width, Height);
    if (!window || !GR_D3D_Init(window, Width, Height, 0) || !Graphics_HasDevice()) {
        std::printf("no device: nothing measured\n");
        return 1;
    }
    Graphics_SetScreenSize(Width, Height);
    const int32_t blood = Surface_Create(Width, Height), light = Surface_Create(Width * 2, Height * 2);

    const double surfaceFrame = MedianMs(Runs, [&] {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, Width, Height);
        Graphics_SetViewProjection(0, 0, Width, Height, 0);
        Graphics_Clear(0xFF000000, 1);
        for (int32_t s : {blood, light}) {
            Surface_SetTarget(0, s);
            Graphics_Clear(0x80000000, 1);
            Surface_ResetTarget();
        }
        Surface_Draw(blood, 0, 0);
        Surface_Draw(light, -Width / 2.0f, -Height / 2.0f);
        Graphics_EndFrame(true);
    });
    const double plainFrame = MedianMs(Runs, [&] {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, Width, Height);
        Graphics_SetViewProjection(0, 0, Width, Height, 0);
        Graphics_Clear(0xFF000000, 1);
        Graphics_EndFrame(true);
    });
    const double readBack = MedianMs(Runs, [] { MemoryManager_Free(Graphics_ReadScreen(Width, Height, 0, 0, Width, Height)); });
    const double save = MedianMs(Runs / 3, [] {
        ScriptValue result{}, name{};
        name.kind = VALUE_STRING;
        name.str = const_cast<char*>("shot.png");
        F_ScreenSave(&result, nullptr, nullptr, 1, &name);
    });
    const bool written = std::filesystem::exists(std::filesystem::path(GetSaveDirectory()) / "shot.png");

    std::printf("%-58s %10s\n", "800 x 608 picture, llvmpipe", "ms");
    std::printf("%-58s %10.3f\n", "frame: clear and present", plainFrame);
    std::printf("%-58s %10.3f\n", "frame: two surfaces bound, cleared, reset and drawn", surfaceFrame);
    std::printf("%-58s %10.3f\n", "read the whole picture back", readBack);
    std::printf("%-58s %10.3f%s\n", "screen_save (read-back, PNG, write)", save, written ? "" : "  (no file!)");

    Surface_FreeAll();
    Texture_Shutdown();
    Graphics_Shutdown();
    host::EventPump_Stop();
    std::filesystem::remove_all(data);
    return 0;
}
