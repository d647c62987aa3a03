// Object_Class: CObject (the OBJT entry, handlers through the parent chain, the instance
// lists) and CEvent.
#include "Files/Object/Object_Class.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Language/Code_Services.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_EventName.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Base/Runner_Format.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// No chain of distinct objects is longer than the registry, so a walk that takes more steps
// than that is going round a loop.
int32_t WalkLimit() {
    return (ObjectTable ? ObjectTable->Count() : 0) + 1;
}

// The object a parent index names; null for a negative index or one that names nothing.
CObject* ParentOf(const CObject* o) {
    return o->m_parentIndex < 0 ? nullptr : VM_FindObject(o->m_parentIndex);
}

// The first handler for (type, subtype) on the chain from o up, and the object holding it.
CEvent* FindOnChain(const CObject* o, int32_t type, int32_t subtype, int32_t* owner) {
    for (int32_t steps = WalkLimit(); o && steps > 0; --steps, o = ParentOf(o))
        if (CEvent* e = o->GetEvent(type, subtype)) {
            if (owner) *owner = o->m_index;
            return e;
        }
    return nullptr;
}
} // namespace

void* CEvent::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CEvent::operator delete(void* p) {
    MemoryManager_Free(p);
}

bool CEvent::Load(const uint8_t* actions, int32_t actionCount, const ResourceBlock& block) {
    delete m_code; // a second entry of the same subtype loads into the same event
    m_code = nullptr;
    m_text = "";
    if (actionCount < 1) return true;
    uint32_t action = ReadU32(actions);
    if (!block.Holds(action, kActionRecordSize) || action == 0)
        return Resource_Refuse("an object event's action at %u lies outside the file", action);
    const uint8_t* a = block.base + action;
    if (Runner_HasCompiledCode()) {
        int32_t index = ReadS32(a + kActionCodeIndex);
        if (!Runner_HasBytecode() && !Code_NativeFunction(index))
            return Resource_Refuse("an object event's code index %d names no compiled function (the game has %d)",
                                   index, Code_NativeFunctionCount());
        m_code = new CCode(index, false);
        return true;
    }
    uint32_t text = ReadU32(a + kActionCodeText);
    if (!FixupOffset(text, block, "object event code text")) return false;
    if (const char* t = block.Text(text)) m_text = t;
    m_code = new CCode(m_text, false);
    return true;
}

bool CEvent::Compile(const char* label) {
    if (Runner_HasCompiledCode() || !m_code) return true;
    if (m_code->Compile(label)) return true;
    char message[4096];
    std::snprintf(message, sizeof message, "COMPILATION ERROR in code action\n%s",
                  Code_Error_CompileText ? Code_Error_CompileText : "");
    Code_Error_ShowRuntime(message, true);
    return false;
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
    bool relative = Action_RelativeFlag;
    Action_RelativeFlag = false;
    ScriptValue result{};
    bool ok = m_code ? Code_ExecuteOrReport(self, other, m_code, &result) : true;
    Code_FreeValue(&result);
    Action_RelativeFlag = relative;
    return ok;
}

void* CObject::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CObject::operator delete(void* p) {
    MemoryManager_Free(p);
}

CObject::CObject(int32_t index) {
    Reset();
    m_index = index;
}

CObject::~CObject() {
    Reset();
    std::free(m_points);
}

void CObject::FreeEvents() {
    for (ObjectEventList& list : m_events) {
        for (int32_t s = 0; s < list.count; ++s)
            if (CEvent* e = list.events[s]) {
                delete e->m_code;
                delete e;
            }
        MemoryManager_Free(list.events);
        list = ObjectEventList{};
    }
}

namespace {
// One clock for every object: a stamp never comes back, and one taken later is larger than any
// taken before by any object.
uint64_t g_placeClock = 0;
} // namespace

void CObject::Reset() {
    // Its lists are emptied below: whatever a reader kept of them no longer stands. Only its
    // own stamp moves (its ancestors keep their lists, and may be gone already).
    m_placeStamp = ++g_placeClock;
    m_sprite = -1;
    m_parentIndex = -1;
    m_mask = -1;
    m_flags = OBJECT_VISIBLE;
    m_depth = 0;
    m_parent = nullptr;
    MemoryManager_Free(m_name);
    m_name = nullptr;
    FreeEvents();
    // Instances still in the lists forget them (every one of m_instances is also in
    // m_recursiveInstances, but both are emptied to be sure).
    for (SLinkedList<CInstance>* list : {&m_recursiveInstances, &m_instances})
        while (SLinkedListNode<CInstance>* n = list->head) {
            n->data->ForgetListsOf(this);
            if (list->head == n) list->RemoveNode(n); // a node its instance did not know of
        }
}

