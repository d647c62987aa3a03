// Instance_Class: CInstance's life, object binding, setters, motion, bounding box, copy and
// game-save record, and the room's instance list.
#include "Files/Object/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Serialise.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Depths.h"
#include "Files/Object/Instance_Grid.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Math.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable_List.h"
#include "Platform/FixedPool.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>

uint32_t Instance_MarksSinceSweep = 0;
uint64_t Instance_MotionWakes = 0;
uint64_t Instance_DrawFlagChanges = 0;
uint64_t Instance_Visits = 0;
std::vector<CInstance*> Instance_Zeroed;
namespace {
constexpr size_t kMostZeroed = 4096;
} // namespace
const InstanceExtras kInstanceExtrasStart{};

namespace {
// Counts every link into a list (the room's list or an object list), so that the stamps
// taken from it order the links of any one list as that list stands.
uint64_t Instance_ListStamp = 0;

int32_t FrameCount(int32_t sprite) {
    const CSprite* s = Sprite_Data(sprite);
    return s ? s->numFrames : 0;
}

// image_index goes back to 0 when its whole part is not below the frame count.
void KeepImageIndexBelow(float& imageIndex, int32_t frames) {
    if (!(std::trunc(imageIndex) < float(frames))) imageIndex = 0;
}
} // namespace

// The line groups of the record (see the fields in the header).
static_assert(offsetof(CInstance, inIdTable) < 64 && offsetof(CInstance, extras) == 64 &&
              offsetof(CInstance, leaving) < 128);

namespace {
// Records of 320 bytes, 64 to a block of 20 KB: an instance costs its record and nothing
// around it, and a room's instances made one after another lie in one run of memory.
FixedPool& Records() {
    static FixedPool* pool = new FixedPool(sizeof(CInstance), 64, 64); // never destroyed: see FixedPool
    return *pool;
}
} // namespace
static_assert(sizeof(CInstance) <= 320, "a record grows by a cache line past 320 bytes");

void* CInstance::operator new(size_t size) {
    void* p = Records().Take();
    std::memset(p, 0, size);
    return p;
}
void CInstance::operator delete(void* p) {
    Records().Give(p);
}

CInstance::CInstance(float x0, float y0, int32_t id0, int32_t objectIndex, bool join) {
    creationPass = EventPassStamp;
    SetObject(objectIndex, join);
    x = x0;
    y = y0;
    id = id0;
    image_index = 0;
    image_speed = 1;
    image_xscale = 1;
    image_yscale = 1;
    image_angle = 0;
    image_alpha = 1;
    image_blend = 0xFFFFFF;
    xstart = xprevious = x;
    ystart = yprevious = y;
    direction = speed = friction = gravity = hspeed = vspeed = 0;
    gravity_direction = 270;
    // Without slots the variable list is made by the first user variable set; with them, each
    // block of slots by the first use of one of its slots.
    bbox_left = bbox_top = bbox_right = bbox_bottom = 0;
    boxDirty = 1;
}

InstanceExtras& CInstance::ExtrasToWrite() {
    if (!extras) extras = new (MM_ALLOC(sizeof(InstanceExtras), false)) InstanceExtras;
    return *extras;
}

void CInstance::MarkBoxDirty() {
    boxDirty = 1;
    if (gridState && !gridQueue) InstanceGrid_BoxChanged(this);
    PlaceChanged();
}

void CInstance::Moved() {
    if (gridState && !gridQueue)
        MarkBoxDirty();
    else
        boxDirty = 1, PlaceChanged();
    // Adding a zero speed turns a negative zero positive and leaves no NaN equal to itself, so
    // the motion pass must look at an instance standing at one even at rest. From an ordinary
    // place only a move brings it there (a zero or a NaN compares unequal with the place), and
    // from a positive zero to a negative one no move at all: a move to either zero is noted.
    // A NaN's sum is a move of its own, which the pass must make in its order: a wake.
    if (std::isnan(x) || std::isnan(y)) {
        ++Instance_MotionWakes;
    } else if (x == 0 || y == 0) {
        if (Instance_Zeroed.size() < kMostZeroed)
            Instance_Zeroed.push_back(this);
        else
            ++Instance_MotionWakes;
    }
}

