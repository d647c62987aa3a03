// Graphics_Transition: the user transition table and the transition steps.
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Function.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <vector>

namespace {
constexpr int32_t kMaxKind = 999999;
// Kept in step: the function id (-1 none) and a memory-manager copy of the name (null none).
std::vector<int32_t> g_ids;
std::vector<char*> g_names;
int32_t g_steps = 80;
} // namespace

int32_t Transition_GetSteps() { return g_steps; }
void Transition_SetSteps(int32_t steps) { g_steps = steps > 0 ? steps : 1; }

bool Transition_Define(int32_t kind, const char* scriptName) {
    int32_t id = -1;
    if (!Code_Function_Find(scriptName, &id)) return false;
    Transition_Register(kind, scriptName, id);
    return true;
}

void Transition_Register(int32_t kind, const char* name, int32_t id) {
    if (kind < 1 || kind > kMaxKind) return;
    if (size_t(kind) >= g_ids.size()) {
        // Grown well past the kind, so defining kinds one after another does not grow each time.
        g_ids.resize(size_t(kind) + 1000, -1);
        g_names.resize(size_t(kind) + 1000, nullptr);
    }
    g_ids[size_t(kind)] = id;
    char*& kept = g_names[size_t(kind)];
    if (!name) {
        MemoryManager_Free(kept);
        kept = nullptr;
    } else if (kept && std::strlen(kept) >= std::strlen(name)) {
        std::strcpy(kept, name); // the old text's block holds the new one
    } else {
        MemoryManager_Free(kept);
        kept = MM_STRDUP(name);
    }
}

bool TransFunctionExists(int32_t kind) {
    if (kind >= 1 && kind <= 21) return true;
    TraceConsole->Output("TransFunctionExists()\n");
    return false;
}

void Transition_Free() {
    for (char* name : g_names) MemoryManager_Free(name);
    g_names = {};
    g_ids = {};
}
