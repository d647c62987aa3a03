// The level menu's search: us per listing of a levels folder of 10, 1,000 and 10,000 level
// files whose names match the search text, as the playlist page runs it in every step while
// the player types (one folder search and one new list), beside the engine's folder search
// alone (file_find_first, then file_find_next to the end). The lists made stay at one: the
// counter "lists" is the number of lists alive after the run beside the number before.
#include "Game_Harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
GameBuiltin g_create{"ds_list_create"};
GameBuiltin g_destroy{"ds_list_destroy"};
GameBuiltin g_findFirst{"file_find_first"};
GameBuiltin g_findNext{"file_find_next"};
GameBuiltin g_findClose{"file_find_close"};

double FreeListId() {
    const double id = Game_Call(g_create, nullptr, nullptr).real;
    Game_Call(g_destroy, nullptr, nullptr, {id});
    return id;
}

// A game whose levels folder holds n matching level files; false without a display.
bool Begin(Game& game, benchmark::State& state) {
    if (!game.Start()) {
        state.SkipWithError("no X display");
        return false;
    }
    const std::filesystem::path levels = game.Folder() / "data" / "Warpline" / "levels";
    std::filesystem::create_directories(levels);
    for (int64_t i = 0; i < state.range(0); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "cave %05lld.dat", static_cast<long long>(i));
        std::ofstream(levels / name) << "[level]\r\n";
    }
    return true;
}

void BM_LevelSearch(benchmark::State& state) {
    Game game;
    if (!Begin(game, state)) return;
    const int32_t menu = game.Instances("obj_level_menu").at(0);
    const double before = FreeListId();
    for (auto _ : state) game.Call("update_level_list_search", menu, {"ca"});
    state.counters["lists"] = FreeListId() - before;
}

void BM_FolderSearch(benchmark::State& state) {
    Game game;
    if (!Begin(game, state)) return;
    CInstance* menu = game.Instance(game.Instances("obj_level_menu").at(0));
    GameValue folder = Game_GetVariable(menu, BV_working_directory);
    const std::string pattern = std::string(Game_Text(folder)) + "/levels/*ca*.dat";
    for (auto _ : state) {
        GameValue found = Game_Call(g_findFirst, menu, menu, {pattern, 0});
        while (Game_Text(found)[0]) {
            GameValue next = Game_Call(g_findNext, menu, menu);
            Game_Assign(&found, &next);
        }
        Game_Call(g_findClose, menu, menu);
    }
}
BENCHMARK(BM_LevelSearch)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FolderSearch)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
