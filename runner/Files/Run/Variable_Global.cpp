// Variable_Global: the global built-in variables of the game and the frame, and the order of
// every global list.
#include "Files/Run/Variable_Global.h"
#include "Files/Background/Background_Services.h"
#include "Files/Base/Common.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Language/Code_Services.h"
#include "Files/Language/Variable_Code.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Variable_Instance.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Room/Variable_Room.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Request.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Support/Support_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <ctime>
#include <iterator>

namespace {
using global_variable::Checked;

// Set by Variable_BuiltIn_InitWorkingDirectory, which frees the previous block first, and reset to
// null by Variable_BuiltIn_FreeWorkingDirectory; the working_directory getter reads it at each
// access.
char* g_workingDirectory = nullptr; // memory-manager block; null until a game is loaded

// Replaces a kept memory-manager text with a copy of text (null keeps none).
void Replace(char*& kept, const char* text) {
    // The copy is made before the old block is freed, so passing the kept text itself as text
    // still works; freeing first would make MM_STRDUP read freed memory.
    char* copy = text ? MM_STRDUP(text) : nullptr;
    MemoryManager_Free(kept);
    kept = copy;
}


// Bit 0 of the header's first byte clear: the game was made for debugging.
bool GetDebugMode(CInstance*, int32_t, ScriptValue* out) {
    // Only bit 0 is tested: debuggerDisabled 0 or 2 gives 1, while 1 or 3 gives 0.
    return Code_SetReal(out, (Runner_Header.debuggerDisabled & 1) == 0 ? 1 : 0);
}

// The room and the game.
bool GetRoom(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Run_RoomIndex);
}
// The room changes at the end of the frame; a room that does not exist is reported there.
bool SetRoom(CInstance*, int32_t, const ScriptValue* in) {
    // The value goes through Code_RoundDouble and is handed to Run_RequestRoom; nothing is checked
    // here, so any number is accepted and the setter always returns true.
    Run_RequestRoom(Code_RoundDouble(in->real));
    return true;
}
bool GetRoomFirst(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Room_First());
}
bool GetRoomLast(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Room_Last());
}
bool GetTransitionKind(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.transitionKind);
}
// Room transitions are not drawn; the kind stays 0.
bool SetTransitionKind(CInstance*, int32_t, const ScriptValue*) {
    // The message is printed on every assignment, and the assigned value is never read.
    TraceConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
        "SV_TransitionKind() .\n");
    RunGlobal.transitionKind = 0;
    return true;
}
bool GetTransitionSteps(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Transition_GetSteps());
}
bool SetTransitionSteps(CInstance*, int32_t, const ScriptValue* in) {
    // Steps are rounded with Code_RoundDouble before Transition_SetSteps sees them, so a
    // fractional step count never reaches the transition code.
    Transition_SetSteps(Code_RoundDouble(in->real));
    return true;
}
bool GetScore(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.score);
}
bool SetScore(CInstance*, int32_t, const ScriptValue* in) {
    // Score is kept as a whole number, so a fractional assignment is stored in its
    // Code_RoundDouble form.
    RunGlobal.score = Code_RoundDouble(in->real);
    return true;
}
bool GetLives(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.lives);
}
// "No More Lives" only on the crossing from above 0 to below 1.
bool SetLives(CInstance*, int32_t, const ScriptValue* in) {
    // The old value is taken before the store so the crossing can be detected afterwards.
    int32_t old = RunGlobal.lives;
    RunGlobal.lives = Code_RoundDouble(in->real);
    // The event fires after the new value is stored, so handlers already see it. For example, 1 to
    // 0 fires, 0 to -1 does not (old is not above 0), and 2 to 5 does not.
    if (old > 0 && RunGlobal.lives < 1) PerformEventAll(EVENT_OTHER, 6);
    return true;
}
bool GetHealth(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.health);
}
// "No More Health" only on the crossing from above 0 to 0 or below.
bool SetHealth(CInstance*, int32_t, const ScriptValue* in) {
    // Unlike lives, health keeps fractions: no rounding is applied.
    double old = RunGlobal.health;
    RunGlobal.health = in->real;
    // For example, 0.5 to 0 fires, 10 to -3 fires, 0 to -3 does not, and 0.5 to 0.1 does not,
    // because the new value is still above 0.
    if (old > 0 && RunGlobal.health <= 0) PerformEventAll(EVENT_OTHER, 9);
    return true;
}
bool GetGameId(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Runner_Header.gameId);
}
bool GetGameGuid(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, nullptr);
}
bool GetWorkingDirectory(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, g_workingDirectory);
}
bool GetTempDirectory(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetString(out, File_GetTempDirectory());
}
// The program's folder without a final separator.
bool GetProgramDirectory(CInstance*, int32_t, ScriptValue* out) {
    // A null executable path is treated as empty, and the block below is still allocated, so the
    // result is then an empty text.
    const char* path = GetExePath();
    if (!path) path = "";
    // The last '/' wins even when a '\' follows it; '\' is searched only when the path has no '/'
    // at all. For example, "/games/app/run" gives n = 10 and "/games/app", and "C:\a\b.exe" gives
    // n = 4 and "C:\a".
    const char* cut = std::strrchr(path, '/');
    if (!cut) cut = std::strrchr(path, '\\');
    size_t n = cut ? size_t(cut - path) : 0;
    // One byte more than the folder part, for the terminating zero written after the copy.
    char* dir = (char*)MM_ALLOC(n + 1, false);
    std::memcpy(dir, path, n);
    dir[n] = '\0';
    return Code_SetString(out, dir);
}
// The id at position index of the current room's active list (deactivated and destroyed
// instances still in it count); -4 (noone) outside the list.
bool GetInstanceId(CInstance*, int32_t index, ScriptValue* out) {
    // The array index of instance_id selects the position; count is checked first so the walk
    // below never starts for an index that is plainly out of range.
    if (!Run_Room || index < 0 || index >= Run_Room->m_active.count) return Code_SetReal(out, -4);
    const CInstance* inst = Run_Room->m_active.first;
    // The walk is linear in index, so reading every position in a loop costs time quadratic in the
    // number of instances. The inst check guards against a list shorter than its count.
    for (int32_t i = 0; i < index && inst; ++i)
        inst = inst->next;
    return Code_SetReal(out, inst ? inst->id : -4);
}

