// Object_Class: CObject, the template instances are made from (sprite, mask, depth, flags,
// parent, physics settings, event handlers by type and subtype, and the lists of its
// instances), and CEvent, one event handler.
//
// Lifetime: an object is owned by the object registry. Instances point at their object;
// deleting an object at run time first detaches every instance and child object from it
// (Object_Delete), so no instance is ever left pointing at a destroyed object.
#pragma once
#include "Files/Base/Runner_Block.h"
#include "Platform/SLinkedList.h"

#include <cstddef>
#include <cstdint>

class CCode;
class CInstance;

enum : int32_t {
    OBJECT_SOLID = 1,
    OBJECT_VISIBLE = 2,
    OBJECT_PERSISTENT = 4,
};

// Event types 0 to 11 (11 is kept but unnamed).
constexpr int32_t kObjectEventTypes = 12;
constexpr int32_t kCollisionEvent = 4;
// Subtypes a resource file may give; anything else is refused when the file is read.
constexpr int32_t kMaxEventSubtype = 65535;

class CEvent {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    CEvent() = default;
    // The code is not released here: the object that holds the event does that.
    virtual ~CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads the first action of an event entry's action list (count offsets at actions, in
    // the loaded block): its compiled-code index when the game carries compiled code, else
    // its code text. False, after a trace line, when the action lies outside the file.
    bool Load(const uint8_t* actions, int32_t actionCount, const ResourceBlock& block);
    // Compiles text code under label; code the game carries compiled needs nothing.
    bool Compile(const char* label);
    // Runs the handler for (self, other) with the relative flag cleared around it; false
    // when the code failed.
    bool Execute(CInstance* self, CInstance* other);

    CCode* m_code = nullptr;
    const char* m_text = nullptr; // the code text in the resource data, or the empty text
};

// The handlers of one event type, indexed by subtype (a null slot: no handler).
struct ObjectEventList {
    int32_t count = 0;
    CEvent** events = nullptr; // memory-manager block of count pointers
};

// The place clock (CObject::m_placeStamp) when a stamp was last read: a stamp above it was
// taken since, and nobody has seen it.
extern uint64_t Object_PlaceRead;

class CObject {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    explicit CObject(int32_t index);
    virtual ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Reads an OBJT entry of the format version into the object (Reset first). False, after
    // a trace line, when the entry does not lie inside the file.
    bool Load(uint32_t entry, const ResourceBlock& block, int32_t version);
    // Copies name; null or empty leaves no name. TakeName adopts a memory-manager block.
    void SetName(const char* name);
    void TakeName(char* block);
    // Compiles every handler (each under the error context of its event); false at the first
    // failure.
    bool Compile();

    // The object's own handler, null when none.
    CEvent* GetEvent(int32_t type, int32_t subtype) const;
    // The handler with the parent chain: this object's chain first; for a collision, then
    // this chain again for each ancestor of the other object, nearest first. owner (when
    // given) receives the index of the object that holds it.
    CEvent* FindEvent(int32_t type, int32_t subtype, int32_t* owner = nullptr) const;
    // This object or an ancestor has a handler.
    bool HasEvent(int32_t type, int32_t subtype) const;
    // index is the parent, the parent's parent, and so on.
    bool IsAncestor(int32_t index) const;
    // Stores the parent index and, for an index from 0 to 999999, the parent object (null when
    // none has that index).
    void SetParent(int32_t index);

    // Appends the instance to the own list, and to the recursive list of this object and of
    // every ancestor; RemoveInstance takes it out of every object list it is in (each
    // instance keeps its nodes, so neither searches).
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);
    // Moves m_placeStamp on, here and in every ancestor, to the next tick of a clock all
    // objects share. A stamp moved on since the last read of any stamp (PlaceStamp) is kept:
    // nobody has seen it, and it is larger than every stamp read so far. Instances that move
    // several times between two queries so cost one tick, not one each.
    void PlaceChanged() {
        if (m_placeStamp <= Object_PlaceRead || m_parent) PlaceChangedChain();
    }
    // m_placeStamp, for a reader that keeps it to compare with later: every change after
    // this read moves it on again.
    uint64_t PlaceStamp() const;

    // Sprite, parent and mask none, flags visible only, depth 0, no name, no handlers, and
    // both instance lists empty (the instances in them forget them).
    void Reset();

    int32_t m_flags = OBJECT_VISIBLE;
    int32_t m_sprite = -1;
    int32_t m_depth = 0;
    int32_t m_parentIndex = -1; // -100 or -1: none
    int32_t m_mask = -1;
    char* m_name = nullptr; // memory-manager block
    int32_t m_index = 0;
    // Physics settings (a run-time object's are all zero and off).
    bool m_physics = false, m_sensor = false;
    int32_t m_shape = 0; // 0 circle, 1 box, 2 polygon
    int32_t m_group = 0;
    float m_density = 0, m_restitution = 0, m_linearDamping = 0, m_angularDamping = 0, m_friction = 0;
    bool m_awake = false, m_kinematic = false;
    int32_t m_pointCount = 0;
    float* m_points = nullptr; // m_pointCount {x, y} pairs, relative to the sprite origin
    CObject* m_parent = nullptr;
    ObjectEventList m_events[kObjectEventTypes];
    SLinkedList<CInstance> m_instances;          // whose object this is
    SLinkedList<CInstance> m_recursiveInstances; // of this object and its descendants
    // Moves on whenever an instance of this object or of a descendant may stand or look
    // different to a collision query: it moved, took another sprite, mask, frame, scale or
    // angle, was destroyed, deactivated or activated, or joined or left the lists. While it
    // stands, a query over the object by an instance whose own object's stamp stands too
    // gives what it gave before. Stamps come from one clock: a stamp read after a change is
    // larger than any read before it. Read it through PlaceStamp.
    uint64_t m_placeStamp = 0;

  private:
    void FreeEvents();
    void PlaceChangedChain();
};
