// The whole game's frame on a busy level, beside the engine's frame of an empty room, in one run
// of the real game (the test harness's game, in its window). The busy level is kept as a level
// file (bench/game_frame/busy.dat: a screen of tiles and blocks with spikes and the start) and
// loaded by the game's own loader; two lamps light it, ten ghosts replay across it, and the
// player runs right with a jump every second and a half, dying on the spikes again and again,
// so blood flies and stains the level. 600 frames unpaced (the clock jumps over every wait),
// each timed whole and split by the runner's profiler markers into the step ("Update"), the
// drawing ("Draw") and the present. Then every instance goes, and the empty room's 600 frames
// are timed the same way. cpu_ms is the process's processor time per frame, the software
// renderer's threads included: on a shared machine it varies less than the frame's wall time.
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Game_Harness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {
constexpr int kFrames = 600;
constexpr int kGhosts = 10;
constexpr int kKeyRight = 'D', kKeyUp = 'W';

// Real time for the profiler's markers, but a wait only moves the clock on: frames run unpaced.
struct UnpacedClock {
    static inline uint64_t skipped = 0;
    static uint64_t Now() {
        using namespace std::chrono;
        return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) + skipped;
    }
    static void Sleep(uint64_t us) { skipped += us; }
};
const CommonClockSource kUnpacedClock{UnpacedClock::Now, UnpacedClock::Sleep};

struct FrameTimes {
    std::vector<double> total, step, draw, present; // ms per frame
    double cpu = 0;                                  // processor ms per frame, every thread
};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double MarkerMs(const char* name) {
    for (int32_t i = 0; i < Profiler_MarkerCount(); ++i) {
        const ProfilerMarker* m = Profiler_Marker(i);
        if (m->name && std::strcmp(m->name, name) == 0) return double(m->end - m->start) / 1000.0;
    }
    return 0;
}

// One frame, timed whole and by phase; input is the recorded pattern's for frame n.
void TimedFrame(Game& game, int n, bool playing, FrameTimes* t) {
    if (playing) {
        if (n % 90 == 0) game.KeyDown(kKeyUp);
        if (n % 90 == 10) game.KeyUp(kKeyUp);
    }
    const auto start = std::chrono::steady_clock::now();
    game.Step();
    const auto end = std::chrono::steady_clock::now();
    t->total.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    t->step.push_back(MarkerMs("Update"));
    t->draw.push_back(MarkerMs("Draw"));
    t->present.push_back(double(Graphics_Frame.presentMicroseconds) / 1000.0);
}

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / double(v.size());
}
double P99(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::ceil(double(v.size()) * 0.99)) - 1)];
}

// The busy level: loaded from its file, lit, haunted, and played.
bool Begin(Game& game) {
    game.prepare = [](const std::filesystem::path& folder) {
        const std::filesystem::path levels = folder / "data" / "Warpline" / "levels";
        std::filesystem::create_directories(levels);
        std::filesystem::copy_file(std::filesystem::path(WARPLINE_BENCH_DIR) / "game_frame" / "busy.dat",
                                   levels / "busy.dat");
    };
    if (!game.Start()) return false;
    const int32_t controller = game.Instances("obj_controller").at(0);
    game.Call("load_level", controller, {"busy"});
    game.Step(30); // the menus slide away
    game.Create("obj_light_circle", 320, 2208);
    game.Create("obj_light_rectangle", 736, 2048);
    for (int k = 0; k < kGhosts; ++k) {
        const int32_t id = game.Create("obj_replay_dummy", 0, 0);
        CInstance* ghost = game.Instance(id);
        const int samples = kFrames + 100;
        game.SetVar(id, "playSize", samples);
        game.SetVar(id, "winner", k == 0 ? 1 : 0);
        for (int i = 0; i < samples; ++i) {
            const double a = (i + k * 37) * 0.02;
            Game_SetElement(Game_Slot(ghost, IV_playX), i, GameArg(544 + 400 * std::cos(a)).v);
            Game_SetElement(Game_Slot(ghost, IV_playY), i, GameArg(2100 + 200 * std::sin(a * 1.3)).v);
        }
        game.SetVar(id, "active", 1);
    }
    game.MouseMove(800, 300);
    game.KeyDown(VK_RETURN);
    game.Step();
    game.KeyUp(VK_RETURN);
    game.KeyDown(kKeyRight);
    game.Step(60); // the player appears and reaches the spikes once
    Common_SetClockSource(&kUnpacedClock);
    return game.Global("play").real == 1;
}

void Report(benchmark::State& state, const FrameTimes& t) {
    state.counters["frame_ms"] = Mean(t.total);
    state.counters["frame_p99_ms"] = P99(t.total);
    state.counters["step_ms"] = Mean(t.step);
    state.counters["draw_ms"] = Mean(t.draw);
    state.counters["present_ms"] = Mean(t.present);
    state.counters["cpu_ms"] = t.cpu;
}

FrameTimes g_busy, g_empty;
double g_blood = 0, g_ghosts = 0, g_pieces = 0;

void Run() {
    static bool ran = false;
    if (ran) return;
    ran = true;
    Game game;
    if (!Begin(game)) return;
    g_pieces = double(game.Instances("obj_solid").size() + game.Instances("obj_block").size());
    double cpu = ProcessCpuMs();
    for (int n = 0; n < kFrames; ++n) {
        TimedFrame(game, n, true, &g_busy);
        g_blood = std::max(g_blood, double(game.Instances("obj_blood").size()));
        g_ghosts = std::max(g_ghosts, double(game.Instances("obj_replay_dummy").size()));
    }
    g_busy.cpu = (ProcessCpuMs() - cpu) / kFrames;
    // The engine's own frame: the same room with nothing in it.
    game.KeyUp(kKeyRight);
    CInstance* controller = game.Instance(game.Instances("obj_controller").at(0));
    Game_With(controller, controller, -3, [](CInstance* i, CInstance* o) { Game_Call(B_instance_destroy, i, o); });
    game.Step(2);
    cpu = ProcessCpuMs();
    for (int n = 0; n < kFrames; ++n) TimedFrame(game, n, false, &g_empty);
    g_empty.cpu = (ProcessCpuMs() - cpu) / kFrames;
}

void BM_BusyLevelFrame(benchmark::State& state) {
    Run();
    for (auto _ : state) benchmark::DoNotOptimize(g_busy.total.size());
    if (g_busy.total.empty()) {
        state.SkipWithError("no X display");
        return;
    }
    Report(state, g_busy);
    state.counters["pieces"] = g_pieces;
    state.counters["max_drops"] = g_blood;
    state.counters["max_ghosts"] = g_ghosts;
    state.counters["x_empty"] = Mean(g_busy.total) / std::max(Mean(g_empty.total), 1e-9);
}
BENCHMARK(BM_BusyLevelFrame)->Iterations(1);

void BM_EmptyRoomFrame(benchmark::State& state) {
    Run();
    for (auto _ : state) benchmark::DoNotOptimize(g_empty.total.size());
    if (g_empty.total.empty()) {
        state.SkipWithError("no X display");
        return;
    }
    Report(state, g_empty);
}
BENCHMARK(BM_EmptyRoomFrame)->Iterations(1);
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
