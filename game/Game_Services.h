// Game_Services: the game's one door to the runner. The game's native functions reach values,
// their own variables (slots), the runner's built-in variables (by id) and the built-in
// functions (by table index) through what is declared here, and compare reals the way the
// game's compiled code does (with the runtime epsilon).
#pragma once
#include "Files/Base/IniScan.h"
#include "Files/Code/Code_Args.h"
#include "Files/Language/Code_Native.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Colour.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// ---- The game's variables ---------------------------------------------------------------------

// How many global and instance slots the game's code declares.
constexpr int32_t kGameGlobalSlots = 59;
constexpr int32_t kGameInstanceSlots = 287;

// GV_name: the global slot of a game global; IV_name: the instance slot of a game variable.
#define GAME_GLOBAL(name, slot) constexpr int32_t GV_##name = slot;
#define GAME_INSTANCE(name, slot) constexpr int32_t IV_##name = slot;
#include "Game_Variables.def"
#undef GAME_GLOBAL
#undef GAME_INSTANCE

// The global slot array (kGameGlobalSlots values, all real 0 at first). It lives as long as the
// process: a restarted game keeps its globals, as the game's code expects.
ScriptValue* Game_Globals();
inline ScriptValue* Game_Global(int32_t slot) {
    return Game_Globals() + slot;
}
// Slot `slot` of an instance's slot array. Every instance has one while the game's slot count
// is declared (Game_Install); an instance made without slots reads and writes a scratch value.
ScriptValue* Game_Slot(CInstance* self, int32_t slot);
// The slots of a name in Game_Variables.def, -1 for a name that is not there.
int32_t Game_GlobalSlot(const char* name);
int32_t Game_InstanceSlot(const char* name);
// Empties the global slots (their strings and arrays released); at exit and for tests.
void Game_FreeGlobals();

// ---- Values -------------------------------------------------------------------------------------

// dst = src, whatever dst held before (its string or array released).
void Game_Assign(ScriptValue* dst, const ScriptValue* src);
void Game_AssignReal(ScriptValue* dst, double x);
void Game_AssignString(ScriptValue* dst, const char* text);
// A value that releases what it holds when it goes: for results and temporaries.
struct GameValue : ScriptValue {
    GameValue() : ScriptValue{} {}
    explicit GameValue(double x) : ScriptValue{} { real = x; }
    GameValue(const GameValue&) = delete;
    GameValue& operator=(const GameValue&) = delete;
    GameValue(GameValue&& o) noexcept : ScriptValue(o) { static_cast<ScriptValue&>(o) = ScriptValue{}; }
    ~GameValue() { Code_FreeValue(this); }
};
// Element index of an array value (0 for a value that is no array or lacks it), and a store
// into one (dst becomes an array when it is none), as `a[i]` reads and writes.
GameValue Game_Element(ScriptValue* src, int32_t index);
void Game_SetElement(ScriptValue* dst, int32_t index, const ScriptValue& value);
// Argument i of a native script, the real 0 when the caller passed fewer.
const ScriptValue& Game_Arg(int32_t argumentCount, ScriptValue** arguments, int32_t i);
// `string` of a value: a string unchanged, a whole real as "%d", another as "%.2f", "NaN".
std::string Game_String(const ScriptValue& v);
// The text of a string value ("" for a value that holds no string: how strings compare).
inline const char* Game_Text(const ScriptValue& v) {
    return Value_Kind(&v) == VALUE_STRING && v.str ? v.str : "";
}

// Comparisons of reals with the runtime epsilon, and truth (above 0.5).
inline bool Game_Equal(double a, double b) {
    return Math_Abs(a - b) < Math_Epsilon;
}
inline bool Game_Greater(double a, double b) {
    return a - b > Math_Epsilon;
}
inline bool Game_Less(double a, double b) {
    return a - b < -Math_Epsilon;
}
inline bool Game_True(double a) {
    return a > 0.5;
}
// Whether a draw at this alpha can change a pixel. The device takes alpha as a byte: the
// single precision alpha x 255, truncated by some drawings and rounded to the nearest (ties to
// even) by others, text among them; and with every blend mode the game uses a byte of 0 adds
// nothing and takes nothing away. A panel or prompt faded out draws nothing, so its text need
// not be made at all.
inline bool Game_AlphaShows(double alpha) {
    return float(alpha) * 255.0f > 0.5f;
}

// ---- Built-in functions -------------------------------------------------------------------------

// A built-in function the game calls, bound by name to its table index on first use.
struct GameBuiltin {
    const char* name;
    int32_t id = -2; // -2 not bound yet, -1 not found
};
#define GAME_BUILTIN(name) extern GameBuiltin B_##name;
#include "Game_Builtins.def"
#undef GAME_BUILTIN

// One argument of a call: a real, a text (borrowed: the call copies its arguments) or a value.
struct GameArg {
    ScriptValue v;
    GameArg(double x) : v{} { v.real = x; }
    GameArg(int x) : GameArg(double(x)) {}
    GameArg(const char* text) : v{} {
        v.kind = VALUE_STRING;
        v.str = const_cast<char*>(text);
    }
    GameArg(const std::string& text) : GameArg(text.c_str()) {}
    GameArg(const ScriptValue& value) : v(value) {}
};
// Calls the built-in with copies of the arguments; its result. A built-in the runner does not
// have is reported once on the game output console and gives the real 0.
GameValue Game_Call(GameBuiltin& f, CInstance* self, CInstance* other, std::initializer_list<GameArg> args = {});
// Binds every record of Game_Builtins.def; false when one names no built-in (each such name
// is printed on the game output console).
bool Game_BindBuiltins();

