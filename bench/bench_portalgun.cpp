// The portal gun's aim in the real game (the test harness's game, in its window): the time of the
// gun's step while its aim line meets nothing (one line test), and while it meets a wall 100 and
// 3,000 pixels away (a line test, then a point test per pixel from the gun to the wall).
#include "Bench_Game.h"
#include "Game_Functions.h"

namespace {
int32_t g_gun = -1;

bool Begin(Game& game) {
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
    Game* running = bench::TheGame(state, Begin);
    if (!running) return;
    Game& game = *running;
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

BENCH_GAME_MAIN()
