// Instance_Class: CInstance, one live copy of an object in a room: its position and motion,
// sprite state and bounding box, alarms, path and time-line state and variables; the shape
// tests that collisions rest on; its copy and its game-save record. And InstanceList, the
// room's depth-ordered list of instances.
//
// Positions, speeds, angles, scales and the path and time-line positions are single-precision
// reals, as are the intermediate results of the motion and box computations.
#pragma once
#include "Files/Code/Code_Value.h"
#include "Platform/SLinkedList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <cstring>
#include <type_traits>
#include <vector>

class CCode;
class CInstance;
class CObject;
class CVariableList;
class IBuffer;
class InstanceDepths;
struct InstanceList;
class PhysicsBody;
class CRoom;
struct ScriptValue;

// Where an instance's game variables (Instance_SlotCount values) lie. A game declares hundreds
// and each object uses a few, under numbers spread over the whole range: a layout, shared by
// the instances that took it (those of one object), gives each slot a place in the order its
// instances first reached them, so the slots one object uses lie side by side whatever their
// numbers. Places are given out and never taken back; a layout lives as long as the process.
struct SlotLayout {
    static constexpr uint32_t kUnplaced = UINT32_MAX;
    uint32_t count;  // the slots it places
    uint32_t placed; // places given out
    // For a game that declared more slots later: a copy placing them too, every slot of this
    // one where this one places it, and the layout that gives out places from then on (null
    // while this one does).
    SlotLayout* next;
    uint32_t* Place() { return reinterpret_cast<uint32_t*>(this + 1); } // by slot; kUnplaced when none
};
// An instance's values, kBlock places to a block. The first block lies in the directory itself,
// right after its header, so that a look-up of one of the first places (those an object's
// instances reach first: its Create's) waits on one miss. A directory with room for few blocks
// is a record of a pool on whole cache lines (Instance_SlotPoolBytes), so that the header and
// the first kInFirstLine places always share the first line; a larger one is a memory-manager
// block. Each later block is made (real 0s) when one of its places is first reached; their
// entries follow the first block, sized to the blocks the layout had placed when the directory
// was made, and move to a block of their own when the instance reaches further. A value never
// moves: the directory is never reallocated.
struct SlotDirectory {
    static constexpr uint32_t kBlock = 8;
    static constexpr uint32_t kInFirstLine = 2; // places whose values lie in the header's line
    SlotLayout* layout;
    uint32_t count;      // layout->count, kept here so that a look-up reads the layout's places alone
    uint32_t blockCount; // blocks it has room for, the first one included; later ones null until made
    ScriptValue first[kBlock];
    ScriptValue** later; // the entries of blocks 1 .. blockCount - 1: InlineLater() or a block of their own
    uint32_t madeFor;    // blockCount when it was made, which sizes it
    ScriptValue** InlineLater() { return reinterpret_cast<ScriptValue**>(this + 1); }
};

// What few instances use: path following, the time line, the creation code of a room's
// instance record, the object a pending change leaves, the physics body. An instance carries
// a block of these only from the first time one is set to other than its start value.
struct InstanceExtras {
    int32_t path_index = -1;
    float path_position = 0, path_positionprevious = 0, path_speed = 0, path_scale = 1, path_orientation = 0;
    int32_t path_endaction = 0;
    float pathStartX = 0, pathStartY = 0; // where path_start left the instance
    int32_t timeline_index = -1;
    float timeline_position = 0, timeline_speed = 1;
    uint8_t timeline_running = 0, timeline_loop = 0;
    CCode* creationCode = nullptr;     // from the room's instance record; not owned
    CObject* previousObject = nullptr; // kept by a pending object change
    PhysicsBody* physicsBody = nullptr;
};
extern const InstanceExtras kInstanceExtrasStart;

// Counts of the writes that can make an instance look otherwise to the step's later passes
// than it did to the animation pass (Run_Walk's RoomSurvey). Motion: a speed, the friction or
// the gravity leaving zero, a move to a NaN, a path begun, a whole record copied or read in.
// Drawing: any change of whether an instance is marked, deactivated or visible.
extern uint64_t Instance_MotionWakes;
extern uint64_t Instance_DrawFlagChanges;
// Instances moved to a zero coordinate since the survey (which empties it): at rest, the
// motion pass still turns a negative zero there positive, so it looks at these. Past a few
// thousand in a step such moves count as wakes instead.
extern std::vector<CInstance*> Instance_Zeroed;
// Instances looked at one by one by the walks over the room's instances: `with` statements,
// the candidates of the collision queries and the making of their grid, the places passed by an
// insertion by depth. Only tests read it, to see that the work of a load or a step grows with
// the level and not with its square.
extern uint64_t Instance_Visits;

