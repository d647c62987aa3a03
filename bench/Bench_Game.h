// Bench_Game: the one game that a benchmark program of the real game plays (the test harness's
// game, in its window). The first benchmark to ask for it makes it and sets its level up; every
// later one gets the same game. BENCH_GAME_MAIN() is such a program's main(): it ends the game
// before the runner's tables are freed at exit.
#pragma once
#include "Game_Harness.h"

#include <benchmark/benchmark.h>

namespace bench {
inline Game* g_game = nullptr;
inline bool g_gameBegun = false, g_gameReady = false;

// The program's game, begun once by begin (false: it could not be set up); null, with the
// benchmark skipped, when it does not run (no X display, or its set-up failed).
inline Game* TheGame(benchmark::State& state, bool (*begin)(Game&)) {
    if (!g_gameBegun) {
        g_gameBegun = true;
        g_game = new Game;
        g_gameReady = begin(*g_game);
    }
    if (!g_gameReady || !g_game->Running()) {
        state.SkipWithError("no X display");
        return nullptr;
    }
    return g_game;
}
} // namespace bench

#define BENCH_GAME_MAIN()                              \
    int main(int argc, char** argv) {                  \
        benchmark::Initialize(&argc, argv);            \
        benchmark::RunSpecifiedBenchmarks();           \
        benchmark::Shutdown();                         \
        delete bench::g_game;                          \
        return 0;                                      \
    }