// Mouse and keyboard (device 0).
bool GetMouseX(CInstance*, int32_t, ScriptValue* out) {
    // All mouse and mouse-button variables address device 0 only.
    return Code_SetReal(out, Graphics_GetMouseX(0));
}
bool GetMouseY(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Graphics_GetMouseY(0));
}
bool GetMouseButton(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, IO_GetMouseButton(0));
}
bool SetMouseButton(CInstance*, int32_t, const ScriptValue* in) {
    IO_SetMouseButton(Code_RoundDouble(in->real), 0);
    return true;
}
bool GetMouseLastButton(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, IO_GetLastMouseButton(0));
}
bool SetMouseLastButton(CInstance*, int32_t, const ScriptValue* in) {
    IO_SetLastMouseButton(Code_RoundDouble(in->real), 0);
    return true;
}
bool GetKeyboardKey(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, IO_GetCurrentKey());
}
bool SetKeyboardKey(CInstance*, int32_t, const ScriptValue* in) {
    IO_SetCurrentKey(Code_RoundDouble(in->real));
    return true;
}
bool GetKeyboardLastKey(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, IO_GetLastKey());
}
bool SetKeyboardLastKey(CInstance*, int32_t, const ScriptValue* in) {
    IO_SetLastKey(Code_RoundDouble(in->real));
    return true;
}
// The last character as a one-character UTF-8 text.
bool GetKeyboardLastChar(CInstance*, int32_t, ScriptValue* out) {
    // A 16-bit code point needs at most three UTF-8 bytes, so the fourth byte of the zeroed buffer
    // always stays as the terminator; a last char of 0 leaves the text empty.
    char text[4] = {};
    char* p = text;
    if (uint16_t c = IO_GetLastChar()) Utf8_Encode(&p, c);
    return Code_SetStringCopy(out, text);
}
// The text's first character (its whole code point, not its first byte); an empty text
// or a value without text changes nothing.
bool SetKeyboardLastChar(CInstance*, int32_t, const ScriptValue* in) {
    const char* text = Code_ArgText(*in);
    if (!text || !*text) return true;
    // Utf8_Decode reads one whole code point from the start and the rest of the text is ignored,
    // so "héllo" sets 'h' and "é" sets the full code point, not its first byte.
    IO_SetLastChar(Utf8_Decode(&text));
    return true;
}
bool GetKeyboardString(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, IO_GetKeyboardString());
}
bool SetKeyboardString(CInstance*, int32_t, const ScriptValue* in) {
    // Unlike keyboard_lastchar, there is no empty or null check here; whatever Code_ArgText
    // returns is passed on.
    IO_SetKeyboardString(Code_ArgText(*in));
    return true;
}
bool GetCursorSprite(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.cursorSprite);
}
bool SetCursorSprite(CInstance*, int32_t, const ScriptValue* in) {
    RunGlobal.cursorSprite = Code_RoundDouble(in->real);
    return true;
}

