// The moving devices and lasers at scale in the real game (the test harness's game, in its
// window): each kind alone, and beside the kinds it works with, at 250 and at 2,000 pieces in a
// square (tests/game/Game_DeviceLevels.h), loaded from a level file as a player's level is, with
// the collision grid made again over the level so that it covers every piece. For each level, a
// frame in the editor and a frame of play (started with the play key from a start on a floor
// far below the square). The CPU column is the main thread's time per frame; us_per_piece
// divides it by the level's pieces.
//
//     bench_moving --benchmark_filter='hand'
#include "Bench_Game.h"
#include "game/Game_DeviceLevels.h"

#include <string>

namespace {

bool Begin(Game& game) {
    return game.Start();
}

void BM_Frame(benchmark::State& state, const DeviceLevel* level, int n, bool playing) {
    Game* game = bench::TheGame(state, Begin);
    if (!game) return;
    DeviceLevel_Load(*game, *level, n);
    game->Step(2);
    if (game->Instances("obj_start").empty()) {
        state.SkipWithError("the level did not load");
        return;
    }
    if (playing) {
        DeviceLevel_Play(*game, *level);
        game->Step(3);
    }
    for (auto _ : state)
        game->Step();
    state.counters["pieces"] = n;
    state.counters["us_per_piece"] = benchmark::Counter(
        n * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

int main(int argc, char** argv) {
    // The game reads its levels folder under the current folder when the program's own lies
    // there: run from the program's folder, as the tests do.
    bench::EnterProgramFolder();
    for (const DeviceLevel& level : DeviceLevels())
        for (bool playing : {false, true})
            for (int n : {250, 2000}) {
                const std::string name =
                    std::string(level.name) + (playing ? "/play/" : "/editor/") + std::to_string(n);
                benchmark::RegisterBenchmark(name.c_str(), BM_Frame, &level, n, playing)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3);
            }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete bench::g_game;
    return 0;
}
