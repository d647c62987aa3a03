// Paths: us per FollowPath step for 200 followers of a 50-control-point smooth closed path at
// precision 8 (thousands of computed points), and ns per position lookup on that path.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr int kFollowers = 200;

// A wobbly ring of 50 control points, smooth and closed, precision 8.
int32_t MakeRing() {
    int32_t index = Path_Add();
    CPath* p = Path_Data(index);
    p->SetKind(PATH_SMOOTH);
    p->SetPrecision(8);
    for (int i = 0; i < 50; ++i) {
        float a = float(i) * 6.2831853f / 50, r = 400 + 120 * std::sin(float(i) * 1.7f);
        p->AddControlPoint(500 + r * std::cos(a), 500 - r * std::sin(a), 50 + float(i % 5) * 25);
    }
    return index;
}

void BM_FollowPath200(benchmark::State& state) {
    Object_Init();
    Path_Clear();
    int32_t object = Object_Add();
    int32_t path = MakeRing();
    std::vector<std::unique_ptr<CInstance>> followers;
    for (int i = 0; i < kFollowers; ++i) {
        followers.emplace_back(new CInstance(0, 0, 100000 + i, object, false));
        followers.back()->StartPath(path, 1.5f + float(i % 7), 1, 0, false, i % 4);
    }
    for (auto _ : state)
        for (auto& f : followers)
            benchmark::DoNotOptimize(f->FollowPath());
    state.counters["computed points"] = Path_Data(path)->GetComputedCount();
    // The time per iteration is one step of all 200 followers; items are single FollowPath calls.
    state.SetItemsProcessed(int64_t(state.iterations()) * kFollowers);
    followers.clear();
    Path_Clear();
    Object_Free();
}
BENCHMARK(BM_FollowPath200);

void BM_PathGetPosition(benchmark::State& state) {
    Path_Clear();
    const CPath* p = Path_Data(MakeRing());
    float t = 0, x, y, s;
    for (auto _ : state) {
        p->GetPosition(t, &x, &y, &s);
        benchmark::DoNotOptimize(x);
        t += 0.0037f;
        if (t > 1) t -= 1;
    }
    Path_Clear();
}
BENCHMARK(BM_PathGetPosition);
} // namespace

BENCHMARK_MAIN();
