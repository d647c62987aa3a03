// LevelFuzz: outside bytes as a level file and as a playlist file of the real game, as the fuzz
// targets and their corpus replays run them. The game (the runner, the game's code and the
// resource file the program carries) starts once, with nothing to show it on: the window's
// headless twin, the null graphics device and a clock that moves on by itself, so that a frame
// costs its game logic and nothing else. A level input is written as the level file "fuzz",
// loaded by the controller and run for a few frames in the editor and in play; an input that
// does not begin with '[' is taken for the level's JSON text and written inside a level file as
// the game writes one (base64 in section [level]), so that mutations reach the level's values
// and not only its wrapping. A playlist input
// is written as the playlist file "fuzz", opened and changed by the level menu, drawn on the
// menu's playlist pages, and its first level loaded and run.
#pragma once
#include "Drellwick/Drellwick.h"
#include "Files/Base/Common.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Game_Functions.h"
#include "Game_Services.h"
#include "game/Game_Run.h"
#include "Linux/DrellwickM.h"
#include "Platform/StaticTables.h"
#include "dialogs/Dialogs.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" const uint8_t warpline_data_start[];
extern "C" const uint8_t warpline_data_end[];

namespace levelfuzz {
namespace fs = std::filesystem;

struct Clock {
    static inline uint64_t now = 1;
    static uint64_t Now() { return now++; }
    static void Sleep(uint64_t us) { now += us + 1000; }
};
inline const CommonClockSource kClock{Clock::Now, Clock::Sleep};

// The game's folder (its save folder is data/Warpline in it); empty until the game has started.
inline fs::path g_folder, g_save;

// Starts the game once for the process; false when it cannot start.
inline bool Start() {
    static const bool started = [] {
        ::unsetenv("DISPLAY"); // the headless twins, whatever the process was given
        ::unsetenv("WAYLAND_DISPLAY");
        std::string folder = (fs::temp_directory_path() / "warpline-levelfuzz-XXXXXX").string();
        if (!::mkdtemp(folder.data())) return false;
        ::setenv("XDG_DATA_HOME", (fs::path(folder) / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (fs::path(folder) / "config").c_str(), 1);
        g_folder = folder;
        g_save = g_folder / "data" / "Warpline";
        fs::create_directories(g_save / "levels");
        fs::create_directories(g_save / "playlists");
        StaticTables_Init();
        host::Dialog_SetHeadless(true);
        Common_SetClockSource(&kClock);
        Runner_SetEmbeddedData(warpline_data_start, size_t(warpline_data_end - warpline_data_start));
        Game_Install();
        // The trace goes nowhere: with nothing to draw into, every sprite drawn is a line of it.
        const std::string line = "warpline -output \"" + folder + "/out.txt\" -debugoutput /dev/null";
        std::snprintf(CommandLine_Buffer, sizeof CommandLine_Buffer, "%s", line.c_str());
        ParseCommandLine(CommandLine_Buffer);
        Runner_ResetFolderCache();
        if (!Runner_InitOnce()) return false;
        Runner_StartUp();
        IO_Update();
        return RunGlobal.running != 0;
    }();
    return started && RunGlobal.running;
}

// Ends the game and frees all it holds (a replay's process checks for leaks at its end); the
// fuzz target never ends it.
inline void Stop() {
    if (g_folder.empty()) return;
    Game_EndRun();
    std::error_code ignored;
    fs::remove_all(g_folder, ignored);
    g_folder.clear();
}

// The first instance of an object, live or deactivated; null when there is none.
inline CInstance* Find(const char* object) {
    const int32_t index = Object_Find(object);
    if (!Run_Room || index < 0) return nullptr;
    for (CInstance* i = Run_Room->m_active.first; i; i = i->next)
        if (i->IsLive() && i->object_index == index) return i;
    for (CInstance* i = Run_Room->m_deactivated.first; i; i = i->next)
        if (!i->marked && i->object_index == index) return i;
    return nullptr;
}

// A level or a playlist that ends the game is a fault: the input is kept as a finding.
inline void ExpectRunning() {
    if (RunGlobal.running) return;
    std::fprintf(stderr, "the game ended\n");
    std::abort();
}

inline void Frames(int n) {
    for (int i = 0; i < n && RunGlobal.running; ++i) {
        Run_Frame();
        PumpMessages();
    }
}

// The play key (Enter) pressed and let go: edit to play, or back.
inline void SwitchPlay() {
    IO_KeyDown(13, false);
    Frames(1);
    IO_KeyUp(13);
    Frames(1);
}

inline void Write(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write((const char*)data, std::streamsize(size));
}

using Script = ScriptValue* (*)(CInstance*, CInstance*, ScriptValue*, int32_t, ScriptValue**);
inline void Run(Script script, CInstance* self, std::initializer_list<GameArg> args = {}) {
    GameValue result;
    ScriptValue* pointers[4] = {};
    int32_t n = 0;
    for (const GameArg& a : args) pointers[n++] = const_cast<ScriptValue*>(&a.v);
    script(self, self, &result, n, pointers);
}

// The level loaded by the controller, in the editor, as it would be from the level menu.
inline void Load(const ScriptValue& name) {
    CInstance* controller = Find("obj_controller");
    if (!controller) return;
    Game_AssignReal(Game_Global(GV_play), 0);
    Run(dwl_Script_load_level, controller, {name});
}

inline void Level(const uint8_t* data, size_t size) {
    if (!Start()) return;
    if (size > 0 && data[0] != '[') {
        const std::string json((const char*)data, size);
        GameBuiltin encode{"base64_encode"};
        GameValue text = Game_Call(encode, nullptr, nullptr, {json}); // up to a zero byte, as a string is
        const std::string file = std::string("[level]\r\nlevel_data=") + Game_Text(text) + "\r\n";
        Write(g_save / "levels" / "fuzz.dat", (const uint8_t*)file.data(), file.size());
    } else {
        Write(g_save / "levels" / "fuzz.dat", data, size);
    }
    Load(GameArg("Fuzz").v);
    Frames(2);
    SwitchPlay();
    Frames(4);
    SwitchPlay();
    ExpectRunning();
}

inline void Playlist(const uint8_t* data, size_t size) {
    if (!Start()) return;
    Write(g_save / "playlists" / "fuzz.pls", data, size);
    CInstance* menu = Find("obj_level_menu");
    if (!menu) return;
    Run(dwl_Script_update_playlist_list, menu);
    Run(dwl_Script_open_playlist, menu, {0});
    // The menu open on its two playlist pages.
    Game_AssignReal(Game_Global(GV_menuPhase), 1);
    for (double page : {1, 2}) {
        Game_AssignReal(Game_Slot(menu, IV_menu), page);
        Frames(2);
    }
    GameValue first;
    {
        GameBuiltin find{"ds_list_find_value"};
        GameValue entry = Game_Call(find, menu, menu, {*Game_Slot(menu, IV_levels_on_playlist), 0});
        Game_Assign(&first, &entry);
    }
    Run(dwl_Script_modify_playlist, menu, {0, "right"});
    Run(dwl_Script_modify_playlist, menu, {0, "remove"});
    Run(dwl_Script_add_to_playlist, menu, {0});
    Game_AssignReal(Game_Global(GV_menuPhase), 0);
    Frames(1);
    Load(first);
    Frames(2);
    ExpectRunning();
}
} // namespace levelfuzz