// Score, lives and health shown in the caption, and their caption texts.
template <uint8_t GlobalGameState::*F> bool GetShow(CInstance*, int32_t, ScriptValue* out) {
    // Any nonzero stored byte reads as 1, so scripts only ever see 0 or 1.
    return Code_SetReal(out, RunGlobal.*F ? 1 : 0);
}
template <uint8_t GlobalGameState::*F> bool SetShow(CInstance*, int32_t, const ScriptValue* in) {
    RunGlobal.*F = Variable_Flag(in);
    // The game save keeps whether the caption settings were changed.
    if constexpr (F == &GlobalGameState::showScore) RunGlobal.captionSet = 1;
    return true;
}
template <char* GlobalGameState::*F> bool GetCaption(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, RunGlobal.*F);
}
template <char* GlobalGameState::*F> bool SetCaption(CInstance*, int32_t, const ScriptValue* in) {
    // Replace keeps a memory-manager copy, so the caption does not depend on the argument's
    // lifetime; a value without text leaves the caption null.
    Replace(RunGlobal.*F, Code_ArgText(*in));
    return true;
}

// Frame rate and clock.
bool GetFps(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Run_FramesPerSecond);
}
bool GetFpsReal(CInstance*, int32_t, ScriptValue* out) { return Code_SetReal(out, Profiler_GetLastFps()); }
bool GetCurrentTime(CInstance*, int32_t, ScriptValue* out) {
    // The division is integer division before the conversion to double, so milliseconds are
    // truncated: 1234567 microseconds gives 1234.
    return Code_SetReal(out, double(Common_TimeMicroseconds() / 1000));
}
enum class DatePart { Year, Month, Day, Weekday, Hour, Minute, Second };
template <DatePart P> bool GetCurrentDate(CInstance*, int32_t, ScriptValue* out) {
    // Each date variable reads the clock on its own, so reading current_minute and then
    // current_second can straddle a minute boundary.
    std::time_t now = std::time(nullptr);
    std::tm t{};
    // The time is local, not UTC; a conversion failure reports 0 for every part.
    if (!localtime_r(&now, &t)) return Code_SetReal(out, 0);
    switch (P) {
    case DatePart::Year:
        // tm_year counts from 1900 and tm_mon from 0, hence the offsets; tm_wday is left as is,
        // with 0 for Sunday.
        return Code_SetReal(out, t.tm_year + 1900);
    case DatePart::Month:
        return Code_SetReal(out, t.tm_mon + 1);
    case DatePart::Day:
        return Code_SetReal(out, t.tm_mday);
    case DatePart::Weekday:
        return Code_SetReal(out, t.tm_wday);
    case DatePart::Hour:
        return Code_SetReal(out, t.tm_hour);
    case DatePart::Minute:
        return Code_SetReal(out, t.tm_min);
    case DatePart::Second:
        return Code_SetReal(out, t.tm_sec);
    }
    // Reached only by a DatePart value outside the listed enumerators.
    return Code_SetReal(out, 0);
}

