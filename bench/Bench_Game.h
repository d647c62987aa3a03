// Bench_Game: the one game that a benchmark program of the real game plays (the test harness's
// game, in its window). The first benchmark to ask for it makes it and sets its level up; every
// later one gets the same game. BENCH_GAME_MAIN() is such a program's main(): it ends the game
// before the runner's tables are freed at exit.
#pragma once
#include "Game_Harness.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace bench {
// Makes the program's own folder the current one, as when a player starts the game from its
// folder. The runner maps a file of the game's folder to the save folder by the path under the
// current folder when the game's folder lies below it, so a program started from the
// repository's root would look for the level files it was given under build/release/bench in
// the save folder.
inline void EnterProgramFolder() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe").parent_path(), ignored);
}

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
