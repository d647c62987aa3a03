// Object_Events: PerformEvent and its forms for one instance and for the whole room.
#include "Files/Object/Object_Events.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/TimeLine/TimeLine_Main.h"

// Counts the PerformHandler calls now nested inside one another; it is compared with
// kMaxEventDepth.
int32_t Event_Depth = 0;

int32_t PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    // While a room change is pending, only a Create event of a persistent instance goes ahead;
    // every other event returns 0 without a handler lookup.
    if (Run_RoomChangeRequest != ROOM_CHANGE_NONE && !(type == EVENT_CREATE && self && self->persistent))
        return 0;
    int32_t owner = -1;
    // owner receives the index of the object that holds the handler, which may be an ancestor, and
    // it becomes the error context's object.
    CEvent* handler = FindEventHandler(objectIndex, type, subtype, &owner);
    return handler ? PerformHandler(self, other, handler, owner, type, subtype) : 0;
}

int32_t PerformHandler(CInstance* self, CInstance* other, CEvent* handler, int32_t owner, int32_t type,
                       int32_t subtype) {
    // The guard is repeated because callers may reach this function directly with a handler they
    // found themselves.
    if (Run_RoomChangeRequest != ROOM_CHANGE_NONE && !(type == EVENT_CREATE && self && self->persistent))
        return 0;
    // The count rises before the test and falls again on refusal, so it stays balanced: the call
    // that would make it kMaxEventDepth + 1 reports the error and returns without running.
    if (++Event_Depth > kMaxEventDepth) {
        Code_Error_ShowRuntime(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
        --Event_Depth;
        return 0;
    }
    CodeErrorContext& current = Code_ErrorContext;
    // The caller's context is saved and put back afterwards, so a nested event leaves the outer
    // handler's error context as it found it.
    int32_t savedObject = current.objectIndex, savedType = current.eventType, savedSubtype = current.eventSubtype;
    current.objectIndex = owner;
    current.eventType = type;
    current.eventSubtype = subtype;
    // Execute's success flag is not passed on; this function returns 0 either way.
    handler->Execute(self, other);
    --Event_Depth;
    current.objectIndex = savedObject;
    current.eventType = savedType;
    current.eventSubtype = savedSubtype;
    return 0;
}

HandlerRun::HandlerRun(CEvent* handler, int32_t owner, int32_t type, int32_t subtype)
    : m_handler(handler), m_owner(owner), m_type(type), m_subtype(subtype) {
    // A Create event may run during a room change, which Perform does not look at.
    if (type != EVENT_CREATE && handler) {
        // The plain bytecode form is looked up only when there is no plain native function; a
        // Create handler or a null handler gets neither form.
        m_native = Code_PlainNativeEvent(handler->m_code);
        if (!m_native) m_bytecode = Code_PlainBytecode(handler->m_code);
    }
}

void HandlerRun::Enter() {
    m_entered = true;
    // Nothing a handler's code calls leaves the current event changed (what runs inside it
    // restores it), so it is set once. The relative flag is cleared before each call and
    // restored at the end, as each handler's run would leave it.
    CodeErrorContext& current = Code_ErrorContext;
    // These saved values are what the destructor writes back, and they are the reason it checks
    // m_entered first.
    m_savedObject = current.objectIndex, m_savedType = current.eventType, m_savedSubtype = current.eventSubtype;
    m_savedRelative = Action_RelativeFlag;
    current.objectIndex = m_owner;
    current.eventType = m_type;
    current.eventSubtype = m_subtype;
}

HandlerRun::~HandlerRun() {
    // Without Enter nothing was saved, so the context is left untouched.
    if (!m_entered) return;
    CodeErrorContext& current = Code_ErrorContext;
    current.objectIndex = m_savedObject;
    current.eventType = m_savedType;
    current.eventSubtype = m_savedSubtype;
    Action_RelativeFlag = m_savedRelative;
}

int32_t PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    // A null instance runs nothing; otherwise the instance's own object starts the handler search.
    if (!self) return 0;
    return PerformEvent(self, other, self->object_index, type, subtype);
}

void PerformEventAll(int32_t type, int32_t subtype) {
    // The whole-room pass is skipped entirely while a room change is pending, so even persistent
    // instances get no Create event from here.
    if (Run_RoomChangeRequest != ROOM_CHANGE_NONE || !Run_Room || !ObjectLists_MayHandle(type, subtype)) return;
    for (CInstance *inst = Run_Room->m_active.first, *next; inst; inst = next) {
        next = inst->next; // the handler may take this instance out of the list
        // Instances that are not live are passed over, and each live one acts as both self and
        // other.
        if (inst->IsLive()) PerformEvent(inst, inst, inst->object_index, type, subtype);
    }
}

int32_t TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeLine, int32_t moment) {
    // Timeline moments get no exception for persistent Create events and do not add to
    // Event_Depth.
    if (Run_RoomChangeRequest != ROOM_CHANGE_NONE) return 0;
    CEvent* handler = TimeLine_MomentEvent(timeLine, moment);
    if (!handler) return 0;
    CodeErrorContext& current = Code_ErrorContext;
    int32_t savedObject = current.objectIndex, savedType = current.eventType, savedSubtype = current.eventSubtype;
    // The context's object field holds the timeline index here, and its subtype holds the moment's
    // step instead of an event subtype.
    current.objectIndex = timeLine;
    current.eventType = EVENT_TIMELINE_MOMENT;
    current.eventSubtype = int32_t(TimeLine_MomentStep(timeLine, moment));
    handler->Execute(self, other);
    current.objectIndex = savedObject;
    current.eventType = savedType;
    current.eventSubtype = savedSubtype;
    return 0;
}
