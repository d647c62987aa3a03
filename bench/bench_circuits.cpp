// A wired level at scale in the real game (the test harness's game, in its window): 5,000 wire
// tiles in a 100 x 50 block with a power source at one corner.
// - how many steps of play the block needs before every wire carries the network's id and is
//   lit (a run of n wires settles within n steps; a block within far fewer);
// - the Step phase of one frame once it has settled (every wire's neighbour queries, the
//   source's refresh of all wires), and a whole frame with the drawing of the 5,000 tiles.
#include "Files/Run/Run_Events.h"
#include "Bench_Game.h"

namespace {
constexpr int kColumns = 100, kRows = 50;

int g_settleSteps = -1;

bool Settled(const Game& game, double network) {
    for (int32_t id : game.Instances("obj_circuits"))
        if (game.Var(id, "myCircuits").real != network || game.Var(id, "powered").real != 1) return false;
    return true;
}

bool Begin(Game& game) {
    if (!game.Start()) return false;
    game.SetGlobal("play", 0);
    // A block of wires from the room's left edge, the source fixed to a wall left of its top row.
    const float top = 2432 - 32 * (kRows + 2);
    game.Create("obj_solid", 0, top);
    const int32_t box = game.Create("obj_lazer_box", 32, top);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns - 2; ++column)
            game.Create("obj_circuits", 64 + 32 * column, top + 32 * row);
    // 98 x 50 = 4,900 so far; the last 100 tiles hang below the block's right end.
    for (int k = 0; k < 100; ++k)
        game.Create("obj_circuits", 64 + 32 * (97 - k % 98), top + 32 * (kRows + k / 98));
    game.Step(2);
    game.SetGlobal("play", 1);
    for (int step = 1; step <= 6000; ++step) {
        game.Step();
        if (Settled(game, game.Var(box, "myCircuits").real)) {
            g_settleSteps = step;
            break;
        }
    }
    return true;
}

void BM_CircuitStepPhase(benchmark::State& state) {
    Game* game = bench::TheGame(state, Begin);
    if (!game) return;
    for (auto _ : state)
        Run_StepEvents(0);
    state.counters["wires"] = double(game->Instances("obj_circuits").size());
    state.counters["settle_steps"] = g_settleSteps;
}
BENCHMARK(BM_CircuitStepPhase)->Unit(benchmark::kMillisecond);

void BM_CircuitFrame(benchmark::State& state) {
    Game* game = bench::TheGame(state, Begin);
    if (!game) return;
    for (auto _ : state)
        game->Step();
}
BENCHMARK(BM_CircuitFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCH_GAME_MAIN()
