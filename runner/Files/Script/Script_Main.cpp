// Script_Main: the script registry and running a script by index with its arguments.
#include "Files/Script/Script_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Language/Code_Services.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// The registry owns every script and destroys them through CScript::Delete.
ResourceRegistry<CScript, CScript::Delete> g_scripts;
} // namespace

uint32_t Script_Changes = 1;

void Script_Changed() {
    // The counter wraps from its largest value to 1, skipping 0: after 4294967295 the next bump
    // gives 1.
    if (++Script_Changes == 0) Script_Changes = 1;
}

void Script_Clear() {
    g_scripts.Clear();
    Script_Changed();
}

void Script_Free() {
    Script_Clear();
}
void Script_FreeAll() {
    Script_Free();
}

bool Script_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    // The payload is a count followed by one 32-bit offset per script; a zero offset leaves that
    // index free, so count 3 with offsets 0x100, 0, 0x180 fills indices 0 and 2.
    int32_t count = ReadS32(payload);
    g_scripts.Grow(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * uint32_t(i));
        if (entry == 0) continue;
        auto* script = new CScript("");
        // A bad entry stops the whole chunk; scripts already set stay in the registry.
        if (!script->Load(entry, block)) {
            CScript::Delete(script);
            return false;
        }
        // The registry is given the name pointer Load set, which points into the block or is the
        // empty literal.
        g_scripts.Set(i, script, script->GetName());
        Script_Changed();
    }
    return true;
}

bool Script_Prepare() {
    for (int32_t i = 0; i < g_scripts.Count(); ++i) {
        CScript* script = g_scripts.Data(i);
        // Free slots are skipped; the first failing script ends the loop, leaving later scripts
        // uncompiled.
        if (!script || script->Compile()) continue;
        char text[4096];
        std::snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", script->GetName(),
                      Code_Error_CompileText ? Code_Error_CompileText : "");
        // The report joins the script's name with the text Compile left, so a failure in foo
        // starts with COMPILATION ERROR in Script: foo.
        Code_Error_Report(text, true);
        return false;
    }
    return true;
}

int32_t Script_Count() {
    return g_scripts.Count();
}

bool Script_Exists(int32_t index) {
    return g_scripts.Exists(index);
}

CScript* Script_Data(int32_t index) {
    return g_scripts.Data(index);
}

const char* Script_Name(int32_t index) {
    return g_scripts.Name(index);
}

int32_t Script_Find(const char* name) {
    return g_scripts.Find(name);
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argumentCount,
                    ScriptValue* result, const ScriptArgumentList* arguments) {
    CScript* script = Script_Data(index);
    if (!script) return false;
    int32_t n = std::clamp(argumentCount, 0, kMaxScriptArguments);
    // A null list or null values give 0 arguments; otherwise the list's count, floored at 0, also
    // caps n, so argumentCount 5 with a list of 3 gives 3.
    n = arguments && arguments->values ? std::min(n, std::max(arguments->count, 0)) : 0;

    // The caller's slots (its arguments moved in first) are moved aside whole (nothing to copy
    // or release) and moved back at the end; the slots start as the real 0.
    Code_FillArgumentSlots();
    ScriptValue saved[kMaxScriptArguments];
    std::memcpy(saved, ScriptArgumentSlots, sizeof saved);
    std::memset(ScriptArgumentSlots, 0, sizeof saved);
    for (int32_t i = 0; i < n; ++i) {
        const ScriptValue* source = &arguments->values[i];
        // The caller may pass its own argument slots.
        if (source >= ScriptArgumentSlots && source < ScriptArgumentSlots + kMaxScriptArguments)
            source = &saved[source - ScriptArgumentSlots];
        Code_CopyValue(&ScriptArgumentSlots[i], source);
    }
    ScriptArgumentSlotsInUse = kMaxScriptArguments;

    bool ok = true;
    if (CCode* code = script->GetCode()) {
        ok = Code_ExecuteOrError(self, other, code, result);
        if (!ok) {
            // The message is built in a local buffer before the field is resized, since it reads
            // the very text it replaces; snprintf cuts it to 1023 characters.
            char text[1024];
            std::snprintf(text, sizeof text, "In script %s:\n%s", script->GetName(),
                          Code_Error_CompileText ? Code_Error_CompileText : "");
            size_t size = std::strlen(text) + 1;
            MemoryManager_ReAllocField((void**)&Code_Error_CompileText, uint32_t(size), __FILE__, __LINE__);
            std::memcpy(Code_Error_CompileText, text, size);
        }
    } else if (const NativeFunctionEntry* native = script->GetNative()) {
        // A native script takes pointers to all 16 slots together with the count n.
        ScriptValue* slots[kMaxScriptArguments];
        for (int32_t i = 0; i < kMaxScriptArguments; ++i)
            slots[i] = &ScriptArgumentSlots[i];
        // When debug hooks are on they are told of the native entry before the call.
        if (VM_DebugHooks) [[unlikely]] VM_DebugNativeEntry(native->function, self, other);
        ((NativeScriptFunction)native->function)(self, other, result, n, slots);
    }

    // Whatever the script left in any slot, including slots past n, is released before the
    // caller's slots are copied back byte for byte.
    for (ScriptValue& v : ScriptArgumentSlots)
        Code_FreeValue(&v);
    std::memcpy(ScriptArgumentSlots, saved, sizeof saved);
    ScriptArgumentSlotsInUse = kMaxScriptArguments;
    // Only interpreted code can make this false; a native script always gives true here.
    return ok;
}
