// Object_Events: running an event's handler for a pair of instances: the handler found
// through the parent chain, the nesting limit, and the current event kept around it.
#pragma once
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Language/Code_Services.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Run/Run_Frame.h"

#include <cstdint>

class CEvent;
class CInstance;

// Event types (the numbers are part of the compiled game's interface).
enum : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TIMELINE_MOMENT = 100000,
};
// Step subtypes.
enum : int32_t { STEP_NORMAL = 0, STEP_BEGIN = 1, STEP_END = 2 };
// Other subtypes used by the step.
enum : int32_t {
    OTHER_OUTSIDE = 0,
    OTHER_BOUNDARY = 1,
    OTHER_ANIMATION_END = 7,
    OTHER_END_OF_PATH = 8,
    OTHER_USER0 = 10,
    OTHER_OUTSIDE_VIEW0 = 40,
    OTHER_BOUNDARY_VIEW0 = 50,
    OTHER_ASYNC_FIRST = 60,
};

// How many handlers may run inside each other; the next one is a fatal error.
constexpr int32_t kMaxEventDepth = 32;
// The handlers PerformEvent is running inside each other now.
extern int32_t Event_Depth;

// Runs the handler of (type, subtype) that objectIndex has or inherits, for self and other.
// While a room change is pending only the Create event of a persistent self runs. The
// current event (Code_ErrorContext: the owner of the handler, the type, the subtype) is set
// around the handler and restored after it. The result is 0; no caller uses it.
int32_t PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// PerformEvent with the handler and its owner already found (the step's phases find them
// once per object).
int32_t PerformHandler(CInstance* self, CInstance* other, CEvent* handler, int32_t owner, int32_t type,
                       int32_t subtype);
// One handler run for many instances in turn, each as its own self and other: Perform(inst)
// does what PerformHandler(inst, inst, handler, owner, type, subtype) does. A native event
// function, or code that is plain bytecode, is run straight, the current event set at its
// first run and restored when the run ends; anything else goes through PerformHandler.
class HandlerRun {
  public:
    HandlerRun(CEvent* handler, int32_t owner, int32_t type, int32_t subtype);
    ~HandlerRun();
    HandlerRun(const HandlerRun&) = delete;
    HandlerRun& operator=(const HandlerRun&) = delete;

    void Perform(CInstance* inst) {
        // A pending room change or the nesting limit take the long way (it skips or reports).
        if ((m_native || m_bytecode) && Run_RoomChangeRequest == ROOM_CHANGE_NONE && Event_Depth < kMaxEventDepth) {
            if (m_native) {
                PerformNative(inst, m_native);
                return;
            }
            if (!m_entered) Enter();
            Starting();
            Code_RunPlainBytecode(inst, inst, m_bytecode);
            Ended();
            return;
        }
        PerformHandler(inst, inst, m_handler, m_owner, m_type, m_subtype);
    }
    // Perform takes the straight way for inst (a handler whose code is plain bytecode).
    bool Straight() const {
        return m_bytecode && Run_RoomChangeRequest == ROOM_CHANGE_NONE && Event_Depth < kMaxEventDepth;
    }
    // Perform(inst) for an inst Straight() holds for, then for each instance source gives,
    // the code's run made once for them all. The source's next() first calls Ended (the last
    // instance's handler is over) and, when it gives an instance, Starting (its handler begins).
    void PerformFor(CInstance* inst, CodeSelfSource* source) {
        if (!m_entered) Enter();
        Starting();
        Code_RunPlainBytecodeFor(inst, m_bytecode, source);
    }
    // The native function Perform runs straight; null when the handler has none.
    NativeEventFunction Native() const { return m_native; }
    // What Perform does for a native handler, for a caller that has made Perform's checks
    // (no room change pending, the nesting limit not reached) and holds Native() in native.
    void PerformNative(CInstance* inst, NativeEventFunction native) {
        if (!m_entered) Enter();
        Starting();
        Code_Error_CompilePending = false;
        if (VM_DebugHooks) [[unlikely]] VM_DebugNativeEntry(reinterpret_cast<const void*>(native), inst, inst);
        native(inst, inst);
        Ended();
    }
    static void Starting() {
        ++Event_Depth;
        Action_RelativeFlag = false;
    }
    static void Ended() { --Event_Depth; }

  private:
    void Enter();

    CEvent* m_handler;
    int32_t m_owner, m_type, m_subtype;
    NativeEventFunction m_native = nullptr;
    CCode* m_bytecode = nullptr; // a handler whose code is plain bytecode (and no native function)
    int32_t m_savedObject = 0, m_savedType = 0, m_savedSubtype = 0;
    bool m_savedRelative = false, m_entered = false;
};
// PerformEvent with self's object; nothing for a null self.
int32_t PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// The event for every live instance of the current room, in list order, each as its own
// self and other; nothing while a room change is pending.
void PerformEventAll(int32_t type, int32_t subtype);
// Runs moment i of the time line for self and other, the current event being (the time
// line, 100000, the moment's step); moments do not count in the nesting depth. Nothing while
// a room change is pending or when there is no such moment.
int32_t TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeLine, int32_t moment);
