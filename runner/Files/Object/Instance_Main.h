// Instance_Main: the instances as a whole: the table of instances by id, the id counter,
// the slot count of the game's instance variables, existence tests, the n-th instance of a
// target, region (de)activation and the collection of a room's instances.
#pragma once
#include "Platform/List.h"

#include <cstdint>

class CInstance;
struct ScriptValue;

constexpr int32_t kFirstInstanceId = 100000;

// Instances by id in chained buckets threaded through the instances themselves
// (CInstance::idNext), so an entry costs its instance one pointer. Each bucket keeps the id of
// its first instance beside it, so a lookup reads the instance only when the bucket holds
// more than one. The bucket count starts at 512 and doubles whenever the table holds more
// instances than buckets, so a lookup stays short at any size. Of instances that share an
// id, the one entered first is found.
class InstanceTable {
  public:
    InstanceTable();
    ~InstanceTable();
    InstanceTable(const InstanceTable&) = delete;
    InstanceTable& operator=(const InstanceTable&) = delete;

    // Enters the instance under its id, which must not change while it is in the table. An
    // instance already in the table stays where it is.
    void Insert(CInstance* instance);
    // Takes the instance out; one that is not in the table is left alone, and so is any
    // other instance of its id.
    void Remove(CInstance* instance);
    CInstance* Find(int32_t id) const;
    int32_t Count() const { return count; }
    int32_t BucketCount() const { return mask + 1; }
    // Every instance in the table, bucket by bucket; f must not change the table.
    template <class F> void ForEach(F f) const {
        for (int32_t i = 0; i <= mask; ++i)
            for (CInstance* inst = buckets[i].first; inst; inst = Next(inst))
                f(inst);
    }
    // Takes every instance out, last bucket first, and deletes each when destroy is set. Each
    // bucket is detached before its instances are deleted, so a destructor that looks the
    // table up finds the rest of it intact.
    void Clear(bool destroy);

  private:
    struct Bucket {
        CInstance* first;
        int32_t firstId;
    };
    static CInstance* Next(const CInstance* instance);
    // The bucket's first instance is now first (null for none).
    static void SetFirst(Bucket& bucket, CInstance* first);
    void Grow();

    Bucket* buckets;
    int32_t mask;
    int32_t count = 0;
};

// Every instance of the rooms by id. The room's operations enter and remove them;
// Instance_FreeAll destroys what is left at exit.
extern InstanceTable InstancesById;
// The instance with that id, null when there is none.
CInstance* VM_FindInstance(int32_t id);

// The id counter: every instance made at run time takes the counter plus one.
void Instance_SetIdCounter(int32_t id);
int32_t Instance_GetIdCounter();
int32_t Instance_NewId();

// How many instance variables (slots) the game's compiled code declares; 0 gives every
// instance a variable list instead. Set by the program before any instance is made.
void Instance_SetSlotCount(int32_t count);
int32_t Instance_SlotCount();
// Forgets the objects' slot layouts (see SlotLayout), for a new set of objects under the same
// indices; instances that took one keep it.
void Instance_ForgetSlotLayouts();
// Whether the places the object's instances have given their game variables so far all lie in
// the first line of a directory (see SlotDirectory): what a walk over them asks for ahead.
bool Instance_SlotsInFirstLine(int32_t objectIndex);
// The bytes of the directories in the pool (see SlotDirectory), which the memory manager does
// not count.
int64_t Instance_SlotPoolBytes();

// The test behind instance_exists: -3 any live instance of the room, -1 self, -2 other, an
// instance id, or an object index (with its descendants, and instances activated during
// this step that have not rejoined their object's lists yet).
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
bool Instance_ExistsInPendingActivation(int32_t objectIndex);
// instance_find(obj, n): the id of the n-th live instance of the target (-3, an object with
// its descendants, or an instance id with n 0), -4 (noone) when there is none.
void F_InstanceFind(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                    ScriptValue* arguments);

// The region of the region (de)activation built-ins, and whether they act inside it.
struct ActivationRegionRecord {
    float left, top, right, bottom;
    bool inside;
};
extern ActivationRegionRecord ActivationRegion;
// Callbacks of the region built-ins: a qualifying instance has its flag changed at once and
// is queued for the room to move it between its lists.
void Instance_ActivateIfInRegion(CInstance* instance);
void Instance_DeactivateIfInRegion(CInstance* instance);
// Walks the room's active list, then its deactivated list: every live instance (every
// deactivated instance not marked for deletion) goes to the callback, or, without one, into
// the collection that is returned (emptied first; each instance once).
List* Instance_CollectActive(void (*callback)(CInstance*));
List* Instance_CollectDeactivated(void (*callback)(CInstance*));

// At exit: every instance left in the table is destroyed.
void Instance_FreeAll();