// ---- Instances ----------------------------------------------------------------------------------

// A `with` statement: body(self, other) for each instance of target (an object index with its
// descendants, an instance id, -3 all), self being that instance and other the caller's self.
template <class F> void Game_With(CInstance* self, CInstance* other, int32_t target, F&& body) {
    WithIter iter;
    if (VM_WithBegin(&iter, &self, &other, target) > 0) {
        do body(self, other);
        while (VM_WithNext(&iter, &self));
    }
    VM_WithEnd(&iter, &self, &other);
}

// Destroys every instance of an object (a `with` over it calling instance_destroy).
inline void Game_DestroyAll(CInstance* self, CInstance* other, int32_t object) {
    Game_With(self, other, object, [](CInstance* i, CInstance* o) { Game_Call(B_instance_destroy, i, o); });
}

// A game variable of an instance: its real, and a store of any value.
inline double Game_Real(CInstance* self, int32_t slot) {
    return Game_Slot(self, slot)->real;
}
inline void Game_Set(CInstance* self, int32_t slot, const GameArg& value) {
    Game_Assign(Game_Slot(self, slot), &value.v);
}

// The instance an id names, live or deactivated; null when it names none (never made, or
// destroyed and already removed from the room). A kept id is a safe way to come back to an
// instance that may have gone, where a kept pointer could outlive it.
CInstance* Game_FindInstance(int32_t id);
// An instance's id.
int32_t Game_InstanceId(const CInstance* instance);
// Whether a `with` over object begun now would visit the instance: it is live (neither
// destroyed nor deactivated) and stands among the object's instances (its own or a
// descendant's), or is changing into the object in this step. One activated in this step
// joins only when the step applies its pending changes.
bool Game_WithVisits(const CInstance* instance, int32_t object);
// Appends to out every live instance of object (or of a descendant) whose collision box meets
// the box {left, top, right, bottom} (whole pixels, edges included), in the order a `with`
// over the object visits them: the candidates of a test the caller makes itself, taken from
// the room's collision grid rather than from all the object's instances.
void Game_BoxCandidates(int32_t object, const int32_t box[4], std::vector<CInstance*>* out);
// The number of the event pass running now (the Step events of all objects in a step share
// one pass, their End step events the next). A pass begun later has a larger number; between
// two passes the number is still the last one's.
uint64_t Game_EventPass();

// ---- Built-in variables -------------------------------------------------------------------------

struct GameBuiltinVariable {
    const char* name;
    int32_t id = -2; // -2 not bound yet
};
#define GAME_BUILTIN_VARIABLE(name) extern GameBuiltinVariable BV_##name;
#include "Game_BuiltinVariables.def"
#undef GAME_BUILTIN_VARIABLE

// A built-in variable of self (or a global one: self is then ignored), element index.
GameValue Game_GetVariable(CInstance* self, GameBuiltinVariable& v, int32_t index = 0);
void Game_SetVariable(CInstance* self, GameBuiltinVariable& v, const GameArg& value, int32_t index = 0);

// The same `with` over an object as compiled code runs it: instances of the object activated
// earlier in this step (instance_activate_object) are visited too, though they join the room's
// lists only when the step flushes its pending changes.
template <class F> void Game_WithActivated(CInstance* self, CInstance* other, int32_t object, F&& body) {
    WithIter iter;
    if (VM_WithBegin(&iter, &self, &other, object, true) > 0) {
        do body(self, other);
        while (VM_WithNext(&iter, &self));
    }
    VM_WithEnd(&iter, &self, &other);
}

// ---- Objects and files ------------------------------------------------------------------------

// The place stamp of an object (0 for an index that names none): a tick of a clock shared by
// all objects, taken whenever an instance of the object or of a descendant may stand or look
// different to a collision query (moved, another sprite, mask, frame, scale or angle,
// destroyed, deactivated or activated, joined or left). While the stamps of the queried object
// and of the querying instance's object stand, instance_place answers as it did.
uint64_t Game_PlaceStamp(int32_t object);

// The name of an object of the resource file ("<undefined>" for an index that names none), and the index
// of an object by its name (-1 for a name that names none).
const char* Game_ObjectName(int32_t object);
int32_t Game_ObjectIndex(const char* name);

// ini_close that also tells whether the document reached its file: false when a changed
// document could not be written (the built-in itself only gives the text back).
bool Game_IniClose();
// The size in bytes of the save folder's file of that name (as file_exists names it), -1 when
// there is none; the file is not read.
int64_t Game_SaveFileSize(const char* name);
// Nothing stands at the save folder's name: no file, nor anything else. A file there that does
// not open for reading (one the player may not read, a folder of that name) is not missing,
// though file_exists and Game_SaveFileSize say there is none.
bool Game_SaveFileMissing(const char* name);
// ini_open for an INI file of any size: the document holds only the keys wanted that the file
// has, with the values ini_open's document would give them, read in one pass over the file
// without holding it; a value longer than longestValue bytes is left out, as if missing. Gives,
// key by key, whether it was left out for that.
std::vector<bool> Game_IniOpenKeys(const char* name, const std::vector<IniScan::Wanted>& keys, size_t longestValue);
// The open file search's list of names (file_find_first): two searches with the same stamp
// found the same names in the same order. 0 when none is open or it found nothing.
uint64_t Game_FileFindStamp();
