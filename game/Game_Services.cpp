// Game_Services: the game's slots, its link records to the runner's built-ins and built-in
// variables, and the value helpers its native functions share.
#include "Game_Services.h"

#include "Files/Code/Code_Array.h"
#include "Files/Base/IniFile.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_File.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Platform/MemoryManager.h"
#include "Files/Variable/Variable_Main.h"

#include <cstring>

namespace {
// Static storage, so every slot starts zeroed and lasts for the whole process; only
// Game_FreeGlobals releases the strings and arrays held here.
ScriptValue g_globals[kGameGlobalSlots];
// Game_Slot hands out this one value for every null instance or out-of-range slot, so a write
// through one such call is what the next such read sees.
ScriptValue g_scratch; // the slot of an instance made without slots

// Built twice from Game_Variables.def: each table defines one macro to emit an entry and the other
// to emit nothing, so globals and instance variables land in separate tables.
struct NamedSlot {
    const char* name;
    int32_t slot;
};
#define GAME_GLOBAL(name, slot) {#name, slot},
#define GAME_INSTANCE(name, slot)
constexpr NamedSlot kGlobals[] = {
#include "Game_Variables.def"
};
#undef GAME_GLOBAL
#undef GAME_INSTANCE
#define GAME_GLOBAL(name, slot)
#define GAME_INSTANCE(name, slot) {#name, slot},
constexpr NamedSlot kInstanceVariables[] = {
#include "Game_Variables.def"
};
#undef GAME_GLOBAL
#undef GAME_INSTANCE

// Checked at compile time so that indexing with a GV_ or IV_ constant can never run past g_globals
// or an instance's slot array.
#define GAME_GLOBAL(name, slot) static_assert(slot >= 0 && slot < kGameGlobalSlots, #name);
#define GAME_INSTANCE(name, slot) static_assert(slot >= 0 && slot < kGameInstanceSlots, #name);
#include "Game_Variables.def"
#undef GAME_GLOBAL
#undef GAME_INSTANCE

// Two variables on one slot would share their value: every slot is given once.
template <size_t N> constexpr bool SlotsDistinct(const NamedSlot (&table)[N]) {
    // Pairwise comparison, run only by the compiler. For example, slots {3, 7, 3} fail at i = 0, j
    // = 2.
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (table[i].slot == table[j].slot) return false;
    return true;
}
static_assert(SlotsDistinct(kGlobals), "a global slot is given to two variables in Game_Variables.def");
static_assert(SlotsDistinct(kInstanceVariables), "an instance slot is given to two variables in Game_Variables.def");

// Linear scan by strcmp. A null name gives -1 before strcmp can see it, and if a name appears
// twice the first entry wins.
template <size_t N> int32_t FindSlot(const NamedSlot (&table)[N], const char* name) {
    if (!name) return -1;
    for (const NamedSlot& s : table)
        if (std::strcmp(s.name, name) == 0) return s.slot;
    return -1;
}

// Binds at most once. An id of -2 means the lookup has not been tried; afterwards id holds the
// index or -1, so a missing built-in is printed once and later calls return false without
// searching again.
bool Bind(GameBuiltin& f) {
    if (f.id == -2) {
        int32_t id = -1;
        // The found id is range-checked against BuiltinFunctionCount so that VM_CallBuiltin can
        // index the runner's table with it.
        if (!Code_Function_Find(f.name, &id) || id < 0 || id >= BuiltinFunctionCount) {
            id = -1;
            OutputConsole->Output("The game calls the built-in %s, which the runner does not have\n", f.name);
        }
        f.id = id;
    }
    return f.id >= 0;
}

// Cached the same way as built-in functions, but whatever Code_Variable_Id returns is stored, with
// no range check or message.
int32_t Bind(GameBuiltinVariable& v) {
    if (v.id == -2) v.id = Code_Variable_Id(v.name);
    return v.id;
}
} // namespace

// Defines the records the header declares extern. Each one starts unbound at -2.
#define GAME_BUILTIN(name) GameBuiltin B_##name{#name};
#include "Game_Builtins.def"
#undef GAME_BUILTIN
#define GAME_BUILTIN_VARIABLE(name) GameBuiltinVariable BV_##name{#name};
#include "Game_BuiltinVariables.def"
#undef GAME_BUILTIN_VARIABLE

ScriptValue* Game_Globals() {
    return g_globals;
}

// The bound is read at run time from Instance_SlotCount, which Game_Install sets.
ScriptValue* Game_Slot(CInstance* self, int32_t slot) {
    if (self && slot >= 0 && slot < Instance_SlotCount()) return self->Slot(slot);
    return &g_scratch;
}

int32_t Game_GlobalSlot(const char* name) {
    return FindSlot(kGlobals, name);
}

int32_t Game_InstanceSlot(const char* name) {
    return FindSlot(kInstanceVariables, name);
}

// Each value is reset after it is freed, so a second call does not release the same block again.
void Game_FreeGlobals() {
    for (ScriptValue& v : g_globals) {
        Code_FreeValue(&v);
        v = ScriptValue{};
    }
    Code_FreeValue(&g_scratch);
    g_scratch = ScriptValue{};
}

// Returns early on self-assignment. An array in dst is freed and cleared before the copy; every
// other kind is left to Code_CopyValue.
void Game_Assign(ScriptValue* dst, const ScriptValue* src) {
    if (dst == src) return;
    if (Value_Kind(dst) == VALUE_ARRAY) Code_FreeValue(dst), *dst = ScriptValue{};
    Code_CopyValue(dst, src);
}

