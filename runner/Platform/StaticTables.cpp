// StaticTables: one build point and one reverse-order release point for the global tables.
#include "Platform/StaticTables.h"

#include <cstdlib>

namespace {
struct Slot {
    StaticTableFunction build;
    StaticTableFunction release;
    bool built;
};
constexpr int32_t kSlots = (int32_t)StaticTable::Count;

// Constant-initialised, so registrars running in any order during static initialisation
// find it ready.
constinit Slot g_slots[kSlots] = {};
constinit bool g_built = false;
constinit bool g_atExit = false;

void FreeAtExit() {
    StaticTables_Free();
}
} // namespace

void StaticTables_Register(StaticTable slot, StaticTableFunction build, StaticTableFunction release) {
    int32_t i = (int32_t)slot;
    if (i < 0 || i >= kSlots) return;
    g_slots[i].build = build;
    g_slots[i].release = release;
}

void StaticTables_Init() {
    if (g_built) return;
    g_built = true;
    if (!g_atExit) {
        g_atExit = true;
        std::atexit(FreeAtExit);
    }
    for (Slot& s : g_slots) {
        if (!s.build && !s.release) continue; // nothing registered for this table yet
        if (s.build) s.build();
        s.built = true;
    }
}

void StaticTables_Free() {
    if (!g_built) return;
    g_built = false;
    for (int32_t i = kSlots - 1; i >= 0; --i) {
        Slot& s = g_slots[i];
        if (!s.built) continue;
        s.built = false;
        if (s.release) s.release();
    }
}

bool StaticTables_Built() {
    return g_built;
}