void CObject::SetName(const char* name) {
    MemoryManager_Free(m_name);
    m_name = name && *name ? MM_STRDUP(name) : nullptr;
}

void CObject::TakeName(char* block) {
    MemoryManager_Free(m_name);
    m_name = block;
}

bool CObject::Load(uint32_t entry, const ResourceBlock& block, int32_t version) {
    // Before format 6 the event table follows the eight words; from 6 the physics words
    // follow them, with friction, awake and kinematic from format 9.
    const uint32_t fixed = Runner_ObjectFixedSize(version);
    if (!block.Holds(entry, fixed)) return Resource_Refuse("object %d: its entry runs past the end", m_index);
    const uint8_t* e = block.base + entry;
    if (!FixupOffset(ReadU32(e + kObjectName), block, "object name")) return false;
    Reset();
    int32_t sprite = ReadS32(e + kObjectSprite);
    if ((uint32_t(sprite) & 0x70000000u) == 0 && (uint32_t(sprite) & 0x80000000u)) {
        ObjectMarkerFlag |= int32_t(0x80000000u);
        sprite = int32_t(uint32_t(sprite) & 0x7FFFFFFFu);
    }
    m_sprite = sprite;
    m_flags = (ReadS32(e + kObjectVisible) ? OBJECT_VISIBLE : 0) | (ReadS32(e + kObjectSolid) ? OBJECT_SOLID : 0) |
              (ReadS32(e + kObjectPersistent) ? OBJECT_PERSISTENT : 0);
    m_depth = ReadS32(e + kObjectDepth);
    m_parentIndex = ReadS32(e + kObjectParent);
    m_mask = ReadS32(e + kObjectMask);

    m_physics = m_sensor = false;
    std::free(m_points);
    m_points = nullptr;
    m_pointCount = 0;
    uint32_t at = entry + Runner_ObjectFixedSize(0);
    if (version >= 6) {
        m_physics = ReadS32(e + kObjectPhysics) != 0;
        m_sensor = ReadS32(e + kObjectSensor) != 0;
        m_shape = ReadS32(e + kObjectShape);
        m_density = ReadF32(e + kObjectDensity);
        m_restitution = ReadF32(e + kObjectRestitution);
        m_group = ReadS32(e + kObjectGroup);
        m_linearDamping = ReadF32(e + kObjectLinearDamping);
        m_angularDamping = ReadF32(e + kObjectAngularDamping);
        int32_t points = ReadS32(e + kObjectPointCount);
        if (version >= 9) {
            m_friction = ReadF32(e + kObjectFriction);
            m_awake = ReadS32(e + kObjectAwake) != 0;
            m_kinematic = ReadS32(e + kObjectKinematic) != 0;
        } else {
            m_friction = 0.2f;
            m_awake = true;
            m_kinematic = false;
        }
        at = entry + fixed;
        if (points < 0 || !block.Holds(at, uint64_t(points) * 8))
            return Resource_Refuse("object %d: its %d shape points run past the end", m_index, points);
        if (points > 0) {
            // The shape points live on the process heap, as the physics glue expects.
            m_points = (float*)std::malloc(size_t(points) * 2 * sizeof(float));
            if (!m_points) MemoryManager_OutOfMemory();
            for (int32_t i = 0; i < 2 * points; ++i)
                m_points[i] = ReadF32(block.base + at + 4 * uint32_t(i));
            m_pointCount = points;
        }
        at += uint32_t(points) * 8;
    }

    // The event table: a count of types (at most 12 are read), an event list per type, and
    // per event its subtype and its action records.
    if (!block.Holds(at, 4)) return Resource_Refuse("object %d: its event table runs past the end", m_index);
    int32_t types = ReadS32(block.base + at);
    if (types < 0) return Resource_Refuse("object %d: %d event types", m_index, types);
    if (types > kObjectEventTypes) types = kObjectEventTypes;
    if (!block.Holds(at + 4, uint64_t(types) * 4))
        return Resource_Refuse("object %d: its event table runs past the end", m_index);
    for (int32_t t = 0; t < types; ++t) {
        uint32_t list = ReadU32(block.base + at + 4 + 4 * uint32_t(t));
        if (list == 0) continue;
        if (!block.Holds(list, 4))
            return Resource_Refuse("object %d: event list %d lies outside the file", m_index, t);
        int32_t count = ReadS32(block.base + list);
        if (count < 0 || !block.Holds(list + 4, uint64_t(count) * 4))
            return Resource_Refuse("object %d: event list %d runs past the end", m_index, t);
        for (int32_t i = 0; i < count; ++i) {
            uint32_t event = ReadU32(block.base + list + 4 + 4 * uint32_t(i));
            if (event == 0) continue;
            if (!block.Holds(event, 8))
                return Resource_Refuse("object %d: an event of type %d lies outside the file", m_index, t);
            int32_t subtype = ReadS32(block.base + event);
            int32_t actions = ReadS32(block.base + event + 4);
            if (actions < 0 || !block.Holds(event + 8, uint64_t(actions) * 4))
                return Resource_Refuse("object %d: the actions of an event of type %d run past the end",
                                       m_index, t);
            if (subtype < 0 || subtype > kMaxEventSubtype) {
                TraceConsole->Output(
                    "Object %d: event type %d with subtype %d refused (subtypes run from 0 to %d)\n", m_index,
                    t, subtype, kMaxEventSubtype);
                continue;
            }
            ObjectEventList& l = m_events[t];
            if (subtype >= l.count) {
                MemoryManager_ReAllocField((void**)&l.events,
                                           MemoryManager_ArraySize(size_t(subtype) + 1, sizeof(CEvent*)),
                                           __FILE__, __LINE__);
                l.count = subtype + 1;
            }
            if (!l.events[subtype]) l.events[subtype] = new CEvent;
            if (!l.events[subtype]->Load(block.base + event + 8, actions, block)) return false;
        }
    }
    return true;
}

