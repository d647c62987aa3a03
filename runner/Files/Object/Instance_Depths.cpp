// Instance_Depths: the runs of equal list depth of a room's list, by depth.
#include "Files/Object/Instance_Depths.h"
#include "Files/Object/Instance_Class.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <new>

void* InstanceDepths::operator new(size_t size) {
    return MM_ALLOC(size, false);
}
void InstanceDepths::operator delete(void* p) {
    MemoryManager_Free(p);
}

CInstance* InstanceDepths::FirstAbove(float depth) const {
    // upper_bound of a NaN would be the first run, but nothing is greater than a NaN.
    if (std::isnan(depth)) return nullptr;
    auto it = m_runs.upper_bound(depth);
    return it == m_runs.end() ? nullptr : it->second.first;
}

void InstanceDepths::Joined(CInstance* inst) {
    if (std::isnan(inst->listDepth)) return;
    // A run already there keeps its first: the new one stands after every instance of its depth.
    auto [it, made] = m_runs.try_emplace(inst->listDepth, Run{inst, 0});
    ++it->second.count;
}

void InstanceDepths::Leaving(const CInstance* inst) {
    if (std::isnan(inst->listDepth)) return;
    auto it = m_runs.find(inst->listDepth);
    if (it == m_runs.end()) return;
    Run& run = it->second;
    if (--run.count == 0) {
        m_runs.erase(it);
        return;
    }
    if (run.first != inst) return;
    // The rest of the run follows it; only instances whose depth is no number can stand between.
    CInstance* next = inst->next;
    while (next && std::isnan(next->listDepth)) {
        next = next->next;
        ++Instance_Visits;
    }
    run.first = next;
}
