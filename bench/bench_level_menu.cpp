// The level menu with many saved levels: us per listing of a levels folder of 10 to 20,000
// level files whose names match the search text, as the playlist page runs it in every step
// while the player types (one folder search and one list), beside the engine's folder search
// alone (file_find_first, then file_find_next to the end), and the search while the text
// changes. The lists made stay at one: the counter "lists" is the number of lists alive after
// the run beside the number before. And a level file's name asked for in lower case, its file
// having capitals, in such a folder.
// The menu's pages with 5,000 and 20,000 level files in the save folder: a click on "Select
// level"'s next page (the listing it runs, with the folder as it was and changed since), a frame
// of that page, of "Select playlist", of "Save", and of "Manage playlists" with its search field
// active (it searches in every step). And the options page with the six key labels of
// options.ini at their default and at 1 MB each, as a frame of the page (they are drawn on it).
// Target: every page at full frame rate (a frame well under 16 ms).
//
// The levels folder is dated a minute back, as a player's folder is that was not changed just
// now (a folder changed moments ago is read again at each search).
#include "Bench_Game.h"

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
GameBuiltin g_exists{"file_exists"};

double FreeListId() {
    const double id = Game_Call(g_create, nullptr, nullptr).real;
    Game_Call(g_destroy, nullptr, nullptr, {id});
    return id;
}

// A game whose levels folder holds n matching level files; false without a display.
bool Begin(Game& game, benchmark::State& state, int64_t n) {
    bench::EnterProgramFolder();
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

// A name asked for in lower case whose file has capitals ("Cave-1.dat" shared by a friend), in
// a folder of n other levels: file_exists, as the level loader asks before it reads the file.
// The name is missing as given, and the entry that differs from it only in case is looked up.
void BM_NameInAnyCase(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
    const std::filesystem::path levels = game.Folder() / "data" / "Warpline" / "levels";
    std::ofstream(levels / "Cave-1.dat") << "[level]\r\n";
    std::filesystem::last_write_time(levels, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    CInstance* menu = game.Instance(game.Instances("obj_level_menu").at(0));
    GameValue folder = Game_GetVariable(menu, BV_working_directory);
    const std::string name = std::string(Game_Text(folder)) + "/levels/cave-1.dat";
    for (auto _ : state)
        if (!Game_True(Game_Call(g_exists, menu, menu, {name}).real)) state.SkipWithError("not found");
}

BENCHMARK(BM_LevelSearch)->Arg(10)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameInAnyCase)->Arg(10)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FolderSearch)->Arg(10)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelSearchTyping)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelListFolderChanged)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A step with the menu open: the controller activates it while it is wanted.
void MenuStep(Game& game) {
    CInstance* controller = game.Instance(game.Instances("obj_controller").at(0));
    Game_Call(B_instance_activate_object, controller, controller, {Game_ObjectIndex("obj_level_menu")});
    game.Step();
}
// The menu opened and slid in, on a page; its id.
int32_t OpenOn(Game& game, double page) {
    game.SetGlobal("menuPhase", 1);
    game.SetGlobal("menu", 1);
    for (int i = 0; i < 11; ++i) MenuStep(game);
    const int32_t menu = game.Instances("obj_level_menu").at(0);
    game.SetVar(menu, "menu", page);
    return menu;
}

void BM_SelectLevelNextPage(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
    const int32_t menu = OpenOn(game, 0);
    for (auto _ : state) {
        game.SetVar(menu, "selectPage", 1);
        game.Call("update_level_list", menu);
    }
}
void BM_SelectLevelFrame(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
    const int32_t menu = OpenOn(game, 0);
    game.SetVar(menu, "selectPage", 1);
    game.Call("update_level_list", menu);
    for (auto _ : state) MenuStep(game);
}
void BM_ManageSearchFrame(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, state.range(0))) return;
    const int32_t menu = OpenOn(game, 2);
    game.SetVar(menu, "field_to_write", "search");
    for (auto _ : state) MenuStep(game);
}
BENCHMARK(BM_SelectLevelNextPage)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectLevelFrame)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManageSearchFrame)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A frame of "Select playlist" (page 1) and of "Save" (page 4) with 20,000 level files.
void BM_OtherPageFrame(benchmark::State& state) {
    Game game;
    if (!Begin(game, state, 20000)) return;
    OpenOn(game, double(state.range(0)));
    for (auto _ : state) MenuStep(game);
}
BENCHMARK(BM_OtherPageFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The options page, its six key labels of the argument's bytes each in options.ini.
void BM_OptionsPageFrame(benchmark::State& state) {
    Game game;
    const size_t bytes = size_t(state.range(0));
    game.prepare = [bytes](const std::filesystem::path& folder) {
        const std::filesystem::path save = folder / "data" / "Warpline";
        std::filesystem::create_directories(save);
        std::ofstream ini(save / "options.ini", std::ios::binary);
        ini << "[controls]\r\n";
        for (const char* key : {"up_label", "down_label", "left_label", "right_label", "use_label", "play_label"})
            ini << key << "=" << std::string(bytes, 'W') << "\r\n";
    };
    bench::EnterProgramFolder();
    if (!game.Start()) {
        state.SkipWithError("no X display");
        return;
    }
    OpenOn(game, 10);
    for (auto _ : state) MenuStep(game);
}
BENCHMARK(BM_OptionsPageFrame)->Arg(1)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