// The platform.
bool GetOsType(CInstance*, int32_t, ScriptValue* out) {
    // Fixed at 0, which OS_RegisterConstants names os_win32 and os_windows.
    return Code_SetReal(out, 0);
}
bool GetOsDevice(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Platform_GetDevice());
}
bool GetOsVersion(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Platform_GetOSVersion());
}
bool GetOsBrowser(CInstance*, int32_t, ScriptValue* out) {
    // -1 is the value OS_RegisterConstants names browser_not_a_browser.
    return Code_SetReal(out, -1);
}
bool GetBrowserWidth(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Platform_GetDrawingWidth());
}
bool GetBrowserHeight(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Platform_GetDrawingHeight());
}

} // namespace

void Variable_BuiltIn_InitWorkingDirectory(const char* gamePath) {
    // A null gamePath is treated as empty, so after this call the working directory is never null,
    // at worst an empty text.
    const char* path = gamePath ? gamePath : "";
    const char* cut = std::strrchr(path, '/');
    if (!cut) cut = std::strrchr(path, '\\');
    // The folder part is cut the same way as program_directory: the last '/' first, otherwise the
    // last '\', otherwise nothing.
    size_t n = cut ? size_t(cut - path) : 0;
    char* dir = (char*)MM_ALLOC(n + 1, false);
    std::memcpy(dir, path, n);
    dir[n] = '\0';
    // The old block is freed only after the new one is built, so calling this again on a later
    // load replaces it without leaking.
    MemoryManager_Free(g_workingDirectory);
    g_workingDirectory = dir;
    static const char rule[] = "#########################################################################\n";
    TraceConsole->Output("%s", rule);
    TraceConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory);
    TraceConsole->Output("%s", rule);
}

const char* Variable_BuiltIn_WorkingDirectory() {
    return g_workingDirectory;
}

void Variable_BuiltIn_FreeWorkingDirectory() {
    // Resetting to null returns working_directory to its state before any load.
    MemoryManager_Free(g_workingDirectory);
    g_workingDirectory = nullptr;
}