bool CObject::Compile() {
    for (int32_t t = 0; t < kObjectEventTypes; ++t) {
        Code_ErrorContext.eventType = t;
        for (int32_t s = 0; s < m_events[t].count; ++s) {
            Code_ErrorContext.eventSubtype = s;
            CEvent* e = m_events[t].events[s];
            if (!e) continue;
            char label[256];
            std::snprintf(label, sizeof label, "Object.%s.%s.%d", Object_Name(Code_ErrorContext.objectIndex),
                          EventName_Short(t, s), Code_ErrorContext.actionNumber);
            if (!e->Compile(label)) return false;
        }
    }
    return true;
}

CEvent* CObject::GetEvent(int32_t type, int32_t subtype) const {
    if (type < 0 || type >= kObjectEventTypes) return nullptr;
    const ObjectEventList& l = m_events[type];
    return subtype >= 0 && subtype < l.count ? l.events[subtype] : nullptr;
}

CEvent* CObject::FindEvent(int32_t type, int32_t subtype, int32_t* owner) const {
    if (owner) *owner = -1;
    if (CEvent* e = FindOnChain(this, type, subtype, owner)) return e;
    if (type != kCollisionEvent) return nullptr;
    // A handler for an ancestor of the other object answers for it, nearest ancestor first.
    const CObject* other = subtype >= 0 ? VM_FindObject(subtype) : nullptr;
    if (!other) return nullptr;
    int32_t steps = WalkLimit();
    for (const CObject* a = ParentOf(other); a && steps > 0; --steps, a = ParentOf(a))
        if (CEvent* e = FindOnChain(this, kCollisionEvent, a->m_index, owner)) return e;
    return nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t subtype) const {
    return FindOnChain(this, type, subtype, nullptr) != nullptr;
}

bool CObject::IsAncestor(int32_t index) const {
    int32_t steps = WalkLimit();
    for (const CObject* a = ParentOf(this); a && steps > 0; --steps, a = ParentOf(a))
        if (a->m_index == index) return true;
    return false;
}

void CObject::SetParent(int32_t index) {
    m_parentIndex = index;
    m_parent = index >= 0 && index <= 999999 ? VM_FindObject(index) : nullptr;
}

void CObject::AddInstance(CInstance* instance) {
    PlaceChanged();
    instance->JoinList(&m_instances);
    int32_t steps = WalkLimit();
    for (CObject* o = this; o && steps > 0; --steps, o = o->m_parent)
        instance->JoinList(&o->m_recursiveInstances);
}

void CObject::RemoveInstance(CInstance* instance) {
    instance->LeaveObjectLists();
}

uint64_t Object_PlaceRead = 0;

void CObject::PlaceChangedChain() {
    // Each object of the chain is looked at on its own, so a parent taken on since the
    // object's last tick (whose stamp a reader may have seen) is moved on all the same.
    uint64_t now = 0;
    int32_t steps = WalkLimit();
    for (CObject* o = this; o && steps > 0; --steps, o = o->m_parent)
        if (o->m_placeStamp <= Object_PlaceRead) {
            if (now == 0) now = ++g_placeClock;
            o->m_placeStamp = now;
        }
}

uint64_t CObject::PlaceStamp() const {
    Object_PlaceRead = g_placeClock;
    return m_placeStamp;
}
