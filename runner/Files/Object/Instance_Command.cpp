// Instance_Command: creating, copying, destroying, changing and (de)activating instances.
#include "Files/Object/Instance_Command.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cstdio>

namespace {

// The Create event runs with the instance as both self and other, and created is set only after it
// returns, so during its own Create event the instance still reads created as 0.
void RaiseCreate(CInstance* inst) {
    PerformInstanceEvent(inst, inst, EVENT_CREATE, 0);
    inst->created = 1;
}

// Walks a snapshot of the candidates: events and callbacks may change the room's lists.
template <class Action> void ForEach(List* candidates, Action action) {
    // The count is read again on every pass, and each item is cast to CInstance* before the action
    // gets it.
    for (int32_t i = 0; i < candidates->count; ++i) action(static_cast<CInstance*>(candidates->items[i]));
}

bool IsOfObject(const CInstance* inst, int32_t object) {
    // An instance matches its own object index or any object its object has as an ancestor.
    // Without an object pointer, only the direct index can match.
    return inst->object_index == object || (inst->object && inst->object->IsAncestor(object));
}

void SetRegion(float left, float top, float width, float height, bool inside) {
    // Width and height become the far edges: left 10 with width 20 gives a right edge of 30.
    ActivationRegion = {left, top, left + width, top + height, inside};
}

} // namespace

const char* Command_ErrorText(const char* message, int32_t number) {
    static char text[1024];
    // A null message prints as nothing, so (null, 7) gives "7" and ("x: ", 5) gives "x: 5". The
    // text stays valid only until the next call.
    std::snprintf(text, sizeof text, "%s%d", message ? message : "", number);
    return text;
}

CInstance* Command_CreateInstance(int32_t object, float x, float y) {
    if (!Object_Exists(object)) {
        Code_Error_ShowRuntime(Command_ErrorText("Creating instance for non-existing object: ", object), false);
        return nullptr;
    }
    // A missing room gives null silently, unlike a missing object, which shows an error first.
    if (!Run_Room) return nullptr;
    CInstance* inst = Run_Room->AddInstance(x, y, object);
    // The id is read before Create runs, so the result is looked up again by id rather than
    // through a pointer the event may have invalidated.
    int32_t id = inst->id;
    RaiseCreate(inst);
    // The Create event may have destroyed it already; it is still in the table until the
    // step removes it.
    return VM_FindInstance(id);
}

CInstance* Command_CopyInstance(CInstance* self, bool performEvent) {
    if (!self || !Run_Room) return nullptr;
    CInstance* inst = Run_Room->AddInstance(self->x, self->y, self->object_index);
    int32_t id = inst->id;
    inst->CopyFrom(self, true); // takes self's id too; the copy keeps its own
    inst->id = id;
    if (performEvent) RaiseCreate(inst);
    return inst;
}

void Command_DestroyInstance(CInstance* instance) {
    // The flag is set before the Destroy event runs, so a Destroy event that destroys the same
    // instance again returns here at once.
    if (!instance || instance->destroyDone) return;
    instance->destroyDone = 1;
    PerformInstanceEvent(instance, instance, EVENT_DESTROY, 0);
    Instance_MarkForRemoval(instance);
}

void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents) {
    // The object is checked before the instance, so a bad object shows its error even when the
    // instance is null.
    if (!Object_Exists(object)) {
        Code_Error_ShowRuntime(Command_ErrorText("Asking to change into non-existing object: ", object), false);
        return;
    }
    if (!instance || instance->object_index == object) return;
    // Destroy is skipped for an instance already destroyed, but the object still changes and
    // Create still runs.
    if (performEvents && !instance->destroyDone) PerformInstanceEvent(instance, instance, EVENT_DESTROY, 0);
    instance->ChangeObject(object);
    if (performEvents) PerformInstanceEvent(instance, instance, EVENT_CREATE, 0);
}

void Command_SetSprite(CInstance* instance, int32_t sprite) {
    if (!Sprite_Exists(sprite)) {
        Code_Error_ShowRuntime(Command_ErrorText("Setting instance to non-existing sprite: ", sprite), false);
        return;
    }
    if (instance) instance->SetSpriteIndex(sprite);
}

