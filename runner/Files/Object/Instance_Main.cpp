// Instance_Main: the instance table, ids, existence, instance_find, region (de)activation
// and collection.
#include "Files/Object/Instance_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/StaticTables.h"

#include <cmath>
#include <initializer_list>

// Looked up by VM_FindInstance; the lambda registered below empties it and deletes every instance
// still in it.
InstanceTable InstancesById;
ActivationRegionRecord ActivationRegion{};

namespace {
// Instance_NewId increments before returning, so the first id given out at run time is
// kFirstInstanceId + 1, that is 100001, unless Instance_SetIdCounter moves the counter first.
int32_t g_idCounter = kFirstInstanceId;
int32_t g_slotCount = 0;
// Shared by every Collect call and cleared at each one, so a returned List holds its contents only
// until the next collection.
List g_collection;

StaticTableRegistrar g_table(StaticTable::InstancesById, nullptr,
                             [] { InstancesById.Clear(true); });

// Outside the region: by the box when the instance has a sprite or mask, else by position.
bool OutsideRegion(CInstance* inst) {
    const ActivationRegionRecord& r = ActivationRegion;
    if (Sprite_Exists(inst->sprite_index) || Sprite_Exists(inst->mask_index)) {
        // The box may be stale after a move, so it is recomputed before it is compared.
        if (inst->boxDirty) inst->ComputeBoundingBox();
        return r.left > inst->bbox_right || inst->bbox_left > r.right || r.top > inst->bbox_bottom ||
               inst->bbox_top > r.bottom;
    }
    return r.left > inst->x || inst->x > r.right || r.top > inst->y || inst->y > r.bottom;
}

// With inside set, an instance qualifies when it meets the region; with inside clear, it qualifies
// when it lies wholly outside.
bool Qualifies(CInstance* inst) {
    return OutsideRegion(inst) != ActivationRegion.inside;
}

template <class Test> List* Collect(void (*callback)(CInstance*), Test test) {
    g_collection.Clear();
    if (!Run_Room) return &g_collection;
    for (InstanceList* list : {&Run_Room->m_active, &Run_Room->m_deactivated})
        for (CInstance* inst = list->first; inst;) {
            // next is read before test and callback, so the walk goes on even when a callback
            // moves inst to the other list or unlinks it.
            CInstance* next = inst->next;
            if (test(inst)) {
                if (callback)
                    callback(inst);
                else
                    g_collection.Add(inst); // each instance is in one of the two lists
            }
            inst = next;
        }
    return &g_collection;
}
} // namespace

InstanceTable::InstanceTable() {
    // 512 buckets: an id picks its bucket by its low nine bits, so 100001 lands in bucket 161.
    mask = 511;
    buckets = (Bucket*)MM_ALLOC(MemoryManager_ArraySize(size_t(mask) + 1, sizeof(Bucket)), true);
}

InstanceTable::~InstanceTable() {
    Clear(false);
    MemoryManager_Free(buckets);
}

CInstance* InstanceTable::Next(const CInstance* inst) {
    return inst->idNext;
}

void InstanceTable::SetFirst(Bucket& bucket, CInstance* first) {
    bucket.first = first;
    bucket.firstId = first ? first->id : 0;
}

void InstanceTable::Insert(CInstance* inst) {
    if (inst->inIdTable) return;
    // The table grows while it already holds at least as many instances as buckets. With 512
    // buckets and 512 entries, the 513th insert first doubles the table to 1024.
    if (count > mask) Grow();
    // At the end of its bucket: of equal ids the first entered stays first.
    Bucket& bucket = buckets[inst->id & mask];
    inst->idNext = nullptr;
    inst->inIdTable = 1;
    ++count;
    if (!bucket.first) {
        SetFirst(bucket, inst);
        return;
    }
    // The new instance goes to the tail, so the cost is the bucket's length. This keeps the
    // first-entered instance of a shared id the one Find returns.
    CInstance* last = bucket.first;
    while (last->idNext)
        last = last->idNext;
    last->idNext = inst;
}

void InstanceTable::Remove(CInstance* inst) {
    if (!inst->inIdTable) return;
    Bucket& bucket = buckets[inst->id & mask];
    if (bucket.first == inst) {
        // SetFirst also refreshes firstId, which Find trusts without reading the instance.
        SetFirst(bucket, inst->idNext);
    } else {
        CInstance* before = bucket.first;
        while (before && before->idNext != inst)
            before = before->idNext;
        // When the chain does not hold the instance, nothing changes, including its inIdTable flag
        // and count.
        if (!before) return;
        before->idNext = inst->idNext;
    }
    inst->idNext = nullptr;
    inst->inIdTable = 0;
    --count;
}

CInstance* InstanceTable::Find(int32_t id) const {
    const Bucket& bucket = buckets[id & mask];
    if (!bucket.first) return nullptr;
    // Matching firstId answers from the bucket alone; only collisions read instances.
    if (bucket.firstId == id) return bucket.first;
    for (CInstance* inst = bucket.first->idNext; inst; inst = inst->idNext)
        if (inst->id == id) return inst;
    return nullptr;
}

void InstanceTable::Grow() {
    // Bucket i splits into i and i + old count, each keeping its instances' order.
    const int32_t old = mask + 1;
    auto* grown = (Bucket*)MM_ALLOC(MemoryManager_ArraySize(size_t(old) * 2, sizeof(Bucket)), true);
    for (int32_t i = 0; i < old; ++i) {
        CInstance* last[2] = {nullptr, nullptr};
        for (CInstance* inst = buckets[i].first; inst;) {
            CInstance* next = inst->idNext;
            // The id bit worth old decides the half. For example, with old 512, id 100001 has that
            // bit set and moves from bucket 161 to 673 (100001 & 1023).
            const int32_t half = (inst->id & old) ? 1 : 0;
            inst->idNext = nullptr;
            if (last[half])
                last[half]->idNext = inst;
            else
                SetFirst(grown[i + half * old], inst);
            last[half] = inst;
            inst = next;
        }
    }
    MemoryManager_Free(buckets);
    buckets = grown;
    mask = 2 * old - 1;
}

