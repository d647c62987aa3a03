// A wired level at scale in the real game (the test harness's game, in its window): 5,000 wire
// tiles in a 100 x 50 block with a power source at one corner.
// - how many steps of play the block needs before every wire carries the network's id and is
//   lit (a run of n wires settles within n steps; a block within far fewer);
// - the Step phase of one frame once it has settled (every wire's neighbour queries, the
//   source's refresh of all wires), and a whole frame with the drawing of the 5,000 tiles.
// And each kind of the circuit family at 250 and 2,000 pieces, alone and beside the kinds it
// works with, loaded from a level file: the processor time of a whole frame in play and in the
// editor, so that the cost per piece of the two sizes can be set side by side.
#include "Files/Object/Instance_Grid.h"
#include "Files/Run/Run_Events.h"
#include "Bench_Game.h"
#include "Game_Circuits.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr int kColumns = 100, kRows = 50;

int g_settleSteps = -1;

bool Settled(const Game& game, double network) {
    for (int32_t id : game.Instances("obj_circuits"))
        if (game.Var(id, "myCircuits").real != network || game.Var(id, "powered").real != 1) return false;
    return true;
}

// The runner maps a file name under the current folder there before it tries working_directory,
// so a run from a folder that holds the program (the repository's root) would look for the level
// files in the wrong place: the benchmarks work from the game's own folder, whichever of them
// starts the game.
bool BeginEmpty(Game& game) {
    if (!game.Start()) return false;
    std::filesystem::current_path(game.Folder());
    return true;
}

bool Begin(Game& game) {
    if (!BeginEmpty(game)) return false;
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

struct Layout {
    const char* name;
    CircuitPattern pattern; // null: the chain
};
const Layout kLayouts[] = {
    {"nothing", [](int, int) { return ""; }}, // the frame without pieces, to take from the others
    {"wires", [](int, int) { return "obj_circuits"; }},
    {"doors", [](int, int) { return "obj_door"; }},
    {"sources", [](int, int) { return "obj_lazer_box"; }},
    {"buttons", [](int, int) { return "obj_button"; }},
    {"switches", [](int, int) { return "obj_switch"; }},
    {"connectors", [](int, int) { return "obj_connector"; }},
    // Columns in turn: every source, button or switch on the one network of all the wires.
    {"sources+wires", [](int c, int) { return c % 2 ? "obj_circuits" : "obj_lazer_box"; }},
    {"buttons+wires", [](int c, int) { return c % 2 ? "obj_circuits" : "obj_button"; }},
    {"switches+wires", [](int c, int) { return c % 2 ? "obj_circuits" : "obj_switch"; }},
    {"sources+doors", [](int c, int) { return c % 2 ? "obj_door" : "obj_lazer_box"; }},
    // Wire columns, each lit by a source at its top, between door runs: every wire drives two runs.
    {"wires+doors", [](int c, int r) { return c % 2 ? "obj_door" : r == 0 ? "obj_lazer_box" : "obj_circuits"; }},
    // Wire columns parted by connectors that pass power on from the first column's source.
    {"connectors+wires",
     [](int c, int r) { return c % 2 ? "obj_connector" : c == 0 && r == 0 ? "obj_lazer_box" : "obj_circuits"; }},
    {"chain", nullptr},
};


// A layout of n pieces (arguments: layout, n, play), loaded as a player loads a level file and
// left in the editor for 100 frames (door runs agree on their groups there), then a second of
// frames before the measured ones.
void BM_CircuitKinds(benchmark::State& state) {
    Game* game = bench::TheGame(state, BeginEmpty);
    if (!game) return;
    const Layout& layout = kLayouts[state.range(0)];
    const int n = int(state.range(1));
    const bool play = state.range(2) != 0;
    const std::vector<StoredPiece> level = layout.pattern ? Circuit_Square(n, layout.pattern) : Circuit_Chain(n);
    Circuit_LoadBytes(*game, Circuit_LevelFile(level));
    size_t loaded = 0;
    for (const char* kind : {"obj_circuits", "obj_door", "obj_lazer_box", "obj_button", "obj_switch", "obj_connector"})
        loaded += game->Instances(kind).size();
    if (loaded != level.size()) {
        state.SkipWithError("the level did not load");
        return;
    }
    InstanceGrid_Drop(); // the collision grid over the level's pieces
    game->Step(100);
    if (play) game->SetGlobal("play", 1);
    game->Step(60);
    for (auto _ : state)
        game->Step();
    state.SetLabel(std::string(layout.name) + (play ? " play" : " editor"));
    state.counters["pieces"] = n;
}
void CircuitKindArgs(benchmark::internal::Benchmark* b) {
    for (int layout = 0; layout < int(std::size(kLayouts)); ++layout)
        for (int play : {1, 0})
            for (int n : {250, 2000})
                b->Args({layout, n, play});
}
BENCHMARK(BM_CircuitKinds)->Apply(CircuitKindArgs)->Iterations(60)->Unit(benchmark::kMillisecond);
} // namespace

BENCH_GAME_MAIN()
