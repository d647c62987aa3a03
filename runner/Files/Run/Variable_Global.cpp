// Variable_Global: the global built-in variables, in their registration order.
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
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Variable_Instance.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Registry.h"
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
char* g_workingDirectory = nullptr; // memory-manager block; null until a game is loaded

// True exactly when the rounded value is 1 or more (0.5 rounds to 0).
uint8_t Flag(const ScriptValue* in) {
    return Code_RoundDouble(in->real) >= 1 ? 1 : 0;
}
// Replaces a kept memory-manager text with a copy of text (null keeps none).
void Replace(char*& kept, const char* text) {
    char* copy = text ? MM_STRDUP(text) : nullptr;
    MemoryManager_Free(kept);
    kept = copy;
}

// The script arguments.
bool GetArgumentRelative(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Action_RelativeFlag ? 1 : 0);
}
bool GetArgument(CInstance*, int32_t index, ScriptValue* out) {
    Code_FillArgumentSlots();
    if (index < 0 || index >= ScriptArgumentCount || index > 15) {
        Code_Error_ShowRuntime("illegal access of argument, argument is not provided to script", true);
        return Code_SetReal(out, 0);
    }
    Code_CopyValue(out, &ScriptArgumentSlots[index]);
    return true;
}
bool SetArgument(CInstance*, int32_t index, const ScriptValue* in) {
    Code_FillArgumentSlots();
    int32_t k = index < 0 || index > 15 ? 0 : index;
    ScriptValue& slot = ScriptArgumentSlots[k];
    if (&slot == in) return true;
    if (k >= ScriptArgumentSlotsInUse) ScriptArgumentSlotsInUse = k + 1;
    Code_FreeValue(&slot);
    slot = ScriptValue{};
    Code_CopyValue(&slot, in);
    return true;
}
template <int K> bool GetArgumentK(CInstance*, int32_t index, ScriptValue* out) {
    Code_FillArgumentSlots();
    Code_GetArrayElement(out, &ScriptArgumentSlots[K], index);
    return true;
}
template <int K> bool SetArgumentK(CInstance*, int32_t index, const ScriptValue* in) {
    Code_FillArgumentSlots();
    if (K >= ScriptArgumentSlotsInUse) ScriptArgumentSlotsInUse = K + 1;
    Code_SetArrayElement(&ScriptArgumentSlots[K], in, index);
    return true;
}
bool GetArgumentCount(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, ScriptArgumentCount);
}
// Bit 0 of the header's first byte clear: the game was made for debugging.
bool GetDebugMode(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, (Runner_Header.debuggerDisabled & 1) == 0 ? 1 : 0);
}

// The room and the game.
bool GetRoom(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Run_RoomIndex);
}
// The room changes at the end of the frame; a room that does not exist is reported there.
bool SetRoom(CInstance*, int32_t, const ScriptValue* in) {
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
    Transition_SetSteps(Code_RoundDouble(in->real));
    return true;
}
bool GetScore(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.score);
}
bool SetScore(CInstance*, int32_t, const ScriptValue* in) {
    RunGlobal.score = Code_RoundDouble(in->real);
    return true;
}
bool GetLives(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.lives);
}
// "No More Lives" only on the crossing from above 0 to below 1.
bool SetLives(CInstance*, int32_t, const ScriptValue* in) {
    int32_t old = RunGlobal.lives;
    RunGlobal.lives = Code_RoundDouble(in->real);
    if (old > 0 && RunGlobal.lives < 1) PerformEventAll(EVENT_OTHER, 6);
    return true;
}
bool GetHealth(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.health);
}
// "No More Health" only on the crossing from above 0 to 0 or below.
bool SetHealth(CInstance*, int32_t, const ScriptValue* in) {
    double old = RunGlobal.health;
    RunGlobal.health = in->real;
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
    const char* path = GetExePath();
    if (!path) path = "";
    const char* cut = std::strrchr(path, '/');
    if (!cut) cut = std::strrchr(path, '\\');
    size_t n = cut ? size_t(cut - path) : 0;
    char* dir = (char*)MM_ALLOC(n + 1, false);
    std::memcpy(dir, path, n);
    dir[n] = '\0';
    return Code_SetString(out, dir);
}
// The id at position index of the current room's active list (deactivated and destroyed
// instances still in it count); -4 (noone) outside the list.
bool GetInstanceId(CInstance*, int32_t index, ScriptValue* out) {
    if (!Run_Room || index < 0 || index >= Run_Room->m_active.count) return Code_SetReal(out, -4);
    const CInstance* inst = Run_Room->m_active.first;
    for (int32_t i = 0; i < index && inst; ++i)
        inst = inst->next;
    return Code_SetReal(out, inst ? inst->id : -4);
}

