// Variable_Target: variables and slots of the instances a target names.
#include "Files/Variable/Variable_Target.h"
#include "Files/Code/Code_Array.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Variable/Variable_Main.h"

namespace {
// Target value meaning every instance in the current room.
constexpr int32_t kAll = -3;

// The first live instance on the current room's active list, or null when there is no room.
CInstance* FirstLiveOfRoom() {
    if (!Run_Room) return nullptr;
    for (CInstance* inst = Run_Room->m_active.first; inst; inst = inst->next)
        if (inst->IsLive()) return inst;
    return nullptr;
}

// Instances with the marked flag set count as not found.
CInstance* ById(int32_t instanceId) {
    CInstance* inst = VM_FindInstance(instanceId);
    return inst && !inst->marked ? inst : nullptr;
}

CInstance* FirstLiveInList(const List& list, int32_t objectIndex) {
    for (int32_t i = 0; i < list.count; ++i) {
        auto* inst = (CInstance*)list.items[i];
        if (inst->object_index == objectIndex && inst->IsLive()) return inst;
    }
    return nullptr;
}

// Walks the object's recursive instance list, then the pending object-change list, then the
// pending activation list, and gives the first live instance found.
CInstance* FirstOfObject(int32_t objectIndex) {
    if (CObject* o = VM_FindObject(objectIndex))
        for (auto* n = o->m_recursiveInstances.head; n; n = n->next)
            if (n->data->IsLive()) return n->data;
    // Instances that join the object's lists only when the step applies their change.
    if (CInstance* inst = FirstLiveInList(PendingObjectChangeList, objectIndex)) return inst;
    return FirstLiveInList(PendingActivationList, objectIndex);
}

// kAll selects the room; values from kFirstInstanceId up are instance ids; other non-negative
// values are object indices; any other negative value gives null.
CInstance* FirstOfTarget(int32_t target) {
    if (target == kAll) return FirstLiveOfRoom();
    if (target >= kFirstInstanceId) return ById(target);
    if (target >= 0) return FirstOfObject(target);
    return nullptr;
}

// Calls write on every instance the target names for a write; the result of the last call,
// true when there was none, false for a target that names no instances at all.
template <class Write> bool ForEachToWrite(int32_t target, Write write) {
    bool result = true;
    if (target == kAll) {
        if (!Run_Room) return true;
        // next is read before write is called, so the walk never reads the link of an instance
        // after the call.
        for (CInstance* inst = Run_Room->m_active.first; inst;) {
            CInstance* next = inst->next;
            if (inst->IsLive()) result = write(inst);
            inst = next;
        }
        return result;
    }
    if (target >= kFirstInstanceId) {
        CInstance* inst = ById(target);
        // An id that names no live instance counts as a write with nothing to do, so the result is
        // true.
        return inst ? write(inst) : true;
    }
    // Negative targets other than kAll.
    if (target < 0) return false;
    if (CObject* o = VM_FindObject(target))
        for (auto* n = o->m_recursiveInstances.head; n;) {
            auto* next = n->next;
            if (n->data->IsLive()) result = write(n->data);
            n = next;
        }
    for (int32_t i = 0; i < PendingObjectChangeList.count; ++i) {
        auto* inst = (CInstance*)PendingObjectChangeList.items[i];
        if (inst->object_index == target && inst->IsLive()) result = write(inst);
    }
    return result;
}

ScriptValue* SlotOf(CInstance* inst, int32_t slot) {
    return slot >= 0 && slot < Instance_SlotCount() ? inst->Slot(slot) : nullptr;
}

// A null instance gives false. A slot outside the range leaves out untouched but still gives true.
bool ReadSlot(CInstance* inst, int32_t slot, int32_t index, ScriptValue* out) {
    if (!inst) return false;
    if (slot >= 0 && slot < Instance_SlotCount()) {
        // A slot never reached reads as the real 0 and makes no block.
        ScriptValue zero{};
        const ScriptValue* v = inst->SlotIfMade(slot);
        Code_GetArrayElement(out, v ? const_cast<ScriptValue*>(v) : &zero, index);
    }
    return true;
}
} // namespace

bool Variable_GetValueOfTarget(int32_t target, int32_t id, int32_t index, ScriptValue* out) {
    // Other negative targets are rejected before any search. Only the first instance of the target
    // is read.
    if (target != kAll && target < 0) return false;
    CInstance* inst = FirstOfTarget(target);
    return inst && Variable_GetValue(inst, id, index, out);
}

bool Variable_GetValueOfInstanceId(int32_t instanceId, int32_t id, int32_t index, ScriptValue* out) {
    CInstance* inst = ById(instanceId);
    return inst && Variable_GetValue(inst, id, index, out);
}

bool Variable_GetValueOfObject(int32_t objectIndex, int32_t id, int32_t index, ScriptValue* out) {
    CInstance* inst = FirstOfObject(objectIndex);
    return inst && Variable_GetValue(inst, id, index, out);
}

bool Variable_SetValueOfTarget(int32_t target, int32_t id, int32_t index, const ScriptValue* in) {
    return ForEachToWrite(target, [&](CInstance* inst) { return Variable_SetValue(inst, id, index, in); });
}

bool Variable_GetSlotOfTarget(int32_t target, int32_t slot, int32_t index, ScriptValue* out) {
    if (target != kAll && target < 0) return false;
    return ReadSlot(FirstOfTarget(target), slot, index, out);
}

bool Variable_GetSlotOfInstanceId(int32_t instanceId, int32_t slot, int32_t index, ScriptValue* out) {
    return ReadSlot(ById(instanceId), slot, index, out);
}

bool Variable_GetSlotOfObject(int32_t objectIndex, int32_t slot, int32_t index, ScriptValue* out) {
    return ReadSlot(FirstOfObject(objectIndex), slot, index, out);
}

// Gives true for kAll and for every non-negative target, even when no instance or slot was found;
// a slot out of range is skipped for each instance.
bool Variable_SetSlotOfTarget(int32_t target, int32_t slot, int32_t index, const ScriptValue* in) {
    if (target != kAll && target < 0) return false;
    ForEachToWrite(target, [&](CInstance* inst) {
        if (ScriptValue* v = SlotOf(inst, slot)) Code_SetArrayElement(v, in, index);
        return true;
    });
    return true;
}