void Instance_PositionDestroy(float x, float y) {
    if (!Run_Room) return;
    for (CInstance* inst = Run_Room->m_active.first; inst;) {
        // The next link is saved first because the Destroy event may unlink or move the current
        // instance.
        CInstance* next = inst->next;
        // Instances already destroyed are passed over, so none gets a second Destroy event from
        // this walk.
        if (!inst->destroyDone && inst->CollidePoint(x, y, true)) Command_DestroyInstance(inst);
        inst = next;
    }
}

void Instance_PositionChange(float x, float y, int32_t object, bool performEvents) {
    if (!Object_Exists(object)) {
        Code_Error_ShowRuntime(Command_ErrorText("Asking to change into non-existing object: ", object), false);
        return;
    }
    if (!Run_Room) return;
    for (CInstance* inst = Run_Room->m_active.first; inst;) {
        CInstance* next = inst->next;
        if (inst->CollidePoint(x, y, true)) Command_ChangeInstance(inst, object, performEvents);
        inst = next;
    }
}

int32_t Instance_Create(float x, float y, int32_t object) {
    CInstance* inst = Command_CreateInstance(object, x, y);
    // A null result from Command_CreateInstance becomes -1.
    return inst ? inst->id : -1;
}

void Instance_Destroy(CInstance* self) { Command_DestroyInstance(self); }

void Instance_Deactivate(CInstance* instance) {
    instance->deactivated = 1;
    instance->PlaceChanged();
    // queuedActivation is the guard AddOnce checks, so an instance deactivated and then
    // reactivated in one phase is queued once.
    PendingActivationList.AddOnce(instance, instance->queuedActivation);
}

void Instance_Activate(CInstance* instance) {
    instance->deactivated = 0;
    instance->PlaceChanged();
    PendingActivationList.AddOnce(instance, instance->queuedActivation);
}

void Instance_DeactivateAll(CInstance* self, bool notme) {
    ForEach(Instance_CollectActive(nullptr), Instance_Deactivate);
    // With notme, self is switched back on after everything was switched off, unless it is marked.
    // It stays queued just once.
    if (notme && self && !self->marked) Instance_Activate(self);
}

void Instance_ActivateAll() { ForEach(Instance_CollectDeactivated(nullptr), Instance_Activate); }

void Instance_DeactivateObject(CInstance* self, CInstance* other, int32_t target) {
    // -1 picks self and -2 picks other. A null one of these does nothing.
    if (target == -1 || target == -2) {
        if (CInstance* inst = target == -1 ? self : other) Instance_Deactivate(inst);
        return;
    }
    // Below kFirstInstanceId the target is an object and must exist; at or above it, the target is
    // matched against instance ids. -3 matches every active instance.
    if (target != -3 && target < kFirstInstanceId && !Object_Exists(target)) return;
    ForEach(Instance_CollectActive(nullptr), [&](CInstance* inst) {
        if (target == -3 || (target >= kFirstInstanceId ? inst->id == target : IsOfObject(inst, target)))
            Instance_Deactivate(inst);
    });
}

void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target) {
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        if (inst && !inst->marked) Instance_Activate(inst);
        return;
    }
    ForEach(Instance_CollectDeactivated(nullptr), [&](CInstance* inst) {
        if (target == -3 || (target >= kFirstInstanceId ? inst->id == target : IsOfObject(inst, target)))
            Instance_Activate(inst);
    });
}

void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                               bool notme) {
    SetRegion(left, top, width, height, inside);
    // ActivationRegion must be stored before the collection that is handed the region callback.
    Instance_CollectActive(Instance_DeactivateIfInRegion);
    // Self is reactivated only if the region actually deactivated it; a self outside the picked
    // area is left as it was.
    if (notme && self && self->deactivated && !self->marked) Instance_Activate(self);
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside) {
    SetRegion(left, top, width, height, inside);
    // SetRegion replaces the stored region, so each region call uses its own bounds.
    Instance_CollectDeactivated(Instance_ActivateIfInRegion);
}
