// Object_Events: PerformEvent and its forms for one instance and for the whole room.
#include "Files/Object/Object_Events.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/TimeLine/TimeLine_Main.h"

int32_t Event_Depth = 0;

int32_t PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    if (Run_RoomChangeRequest != ROOM_CHANGE_NONE && !(type == EVENT_CREATE && self && self->persistent))
        return 0;
    int32_t owner = -1;
    CEvent* handler = FindEventHandler(objectIndex, type, subtype, &owner);
    return handler ? PerformHandler(self, other, handler, owner, type, subtype) : 0;
}

int32_t PerformHandler(CInstance* self, CInstance* other, CEvent* handler, int32_t owner, int32_t type,
                       int32_t subtype) {
    if (Run_RoomChangeRequest != ROOM_CHANGE_NONE && !(type == EVENT_CREATE && self && self->persistent))
        return 0;
    if (++Event_Depth > kMaxEventDepth) {
        Code_Error_ShowRuntime(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
        --Event_Depth;
        return 0;
    }
    CodeErrorContext& current = Code_ErrorContext;
    int32_t savedObject = current.objectIndex, savedType = current.eventType, savedSubtype = current.eventSubtype;
    current.objectIndex = owner;
    current.eventType = type;
    current.eventSubtype = subtype;
    handler->Execute(self, other);
    --Event_Depth;
    current.objectIndex = savedObject;
    current.eventType = savedType;
    current.eventSubtype = savedSubtype;
    return 0;
}

int32_t PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    if (!self) return 0;
    return PerformEvent(self, other, self->object_index, type, subtype);
}

void PerformEventAll(int32_t type, int32_t subtype) {
    if (Run_RoomChangeRequest != ROOM_CHANGE_NONE || !Run_Room || !ObjectLists_MayHandle(type, subtype)) return;
    for (CInstance *inst = Run_Room->m_active.first, *next; inst; inst = next) {
        next = inst->next; // the handler may take this instance out of the list
        if (inst->IsLive()) PerformEvent(inst, inst, inst->object_index, type, subtype);
    }
}

int32_t TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeLine, int32_t moment) {
    if (Run_RoomChangeRequest != ROOM_CHANGE_NONE) return 0;
    CEvent* handler = TimeLine_MomentEvent(timeLine, moment);
    if (!handler) return 0;
    CodeErrorContext& current = Code_ErrorContext;
    int32_t savedObject = current.objectIndex, savedType = current.eventType, savedSubtype = current.eventSubtype;
    current.objectIndex = timeLine;
    current.eventType = EVENT_TIMELINE_MOMENT;
    current.eventSubtype = int32_t(TimeLine_MomentStep(timeLine, moment));
    handler->Execute(self, other);
    current.objectIndex = savedObject;
    current.eventType = savedType;
    current.eventSubtype = savedSubtype;
    return 0;
}