void CInstance::PlaceChanged() {
    if (object) object->PlaceChanged();
    if (extras && extras->previousObject) extras->previousObject->PlaceChanged();
}

CInstance::~CInstance() {
    InstancesById.Remove(this); // nothing when the caller took it out
    if (extras && extras->physicsBody) Physics_ReleaseBody(this);
    if (gridState || gridQueue) InstanceGrid_Left(this);
    // A change still pending leaves the instance in its previous object's lists: those go too.
    LeaveObjectLists();
    MemoryManager_Free(listLinks);
    MemoryManager_Free(extras);
    MemoryManager_Free(alarms);
    delete variables;
    FreeSlots();
}

void CInstance::JoinList(SLinkedList<CInstance>* list) {
    if (listLinkCount >= kOwnLinks && listLinkCount - kOwnLinks == listLinkCapacity) {
        listLinkCapacity = uint16_t(listLinkCapacity ? 2 * listLinkCapacity : 2);
        MemoryManager_ReAllocField((void**)&listLinks,
                                   MemoryManager_ArraySize(size_t(listLinkCapacity), sizeof(ListLink)), __FILE__,
                                   __LINE__);
    }
    Link(listLinkCount++) = {list, list->Add(this), ++Instance_ListStamp};
}

uint64_t CInstance::ObjectListOrder(const SLinkedList<CInstance>* list) const {
    auto* self = const_cast<CInstance*>(this);
    for (int32_t i = 0; i < listLinkCount; ++i)
        if (self->Link(i).list == list) return self->Link(i).order;
    return 0;
}

void CInstance::LeaveObjectLists() {
    if (listLinkCount > 0) PlaceChanged();
    // Newest link first: the recursive lists, then the own list, of the latest join.
    while (listLinkCount > 0) {
        const ListLink& l = Link(--listLinkCount);
        l.list->RemoveNode(l.node);
    }
}

void CInstance::ForgetListsOf(const CObject* o) {
    int32_t kept = 0;
    for (int32_t i = 0; i < listLinkCount; ++i) {
        const ListLink l = Link(i);
        if (l.list == &o->m_instances || l.list == &o->m_recursiveInstances)
            l.list->RemoveNode(l.node);
        else
            Link(kept++) = l;
    }
    listLinkCount = uint16_t(kept);
}

void CInstance::TakeObjectFields() {
    mask_index = object->m_mask;
    depth = float(object->m_depth);
    solid = (object->m_flags & OBJECT_SOLID) ? 1 : 0;
    visible = (object->m_flags & OBJECT_VISIBLE) ? 1 : 0;
    persistent = (object->m_flags & OBJECT_PERSISTENT) ? 1 : 0;
    sprite_index = object->m_sprite;
    KeepImageIndexBelow(image_index, FrameCount(sprite_index));
    MarkBoxDirty();
}

void CInstance::SetObject(int32_t objectIndex, bool join) {
    if (object) {
        LeaveObjectLists();
        object = nullptr;
    }
    object_index = objectIndex == -1 ? 0 : objectIndex;
    CObject* o = VM_FindObject(objectIndex);
    if (!o) return;
    object = o;
    if (join) o->AddInstance(this);
    TakeObjectFields();
}

void CInstance::ChangeObject(int32_t objectIndex) {
    PlaceChanged(); // the lists it stands in see it change
    PendingObjectChangeList.AddOnce(this, queuedObjectChange);
    object_index = objectIndex;
    if (!Extras().previousObject) SetExtra(&InstanceExtras::previousObject, object);
    CObject* o = VM_FindObject(objectIndex);
    if (!o) {
        object = nullptr;
        return;
    }
    object = o;
    TakeObjectFields();
    PendingDepthChangeList.AddOnce(this, queuedDepthChange);
    MarkBoxDirty();
}

