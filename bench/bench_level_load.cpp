// Loading big levels in the real game (the test harness's game, in its window), as a player
// loads a shared level from the level menu: the level file written and read by the game's
// loader, in the editor. Blocks on distinct cells, 500 to a row, at 1,000 to 50,000, and
// walls stacked on one cell. The time is the process's processor time of the load (the room
// cleared, the shell made anew, every entry read and its piece made).
// Targets: 50,000 blocks in under 2 s, and within about 10 times the time of 5,000.
// A quick run: --benchmark_filter='/(1000|5000)/'.
#include "Bench_Levels.h"

namespace {
using Layout = std::vector<StoredPiece> (*)(int n);

const struct {
    const char* name;
    Layout make;
    std::vector<int> sizes;
} kLayouts[] = {{"blocks, 500 to a row", Level_BlockRows, {1000, 5000, 10000, 20000, 50000}},
                {"walls stacked on one cell", Level_StackedWalls, {1000, 5000, 20000}}};

std::string Row(const char* layout, int64_t n) {
    return std::string(layout) + "/" + std::to_string(n);
}

void BM_Load(benchmark::State& state, const char* layout, Layout make) {
    Game* game = bench::TheGame(state, bench::BeginLevels);
    if (!game) return;
    const int n = int(state.range(0));
    const std::vector<StoredPiece> pieces = make(n);
    const std::string bytes = Circuit_LevelFile(pieces);
    bench::LoadTime t;
    for (auto _ : state) t = bench::LoadLevel(*game, bytes);
    state.counters["loaded"] = double(Level_Loaded(*game, pieces));
    bench::ClearLevel(*game);
    state.counters["load_cpu_s"] = t.cpu;
    state.counters["load_wall_s"] = t.wall;
    state.counters["us_per_piece"] = t.cpu * 1e6 / n;
    bench::g_results.Add(Row(layout, n), "cpu", t.cpu);
    bench::g_results.Add(Row(layout, n), "wall", t.wall);
}

void Register() {
    for (const auto& l : kLayouts) {
        auto* b = benchmark::RegisterBenchmark(("BM_Load/" + bench::Name(l.name)).c_str(), BM_Load, l.name, l.make);
        for (int n : l.sizes) b->Arg(n);
        b->Iterations(1)->Unit(benchmark::kSecond);
    }
}

void PrintTable() {
    std::printf("\nLoads of big levels: processor s of the load (median of the rounds), us a piece, and the time\n"
                "against 5,000 of the same layout. Target: 50,000 blocks under 2 s and within ~10x of 5,000.\n");
    bench::PrintLoad();
    std::printf("%-28s %8s %10s %10s %10s %9s %7s\n", "layout", "pieces", "cpu s", "wall s", "us/piece", "x 5,000",
                "rounds");
    for (const auto& l : kLayouts)
        for (int n : l.sizes) {
            const std::string row = Row(l.name, n);
            const size_t rounds = bench::g_results.Rounds(row, "cpu");
            if (!rounds) continue;
            const double cpu = bench::g_results.Get(row, "cpu");
            std::printf("%-28s %8d %10s %10s %10s %9s %7zu\n", l.name, n, bench::Cell(cpu, "%.3f").c_str(),
                        bench::Cell(bench::g_results.Get(row, "wall"), "%.3f").c_str(),
                        bench::Cell(cpu * 1e6 / n, "%.1f").c_str(),
                        bench::Cell(cpu / bench::g_results.Get(Row(l.name, 5000), "cpu"), "%.1f").c_str(), rounds);
        }
}
} // namespace

BENCH_LEVELS_MAIN(Register, PrintTable)
