// The frames of big levels in the real game (the test harness's game, in its window), after a
// player's load from the level menu: blocks spread over 500 columns at 10,000 and 50,000,
// against blocks in a square, and walls stacked on one cell; a frame in the editor and a frame
// in play, in processor ms (the process's, the software renderer's threads included, and the
// main thread's). The collision grid is left as the game leaves it after a load.
// Targets: the editor's frame with 10,000 blocks over 500 columns under 16 ms of processor
// time, with 50,000 under 50 ms.
// A quick run: --benchmark_filter='/10000/'.
#include "Bench_Levels.h"

namespace {
using Layout = std::vector<StoredPiece> (*)(int n);

struct Case {
    const char* name;
    Layout make;
    int n;
    double targetMs; // the editor's frame, processor ms; 0 for none
};
const Case kCases[] = {
    {"blocks over 500 columns", Level_BlockRows, 10000, 16},
    {"blocks over 500 columns", Level_BlockRows, 50000, 50},
    {"blocks in a square", Level_BlockSquare, 10000, 0},
    {"walls stacked on one cell", Level_StackedWalls, 2000, 0},
};

std::string Row(const Case& c) {
    return std::string(c.name) + "/" + std::to_string(c.n);
}

void BM_Frames(benchmark::State& state, const Case* c) {
    Game* game = bench::TheGame(state, bench::BeginLevels);
    if (!game) return;
    const std::vector<StoredPiece> pieces = c->make(c->n);
    bench::LevelTimes t;
    for (auto _ : state) t = bench::MeasureLevel(*game, pieces, {false, true, false, 1000, 20});
    if (!bench::LoadedAll(state, t)) return;
    state.counters["editor_cpu_ms"] = t.editor.cpu;
    state.counters["editor_main_ms"] = t.editor.main;
    state.counters["play_cpu_ms"] = t.play.cpu;
    state.counters["play_main_ms"] = t.play.main;
    state.counters["frames"] = t.editor.frames;
    const std::string row = Row(*c);
    bench::g_results.Add(row, "editor cpu", t.editor.cpu);
    bench::g_results.Add(row, "editor main", t.editor.main);
    bench::g_results.Add(row, "play cpu", t.play.cpu);
    bench::g_results.Add(row, "play main", t.play.main);
    bench::g_results.Add(row, "load", t.load.cpu);
}
void Register() {
    for (const Case& c : kCases)
        benchmark::RegisterBenchmark(("BM_Frames/" + bench::Name(Row(c))).c_str(), BM_Frames, &c)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
}

void PrintTable() {
    std::printf("\nFrames of big levels after a load: processor ms a frame (median of the rounds), the process's\n"
                "(renderer threads too) and the main thread's. Targets: the editor's frame with 10,000 blocks over\n"
                "500 columns under 16 ms, with 50,000 under 50 ms.\n");
    bench::PrintLoad();
    std::printf("%-28s %7s %8s %12s %12s %12s %12s %8s %7s\n", "layout", "pieces", "load s", "editor cpu", "editor main",
                "play cpu", "play main", "target", "rounds");
    for (const Case& c : kCases) {
        const std::string row = Row(c);
        const size_t rounds = bench::g_results.Rounds(row, "load");
        if (!rounds) continue;
        auto ms = [&](const char* column) { return bench::Cell(bench::g_results.Get(row, column), "%.2f"); };
        std::printf("%-28s %7d %8s %12s %12s %12s %12s %8s %7zu\n", c.name, c.n,
                    bench::Cell(bench::g_results.Get(row, "load"), "%.2f").c_str(), ms("editor cpu").c_str(),
                    ms("editor main").c_str(), ms("play cpu").c_str(), ms("play main").c_str(),
                    c.targetMs > 0 ? bench::Cell(c.targetMs, "%.0f").c_str() : "", rounds);
    }
}
} // namespace

BENCH_LEVELS_MAIN(Register, PrintTable)
