// Input: the per-step update with 0 and 20 held keys, while recording (a frame written and
// flushed each step) and while playing back (a frame read each step), the on-screen buttons' hit
// test at its largest, the gamepad poll with four pads in, and, on an X display, the latency
// from a key sent to the display to the step that sees it, in steps (must be 1).
#include "Files/Base/Runner_Block.h"
#include "Files/IO/IO_Gamepad.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Run/Run_Global.h"
#include "Linux/DrellwickM.h"
#include "Linux/IO_WindowM.h"

#include "Shell.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace host;

namespace {
void BM_InputUpdate(benchmark::State& state) {
    EventPump_SetHeadless(true);
    IO_Init();
    IO_Update();
    for (int k = 0; k < state.range(0); ++k) IO_KeyDown(65 + k, false);
    for (auto _ : state) {
        IO_Update();
        benchmark::DoNotOptimize(IO_State.keyHeld[65]);
    }
    IO_Clear();
}
BENCHMARK(BM_InputUpdate)->Arg(0)->Arg(20);

std::string RecordingFile() {
    return (std::filesystem::temp_directory_path() / ("bench-input-" + std::to_string(::getpid()) + ".rec")).string();
}

void BM_InputUpdateRecording(benchmark::State& state) {
    EventPump_SetHeadless(true);
    std::string file = RecordingFile();
    IO_SetRecording(true, false, file.c_str());
    IO_Init();
    IO_KeyDown('A', false);
    for (auto _ : state) {
        IO_Update();
        benchmark::DoNotOptimize(IO_State.keyHeld[65]);
    }
    IO_SetRecording(false, false, nullptr);
    IO_Shutdown();
    std::filesystem::remove(file);
}
BENCHMARK(BM_InputUpdateRecording);

// The file holds 10,000 steps; at its end it is opened again, untimed.
void BM_InputUpdatePlayback(benchmark::State& state) {
    EventPump_SetHeadless(true);
    std::string file = RecordingFile();
    IO_SetRecording(true, false, file.c_str());
    IO_Init();
    for (int i = 0; i < 10000; ++i) IO_Update();
    IO_SetRecording(false, true, file.c_str());
    IO_Init();
    int left = 10000;
    for (auto _ : state) {
        if (left-- == 0) {
            state.PauseTiming();
            IO_OpenRecording();
            left = 9999;
            state.ResumeTiming();
        }
        IO_Update();
        benchmark::DoNotOptimize(IO_State.keyHeld[65]);
    }
    IO_SetRecording(false, false, nullptr);
    IO_Shutdown();
    std::filesystem::remove(file);
}
BENCHMARK(BM_InputUpdatePlayback);

// keyboard_check(vk_anykey) with nothing held walks all 256 flags.
void BM_KeyboardCheckAnyKey(benchmark::State& state) {
    IO_Clear();
    for (auto _ : state) benchmark::DoNotOptimize(IO_KeyboardCheck(1));
}
BENCHMARK(BM_KeyboardCheckAnyKey);

// 128 buttons in use (the first 32 can go down) and 128 touch points, every one on a button.
void BM_VirtualButtons128x128(benchmark::State& state) {
    IO_ResetVirtualButtons();
    while (VirtualButton* b = IO_FindFreeVirtualButton()) {
        b->x = b->id * 4, b->y = 0, b->w = b->h = 4;
        b->right = b->x + 4, b->bottom = 4;
        b->key = 65 + b->id % 26;
        b->flags = VIRTUAL_BUTTON_IN_USE;
    }
    for (auto _ : state) {
        for (int p = 0; p < IO_TOUCH_POINT_COUNT; ++p) {
            IO_TouchPoints[p][0] = int32_t(0x80000000u);
            IO_TouchPoints[p][1] = p * 4 + 1;
            IO_TouchPoints[p][2] = 1;
        }
        IO_ApplyVirtualButtons();
        benchmark::DoNotOptimize(IO_State.keyPressed[65]);
    }
    IO_ResetVirtualButtons();
}
BENCHMARK(BM_VirtualButtons128x128);

// Four of SDL's virtual pads plugged in and connected: one step's poll (state, rumble).
void BM_GamepadPollFourPads(benchmark::State& state) {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    int plugged[4] = {-1, -1, -1, -1};
    for (int& id : plugged) {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = 6;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "Bench Pad";
        d.Rumble = [](void*, Uint16, Uint16) { return 0; };
        id = SDL_JoystickGetDeviceInstanceID(SDL_JoystickAttachVirtualEx(&d));
    }
    uint64_t bits = Runner_Header.optionBits;
    Runner_Header.optionBits = 4;
    Gamepad_Init();
    for (int i = 0; i < 4; ++i) Gamepad_Update();
    for (int i = 0; i < 4; ++i) Gamepad_Device(i)->SetVibration(0.5f, 0.25f);
    if (!Gamepad_Device(3)->Connected()) state.SkipWithError("the pads did not connect");
    for (auto _ : state) Gamepad_Update();
    Gamepad_Shutdown();
    Runner_Header.optionBits = bits;
    for (int id : plugged)
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
BENCHMARK(BM_GamepadPollFourPads);

// Steps until seen() holds, at most 10.
template <class Seen> int StepsUntil(Seen seen) {
    for (int n = 1; n <= 10; ++n) {
        PumpMessages();
        IO_Update();
        if (seen()) return n;
    }
    return 99;
}

void KeyLatency() {
    if (!std::getenv("DISPLAY")) {
        std::printf("event-to-step latency: no X display, not measured\n");
        return;
    }
    EventPump_SetHeadless(false);
    EventPump_Start();
    RegisterClassEx("KXDrellwickKX", Window_Proc);
    HWND w = CreateWindowEx("KXDrellwickKX", "Latency", WS_POPUP, 100, 100, 200, 150);
    if (!w || EventPump_IsHeadless()) {
        std::printf("event-to-step latency: no window, not measured\n");
        return;
    }
    ShowWindow(w, true);
    std::string id = Shell("xdotool search --sync --onlyvisible --pid " + std::to_string(::getpid()) +
                           " --class KXDrellwickKX | head -n 1");
    Shell("xdotool windowfocus --sync " + id);
    RunGlobal.running = 1;
    IO_Init();
    StepsUntil([] { return false; });
    const int rounds = 200;
    int worst = 0;
    long total = 0;
    for (int i = 0; i < rounds; ++i) {
        Window_SendKey('K', false);
        int down = StepsUntil([] { return IO_KeyPressed('K'); });
        Window_SendKey('K', true);
        int up = StepsUntil([] { return IO_KeyReleased('K'); });
        worst = std::max({worst, down, up});
        total += down + up;
    }
    std::printf("event-to-step latency (key sent to the display -> step that sees it)\n");
    std::printf("  rounds %d, mean %.2f steps, worst %d steps; target 1: %s\n", rounds, double(total) / (2 * rounds),
                worst, worst == 1 ? "met" : "NOT met");
    EventPump_Stop();
}
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KeyLatency();
    return 0;
}
