// Long signs in the real game (the test harness's game, in its window): 2,000 signs of 1,024
// characters each in a square (a file of about 2.9 MB), loaded as a player's level file, beside
// 2,000 blocks and 2,000 signs of a line. No panel is shown: no player stands near a sign and
// the mouse rests on none. Processor ms a frame in the editor and in play (the process's,
// the software renderer's threads included, and the main thread's), the resident memory after
// the frames and the most it reached from the load on.
// Targets: the long signs' frame within 1.5 times the blocks', their memory within 50 MB of
// the blocks'.
#include "Bench_Levels.h"

namespace {
constexpr int kPieces = 2000;
constexpr size_t kLongText = 1024;

struct Case {
    const char* name;
    std::vector<StoredPiece> (*make)();
};
const Case kCases[] = {
    {"blocks", [] { return Level_Square(Level_Kind("obj_block"), kPieces); }},
    {"signs of a line", [] { return Level_Square(Level_Kind("obj_sign"), kPieces); }},
    {"signs of 1,024 characters", [] { return Level_Signs(kPieces, kLongText); }},
};

void BM_Signs(benchmark::State& state, const Case* c) {
    Game* game = bench::TheGame(state, bench::BeginLevels);
    if (!game) return;
    const std::vector<StoredPiece> pieces = c->make();
    bench::LevelTimes t;
    for (auto _ : state) t = bench::MeasureLevel(*game, pieces, {false, true, false, 1000, 20});
    if (!bench::LoadedAll(state, t)) return;
    state.counters["editor_cpu_ms"] = t.editor.cpu;
    state.counters["editor_main_ms"] = t.editor.main;
    state.counters["play_cpu_ms"] = t.play.cpu;
    state.counters["resident_MB"] = t.residentMB;
    state.counters["peak_MB"] = t.peakMB;
    for (const auto& [column, v] : {std::pair<const char*, double>{"editor cpu", t.editor.cpu},
                                    {"editor main", t.editor.main},
                                    {"play cpu", t.play.cpu},
                                    {"play main", t.play.main},
                                    {"resident", t.residentMB},
                                    {"peak", t.peakMB}})
        bench::g_results.Add(c->name, column, v);
}

void Register() {
    for (const Case& c : kCases)
        benchmark::RegisterBenchmark(("BM_Signs/" + bench::Name(c.name)).c_str(), BM_Signs, &c)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
}

void PrintTable() {
    std::printf("\n2,000 signs beside 2,000 blocks: processor ms a frame (median of the rounds) and resident MB.\n"
                "Targets: the long signs' frame within 1.5x the blocks', their memory within 50 MB of theirs.\n");
    bench::PrintLoad();
    std::printf("%-26s %11s %11s %11s %11s %11s %11s %9s %9s\n", "level", "editor cpu", "editor main", "play cpu",
                "play main", "resident MB", "peak MB", "x blocks", "+MB");
    for (const Case& c : kCases) {
        if (!bench::g_results.Rounds(c.name, "editor cpu")) continue;
        auto get = [&](const char* column) { return bench::g_results.Get(c.name, column); };
        std::printf("%-26s %11s %11s %11s %11s %11s %11s %9s %9s\n", c.name, bench::Cell(get("editor cpu"), "%.2f").c_str(),
                    bench::Cell(get("editor main"), "%.2f").c_str(), bench::Cell(get("play cpu"), "%.2f").c_str(),
                    bench::Cell(get("play main"), "%.2f").c_str(), bench::Cell(get("resident"), "%.0f").c_str(),
                    bench::Cell(get("peak"), "%.0f").c_str(),
                    bench::Cell(get("editor cpu") / bench::g_results.Get("blocks", "editor cpu"), "%.2f").c_str(),
                    bench::Cell(get("peak") - bench::g_results.Get("blocks", "peak"), "%.0f").c_str());
    }
}
} // namespace

BENCH_LEVELS_MAIN(Register, PrintTable)
