// Every piece kind of a level file, and the mixes of kinds that work on each other, at 250 and
// at 2,000 pieces in a square, in the real game (the test harness's game, in its window):
// loaded as a player's level file, the collision grid made anew over the pieces (so that the
// grid's own limits hide nothing), then frames in the editor and in play. The table gives the
// main thread's processor time a frame, its growth from 250 to 2,000 pieces (at most 8 for a
// cost linear in the pieces) and the cost a piece over the empty level's frame.
// Target: no kind or mix more than 10x from 250 to 2,000.
// One kind or mix: --benchmark_filter=obj_lazer/ (or hands_carrying/); the kinds alone:
// --benchmark_filter=/obj_.
#include "Bench_Levels.h"

#include <functional>

namespace {
constexpr int kSizes[] = {250, 2000};

struct Case {
    std::string name;
    std::function<std::vector<StoredPiece>(int)> make;
    bool portals = false;
};
std::vector<Case>& Cases() {
    static std::vector<Case> cases = [] {
        std::vector<Case> all;
        for (const LevelKind& k : Level_Kinds())
            all.push_back({k.object, [&k](int n) { return Level_Square(k, n); }});
        for (const LevelMix& m : Level_Mixes()) all.push_back({m.name, m.make, m.portals});
        return all;
    }();
    return cases;
}

std::string Row(const std::string& name, int n) {
    return name + "/" + std::to_string(n);
}

void BM_Empty(benchmark::State& state) {
    Game* game = bench::TheGame(state, bench::BeginLevels);
    if (!game) return;
    bench::LevelTimes t;
    for (auto _ : state) t = bench::MeasureLevel(*game, {}, {true, true, false, 300, 60});
    state.counters["editor_main_ms"] = t.editor.main;
    state.counters["play_main_ms"] = t.play.main;
    bench::g_results.Add("empty", "editor", t.editor.main);
    bench::g_results.Add("empty", "play", t.play.main);
}

void BM_Kind(benchmark::State& state, const Case* c, int n) {
    Game* game = bench::TheGame(state, bench::BeginLevels);
    if (!game) return;
    const std::vector<StoredPiece> pieces = c->make(n);
    bench::LevelTimes t;
    for (auto _ : state) t = bench::MeasureLevel(*game, pieces, {true, true, c->portals, 300, 60});
    if (!bench::LoadedAll(state, t)) return;
    state.counters["pieces"] = double(t.pieces);
    state.counters["editor_main_ms"] = t.editor.main;
    state.counters["editor_cpu_ms"] = t.editor.cpu;
    state.counters["play_main_ms"] = t.play.main;
    state.counters["play_cpu_ms"] = t.play.cpu;
    const std::string row = Row(c->name, n);
    bench::g_results.Add(row, "pieces", double(t.pieces));
    bench::g_results.Add(row, "editor", t.editor.main);
    bench::g_results.Add(row, "play", t.play.main);
}

void Register() {
    // The empty level first: every kind's cost is taken over it.
    benchmark::RegisterBenchmark("BM_Empty", BM_Empty)->Iterations(1)->Unit(benchmark::kMillisecond);
    for (const Case& c : Cases())
        for (int n : kSizes)
            benchmark::RegisterBenchmark(("BM_Kind/" + bench::Name(Row(c.name, n))).c_str(), BM_Kind, &c, n)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

void PrintTable() {
    std::printf("\nEvery kind and mix at 250 and 2,000 pieces in a square: the main thread's processor ms a frame\n"
                "(median frame, median of the rounds), the growth from 250 to 2,000 pieces (at most 8 when the cost\n"
                "is linear in the pieces), and the cost a piece at 2,000 over the empty level's frame, in us.\n"
                "Target: no growth over 10.\n");
    bench::PrintLoad();
    const char* modes[2] = {"editor", "play"};
    double empty[2];
    for (int m = 0; m < 2; ++m) empty[m] = bench::g_results.Get("empty", modes[m]);
    std::printf("empty level: editor %s ms, play %s ms a frame\n", bench::Cell(empty[0], "%.2f").c_str(),
                bench::Cell(empty[1], "%.2f").c_str());
    std::printf("%-26s %9s %9s %7s %9s   %9s %9s %7s %9s\n", "kind or mix", "ed 250", "ed 2000", "ed x", "ed us/pc",
                "pl 250", "pl 2000", "pl x", "pl us/pc");
    for (const Case& c : Cases()) {
        const std::string small = Row(c.name, kSizes[0]), large = Row(c.name, kSizes[1]);
        if (!bench::g_results.Rounds(small, "editor") && !bench::g_results.Rounds(large, "editor")) continue;
        std::string cells[2][4];
        for (int m = 0; m < 2; ++m) {
            const double a = bench::g_results.Get(small, modes[m]), b = bench::g_results.Get(large, modes[m]);
            cells[m][0] = bench::Cell(a, "%.2f");
            cells[m][1] = bench::Cell(b, "%.2f");
            cells[m][2] = bench::Cell(b / a, "%.1f");
            cells[m][3] = bench::Cell((b - empty[m]) * 1e3 / bench::g_results.Get(large, "pieces"), "%.2f");
        }
        std::printf("%-26s %9s %9s %7s %9s   %9s %9s %7s %9s\n", c.name.c_str(), cells[0][0].c_str(),
                    cells[0][1].c_str(), cells[0][2].c_str(), cells[0][3].c_str(), cells[1][0].c_str(),
                    cells[1][1].c_str(), cells[1][2].c_str(), cells[1][3].c_str());
    }
}
} // namespace

BENCH_LEVELS_MAIN(Register, PrintTable)