// A real the motion pass reads to tell whether an instance is at rest: a write that takes it
// from zero (either sign) to anything else is counted in Instance_MotionWakes.
class MotionReal {
  public:
    MotionReal() = default;
    MotionReal(const MotionReal&) = default;
    MotionReal& operator=(float v) {
        if (Zero(m_value) && !Zero(v)) ++Instance_MotionWakes;
        m_value = v;
        return *this;
    }
    MotionReal& operator=(const MotionReal& other) { return *this = other.m_value; }
    MotionReal& operator+=(float v) { return *this = m_value + v; }
    MotionReal& operator-=(float v) { return *this = m_value - v; }
    operator float() const { return m_value; }
    float* Address() { return &m_value; } // for a reader that fills the record field by field

  private:
    static bool Zero(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return (bits & 0x7FFFFFFFu) == 0;
    }
    float m_value = 0;
};

// A flag the drawing's walk reads to tell a hidden instance: every change is counted in
// Instance_DrawFlagChanges.
class DrawFlag {
  public:
    DrawFlag() = default;
    DrawFlag(const DrawFlag&) = default;
    DrawFlag& operator=(uint8_t v) {
        if (v != m_value) {
            m_value = v;
            ++Instance_DrawFlagChanges;
        }
        return *this;
    }
    DrawFlag& operator=(const DrawFlag& other) { return *this = other.m_value; }
    DrawFlag& operator^=(uint8_t v) { return *this = uint8_t(m_value ^ v); }
    operator uint8_t() const { return m_value; }

  private:
    uint8_t m_value = 0;
};

class CInstance {
  public:
    // On cache lines of its own (see the fields), from a pool of records side by side in
    // the order they were made, each the record's size rounded up to whole lines.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // A new instance bound to the object (joining its instance lists when join is set), made
    // in the current event pass (when the game declares no slots, the first user variable
    // makes a variable list; else its slots are made as they are reached). It is in no room list and not in the
    // instance table.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool join);
    // Leaves its object's lists and the instance table and releases what it owns; the caller
    // has taken it out of the room's lists.
    ~CInstance();
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    // Object binding. An index that names no object leaves the instance without one, its
    // sprite, mask, depth and flags as they were; -1 reads back as object_index 0.
    void SetObject(int32_t objectIndex, bool join);
    // instance_change: takes the new object's fields now, but joins its lists only when the
    // step applies the change (ApplyObjectChange); queued on the object and depth lists.
    void ChangeObject(int32_t objectIndex);
    void ApplyObjectChange();

    // Setters that keep the derived state right; the box is marked for recomputation only
    // when a value changes (always by SetSpriteIndex). A move tells the collision grid only
    // when the instance is in it and not yet queued there, out of line.
    void SetPosition(float nx, float ny) {
        bool moved = nx != x || ny != y;
        x = nx;
        y = ny;
        if (moved) Moved();
    }
    // The new sprite's frame count (0 for none); image_index goes back to 0 when it is not
    // below that count.
    int32_t SetSpriteIndex(int32_t sprite);
    int32_t SetMaskIndex(int32_t mask);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetImageAngle(float angle);

    // Motion. direction is in degrees, 0 to the right and counter-clockwise on screen, kept
    // in [0, 360); hspeed and vspeed follow direction and speed and the other way round.
    // Values within 0.0001 of a whole number are snapped to it.
    int32_t SetDirection(float direction); // always 0
    void SetSpeed(float speed);
    void SetHSpeed(float hspeed);
    void SetVSpeed(float vspeed);
    void AddMotion(float direction, float speed);
    void ComputeDirectionSpeed();
    void ComputeHVSpeed();
    // Once per step: friction towards speed 0, then gravity added as motion.
    void ApplyFrictionGravity();