void CInstance::ApplyObjectChange() {
    if (CObject* previous = Extras().previousObject) previous->RemoveInstance(this);
    SetExtra(&InstanceExtras::previousObject, nullptr);
    // One in the deactivated list, its activation waiting for this flush or not, joins its
    // object's lists, and the room's list at its depth, when it is activated.
    const bool waiting = Run_Room && linkedIn == &Run_Room->m_deactivated;
    if (object && !waiting) object->AddInstance(this);
    if (!deactivated && Run_Room && linkedIn == &Run_Room->m_active) {
        Run_Room->m_active.Remove(this);
        Run_Room->m_active.InsertByDepth(this);
    }
}

int32_t CInstance::SetSpriteIndex(int32_t sprite) {
    sprite_index = sprite;
    MarkBoxDirty();
    int32_t frames = FrameCount(sprite);
    KeepImageIndexBelow(image_index, frames);
    return frames;
}

int32_t CInstance::SetMaskIndex(int32_t mask) {
    if (mask != mask_index) {
        mask_index = mask;
        MarkBoxDirty();
    }
    return mask_index;
}

void CInstance::SetImageXScale(float scale) {
    if (scale != image_xscale) {
        image_xscale = scale;
        MarkBoxDirty();
    }
}

void CInstance::SetImageYScale(float scale) {
    if (scale != image_yscale) {
        image_yscale = scale;
        MarkBoxDirty();
    }
}

void CInstance::SetImageAngle(float angle) {
    if (angle != image_angle) {
        image_angle = angle;
        MarkBoxDirty();
    }
}

void CInstance::ComputeDirectionSpeed() {
    float h = hspeed, v = vspeed, d;
    if (h != 0) {
        float a = std::atan2(v, h) * 180.0f / kInstancePi;
        d = a <= 0 ? -a : 360.0f - a;
    } else {
        d = v > 0 ? 270.0f : v < 0 ? 90.0f : 0.0f;
    }
    d = std::fmod(Instance_Snap(d), 360.0f);
    direction = d == 0 ? 0.0f : d; // a motion straight to the right would otherwise read -0
    speed = Instance_Snap(std::sqrt(v * v + h * h));
    MarkBoxDirty();
}

void CInstance::ComputeHVSpeed() {
    float r = direction * kInstancePi / 180.0f;
    hspeed = Instance_Snap(std::cos(r) * speed);
    vspeed = Instance_Snap(-(std::sin(r) * speed));
    MarkBoxDirty();
}

int32_t CInstance::SetDirection(float d) {
    // One remainder instead of adding or taking 360 until the value is in range: the same
    // result for ordinary values, and no endless loop for an infinite or huge one.
    if (!std::isfinite(d)) {
        d = 0;
    } else {
        d = std::fmod(d, 360.0f);
        if (d < 0) d += 360.0f;
    }
    d = std::fmod(d, 360.0f);
    direction = d == 0 ? 0.0f : d;
    ComputeHVSpeed();
    return 0;
}

void CInstance::SetSpeed(float s) {
    if (s == speed) return;
    speed = s;
    ComputeHVSpeed();
}

void CInstance::SetHSpeed(float h) {
    if (h == hspeed) return;
    hspeed = h;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float v) {
    if (v == vspeed) return;
    vspeed = v;
    ComputeDirectionSpeed();
}

void CInstance::AddMotion(float d, float s) {
    float r = d * kInstancePi / 180.0f;
    hspeed += std::cos(r) * s;
    vspeed -= std::sin(r) * s;
    ComputeDirectionSpeed();
}

void CInstance::ApplyFrictionGravity() {
    if (friction != 0 && speed != 0) {
        float s = speed;
        float n = s > 0 ? s - friction : s + friction;
        if ((s > 0 && n < 0) || (s < 0 && n > 0))
            speed = 0;
        else if (n != s)
            speed = n;
        ComputeHVSpeed();
    }
    if (gravity != 0) AddMotion(gravity_direction, gravity);
}