// The current room's settings. Without a current room they read 0 and writes change nothing.
template <typename T, T CRoom::*F> bool GetRoomField(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Run_Room ? double(Run_Room->*F) : 0.0);
}
template <uint8_t CRoom::*F> bool SetRoomFlag(CInstance*, int32_t, const ScriptValue* in) {
    if (Run_Room) Run_Room->*F = Flag(in);
    return true;
}
bool GetRoomCaption(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, Run_Room ? Run_Room->m_caption : nullptr);
}
bool SetRoomCaption(CInstance*, int32_t, const ScriptValue* in) {
    if (Run_Room) Run_Room->SetCaption(Code_ArgText(*in));
    return true;
}
bool SetRoomSpeed(CInstance*, int32_t, const ScriptValue* in) {
    int32_t speed = Code_RoundDouble(in->real);
    if (speed < 1) {
        Code_Error_ShowRuntime("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (Run_Room) Run_Room->m_speed = speed;
    return true;
}
bool SetBackgroundColor(CInstance*, int32_t, const ScriptValue* in) {
    if (Run_Room) Run_Room->m_colour = uint32_t(Code_RoundDouble(in->real));
    return true;
}

// Background layers and views: an index outside 0 to 7 means 0.
int32_t Slot(int32_t index) {
    return index < 0 || index > 7 ? 0 : index;
}
RoomBackground* Layer(int32_t index) {
    return Run_Room ? Run_Room->m_backgrounds[Slot(index)] : nullptr;
}
RoomView* View(int32_t index) {
    return Run_Room ? Run_Room->m_views[Slot(index)] : nullptr;
}
template <typename T, T RoomBackground::*F> bool GetLayer(CInstance*, int32_t index, ScriptValue* out) {
    const RoomBackground* b = Layer(index);
    return Code_SetReal(out, b ? double(b->*F) : 0.0);
}
template <uint8_t RoomBackground::*F> bool SetLayerFlag(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomBackground* b = Layer(index)) b->*F = Flag(in);
    return true;
}
template <float RoomBackground::*F> bool SetLayerReal(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomBackground* b = Layer(index)) b->*F = float(in->real);
    return true;
}
bool SetLayerIndex(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomBackground* b = Layer(index)) b->index = Code_RoundDouble(in->real);
    return true;
}
bool SetLayerBlend(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomBackground* b = Layer(index)) b->blend = uint32_t(Code_RoundDouble(in->real));
    return true;
}
// The size of the layer's background resource; 0 when it names none.
template <bool Width> bool GetLayerSize(CInstance*, int32_t index, ScriptValue* out) {
    const RoomBackground* b = Layer(index);
    if (!b || !Background_Exists(b->index)) return Code_SetReal(out, 0);
    return Code_SetReal(out, Width ? Background_GetWidth(b->index) : Background_GetHeight(b->index));
}
template <typename T, T RoomView::*F> bool GetView(CInstance*, int32_t index, ScriptValue* out) {
    const RoomView* v = View(index);
    return Code_SetReal(out, v ? double(v->*F) : 0.0);
}
bool SetViewVisible(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomView* v = View(index)) v->visible = Flag(in);
    return true;
}
template <int32_t RoomView::*F> bool SetViewInt(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomView* v = View(index)) v->*F = Code_RoundDouble(in->real);
    return true;
}
bool SetViewAngle(CInstance*, int32_t index, const ScriptValue* in) {
    if (RoomView* v = View(index)) v->angle = float(in->real);
    return true;
}
bool GetViewCurrent(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, RunGlobal.currentView);
}