void Game_AssignReal(ScriptValue* dst, double x) {
    Code_FreeValue(dst);
    Code_SetReal(dst, x);
}

void Game_AssignString(ScriptValue* dst, const char* text) {
    Code_FreeValue(dst);
    Code_SetStringCopy(dst, text);
}

// out starts as the real 0, so a src that is not an array yields 0.
GameValue Game_Element(ScriptValue* src, int32_t index) {
    GameValue out;
    if (Value_Kind(src) == VALUE_ARRAY) Code_GetArrayElement(&out, src, index); // 0 when it lacks it
    return out;
}

void Game_SetElement(ScriptValue* dst, int32_t index, const ScriptValue& value) {
    Code_SetArrayElement(dst, &value, index);
}

// The static zero covers an index out of range, a null array and a null entry. For example, i = 2
// with argumentCount 2 gives the real 0.
const ScriptValue& Game_Arg(int32_t argumentCount, ScriptValue** arguments, int32_t i) {
    static const ScriptValue none{};
    return i >= 0 && i < argumentCount && arguments && arguments[i] ? *arguments[i] : none;
}

std::string Game_String(const ScriptValue& v) {
    if (Value_Kind(&v) == VALUE_STRING) return Game_Text(v);
    if (v.kind == VALUE_REAL) { // the common case, without a block of the memory manager
        char text[kRealTextSize];
        return std::string(text, size_t(Code_RealToText(v.real, text)));
    }
    // Other kinds go through Code_ValueToText, which allocates from the memory manager. The text
    // is copied into the std::string before the buffer is freed, and a null buffer gives "".
    char* buffer = nullptr;
    char* pos = nullptr;
    int capacity = 0;
    Code_ValueToText(&pos, &buffer, &capacity, &v);
    std::string text = buffer ? buffer : "";
    MemoryManager_Free(buffer);
    return text;
}

GameValue Game_Call(GameBuiltin& f, CInstance* self, CInstance* other, std::initializer_list<GameArg> args) {
    GameValue result;
    if (!Bind(f)) return result;
    // The pointers point into the GameArg objects, which outlive the call. Arguments past the
    // sixteenth are not passed.
    ScriptValue* pointers[16];
    int32_t n = 0;
    for (const GameArg& a : args)
        if (n < 16) pointers[n++] = const_cast<ScriptValue*>(&a.v);
    VM_CallBuiltin(f.id, self, other, &result, n, pointers);
    return result;
}

bool Game_BindBuiltins() {
    bool all = true;
// Bind is written first so that it runs for every record even after one fails; with && all first,
// short-circuiting would skip the rest.
#define GAME_BUILTIN(name) all = Bind(B_##name) && all;
#include "Game_Builtins.def"
#undef GAME_BUILTIN
    return all;
}

GameValue Game_GetVariable(CInstance* self, GameBuiltinVariable& v, int32_t index) {
    GameValue out;
    // Binds on each access; only the first access performs the lookup.
    Variable_GetValue(self, Bind(v), index, &out);
    return out;
}

void Game_SetVariable(CInstance* self, GameBuiltinVariable& v, const GameArg& value, int32_t index) {
    Variable_SetValue(self, Bind(v), index, &value.v);
}

CInstance* Game_FindInstance(int32_t id) {
    return VM_FindInstance(id);
}

int32_t Game_InstanceId(const CInstance* instance) {
    // instance must not be null.
    return instance->id;
}

bool Game_WithVisits(const CInstance* instance, int32_t object) {
    // The liveness test comes first, so a destroyed or deactivated instance is never reported as
    // visited.
    if (!instance->IsLive()) return false;
    // As VM_WithBegin gathers them: the object's recursive list, then the pending changes.
    if (instance->queuedObjectChange == PendingObjectChangeList.filling && instance->object_index == object)
        return true;
    const CObject* o = VM_FindObject(object);
    // An index that names no object gives false. A nonzero list order means the instance is in the
    // object's recursive list.
    return o && instance->ObjectListOrder(&o->m_recursiveInstances) != 0;
}

void Game_BoxCandidates(int32_t object, const int32_t box[4], std::vector<CInstance*>* out) {
    Collision_BoxCandidates(object, box, out);
}

uint64_t Game_EventPass() {
    return EventPassStamp;
}

uint64_t Game_PlaceStamp(int32_t object) {
    return Object_PlaceStamp(object);
}

const char* Game_ObjectName(int32_t object) {
    return Object_Name(object);
}

int32_t Game_ObjectIndex(const char* name) {
    return name ? Object_Find(name) : -1;
}

bool Game_IniClose() {
    // Starts true; the value after Ini_Close is what is reported.
    bool written = true;
    Ini_Close(&written, false);
    return written;
}

int64_t Game_SaveFileSize(const char* name) {
    return LoadSave_SaveFileSize(name);
}

bool Game_SaveFileMissing(const char* name) {
    return LoadSave_SaveFileMissing(name);
}

uint64_t Game_FileFindStamp() {
    return File_FindStamp();
}

std::vector<bool> Game_IniOpenKeys(const char* name, const std::vector<IniScan::Wanted>& keys, size_t longestValue) {
    std::vector<bool> tooLong;
    // tooLong is filled by Ini_OpenKeysOf, with one flag per wanted key.
    Ini_OpenKeysOf(name, keys.data(), keys.size(), longestValue, &tooLong);
    return tooLong;
}