void Variable_BuiltIn_RegisterGlobal() {
    using G = GlobalGameState;
    // Static arrays are built once; every getter and setter is wrapped in Checked, and a null
    // setter makes the variable read-only.
    static const BuiltinVariableDef game[] = {
        {"debug_mode", Checked<GetDebugMode>, nullptr},
        {"room", Checked<GetRoom>, Checked<SetRoom>},
        {"room_first", Checked<GetRoomFirst>, nullptr},
        {"room_last", Checked<GetRoomLast>, nullptr},
        {"transition_kind", Checked<GetTransitionKind>, Checked<SetTransitionKind>},
        {"transition_steps", Checked<GetTransitionSteps>, Checked<SetTransitionSteps>},
        {"score", Checked<GetScore>, Checked<SetScore>},
        {"lives", Checked<GetLives>, Checked<SetLives>},
        {"health", Checked<GetHealth>, Checked<SetHealth>},
        {"game_id", Checked<GetGameId>, nullptr},
        {"game_guid", Checked<GetGameGuid>, nullptr},
        {"working_directory", Checked<GetWorkingDirectory>, nullptr},
        {"temp_directory", Checked<GetTempDirectory>, nullptr},
        {"program_directory", Checked<GetProgramDirectory>, nullptr},
        {"instance_count", Checked<Variable_GetInstanceCount>, nullptr},
        {"instance_id", Checked<GetInstanceId>, nullptr},
    };
    static const BuiltinVariableDef input[] = {
        {"mouse_x", Checked<GetMouseX>, nullptr},
        {"mouse_y", Checked<GetMouseY>, nullptr},
        {"mouse_button", Checked<GetMouseButton>, Checked<SetMouseButton>},
        {"mouse_lastbutton", Checked<GetMouseLastButton>, Checked<SetMouseLastButton>},
        {"keyboard_key", Checked<GetKeyboardKey>, Checked<SetKeyboardKey>},
        {"keyboard_lastkey", Checked<GetKeyboardLastKey>, Checked<SetKeyboardLastKey>},
        {"keyboard_lastchar", Checked<GetKeyboardLastChar>, Checked<SetKeyboardLastChar>},
        {"keyboard_string", Checked<GetKeyboardString>, Checked<SetKeyboardString>},
        {"cursor_sprite", Checked<GetCursorSprite>, Checked<SetCursorSprite>},
        {"show_score", Checked<GetShow<&G::showScore>>, Checked<SetShow<&G::showScore>>},
        {"show_lives", Checked<GetShow<&G::showLives>>, Checked<SetShow<&G::showLives>>},
        {"show_health", Checked<GetShow<&G::showHealth>>, Checked<SetShow<&G::showHealth>>},
        {"caption_score", Checked<GetCaption<&G::captionScore>>, Checked<SetCaption<&G::captionScore>>},
        {"caption_lives", Checked<GetCaption<&G::captionLives>>, Checked<SetCaption<&G::captionLives>>},
        {"caption_health", Checked<GetCaption<&G::captionHealth>>, Checked<SetCaption<&G::captionHealth>>},
        {"fps", Checked<GetFps>, nullptr},
        {"fps_real", Checked<GetFpsReal>, nullptr},
        {"current_time", Checked<GetCurrentTime>, nullptr},
        {"current_year", Checked<GetCurrentDate<DatePart::Year>>, nullptr},
        {"current_month", Checked<GetCurrentDate<DatePart::Month>>, nullptr},
        {"current_day", Checked<GetCurrentDate<DatePart::Day>>, nullptr},
        {"current_weekday", Checked<GetCurrentDate<DatePart::Weekday>>, nullptr},
        {"current_hour", Checked<GetCurrentDate<DatePart::Hour>>, nullptr},
        {"current_minute", Checked<GetCurrentDate<DatePart::Minute>>, nullptr},
        {"current_second", Checked<GetCurrentDate<DatePart::Second>>, nullptr},
    };
    static const BuiltinVariableDef platform[] = {
        {"os_type", Checked<GetOsType>, nullptr},
        {"os_device", Checked<GetOsDevice>, nullptr},
        {"os_version", Checked<GetOsVersion>, nullptr},
        {"os_browser", Checked<GetOsBrowser>, nullptr},
        {"browser_width", Checked<GetBrowserWidth>, nullptr},
        {"browser_height", Checked<GetBrowserHeight>, nullptr},
    };
    // Adding or removing an entry shifts the id of every later variable, so the fixed counts make
    // any change to a list fail to compile until the count is updated on purpose.
    static_assert(std::size(game) == 16 && std::size(input) == 25 && std::size(platform) == 6);
    // Compiled code and the resource file keep the variables' ids, which this order fixes: the
    // lists of the areas that own the others go in between.
    Variable_Code_RegisterArguments();
    // The game list comes right after the running code's argument variables and before the room's
    // own variables; moving any of these calls renumbers everything registered after it.
    Variable_RegisterBuiltIns(game, int32_t(std::size(game)));
    Variable_Room_Register();
    Variable_RegisterBuiltIns(input, int32_t(std::size(input)));
    Variable_Code_RegisterEvents();
    // The platform list is registered last, so it is the only list here whose size can change
    // without moving the ids of another list.
    Variable_RegisterBuiltIns(platform, int32_t(std::size(platform)));
}
