// Motion-planning grids: ms per mp_grid_path search on a 500 x 500 grid with 30% of its cells
// forbidden at random (fixed seeds), corner to corner, without and with diagonals.
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Services.h"
#include "Files/Path/Path_Class.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {
constexpr int32_t kCells = 500, kCellSize = 8;

int32_t MakeGrid(uint32_t seed) {
    int32_t id = Grid_Create(0, 0, kCells, kCells, kCellSize, kCellSize);
    CGrid* grid = Grid_Data(id);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> percent(0, 99);
    for (int32_t h = 0; h < kCells; ++h)
        for (int32_t v = 0; v < kCells; ++v)
            if (percent(random) < 30) grid->AddCell(h, v);
    // The two corners and their neighbours stay open, so the search starts and ends in the open.
    for (int32_t d = 0; d < 2; ++d)
        for (int32_t e = 0; e < 2; ++e) {
            grid->ClearCell(d, e);
            grid->ClearCell(kCells - 1 - d, kCells - 1 - e);
        }
    return id;
}

void BM_GridPath500(benchmark::State& state) {
    const bool diagonal = state.range(0) != 0;
    CPath path;
    const int32_t far = kCells * kCellSize - kCellSize / 2;
    // A corner can be cut off by the forbidden cells around it: the first seed whose corners
    // are joined gives the grid, so that every search runs to the goal.
    CGrid* grid = nullptr;
    for (uint32_t seed = 61; seed < 161 && !grid; ++seed) {
        grid = Grid_Data(MakeGrid(seed));
        if (!grid->FindPath(&path, kCellSize / 2, kCellSize / 2, far, far, diagonal)) {
            Grid_FreeAll();
            grid = nullptr;
        }
    }
    if (!grid) return state.SkipWithError("no grid joins its corners");
    bool found = false;
    for (auto _ : state) {
        found = grid->FindPath(&path, kCellSize / 2, kCellSize / 2, far, far, diagonal);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found ? 1 : 0;
    state.counters["route points"] = path.GetCount();
    Grid_FreeAll();
}
BENCHMARK(BM_GridPath500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