int32_t CInstance::GetAlarm(int32_t index) const {
    return uint32_t(index) > 11 || !alarms ? -1 : alarms[index];
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
    if (uint32_t(index) > 11) return;
    if (!alarms) {
        if (value == -1) return;
        alarms = (int32_t*)MM_ALLOC(12 * sizeof(int32_t), false);
        std::fill(alarms, alarms + 12, -1);
    }
    alarms[index] = value;
}

int32_t CInstance::GetImageNumber() const {
    return FrameCount(sprite_index);
}

void CInstance::SetPathPosition(float p) {
    SetExtra(&InstanceExtras::path_position, p < 0 ? 0 : p > 1 ? 1 : p);
}

void CInstance::SetPathPositionPrevious(float p) {
    SetExtra(&InstanceExtras::path_positionprevious, p < 0 ? 0 : p > 1 ? 1 : p);
}

void CInstance::SetPathSpeed(float s) {
    SetExtra(&InstanceExtras::path_speed, s);
}

void CInstance::ComputeBoundingBox() {
    const int32_t before[4] = {bbox_left, bbox_top, bbox_right, bbox_bottom};
    ComputeBox();
    if (gridState && !gridQueue &&
        (before[0] != bbox_left || before[1] != bbox_top || before[2] != bbox_right || before[3] != bbox_bottom))
        InstanceGrid_BoxChanged(this);
}

CInstance::Stance CInstance::ProbeAt(float nx, float ny) {
    Stance before{x, y, {bbox_left, bbox_top, bbox_right, bbox_bottom}, boxDirty, precise, 0, gridState,
                  uint8_t(gridQueue != 0), {}, InstanceGrid_Generation()};
    std::copy(gridCells, gridCells + 4, before.gridCells);
    if (nx != x || ny != y) {
        before.moved = 1;
        x = nx;
        y = ny;
        ComputeBox();
    }
    return before;
}

void CInstance::ProbeBack(const Stance& stance) {
    if (!stance.moved) return;
    x = stance.x;
    y = stance.y;
    bbox_left = stance.box[0];
    bbox_top = stance.box[1];
    bbox_right = stance.box[2];
    bbox_bottom = stance.box[3];
    boxDirty = stance.boxDirty;
    precise = stance.precise;
    // Filed anew during the query: under the probe's box, which may fall in the very cells it
    // was filed under before it last moved (a move queues it; the query's flush files it at
    // the probe point). Either way it goes back to the queue, to be filed where it stands.
    const bool refiled = gridState != stance.gridState || InstanceGrid_Generation() != stance.grid ||
                         (stance.queued && !gridQueue) || !std::equal(gridCells, gridCells + 4, stance.gridCells);
    if (refiled && gridState && !gridQueue) InstanceGrid_BoxChanged(this);
}