    // -1 (off) outside 0 to 11; setting outside that range does nothing.
    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t value);
    // Frames of sprite_index's sprite; 0 when there is none.
    int32_t GetImageNumber() const;
    // Clamped to 0..1.
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathSpeed(float speed);
    // Puts the instance on a path (a negative path only ends the current one; the others are
    // in Path_Follow.cpp), and moves it along once per step; FollowPath is true when an end
    // of the path was passed with a non-zero path speed (the End of Path event is due).
    void StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);
    bool FollowPath();

    // The box of the shape sprite (mask_index when set, else sprite_index) as placed, or the
    // position when there is no such sprite.
    void ComputeBoundingBox();
    // Shape tests against the box, then, when asked for precision and the sprite wants it,
    // against the sprite's pixels. An instance marked for deletion is never hit.
    bool CollidePoint(float x, float y, bool precise);
    bool CollideRectangle(float x1, float y1, float x2, float y2, bool precise);
    // The ellipse inscribed in the rectangle.
    bool CollideEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollideLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollideInstance(CInstance* other, bool precise);

    // The body of an object that uses physics, in the room's world (none without a world or
    // a sprite); Rebuild first takes away the body the instance has. Both live with the
    // physics bodies (Files/Physics).
    void CreatePhysicsBody(CRoom* room);
    void RebuildPhysicsBody(CRoom* room);

    // Takes source's state (see the definition for what is not copied).
    void CopyFrom(const CInstance* source, bool join);
    // The game-save record: every field in a fixed order, then the variables.
    void Serialise(IBuffer* buffer);
    // Reads a record into an instance made as CInstance(0, 0, 0, 0, false). A record whose
    // counts the buffer cannot hold, or that ends early, gives false.
    bool Deserialise(IBuffer* buffer);

    // The object lists the instance is in (its object's own list, and the recursive lists of
    // that object and its ancestors as the chain was when it joined), each with its node, so
    // leaving them takes no search. CObject::AddInstance joins them; LeaveObjectLists leaves
    // every one; ForgetListsOf drops the links into the lists of an object being destroyed.
    void JoinList(SLinkedList<CInstance>* list);
    void LeaveObjectLists();
    void ForgetListsOf(const CObject* object);
    // When the instance joined that object list (its place in the list: a larger value
    // stands later), 0 when it is not in it.
    uint64_t ObjectListOrder(const SLinkedList<CInstance>* list) const;

    // Live: neither marked for deletion nor deactivated.
    bool IsLive() const { return !marked && !deactivated; }

    // Every field starts at zero; the constructor sets the start values. The fields are
    // grouped by the passes of a step, which visit every instance of a room in turn, so that
    // each touches as few cache lines per instance as it can (a record starts on a line, so
    // each group of 64 bytes is one line). The second 64 bytes hold what the animation,
    // motion and drawing passes read and write (position, motion, image, the extras, whether
    // it is live and drawn), so a room of hidden instances is drawn by reading that line
    // alone; the first 64 what an event walk reads besides (the links, the object, the pass it
    // was made in, the slots and the variable list a handler looks into); then the rest of
    // the drawing's fields, then what only other work reads.
    CInstance* next = nullptr;
    CInstance* prev = nullptr;
    CObject* object = nullptr;
    uint64_t creationPass = 0;
    CVariableList* variables = nullptr;
    // The game's instance variables (see SlotDirectory): an instance pays for the blocks of
    // places its object's slots take, not for every variable of the game. The directory holding
    // the first block of values, made when the first slot is reached; null before.
    SlotDirectory* slotBlocks = nullptr;
    int32_t object_index = 0;
    float listDepth = 0;      // the depth the room's list is ordered by
    uint8_t boxDirty = 0;
    uint8_t solid = 0, persistent = 0;
    uint8_t precise = 0;      // the per-pixel flag of the sprite the box was last computed from
    uint8_t created = 0;      // its Create event and creation code ran
    uint8_t outsideLatch = 0; // outside the room: the outside event is raised once per exit
    uint8_t gridState = 0;    // see gridQueue
    uint8_t inIdTable = 0;    // linked into the instance table (InstanceTable)

    InstanceExtras* extras = nullptr; // see InstanceExtras; null until first written
    float x = 0, y = 0, xprevious = 0, yprevious = 0;
    MotionReal hspeed, vspeed, speed, friction, gravity;
    float image_index = 0, image_speed = 0;
    int32_t sprite_index = 0;
    DrawFlag marked; // destroyed; removed from the room later in the step
    DrawFlag deactivated;
    DrawFlag visible;
    uint8_t destroyDone = 0;  // the Destroy event was raised
    uint8_t carriedOver = 0;  // took a carried persistent copy at room entry
    uint8_t leaving = 0;      // being removed from the room (CRoom::RemoveMarkedInstances)

    float image_xscale = 0, image_yscale = 0, image_angle = 0, image_alpha = 0;
    float depth = 0;
    uint32_t image_blend = 0;
    int32_t mask_index = 0;
    int32_t id = 0;
    CInstance* idNext = nullptr; // the next instance in its bucket of the instance table
    int32_t* alarms = nullptr; // 12 alarms, made when the first is set to other than -1
    // When it was last linked into a room's list: of two instances of equal list depth the
    // one linked later stands later.
    uint64_t listOrder = 0;
    // The room list it is linked into (InstanceList), null when none: an instance whose
    // activation waits for the step's flush still stands in the deactivated list, whatever its
    // flag says.
    InstanceList* linkedIn = nullptr;
    struct ListLink {
        SLinkedList<CInstance>* list;
        SLinkedListNode<CInstance>* node;
        uint64_t order; // when it joined: the lists append, so later joins stand later
    };
    // Links beyond the first kOwnLinks (an object with ancestors): a memory-manager block of
    // listLinkCapacity entries.
    ListLink* listLinks = nullptr;
    // Which filling of each pending list holds the instance (Run_PendingLists).
    uint32_t queuedObjectChange = 0, queuedDepthChange = 0, queuedActivation = 0;
    uint16_t listLinkCount = 0, listLinkCapacity = 0; // all the links; see listLinks
    float xstart = 0, ystart = 0;
    float direction = 0, gravity_direction = 0;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;

    // Its place in the collision grid (Instance_Grid): gridState 0 not in it, 1 under
    // gridCells {left, top, right, bottom}, 2 in the wide list; gridQueue is its place + 1 in
    // the queue of boxes to place again; gridVisit the last query that took it.
    int32_t gridQueue = 0;
    int32_t gridCells[4] = {};
    uint32_t gridVisit = 0;

    // The first links (an object's own list and its recursive one) in the record itself, in
    // the room the record's last cache line leaves.
    static constexpr int32_t kOwnLinks = 2;
    ListLink ownLinks[kOwnLinks] = {};
    ListLink& Link(int32_t i) { return i < kOwnLinks ? ownLinks[i] : listLinks[i - kOwnLinks]; }

    // The extras as they stand: the instance's block, or the start values when it has none.
    const InstanceExtras& Extras() const { return extras ? *extras : kInstanceExtrasStart; }
    // The block to write to, made (with the start values) when the instance has none.
    InstanceExtras& ExtrasToWrite();
    // Writes one field of the extras; writing the start value to an instance without a block
    // makes none.
    template <class T> void SetExtra(T InstanceExtras::*field, std::type_identity_t<T> value);

    // Marks the box for recomputation and tells the collision grid.
    void MarkBoxDirty();
    // What a move tells, the new position stored: the box, the grid, the place stamp and, for
    // a move to a zero or a NaN, the motion pass (Instance_Zeroed, Instance_MotionWakes).
    void Moved();
    // Moves the place stamp of the instance's object (and its ancestors) on: anything a
    // collision query over them sees may have changed (CObject::m_placeStamp).
    void PlaceChanged();
    // image_index, telling the place stamp when it changes (the frame picks the precise mask).
    void SetImageIndex(float index) {
        if (index != image_index) {
            image_index = index;
            PlaceChanged();
        }
    }
    // A collision query's look at the instance standing elsewhere: where and with what box it
    // stood, so that it goes back exactly. Standing at a probe point leaves the instance filed
    // in the grid where it was (a query never finds self), so a probe costs the grid nothing;
    // should the grid file it anew during the query (built or brought up to date then), it is
    // queued to be filed again under the box it goes back to.
    struct Stance {
        float x, y;
        int32_t box[4];
        uint8_t boxDirty, precise, moved, gridState, queued;
        int32_t gridCells[4];
        uint32_t grid;
    };
    // Stands at (nx, ny) with the box for that point; the stance to go back to.
    Stance ProbeAt(float nx, float ny);
    void ProbeBack(const Stance& stance);

    // The game's instance variable i (0 <= i < Instance_SlotCount(), the caller checks), placed
    // and its block made (real 0s) when first reached. A value stays where it is for the
    // instance's life, or until a copy into the instance replaces its slots (CopyFrom).
    static constexpr uint32_t kSlotBlock = SlotDirectory::kBlock;
    ScriptValue* Slot(int32_t i) {
        if (const ScriptValue* v = SlotIfMade(i)) return const_cast<ScriptValue*>(v);
        return MakeSlot(i);
    }
    // Variable i when its block was made, else null (it reads as the real 0).
    const ScriptValue* SlotIfMade(int32_t i) const {
        SlotDirectory* d = slotBlocks;
        if (!d || uint32_t(i) >= d->count) return nullptr;
        uint32_t place = d->layout->Place()[i];
        if (place < kSlotBlock) return d->first + place;
        uint32_t b = place / kSlotBlock;
        if (b >= d->blockCount) return nullptr; // unplaced, or beyond the directory
        ScriptValue* block = d->later[b - 1];
        return block ? block + place % kSlotBlock : nullptr;
    }

  private:
    void ComputeBox();
    ScriptValue* MakeSlot(int32_t i);
    // Releases every slot's value and the blocks.
    void FreeSlots();
    // The fields every binding takes from the object.
    void TakeObjectFields();
};

