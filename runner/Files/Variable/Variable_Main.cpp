// Variable_Main: variable names and ids, instance variables by id, and the globals.
#include "Files/Variable/Variable_Main.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_List.h"
#include "Platform/MemoryManager.h"
#include "Platform/StaticTables.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

// Made by Variable_Init, or on first use through Globals().
CVariableList* GlobalVariableList = nullptr;
cARRAY_STRUCTURE<uint8_t> GlobalVarFlags;
// Starts at 1 and only ever increases.
uint32_t Variable_GlobalVarStamp = 1;

namespace {
// The user variable names; id - 100000 is the index. The array grows by doubling and the
// index finds a name in constant time (names are never freed, so the views stay valid).
char** g_names = nullptr;
int32_t g_nameCount = 0;
int32_t g_nameCapacity = 0;
std::unordered_map<std::string_view, int32_t> g_nameIndex;

// The lambda handed to the GlobalVarFlags static table empties the flags.
StaticTableRegistrar g_flagsTable(StaticTable::GlobalVarFlags, nullptr, [] { GlobalVarFlags.SetLength(0); });

// Index into g_names, or -1.
int32_t FindName(const char* name) {
    auto found = g_nameIndex.find(name);
    return found == g_nameIndex.end() ? -1 : found->second;
}

// Creating the list on demand lets global reads, writes and declarations made before Variable_Init
// still find a list.
CVariableList* Globals() {
    if (!GlobalVariableList) GlobalVariableList = new CVariableList;
    return GlobalVariableList;
}
} // namespace

int32_t Code_Variable_Lookup(const char* name) {
    if (!name) return -1;
    int32_t i = FindName(name);
    return i < 0 ? -1 : kFirstUserVariableId + i;
}

int32_t Code_Variable_Find(const char* name) {
    if (!name) return -1;
    int32_t i = FindName(name);
    if (i < 0) {
        // Capacity goes 0, 64, 128, 256 and so on. Only the pointer array moves; the strings stay
        // where they are, so the index's views stay valid.
        if (g_nameCount == g_nameCapacity) {
            g_nameCapacity = g_nameCapacity ? g_nameCapacity * 2 : 64;
            MemoryManager_ReAllocField((void**)&g_names, MemoryManager_ArraySize(size_t(g_nameCapacity), sizeof(char*)),
                                       __FILE__, __LINE__);
        }
        g_names[g_nameCount] = MM_STRDUP(name);
        i = g_nameCount++;
        g_nameIndex.emplace(g_names[i], i);
    }
    return kFirstUserVariableId + i;
}

int32_t Code_Variable_Id(const char* name) {
    // Built-in names win: a name in the built-in table never receives a user id through this call.
    if (!name || !*name) return -1; // no variable has an empty name
    int32_t id = Variable_FindBuiltIn(name);
    return id >= 0 ? id : Code_Variable_Find(name);
}

// Every id below 100000 goes to the built-in table, including negative ids and 10000 to 99999,
// which lie past the table's count and therefore get "<unknown built-in variable>".
const char* Code_Variable_Name(int32_t id) {
    if (id < kFirstUserVariableId) return Variable_BuiltInName(id);
    // Computed in 64 bits; id is at least 100000 here, so i is never negative.
    int64_t i = int64_t(id) - kFirstUserVariableId;
    return i < g_nameCount ? g_names[i] : "<unknown variable>";
}

int32_t Code_Variable_Count() {
    return g_nameCount;
}

bool Variable_GetValue(CInstance* self, int32_t id, int32_t index, ScriptValue* out) {
    // An id in the built-in range but past the registered count, or an entry without a getter,
    // reads as false. Negative ids fall through to the user list.
    if (id >= 0 && id < kBuiltinVariableIdLimit) {
        if (id >= BuiltinVariableCount) return false;
        const BuiltinVariableEntry& e = BuiltinVariables[id];
        return e.getter && e.getter(self, index, out);
    }
    // A null self also falls through to the absent-variable rule.
    if (self && self->variables) return self->variables->Get(id, index, out);
    // No list (the instance keeps its variables in slots): the variable is absent.
    return CVariableList::GetAbsent(out);
}

bool Variable_SetValue(CInstance* self, int32_t id, int32_t index, const ScriptValue* in) {
    if (id >= 0 && id < kBuiltinVariableIdLimit) {
        if (id >= BuiltinVariableCount) return false;
        const BuiltinVariableEntry& e = BuiltinVariables[id];
        // canSet is tested first, so a null setter is never called.
        return e.canSet && e.setter(self, index, in);
    }
    if (!self) return false;
    // The first write of a user variable creates the instance's list.
    if (!self->variables) self->variables = new CVariableList;
    self->variables->Set(id, index, in);
    return true;
}