void CInstance::ComputeBox() {
    const CSprite* s = Sprite_Data(mask_index >= 0 ? mask_index : sprite_index);
    if (!s) {
        bbox_left = bbox_right = Instance_Truncate(x);
        bbox_top = bbox_bottom = Instance_Truncate(y);
        precise = 0;
        boxDirty = 0;
        return;
    }
    const float L = float(s->bboxLeft), T = float(s->bboxTop), R = float(s->bboxRight),
                B = float(s->bboxBottom);
    const float ox = float(s->xorigin), oy = float(s->yorigin);
    const float sx = image_xscale, sy = image_yscale;
    if (image_angle == 0) {
        bbox_left = Instance_Nearest((L - ox) * sx + x);
        bbox_right = Instance_Nearest((R - L + 1) * sx + float(bbox_left) - 1);
        if (bbox_left > bbox_right) std::swap(bbox_left, bbox_right);
        bbox_top = Instance_Nearest((T - oy) * sy + y);
        bbox_bottom = Instance_Nearest((B - T + 1) * sy + float(bbox_top) - 1);
        if (bbox_top > bbox_bottom) std::swap(bbox_top, bbox_bottom);
    } else {
        float x0 = (std::min(L, R) - ox) * sx, x1 = (std::max(L, R) - ox + 1) * sx - 1;
        float y0 = (std::min(T, B) - oy) * sy, y1 = (std::max(T, B) - oy + 1) * sy - 1;
        float a = image_angle * kInstancePi / 180.0f;
        float c = std::cos(a), sn = std::sin(a);
        bbox_left = Instance_Nearest(x + std::min(c * x0, c * x1) + std::min(sn * y0, sn * y1));
        bbox_right = Instance_Nearest(x + std::max(c * x0, c * x1) + std::max(sn * y0, sn * y1));
        bbox_top = Instance_Nearest(y + std::min(c * y0, c * y1) - std::max(sn * x0, sn * x1));
        bbox_bottom = Instance_Nearest(y + std::max(c * y0, c * y1) - std::min(sn * x0, sn * x1));
    }
    precise = s->precise ? 1 : 0;
    boxDirty = 0;
}

void CInstance::CopyFrom(const CInstance* src, bool join) {
    LeaveObjectLists();
    carriedOver = 0;
    id = src->id;
    sprite_index = src->sprite_index;
    image_index = src->image_index;
    image_speed = src->image_speed;
    image_xscale = src->image_xscale;
    image_yscale = src->image_yscale;
    image_angle = src->image_angle;
    image_alpha = src->image_alpha;
    image_blend = src->image_blend;
    mask_index = src->mask_index;
    depth = src->depth;
    precise = src->precise;
    x = src->x;
    y = src->y;
    xstart = src->xstart;
    ystart = src->ystart;
    xprevious = src->xprevious;
    yprevious = src->yprevious;
    direction = src->direction;
    speed = src->speed;
    friction = src->friction;
    gravity_direction = src->gravity_direction;
    gravity = src->gravity;
    hspeed = src->hspeed;
    vspeed = src->vspeed;
    boxDirty = src->boxDirty;
    bbox_left = src->bbox_left;
    bbox_top = src->bbox_top;
    bbox_right = src->bbox_right;
    bbox_bottom = src->bbox_bottom;
    visible = src->visible;
    solid = src->solid;
    persistent = src->persistent;
    object_index = src->object_index;
    object = src->object;
    if (join && object) object->AddInstance(this);
    if (src->alarms || alarms)
        for (int32_t i = 0; i < 12; ++i)
            SetAlarm(i, src->GetAlarm(i));
    if (src->variables) {
        if (!variables) variables = new CVariableList;
        variables->CopyFrom(src->variables);
    } else if (variables) {
        variables->Clear();
    }
    // The copy's slots are the source's: those the source never reached read as 0 in both.
    FreeSlots();
    for (int32_t i = 0, n = Instance_SlotCount(); i < n; ++i)
        if (const ScriptValue* v = src->SlotIfMade(i)) Code_CopyValue(Slot(i), v);
    marked = src->marked;
    Instance_MarksSinceSweep += marked;
    deactivated = src->deactivated;
    ++Instance_MotionWakes; // a position, speeds and a path taken over at once
    if (src->extras || extras) {
        // Where path_start left it, a pending change and the physics body stay the copy's own.
        InstanceExtras taken = src->Extras();
        const InstanceExtras& own = Extras();
        taken.pathStartX = own.pathStartX;
        taken.pathStartY = own.pathStartY;
        taken.previousObject = own.previousObject;
        taken.physicsBody = own.physicsBody;
        ExtrasToWrite() = taken;
    }
    outsideLatch = src->outsideLatch;
    if (gridState) InstanceGrid_BoxChanged(this);
    PlaceChanged();
}

