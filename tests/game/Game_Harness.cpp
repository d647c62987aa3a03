// The game harness: the program's start, frame loop and end (as WinMain runs them) driven by the
// test, on a fake clock, with the input state written the way the window procedure writes it.
#include "Game_Harness.h"

#include "Drellwick/Drellwick.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Variable/Variable_Main.h"
#include "Game_Functions.h"
#include "Game_Run.h"
#include "Linux/DrellwickM.h"
#include "Platform/StaticTables.h"
#include "dialogs/Dialogs.h"
#include "window/Window_Picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

// Bounds of the resource data linked into the program; their difference is the byte count passed
// to Runner_SetEmbeddedData in Start.
extern "C" const uint8_t warpline_data_start[];
extern "C" const uint8_t warpline_data_end[];

namespace {
// Time moves by what the runner sleeps, plus the millisecond it would spin, and by one
// microsecond per reading: a frame never waits and never spins.
struct FakeClock {
    // Starts at 1 and is set back to 1 by every Start, so each run reads the same sequence of
    // times.
    static inline uint64_t now = 1;
    // Post-increment: a reading returns the current time and moves the next one on, so no two
    // readings are equal.
    static uint64_t Now() { return now++; }
    // Even a zero-length sleep moves time by 1000 (0 + 1000).
    static void Sleep(uint64_t us) { now += us + 1000; }
};
// The clock pair Start installs with Common_SetClockSource.
const CommonClockSource kFakeClock{FakeClock::Now, FakeClock::Sleep};

// The objects that are not pieces of a level: the controller, the editor's cursor and panels,
// the play button and the background.
const std::set<std::string> kShellObjects = {"obj_controller", "obj_mouse",        "btn_play_stop", "obj_block_menu",
                                             "obj_level_menu", "obj_select_block", "obj_background"};

// Set together with started_ in Start and cleared only by the destructor of the Game that set it;
// while it is set, any other Game's Start returns false.
bool g_running = false; // one game per process at a time

// A file that was never written reads as empty text, since nothing comes out of a stream that
// failed to open.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Passing the line as a "%s" argument keeps any percent signs in it from being read as format
// directives.
void TraceLine(const char* line) {
    TraceConsole->Output("%s", line);
}

// value into a fresh ScriptValue the caller releases.
ScriptValue ValueOf(const GameVar& value) {
    // Zero-initialised so the setter starts from an empty value.
    ScriptValue v{};
    if (value.isString)
        Code_SetStringCopy(&v, value.text.c_str());
    else
        Code_SetReal(&v, value.real);
    return v;
}

// Every instance of the current room's active list.
template <class F> void ForEachInstance(F f) {
    // Before a room exists there is nothing to visit, and f is never called.
    if (!Run_Room) return;
    for (CInstance* i = Run_Room->m_active.first; i; i = i->next) f(i);
}
} // namespace

// Strings keep their text; every other kind is read as its real part.
GameVar Game_VarOf(const ScriptValue& v) {
    if (Value_Kind(&v) == VALUE_STRING) return GameVar(Game_Text(v));
    return GameVar(v.real);
}

Game::Game() = default;

