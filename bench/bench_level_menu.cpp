// The level menu with many saved levels: us per listing of a levels folder of 10 to 20,000
// level files whose names match the search text, as the playlist page runs it in every step
// while the player types (one folder search and one list), beside the engine's folder search
// alone (file_find_first, then file_find_next to the end), the search while the text changes,
// and the full listing that a click on "Select level"'s next-page button runs, with the folder
// as it was and changed since; and the whole frame (step and drawing) of each of the menu's
// pages with 20,000 level files. The lists made stay at one: the counter "lists" is the
// number of lists alive after the run beside the number before.
//
// The levels folder is dated a minute back, as a player's folder is that was not changed just
// now (a folder changed moments ago is read again at each search).
#include "Game_Harness.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
GameBuiltin g_activate{"instance_activate_object"};

double FreeListId() {
    const double id = Game_Call(g_create, nullptr, nullptr).real;
    Game_Call(g_destroy, nullptr, nullptr, {id});
    return id;
}

// A game whose levels folder holds n matching level files; false without a display.
bool Begin(Game& game, benchmark::State& state, int64_t n) {
    if (!game.Start()) {
        state.SkipWithError("no X display");
        return false;
    }
    const std::filesystem::path levels = game.Folder() / "data" / "Warpline" / "levels";
    std::filesystem::create_directories(levels);
    for (int64_t i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "cave %05lld.dat", static_cast<long long>(i));
        std::ofstream(levels / name) << "[level]\r\n";
    }
    std::filesystem::last_write_time(levels, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    return true;
}

void BM_LevelSearch(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
    const int32_t menu = game.Instances("obj_level_menu").at(0);
    const double before = FreeListId();
    for (auto _ : state) game.Call("update_level_list_search", menu, {"ca"});
    state.counters["lists"] = FreeListId() - before;
}

// The search text changes at each call, as when the player types (ten texts that each find
// every level, more than the folder keeps the finds of): every call matches the folder anew
// and makes its list anew.
void BM_LevelSearchTyping(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
    const int32_t menu = game.Instances("obj_level_menu").at(0);
    const char* texts[] = {"c", "ca", "cav", "cave", "ave", "av", "a", "e", "ve", "v"};
    size_t i = 0;
    for (auto _ : state) game.Call("update_level_list_search", menu, {texts[i++ % 10]});
}

// The folder changes before each call (its time moves, as when a level is saved): every call
// reads the folder anew.
void BM_LevelListFolderChanged(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
    const int32_t menu = game.Instances("obj_level_menu").at(0);
    const std::filesystem::path levels = game.Folder() / "data" / "Warpline" / "levels";
    auto when = std::filesystem::last_write_time(levels);
    for (auto _ : state) {
        state.PauseTiming();
        when -= std::chrono::seconds(1);
        std::filesystem::last_write_time(levels, when);
        state.ResumeTiming();
        game.Call("update_level_list", menu);
    }
}

void BM_LevelList(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
    const int32_t menu = game.Instances("obj_level_menu").at(0);
    for (auto _ : state) game.Call("update_level_list", menu);
    GameBuiltin size{"ds_list_size"};
    state.counters["listed"] = Game_Call(size, nullptr, nullptr, {game.Var(menu, "files").real}).real;
}

void BM_FolderSearch(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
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

// One frame of the opened menu on a page (0 "Select level", 1 "Select playlist", 2 "Manage
// playlists" with its search field active, 4 "Save", 10 "Options") with range(1) level files.
void BM_MenuFrame(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(1))) return;
    const int32_t controller = game.Instances("obj_controller").at(0);
    game.SetGlobal("play", 0);
    game.SetGlobal("menuPhase", 1);
    game.SetGlobal("menu", 1);
    auto step = [&] {
        CInstance* c = game.Instance(controller);
        Game_Call(g_activate, c, c, {Game_ObjectIndex("obj_level_menu")});
        game.Step();
    };
    for (int i = 0; i < 12; ++i) step();
    game.SetVar(game.Instances("obj_level_menu").at(0), "menu", double(state.range(0)));
    step();
    for (auto _ : state) step();
}
BENCHMARK(BM_LevelSearch)->Arg(10)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FolderSearch)->Arg(10)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelSearchTyping)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelList)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelListFolderChanged)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFrame)
    ->ArgsProduct({{0, 1, 2, 4, 10}, {20000}})
    ->ArgNames({"page", "levels"})
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