void CInstance::Serialise(IBuffer* b) {
    if (boxDirty) ComputeBoundingBox();
    const int32_t S = BUFFER_S32, F = BUFFER_F32;
    Buffer_Put(b, S, id);
    Buffer_Put(b, S, deactivated ? 1 : 0);
    Buffer_Put(b, S, object_index);
    Buffer_Put(b, S, sprite_index);
    for (float f : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha})
        Buffer_Put(b, F, f);
    Buffer_Put(b, BUFFER_U32, image_blend);
    Buffer_Put(b, S, mask_index);
    Buffer_Put(b, F, depth);
    Buffer_Put(b, S, precise ? 1 : 0);
    for (float f : {x, y, xstart, ystart, xprevious, yprevious, direction, float(speed), float(friction),
                    gravity_direction, float(gravity), float(hspeed), float(vspeed)})
        Buffer_Put(b, F, f);
    for (int32_t i : {bbox_left, bbox_right, bbox_top, bbox_bottom})
        Buffer_Put(b, S, i);
    for (uint8_t f : {uint8_t(visible), solid, persistent})
        Buffer_Put(b, S, f ? 1 : 0);
    for (int32_t i = 0; i < 12; ++i)
        Buffer_Put(b, S, GetAlarm(i));
    Buffer_Put(b, S, marked ? 1 : 0);
    const InstanceExtras& e = Extras();
    Buffer_Put(b, S, e.path_index);
    for (float f : {e.path_position, e.path_positionprevious, e.path_speed, e.path_scale, e.path_orientation})
        Buffer_Put(b, F, f);
    Buffer_Put(b, S, e.path_endaction);
    Buffer_Put(b, F, e.pathStartX);
    Buffer_Put(b, F, e.pathStartY);
    Buffer_Put(b, S, e.timeline_index);
    Buffer_Put(b, F, e.timeline_position);
    Buffer_Put(b, F, e.timeline_speed);
    Buffer_Put(b, S, e.timeline_running ? 1 : 0);
    Buffer_Put(b, S, e.timeline_loop ? 1 : 0);
    Buffer_Put(b, S, outsideLatch ? 1 : 0);
    // The form follows the game: slots when it declares them (a list made on such an
    // instance by a variable built-in is not part of the record), else the list.
    int32_t n = Instance_SlotCount();
    if (n == 0) {
        if (variables) {
            variables->Write(b);
        } else {
            CVariableList empty;
            empty.Write(b);
        }
        return;
    }
    Buffer_Put(b, S, n);
    const ScriptValue zero{};
    for (int32_t i = 0; i < n; ++i) {
        const ScriptValue* v = SlotIfMade(i);
        Code_WriteValue(v ? v : &zero, b);
    }
}