// A Game whose Start never got past its first checks touches neither the running game nor any
// folder; the error_code form of remove_all keeps a failed removal from throwing in a destructor.
Game::~Game() {
    if (!started_) return;
    Game_EndRun();
    g_running = false;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool Game::Start() {
    // Refuses a second start of this Game, a start while another Game runs, and a start with no X
    // display set.
    if (started_ || g_running || !std::getenv("DISPLAY")) return false;
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::string pattern = (std::filesystem::temp_directory_path() / "warpline-game-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of pattern's own buffer, so pattern then names the created
    // folder.
    if (!::mkdtemp(pattern.data())) return false;
    folder_ = pattern;
    // The save folder and the configuration folder inside the test's own folder.
    std::filesystem::create_directories(folder_ / "data");
    std::filesystem::create_directories(folder_ / "config");
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    // The folders exist here, but no part of the game has started yet.
    if (prepare) prepare(folder_);

    // Set before the runner starts, so the destructor still ends the run and removes the folder
    // when a later step returns false.
    started_ = g_running = true;
    StaticTables_Init();
    IO_SetDialogTextSink(TraceLine);
    host::Dialog_SetHeadless(true);
    FakeClock::now = 1;
    Common_SetClockSource(&kFakeClock);
    Runner_SetEmbeddedData(warpline_data_start, size_t(warpline_data_end - warpline_data_start));
    Game_Install();
    // The two log files go into the test's folder, where Output and Trace read them.
    std::string line = "warpline -output \"" + (folder_ / "out.txt").string() + "\" -debugoutput \"" +
                       (folder_ / "trace.txt").string() + "\"";
    for (const std::string& word : switches) line += " \"" + word + "\"";
    // snprintf cuts a command line longer than the buffer rather than overrunning it.
    std::snprintf(CommandLine_Buffer, sizeof CommandLine_Buffer, "%s", line.c_str());
    ParseCommandLine(CommandLine_Buffer);
    Runner_ResetFolderCache();
    if (!Runner_InitOnce()) return false;
    Runner_StartUp();
    // Puts the game's pointer at the test's position, (544, 300) unless MouseMove changed it.
    if (!displayPointer) IO_MouseMove(mouseX_, mouseY_);
    // The first input copy of a run drops what arrived before it; taken here, so that what a
    // test sets before its first step reaches that step.
    IO_Update();
    // A start counts only if the game is still running and the runner reports exit code 0.
    return Running() && Runner_ExitCode == 0;
}

bool Game::Start(const std::vector<GamePiece>& level) {
    if (!Start()) return false;
    // An instance whose object has no name is destroyed too, since only a named shell object is
    // kept.
    ForEachInstance([](CInstance* i) {
        const char* name = Object_Name(i->object_index);
        if (i->IsLive() && !(name && kShellObjects.count(name))) Command_DestroyInstance(i);
    });
    for (const GamePiece& piece : level)
        if (Create(piece.object.c_str(), piece.x, piece.y) < 0) return false;
    return true;
}

bool Game::Running() const {
    // Once the game ends itself this turns false while started_ stays true, which ends Step's loop
    // and makes Instance return null.
    return started_ && RunGlobal.running;
}

void Game::Step(int frames) {
    // A frame count of zero or less runs nothing.
    for (int i = 0; i < frames && Running(); ++i) {
        Run_Frame();
        PumpMessages();
        // The window's own messages carry the display's pointer, wherever an earlier program
        // left it; the test's pointer is the one the game sees.
        if (!displayPointer) IO_MouseMove(mouseX_, mouseY_);
    }
}

void Game::KeyDown(int key) {
    IO_KeyDown(key, false);
}
void Game::KeyUp(int key) {
    IO_KeyUp(key);
}
void Game::Press(int key) {
    // Both edges reach the input state before the next frame, so that frame sees a press and a
    // release.
    IO_KeyDown(key, false);
    IO_KeyUp(key);
}
// Utf8_Decode takes one code point per call and moves text past it; a null text types nothing.
void Game::Type(const char* text) {
    while (text && *text) IO_Char(Utf8_Decode(&text));
}
void Game::MouseMove(int x, int y) {
    mouseX_ = x;
    mouseY_ = y;
    IO_MouseMove(x, y);
}
void Game::MouseDown(int button) {
    IO_MouseDown(button);
}
void Game::MouseUp(int button) {
    IO_MouseUp(button);
}
void Game::Click(int button) {
    IO_MouseDown(button);
    IO_MouseUp(button);
}
void Game::WheelUp() {
    IO_OnWheelUp();
}
void Game::WheelDown() {
    IO_OnWheelDown();
}

GameVar Game::Global(const char* name, int index) const {
    // Lookup order: a game global's slot first, then a built-in below kBuiltinVariableIdLimit read
    // with no instance, then a runner global; an unknown name returns v as default-constructed.
    int32_t slot = Game_GlobalSlot(name);
    if (slot >= 0) return Game_VarOf(*Game_Global(slot));
    GameValue v;
    int32_t id = Code_Variable_Id(name);
    if (id >= 0 && id < kBuiltinVariableIdLimit)
        Variable_GetValue(nullptr, id, index, &v);
    else if (id >= 0)
        Variable_GetGlobal(id, index, &v);
    return Game_VarOf(v);
}

void Game::SetGlobal(const char* name, const GameVar& value, int index) {
    ScriptValue v = ValueOf(value);
    int32_t slot = Game_GlobalSlot(name);
    // The variable id is looked up only when the name has no game slot, so a slot always wins.
    int32_t id = slot >= 0 ? -1 : Code_Variable_Id(name);
    if (slot >= 0)
        Game_Assign(Game_Global(slot), &v);
    else if (id >= 0 && id < kBuiltinVariableIdLimit)
        Variable_SetValue(nullptr, id, index, &v);
    else if (id >= 0)
        Variable_SetGlobal(id, index, &v);
    // Releases the copy ValueOf made, including its string, whichever branch stored it.
    Code_FreeValue(&v);
}

GameVar Game::Var(int32_t instanceId, const char* name, int index) const {
    CInstance* instance = Instance(instanceId);
    // An unknown id, or a game that is not running, gives an empty GameVar (real 0), and SetVar
    // does nothing.
    if (!instance) return {};
    int32_t slot = Game_InstanceSlot(name);
    if (slot >= 0) return Game_VarOf(*Game_Slot(instance, slot));
    GameValue v;
    Variable_GetValue(instance, Code_Variable_Id(name), index, &v);
    return Game_VarOf(v);
}

void Game::SetVar(int32_t instanceId, const char* name, const GameVar& value, int index) {
    CInstance* instance = Instance(instanceId);
    if (!instance) return;
    ScriptValue v = ValueOf(value);
    int32_t slot = Game_InstanceSlot(name);
    if (slot >= 0)
        Game_Assign(Game_Slot(instance, slot), &v);
    else
        Variable_SetValue(instance, Code_Variable_Id(name), index, &v);
    Code_FreeValue(&v);
}

std::vector<int32_t> Game::Instances(const char* object) const {
    std::vector<int32_t> ids;
    int32_t index = Object_Find(object);
    ForEachInstance([&](CInstance* i) {
        // An unknown object (index < 0) matches nothing and gives an empty list.
        if (index >= 0 && i->IsLive() && i->object_index == index) ids.push_back(i->id);
    });
    return ids;
}

std::vector<int32_t> Game::Deactivated(const char* object) const {
    std::vector<int32_t> ids;
    int32_t index = Object_Find(object);
    if (Run_Room)
        for (CInstance* i = Run_Room->m_deactivated.first; i; i = i->next)
            if (index >= 0 && !i->marked && i->object_index == index) ids.push_back(i->id);
    return ids;
}

int32_t Game::Create(const char* object, float x, float y) {
    int32_t index = Object_Find(object);
    // -1 both for an unknown object and when creation returns no instance.
    CInstance* i = index >= 0 ? Command_CreateInstance(index, x, y) : nullptr;
    return i ? i->id : -1;
}

CInstance* Game::Instance(int32_t id) const {
    // After the game stops, every id resolves to null.
    return Running() ? VM_FindInstance(id) : nullptr;
}

GameValue Game::Call(const char* script, int32_t selfId, std::initializer_list<GameArg> args) {
    GameValue result;
    // Scripts are listed under a prefixed name; the first NATIVE_SCRIPT entry of that name is
    // called, and when none matches the default-constructed result comes back.
    const std::string name = std::string("dwl_Script_") + script;
    const NativeFunctionEntry* table = Game_FunctionTable();
    for (int32_t i = 0; i < Game_FunctionCount(); ++i) {
        if (table[i].kind != NATIVE_SCRIPT || name != table[i].name) continue;
        std::vector<ScriptValue*> pointers;
        // The script receives pointers to the caller's own argument values; const_cast only fits
        // them to the native signature.
        for (const GameArg& a : args) pointers.push_back(const_cast<ScriptValue*>(&a.v));
        // The instance is passed as both self and other; an unknown selfId passes null for both.
        CInstance* self = Instance(selfId);
        reinterpret_cast<NativeScriptFunction>(table[i].function)(self, self, &result, int32_t(pointers.size()),
                                                                  pointers.data());
        break;
    }
    return result;
}

Picture Game::Grab() const {
    return BackBuffer();
}

Picture Game::DrawFrame(const std::function<void()>& draw) const {
    Picture now = BackBuffer();
    const int32_t area[4] = {0, 0, now.w, now.h}; // draw everything, cull nothing
    std::copy(area, area + 4, Draw_CurrentViewArea);
    return ::DrawFrame(now.w, now.h, draw);
}

std::string Game::Output() const {
    return ReadAll(folder_ / "out.txt");
}

std::string Game::Trace() const {
    return ReadAll(folder_ / "trace.txt");
}