void Variable_Init() {
    delete GlobalVariableList;
    GlobalVariableList = new CVariableList;
    // Emptying the flags before growing them clears every one of the 10000 flags instead of
    // keeping old values.
    GlobalVarFlags.SetLength(0);
    GlobalVarFlags.SetLength(10000);
}

bool Variable_GetGlobal(int32_t id, int32_t index, ScriptValue* out) {
    return Globals()->Get(id, index, out);
}

void Variable_SetGlobal(int32_t id, int32_t index, const ScriptValue* in) {
    Globals()->Set(id, index, in);
}

// Example: with 10000 flags and i = 12500, steps = (12500 - 10000) / 1000 + 1 = 3, giving 13000
// flags; i = 10000 gives 1 step and 11000 flags.
VariableNode* Variable_DeclareGlobalVar(int32_t id) {
    if (id < kFirstUserVariableId) return nullptr;
    int32_t i = id - kFirstUserVariableId;
    if (i >= GlobalVarFlags.length) {
        int64_t steps = (int64_t(i) - GlobalVarFlags.length) / 1000 + 1;
        GlobalVarFlags.SetLength(int32_t(GlobalVarFlags.length + steps * 1000));
    }
    // The stamp moves only when a flag goes from clear to set, so repeating a declaration keeps
    // cached findings.
    if (!GlobalVarFlags[i]) ++Variable_GlobalVarStamp;
    GlobalVarFlags[i] = 1;
    return Globals()->FindOrAdd(id);
}

// Order: the list, then the flag count, then one s32 per flag.
void Variable_WriteGlobals(IBuffer* buffer) {
    Globals()->Write(buffer);
    ScriptValue v{};
    v.real = GlobalVarFlags.length;
    buffer->Write(BUFFER_S32, &v);
    for (int32_t i = 0; i < GlobalVarFlags.length; ++i) {
        v.real = GlobalVarFlags[i];
        buffer->Write(BUFFER_S32, &v);
    }
}

// Dropping first discards anything the record already held. The running globals are never touched
// here.
bool Variable_ReadGlobalsRecord(IBuffer* buffer, SavedGlobals* out) {
    Variable_DropGlobalsRecord(out);
    out->list = new CVariableList;
    // After the list, four bytes must remain for the flag count.
    bool ok = out->list->Read(buffer) && buffer->Remaining() >= 4;
    int32_t length = 0;
    if (ok) {
        ScriptValue v{};
        buffer->Read(BUFFER_S32, &v);
        length = int32_t(v.real);
        // Each flag takes four bytes, so with 40 bytes left at most 10 flags are accepted.
        ok = length >= 0 && length <= buffer->Remaining() / 4;
    }
    if (!ok) {
        Variable_DropGlobalsRecord(out);
        return false;
    }
    out->flags.resize(size_t(length));
    for (uint8_t& flag : out->flags) {
        ScriptValue v{};
        buffer->Read(BUFFER_S32, &v);
        // Any non-zero value becomes 1.
        flag = v.real != 0 ? 1 : 0;
    }
    return true;
}

void Variable_TakeGlobalsRecord(SavedGlobals* record) {
    delete GlobalVariableList;
    // The record's list becomes the running list; a record without one gives an empty list.
    GlobalVariableList = record->list ? record->list : new CVariableList;
    // Clearing the record's pointer keeps a later Drop from deleting the list now in use.
    record->list = nullptr;
    GlobalVarFlags.SetLength(0); // the old flags do not come back when the array grows again
    GlobalVarFlags.SetLength(int32_t(record->flags.size()));
    for (size_t i = 0; i < record->flags.size(); ++i)
        GlobalVarFlags[int32_t(i)] = record->flags[i];
    // The declarations were replaced wholesale, so every kept finding is invalidated.
    ++Variable_GlobalVarStamp;
    record->flags.clear();
}

void Variable_DropGlobalsRecord(SavedGlobals* record) {
    delete record->list;
    record->list = nullptr;
    record->flags.clear();
}

// Taking the record only after the full read succeeds leaves the globals as they were on any
// failure.
bool Variable_ReadGlobals(IBuffer* buffer) {
    SavedGlobals record;
    if (!Variable_ReadGlobalsRecord(buffer, &record)) return false;
    Variable_TakeGlobalsRecord(&record);
    return true;
}

// The user variable names are not freed here.
void Variable_Free() {
    Variable_BuiltIn_Free();
    delete GlobalVariableList;
    GlobalVariableList = nullptr;
    GlobalVarFlags.SetLength(0);
}