bool CInstance::Deserialise(IBuffer* b) {
    IBufferReader r{b};
    id = r.Int();
    deactivated = r.Flag();
    SetObject(r.Int(), !deactivated);
    sprite_index = r.Int();
    for (float* f : {&image_index, &image_speed, &image_xscale, &image_yscale, &image_angle, &image_alpha})
        *f = r.Float();
    image_blend = uint32_t(r.Real(BUFFER_U32));
    mask_index = r.Int();
    depth = r.Float();
    precise = r.Flag();
    // Read field by field past the counting setters: the record as a whole is counted below.
    for (float* f : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, speed.Address(),
                     friction.Address(), &gravity_direction, gravity.Address(), hspeed.Address(), vspeed.Address()})
        *f = r.Float();
    for (int32_t* i : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom})
        *i = r.Int();
    visible = r.Flag();
    for (uint8_t* f : {&solid, &persistent})
        *f = r.Flag();
    for (int32_t i = 0; i < 12; ++i)
        SetAlarm(i, r.Int());
    marked = r.Flag();
    Instance_MarksSinceSweep += marked;
    ++Instance_MotionWakes;
    // Each value goes through SetExtra: a record of an instance that followed no path and ran
    // no time line makes no block.
    using E = InstanceExtras;
    SetExtra(&E::path_index, r.Int());
    for (float E::*f : {&E::path_position, &E::path_positionprevious, &E::path_speed, &E::path_scale,
                        &E::path_orientation})
        SetExtra(f, r.Float());
    SetExtra(&E::path_endaction, r.Int());
    for (float E::*f : {&E::pathStartX, &E::pathStartY})
        SetExtra(f, r.Float());
    SetExtra(&E::timeline_index, r.Int());
    for (float E::*f : {&E::timeline_position, &E::timeline_speed})
        SetExtra(f, r.Float());
    SetExtra(&E::timeline_running, r.Flag());
    SetExtra(&E::timeline_loop, r.Flag());
    outsideLatch = r.Flag();
    if (gridState) InstanceGrid_BoxChanged(this);
    PlaceChanged();
    if (!r.ok) return false;
    int32_t n = Instance_SlotCount();
    if (n == 0) {
        if (!variables) variables = new CVariableList;
        return variables->Read(b);
    }
    int32_t stored = r.Int();
    if (!r.ok) return false;
    if (stored != n) TraceConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    if (stored > b->Remaining() / 4) return false; // every value takes at least its kind word
    for (int32_t i = 0; i < stored; ++i) {
        ScriptValue value;
        if (!Code_ReadValue(&value, b)) return false;
        if (i < n) {
            // A real 0 in a slot never reached reads as it stands: it makes no block.
            if (value.kind == VALUE_REAL && value.real == 0 && !std::signbit(value.real) && !SlotIfMade(i)) continue;
            ScriptValue* slot = Slot(i);
            Code_FreeValue(slot);
            *slot = value;
        } else {
            Code_FreeValue(&value); // more than this game declares: read past
        }
    }
    return true;
}

InstanceList::InstanceList() = default;
InstanceList::~InstanceList() = default;

void InstanceList::Forget() {
    first = last = nullptr;
    count = 0;
    gridId = 0;
    stamp = 0;
    depths.reset();
}

CInstance* InstanceList::InsertByDepth(CInstance* inst) {
    // Before the first instance of greater list depth. When the last is a number no greater
    // than the new depth, none is greater (the numbers stand in ascending order): a room
    // filling up with one depth appends without looking further.
    if (!depths) depths = std::make_unique<InstanceDepths>();
    CInstance* at = last && last->listDepth <= inst->depth ? nullptr : depths->FirstAbove(inst->depth);
    InsertBefore(inst, at);
    depths->Joined(inst);
    return inst;
}

CInstance* InstanceList::InsertBefore(CInstance* inst, CInstance* at) {
    ++count;
    inst->next = at;
    inst->prev = at ? at->prev : last;
    (inst->prev ? inst->prev->next : first) = inst;
    (at ? at->prev : last) = inst;
    inst->linkedIn = this;
    inst->listDepth = inst->depth;
    inst->listOrder = stamp = ++Instance_ListStamp;
    InstanceGrid_Joined(this, inst); // nothing for an instance that kept its cells
    return inst;
}

void InstanceList::Append(CInstance* inst) {
    assert(!depths); // a list kept by depth takes its instances by InsertByDepth
    ++count;
    inst->next = nullptr;
    inst->prev = last;
    (last ? last->next : first) = inst;
    last = inst;
    inst->linkedIn = this;
    stamp = ++Instance_ListStamp;
}

void InstanceList::Remove(CInstance* inst) {
    // An instance that is not linked into this list is left alone, rather than cutting the
    // list at its (null or foreign) links.
    if (inst->linkedIn != this) return;
    Unlink(inst);
    if (inst->gridState || inst->gridQueue) InstanceGrid_Left(inst);
}

void InstanceList::Unlink(CInstance* inst) {
    if (depths) depths->Leaving(inst);
    (inst->prev ? inst->prev->next : first) = inst->next;
    (inst->next ? inst->next->prev : last) = inst->prev;
    inst->linkedIn = nullptr;
    --count;
    stamp = ++Instance_ListStamp;
}