void InstanceTable::Clear(bool destroy) {
    // Each bucket is emptied before its instances are deleted, and count falls by one per
    // instance, ending at 0.
    for (int32_t i = mask; i >= 0; --i) {
        CInstance* inst = buckets[i].first;
        SetFirst(buckets[i], nullptr);
        while (inst) {
            CInstance* next = inst->idNext;
            inst->idNext = nullptr;
            inst->inIdTable = 0;
            --count;
            if (destroy) delete inst;
            inst = next;
        }
    }
}

CInstance* VM_FindInstance(int32_t id) {
    return InstancesById.Find(id);
}

void Instance_SetIdCounter(int32_t id) {
    g_idCounter = id;
}
int32_t Instance_GetIdCounter() {
    return g_idCounter;
}
int32_t Instance_NewId() {
    return ++g_idCounter;
}

void Instance_SetSlotCount(int32_t count) {
    // Negative counts become 0.
    g_slotCount = count > 0 ? count : 0;
}
int32_t Instance_SlotCount() {
    return g_slotCount;
}

bool Instance_ExistsInPendingActivation(int32_t objectIndex) {
    for (int32_t i = 0; i < PendingActivationList.count; ++i) {
        // Instances activated this step are still only in this list, not their object's lists.
        auto* inst = (CInstance*)PendingActivationList.items[i];
        if (inst->IsLive() && inst->object_index == objectIndex) return true;
    }
    return false;
}

bool Instance_Exists(CInstance* self, CInstance* other, int32_t target) {
    if (target == -3) {
        if (!Run_Room) return false;
        for (CInstance* inst = Run_Room->m_active.first; inst; inst = inst->next)
            if (inst->IsLive()) return true;
        return false;
    }
    if (target == -1) return self && self->IsLive();
    if (target == -2) return other && other->IsLive();
    // Negative targets other than -1, -2 and -3 never exist.
    if (target < 0) return false;
    // Ids start at kFirstInstanceId; smaller non-negative targets are object indices.
    if (target >= kFirstInstanceId) {
        CInstance* inst = VM_FindInstance(target);
        return inst && inst->IsLive();
    }
    if (CObject* o = VM_FindObject(target))
        for (auto* n = o->m_recursiveInstances.head; n; n = n->next)
            if (n->data->IsLive()) return true;
    // Reached also when no object has that index.
    return Instance_ExistsInPendingActivation(target);
}

void F_InstanceFind(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount,
                    ScriptValue* arguments) {
    // -4 stays the answer for too few arguments, an unknown target or an n beyond the last live
    // instance.
    Code_SetReal(result, -4);
    if (argumentCount < 2) return;
    int32_t obj = Code_TruncToInt(arguments[0].real);
    int32_t n = Code_TruncToInt(arguments[1].real);
    // The counter starts at -1 and counts every live instance visited.
    auto walk = [&](auto first, auto nextOf, auto instanceOf) {
        int32_t counter = -1;
        for (auto node = first; node; node = nextOf(node)) {
            CInstance* inst = instanceOf(node);
            if (!inst->IsLive()) continue;
            // The pre-increment makes n 0 the first live instance. A negative n never matches.
            if (++counter == n) {
                result->real = inst->id;
                return;
            }
        }
    };
    if (obj == -3) {
        if (Run_Room)
            walk(
                Run_Room->m_active.first, [](CInstance* i) { return i->next; },
                [](CInstance* i) { return i; });
    } else if (obj >= kFirstInstanceId) {
        CInstance* inst = VM_FindInstance(obj);
        // An instance id has one instance, so only n 0 finds it.
        if (n == 0 && inst && inst->IsLive()) result->real = inst->id;
    } else if (CObject* o = VM_FindObject(obj)) {
        using Node = SLinkedListNode<CInstance>;
        walk(
            o->m_recursiveInstances.head, [](Node* node) { return node->next; },
            [](Node* node) { return node->data; });
    }
}

void Instance_DeactivateIfInRegion(CInstance* inst) {
    // Instances marked for deletion are skipped, and so are those already in the requested state.
    if (inst->marked || inst->deactivated) return;
    if (!Qualifies(inst)) return;
    // queuedActivation keeps the instance from being queued twice when both built-ins touch it in
    // one step.
    PendingActivationList.AddOnce(inst, inst->queuedActivation);
    inst->deactivated = 1;
    // PlaceChanged follows the flag change, so whatever it notifies sees the new state.
    inst->PlaceChanged();
}

void Instance_ActivateIfInRegion(CInstance* inst) {
    if (inst->marked || !inst->deactivated) return;
    if (!Qualifies(inst)) return;
    PendingActivationList.AddOnce(inst, inst->queuedActivation);
    inst->deactivated = 0;
    inst->PlaceChanged();
}

List* Instance_CollectActive(void (*callback)(CInstance*)) {
    return Collect(callback, [](CInstance* inst) { return inst->IsLive(); });
}

List* Instance_CollectDeactivated(void (*callback)(CInstance*)) {
    return Collect(callback, [](CInstance* inst) { return !inst->marked && inst->deactivated; });
}

void Instance_FreeAll() {
    // Deletes every instance still in the table and releases the collection's storage.
    InstancesById.Clear(true);
    g_collection.Free();
}
