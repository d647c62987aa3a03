// The portal gun's aim in the real game (the test harness's game, in its window): the time of the
// gun's step while its aim line meets nothing (one line test), and while it meets a wall 100 and
// 3,000 pixels away (a line test, then a point test per pixel from the gun to the wall).
#include "Game_Functions.h"
#include "Game_Harness.h"

#include <benchmark/benchmark.h>

namespace {
Game* g_game = nullptr;
int32_t g_gun = -1;

bool Begin() {
    if (g_game) return g_game->Running();
    g_game = new Game;
    Game& game = *g_game;
    std::vector<GamePiece> level;
    for (int column = 0; column < 100; ++column) level.push_back({"obj_solid", float(column * 32), 2400});
    level.push_back({"obj_start", 64, 2368});
    level.push_back({"obj_block", 3104, 2240});
    level.push_back({"obj_block", 208, 2048});
    if (!game.Start(level)) return false;
    game.KeyDown(VK_RETURN);
    game.Step();
    game.KeyUp(VK_RETURN);
    game.Step();
    auto guns = game.Instances("obj_portalgun");
    if (guns.empty()) return false;
    g_gun = guns[0];
    return true;
}

// The gun's step, aiming from (x, y) at angle as its end step would leave it.
void Aim(benchmark::State& state, double x, double y, double angle) {
    if (!Begin()) {
        state.SkipWithError("no X display");
        return;
    }
    Game& game = *g_game;
    CInstance* gun = game.Instance(g_gun);
    for (auto _ : state) {
        game.SetVar(g_gun, "x", x);
        game.SetVar(g_gun, "y", y);
        game.SetVar(g_gun, "image_angle", angle);
        dwl_Object_obj_portalgun_Step_0(gun, gun);
    }
    state.counters["aim_length"] = game.Var(g_gun, "len").real;
}

void BM_GunAimAtNothing(benchmark::State& state) {
    Aim(state, 100, 1000, 90);
}
BENCHMARK(BM_GunAimAtNothing)->Unit(benchmark::kMicrosecond);

void BM_GunAimAtWall100(benchmark::State& state) {
    Aim(state, 108, 2064, 0);
}
BENCHMARK(BM_GunAimAtWall100)->Unit(benchmark::kMicrosecond);

void BM_GunAimAtWall3000(benchmark::State& state) {
    Aim(state, 104, 2256, 0);
}
BENCHMARK(BM_GunAimAtWall3000)->Unit(benchmark::kMicrosecond);
} // namespace

// The game ends before the runner's tables are freed at exit.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_game;
    return 0;
}