// Mouse and keyboard (device 0).
bool GetMouseX(CInstance*, int32_t, ScriptValue* out) {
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
    IO_SetLastChar(Utf8_Decode(&text));
    return true;
}
bool GetKeyboardString(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, IO_GetKeyboardString());
}
bool SetKeyboardString(CInstance*, int32_t, const ScriptValue* in) {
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
    return Code_SetReal(out, RunGlobal.*F ? 1 : 0);
}
template <uint8_t GlobalGameState::*F> bool SetShow(CInstance*, int32_t, const ScriptValue* in) {
    RunGlobal.*F = Flag(in);
    // The game save keeps whether the caption settings were changed.
    if constexpr (F == &GlobalGameState::showScore) RunGlobal.captionSet = 1;
    return true;
}
template <char* GlobalGameState::*F> bool GetCaption(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, RunGlobal.*F);
}
template <char* GlobalGameState::*F> bool SetCaption(CInstance*, int32_t, const ScriptValue* in) {
    Replace(RunGlobal.*F, Code_ArgText(*in));
    return true;
}

// Frame rate and clock.
bool GetFps(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Run_FramesPerSecond);
}
bool GetFpsReal(CInstance*, int32_t, ScriptValue* out) { return Code_SetReal(out, Profiler_GetLastFps()); }
bool GetCurrentTime(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, double(Common_TimeMicroseconds() / 1000));
}
enum class DatePart { Year, Month, Day, Weekday, Hour, Minute, Second };
template <DatePart P> bool GetCurrentDate(CInstance*, int32_t, ScriptValue* out) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return Code_SetReal(out, 0);
    switch (P) {
    case DatePart::Year:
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
    return Code_SetReal(out, 0);
}

// The running event.
template <int32_t CodeErrorContext::*F> bool GetEvent(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Code_ErrorContext.*F);
}
bool GetSecureMode(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, 0);
}

// The error state.
bool GetErrorOccurred(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Code_Error_Occurred ? 1 : 0);
}
// Not rounded: 0.5 already sets it.
bool SetErrorOccurred(CInstance*, int32_t, const ScriptValue* in) {
    Code_Error_Occurred = in->real >= 0.5;
    return true;
}
bool GetErrorLast(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetStringCopy(out, Code_Error_LastText);
}
bool SetErrorLast(CInstance*, int32_t, const ScriptValue* in) {
    Code_Error_SetLastText(Code_ArgText(*in));
    return true;
}

// The platform.
bool GetOsType(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, 0);
}
bool GetOsDevice(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Platform_GetDevice());
}
bool GetOsVersion(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Platform_GetOSVersion());
}
bool GetOsBrowser(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, -1);
}
bool GetBrowserWidth(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Platform_GetDrawingWidth());
}
bool GetBrowserHeight(CInstance*, int32_t, ScriptValue* out) {
    return Code_SetReal(out, Platform_GetDrawingHeight());
}

// Every entry needs somewhere to write or something to read.
template <BuiltinVariableGetter G> bool Checked(CInstance* self, int32_t index, ScriptValue* out) {
    return out && G(self, index, out);
}
template <BuiltinVariableSetter S> bool Checked(CInstance* self, int32_t index, const ScriptValue* in) {
    return in && S(self, index, in);
}
} // namespace

void Variable_BuiltIn_InitWorkingDirectory(const char* gamePath) {
    const char* path = gamePath ? gamePath : "";
    const char* cut = std::strrchr(path, '/');
    if (!cut) cut = std::strrchr(path, '\\');
    size_t n = cut ? size_t(cut - path) : 0;
    char* dir = (char*)MM_ALLOC(n + 1, false);
    std::memcpy(dir, path, n);
    dir[n] = '\0';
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
    MemoryManager_Free(g_workingDirectory);
    g_workingDirectory = nullptr;
}