template <class T> void CInstance::SetExtra(T InstanceExtras::*field, std::type_identity_t<T> value) {
    // Compared bit for bit, so that -0 or a NaN is kept as written.
    if (!extras && std::memcmp(&(kInstanceExtrasStart.*field), &value, sizeof(T)) == 0) return;
    ExtrasToWrite().*field = value;
}

// Instances marked for deletion since a room's active list was last swept: a sweep with none
// has nothing to look for. Every place that sets an instance's mark adds one.
extern uint32_t Instance_MarksSinceSweep;
// Marks the instance for deletion: the room removes it at its next sweep.
inline void Instance_MarkForRemoval(CInstance* instance) {
    instance->marked = 1;
    ++Instance_MarksSinceSweep;
    instance->PlaceChanged();
}

// A room's list of instances in ascending list depth, equal depths in insertion order (the
// active list); or, filled by Append alone, in the order its instances came (the deactivated
// list).
struct InstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
    uint32_t gridId = 0; // the collision grid follows the list while this is its id
    uint64_t stamp = 0;  // of the last link or unlink (Instance_ListStamp)
    // Where each depth goes (Instance_Depths), made by the first insertion by depth; it
    // follows every link and unlink. Code that drops a list's instances without unlinking them
    // assigns an empty list, which drops this with them.
    std::unique_ptr<InstanceDepths> depths;

    // Made and ended where InstanceDepths is whole. A list is never copied or moved: its
    // instances know it by its address.
    InstanceList();
    ~InstanceList();
    InstanceList(const InstanceList&) = delete;
    InstanceList& operator=(const InstanceList&) = delete;
    // Drops every instance without unlinking it, and the index: for code that has destroyed
    // or handed on the instances itself. The list is as new.
    void Forget();

    // Links the instance after every instance of its depth or less; its list depth becomes
    // its depth. Costs the logarithm of the depths the list holds, not its length.
    CInstance* InsertByDepth(CInstance* instance);
    // Links the instance at the end of a list that is not kept by depth.
    void Append(CInstance* instance);
    // Unlinks it (its own links are left as they were); nothing for an instance linked
    // elsewhere or nowhere.
    void Remove(CInstance* instance);
    // Remove without telling the collision grid, for an instance that leaves the list only to
    // come back at another place in it (a depth change): its cells stay as they are.
    void Unlink(CInstance* instance);

  private:
    CInstance* InsertBefore(CInstance* instance, CInstance* at);
};

// The test of a point against the ellipse inscribed in an integer rectangle {left, top,
// right, bottom}; a rectangle one pixel wide or high is the segment along its middle.
bool Instance_EllipseContainsPoint(const int32_t rect[4], int32_t x, int32_t y);