void Variable_BuiltIn_RegisterGlobal() {
    using G = GlobalGameState;
    using B = RoomBackground;
    using V = RoomView;
    using E = CodeErrorContext;
    struct Entry {
        const char* name;
        BuiltinVariableGetter get;
        BuiltinVariableSetter set;
    };
    static const Entry entries[] = {
        {"argument_relative", Checked<GetArgumentRelative>, nullptr},
        {"argument", Checked<GetArgument>, Checked<SetArgument>},
        {"argument0", Checked<GetArgumentK<0>>, Checked<SetArgumentK<0>>},
        {"argument1", Checked<GetArgumentK<1>>, Checked<SetArgumentK<1>>},
        {"argument2", Checked<GetArgumentK<2>>, Checked<SetArgumentK<2>>},
        {"argument3", Checked<GetArgumentK<3>>, Checked<SetArgumentK<3>>},
        {"argument4", Checked<GetArgumentK<4>>, Checked<SetArgumentK<4>>},
        {"argument5", Checked<GetArgumentK<5>>, Checked<SetArgumentK<5>>},
        {"argument6", Checked<GetArgumentK<6>>, Checked<SetArgumentK<6>>},
        {"argument7", Checked<GetArgumentK<7>>, Checked<SetArgumentK<7>>},
        {"argument8", Checked<GetArgumentK<8>>, Checked<SetArgumentK<8>>},
        {"argument9", Checked<GetArgumentK<9>>, Checked<SetArgumentK<9>>},
        {"argument10", Checked<GetArgumentK<10>>, Checked<SetArgumentK<10>>},
        {"argument11", Checked<GetArgumentK<11>>, Checked<SetArgumentK<11>>},
        {"argument12", Checked<GetArgumentK<12>>, Checked<SetArgumentK<12>>},
        {"argument13", Checked<GetArgumentK<13>>, Checked<SetArgumentK<13>>},
        {"argument14", Checked<GetArgumentK<14>>, Checked<SetArgumentK<14>>},
        {"argument15", Checked<GetArgumentK<15>>, Checked<SetArgumentK<15>>},
        {"argument_count", Checked<GetArgumentCount>, nullptr},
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
        {"room_width", Checked<GetRoomField<int32_t, &CRoom::m_width>>, nullptr},
        {"room_height", Checked<GetRoomField<int32_t, &CRoom::m_height>>, nullptr},
        {"room_caption", Checked<GetRoomCaption>, Checked<SetRoomCaption>},
        {"room_speed", Checked<GetRoomField<int32_t, &CRoom::m_speed>>, Checked<SetRoomSpeed>},
        {"room_persistent", Checked<GetRoomField<uint8_t, &CRoom::m_persistent>>,
         Checked<SetRoomFlag<&CRoom::m_persistent>>},
        {"background_color", Checked<GetRoomField<uint32_t, &CRoom::m_colour>>, Checked<SetBackgroundColor>},
        {"background_showcolor", Checked<GetRoomField<uint8_t, &CRoom::m_showColour>>,
         Checked<SetRoomFlag<&CRoom::m_showColour>>},
        {"background_visible", Checked<GetLayer<uint8_t, &B::visible>>, Checked<SetLayerFlag<&B::visible>>},
        {"background_foreground", Checked<GetLayer<uint8_t, &B::foreground>>,
         Checked<SetLayerFlag<&B::foreground>>},
        {"background_index", Checked<GetLayer<int32_t, &B::index>>, Checked<SetLayerIndex>},
        {"background_x", Checked<GetLayer<float, &B::x>>, Checked<SetLayerReal<&B::x>>},
        {"background_y", Checked<GetLayer<float, &B::y>>, Checked<SetLayerReal<&B::y>>},
        {"background_width", Checked<GetLayerSize<true>>, nullptr},
        {"background_height", Checked<GetLayerSize<false>>, nullptr},
        {"background_htiled", Checked<GetLayer<uint8_t, &B::htiled>>, Checked<SetLayerFlag<&B::htiled>>},
        {"background_vtiled", Checked<GetLayer<uint8_t, &B::vtiled>>, Checked<SetLayerFlag<&B::vtiled>>},
        {"background_xscale", Checked<GetLayer<float, &B::xscale>>, Checked<SetLayerReal<&B::xscale>>},
        {"background_yscale", Checked<GetLayer<float, &B::yscale>>, Checked<SetLayerReal<&B::yscale>>},
        {"background_hspeed", Checked<GetLayer<float, &B::hspeed>>, Checked<SetLayerReal<&B::hspeed>>},
        {"background_vspeed", Checked<GetLayer<float, &B::vspeed>>, Checked<SetLayerReal<&B::vspeed>>},
        {"background_blend", Checked<GetLayer<uint32_t, &B::blend>>, Checked<SetLayerBlend>},
        {"background_alpha", Checked<GetLayer<float, &B::alpha>>, Checked<SetLayerReal<&B::alpha>>},
        {"view_enabled", Checked<GetRoomField<uint8_t, &CRoom::m_viewsEnabled>>,
         Checked<SetRoomFlag<&CRoom::m_viewsEnabled>>},
        {"view_current", Checked<GetViewCurrent>, nullptr},
        {"view_visible", Checked<GetView<uint8_t, &V::visible>>, Checked<SetViewVisible>},
        {"view_xview", Checked<GetView<int32_t, &V::xview>>, Checked<SetViewInt<&V::xview>>},
        {"view_yview", Checked<GetView<int32_t, &V::yview>>, Checked<SetViewInt<&V::yview>>},
        {"view_wview", Checked<GetView<int32_t, &V::wview>>, Checked<SetViewInt<&V::wview>>},
        {"view_hview", Checked<GetView<int32_t, &V::hview>>, Checked<SetViewInt<&V::hview>>},
        {"view_xport", Checked<GetView<int32_t, &V::xport>>, Checked<SetViewInt<&V::xport>>},
        {"view_yport", Checked<GetView<int32_t, &V::yport>>, Checked<SetViewInt<&V::yport>>},
        {"view_wport", Checked<GetView<int32_t, &V::wport>>, Checked<SetViewInt<&V::wport>>},
        {"view_hport", Checked<GetView<int32_t, &V::hport>>, Checked<SetViewInt<&V::hport>>},
        {"view_angle", Checked<GetView<float, &V::angle>>, Checked<SetViewAngle>},
        {"view_hborder", Checked<GetView<int32_t, &V::hborder>>, Checked<SetViewInt<&V::hborder>>},
        {"view_vborder", Checked<GetView<int32_t, &V::vborder>>, Checked<SetViewInt<&V::vborder>>},
        {"view_hspeed", Checked<GetView<int32_t, &V::hspeed>>, Checked<SetViewInt<&V::hspeed>>},
        {"view_vspeed", Checked<GetView<int32_t, &V::vspeed>>, Checked<SetViewInt<&V::vspeed>>},
        {"view_object", Checked<GetView<int32_t, &V::object>>, Checked<SetViewInt<&V::object>>},
        {"view_surface_id", Checked<Variable_GetViewSurfaceId>, Checked<Variable_SetViewSurfaceId>},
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
        {"event_type", Checked<GetEvent<&E::eventType>>, nullptr},
        {"event_number", Checked<GetEvent<&E::eventSubtype>>, nullptr},
        {"event_object", Checked<GetEvent<&E::objectIndex>>, nullptr},
        {"event_action", Checked<GetEvent<&E::actionNumber>>, nullptr},
        {"secure_mode", Checked<GetSecureMode>, nullptr},
        {"error_occurred", Checked<GetErrorOccurred>, Checked<SetErrorOccurred>},
        {"error_last", Checked<GetErrorLast>, Checked<SetErrorLast>},
        {"os_type", Checked<GetOsType>, nullptr},
        {"os_device", Checked<GetOsDevice>, nullptr},
        {"os_version", Checked<GetOsVersion>, nullptr},
        {"os_browser", Checked<GetOsBrowser>, nullptr},
        {"browser_width", Checked<GetBrowserWidth>, nullptr},
        {"browser_height", Checked<GetBrowserHeight>, nullptr},
    };
    static_assert(std::size(entries) == 113);
    for (const Entry& e : entries)
        Variable_RegisterBuiltIn(e.name, e.get, e.set);
}
