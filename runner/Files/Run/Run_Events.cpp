// Run_Events: the per-step event phases.
#include "Files/Run/Run_Events.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/IO_Services.h"
#include "Files/Networking/Networking.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Grid.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Run/Run_Walk.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/Support_Services.h"
#include "Files/TimeLine/TimeLine_Main.h"

#include <algorithm>
#include <utility>
#include <vector>

int32_t Run_AsyncLoadMap = -1;
int32_t Run_MouseX = 0, Run_MouseY = 0, Run_MouseXPrevious = 0, Run_MouseYPrevious = 0;
bool Run_WindowVisible = true;

namespace {
bool Skipped(const CInstance* inst, uint64_t pass) {
    return !inst || inst->marked || inst->deactivated || inst->creationPass > pass;
}

// What the walks ask for ahead: the first two lines of the record (what the walk and a Step
// of motion read), then, once the record has arrived, the first slots or the start of the
// variable list, where its first variables live.
constexpr auto PrefetchRecord = [](const CInstance* inst) {
    __builtin_prefetch(&inst->next);
    __builtin_prefetch(&inst->extras);
};
// The slot directory's header and its first values: its first line, and the second unless the
// object's instances have placed no slot beyond the first line (Instance_SlotsInFirstLine); or
// the variable list's first two lines.
struct PrefetchBlocks {
    bool firstLineOnly;
    explicit PrefetchBlocks(const CObject* o) : firstLineOnly(Instance_SlotsInFirstLine(o->m_index)) {}
    void operator()(const CInstance* inst) const {
        if (const char* d = (const char*)inst->slotBlocks) {
            __builtin_prefetch(d);
            if (!firstLineOnly) __builtin_prefetch(d + 64);
        }
        if (const char* v = (const char*)inst->variables) {
            __builtin_prefetch(v);
            __builtin_prefetch(v + 64);
        }
    }
};

// Every instance of one object's own list that takes part in the pass, the next one taken
// before the current one is handled.
template <class F> void WalkObject(const CObject* o, uint64_t pass, F&& f) {
    ObjectWalk walk(o->m_index, const_cast<SLinkedList<CInstance>*>(&o->m_instances), PrefetchRecord);
    walk.ForEach(PrefetchRecord, PrefetchBlocks(o), [&](CInstance* inst) {
        if (!Skipped(inst, pass)) f(inst);
    });
}

// One listed object of a phase: its handler found once through the parent chain when the
// lists were built, run for its instances through one HandlerRun. Fire runs it for an
// instance of that object; an instance whose object index differs (a change not applied
// yet), or a handler whose owner was deleted since, is looked up again.
struct ListedObject {
    int32_t index, type, subtype;
    ListedHandler h;
    HandlerRun* run;
    void Fire(CInstance* inst) const {
        if (h.handler && inst->object_index == index)
            run->Perform(inst);
        else
            PerformInstanceEvent(inst, inst, type, subtype);
    }
    // Fire takes the handler's straight way for inst.
    bool Straight(const CInstance* inst) const { return h.handler && inst->object_index == index && run->Straight(); }
};

// Each object listed for (type, subtype), with walk(object, pass, listed object). perObject
// gives each object a pass of its own (mouse and joystick events), else pass covers them all.
template <class W> void ForListed(int32_t type, int32_t subtype, uint64_t pass, bool perObject, W&& walk) {
    int32_t count;
    const ListedHandler* handlers;
    const int32_t* objects = ObjectLists_GetWithHandlers(type, subtype, &count, &handlers);
    for (int32_t i = 0; i < count; ++i) {
        const CObject* o = VM_FindObject(objects[i]);
        if (!o) continue;
        HandlerRun run(handlers[i].handler, handlers[i].owner, type, subtype);
        const ListedObject listed{objects[i], type, subtype, handlers[i], &run};
        walk(o, perObject ? EventPassStamp++ : pass, listed);
    }
}

// The common walk: each object listed for (type, subtype), each of its own instances, with
// f(instance, listed object).
template <class F> void WalkListed(int32_t type, int32_t subtype, uint64_t pass, bool perObject, F&& f) {
    ForListed(type, subtype, pass, perObject, [&](const CObject* o, uint64_t objectPass, const ListedObject& listed) {
        WalkObject(o, objectPass, [&](CInstance* inst) { f(inst, listed); });
    });
}

template <class F> void Walk(int32_t type, int32_t subtype, uint64_t pass, F&& f) {
    WalkListed(type, subtype, pass, false, f);
}

// A listed object's instances fired in turn, for a handler whose code runs straight: the
// first instance that takes the straight way starts the code's run, and the run takes each
// next one from the walk itself (Next), up to one that must take the long way, which is fired
// as Fire fires it; the walk goes on after it.
struct StraightWalk : CodeSelfSource {
    StraightWalk(const CObject* o, uint64_t pass, const ListedObject& listed)
        : CodeSelfSource{Next}, walk(o->m_index, const_cast<SLinkedList<CInstance>*>(&o->m_instances), PrefetchRecord),
          blocks(o), pass(pass), listed(listed) {}
    ObjectWalk walk;
    PrefetchBlocks blocks;
    uint64_t pass;
    const ListedObject& listed;
    CInstance* held = nullptr; // taken by Next, for the long way

    // The next instance that takes part in the pass, null at the end.
    CInstance* Take() {
        CInstance* inst;
        while ((inst = walk.Take(PrefetchRecord, blocks)) && Skipped(inst, pass)) {}
        return inst;
    }
    static CInstance* Next(CodeSelfSource* source) {
        auto* w = static_cast<StraightWalk*>(source);
        HandlerRun::Ended();
        CInstance* inst = w->Take();
        if (!inst) return nullptr;
        if (!w->listed.Straight(inst)) {
            w->held = inst;
            return nullptr;
        }
        HandlerRun::Starting();
        return inst;
    }
    void Run() {
        for (CInstance* inst = Take(); inst; inst = Take()) {
            if (listed.Straight(inst)) {
                held = nullptr;
                listed.run->PerformFor(inst, this);
                if (!(inst = held)) continue;
            }
            listed.Fire(inst);
        }
    }
};

// A listed object's instances run through its native handler in one loop, the function and
// the object index held in registers. The nesting limit is checked once: every handler leaves
// the depth as it found it. An instance of another object (a change not applied yet), or one
// reached while a room change is pending, is fired as Fire fires it.
void RunNative(const CObject* o, uint64_t pass, const ListedObject& listed) {
    HandlerRun& run = *listed.run;
    const NativeEventFunction native = run.Native();
    const int32_t index = listed.index;
    WalkObject(o, pass, [&run, &listed, native, index](CInstance* inst) {
        if (inst->object_index == index && Run_RoomChangeRequest == ROOM_CHANGE_NONE)
            run.PerformNative(inst, native);
        else
            listed.Fire(inst);
    });
}

void Raise(int32_t type, int32_t subtype) {
    ForListed(type, subtype, EventPassStamp++, false, [](const CObject* o, uint64_t pass, const ListedObject& listed) {
        if (listed.run->Straight())
            StraightWalk(o, pass, listed).Run();
        else if (listed.h.handler && listed.run->Native() && Event_Depth < kMaxEventDepth)
            RunNative(o, pass, listed);
        else
            WalkObject(o, pass, [&](CInstance* inst) { listed.Fire(inst); });
    });
}

template <class F> void WalkPerObject(int32_t type, int32_t subtype, F&& f) {
    WalkListed(type, subtype, 0, true, f);
}

// The shape the outside tests use: the box when the instance has a sprite or a mask, else
// its position as a point.
struct Shape {
    float left, top, right, bottom;
};
Shape ShapeOf(CInstance* inst) {
    if (Sprite_Exists(inst->sprite_index) || Sprite_Exists(inst->mask_index)) {
        inst->ComputeBoundingBox();
        return {float(inst->bbox_left), float(inst->bbox_top), float(inst->bbox_right), float(inst->bbox_bottom)};
    }
    return {inst->x, inst->y, inst->x, inst->y};
}
bool Overlaps(const Shape& s, float left, float top, float right, float bottom) {
    return s.right >= left && s.left <= right && s.bottom >= top && s.top <= bottom;
}
bool Within(const Shape& s, float left, float top, float right, float bottom) {
    return s.left >= left && s.right <= right && s.top >= top && s.bottom <= bottom;
}

void PutBack(CInstance* inst) {
    inst->SetPosition(inst->xprevious, inst->yprevious);
    inst->SetPathPosition(inst->Extras().path_positionprevious);
}
} // namespace

void Run_StepEvents(int32_t subtype) {
    Raise(EVENT_STEP, subtype);
}

void Run_AlarmEvents() {
    uint64_t pass = EventPassStamp++;
    for (int32_t n = 0; n < 12; ++n)
        Walk(EVENT_ALARM, n, pass, [n](CInstance* inst, const ListedObject& listed) {
            int32_t* alarm = inst->alarms; // none made: every alarm is off
            if (!alarm || alarm[n] < 0) return;
            if (--alarm[n] == 0) listed.Fire(inst);
        });
}

void Run_KeyboardEvent(int32_t key) {
    Raise(EVENT_KEYBOARD, key);
}
void Run_KeyPressEvent(int32_t key) {
    Raise(EVENT_KEYPRESS, key);
}
void Run_KeyReleaseEvent(int32_t key) {
    Raise(EVENT_KEYRELEASE, key);
}

void Run_KeyboardEvents() {
    bool down = false, pressed = false, released = false;
    for (int32_t k = 8; k <= 255; ++k) {
        if (IO_KeyHeld(k) || IO_KeyPressed(k)) {
            Run_KeyboardEvent(k);
            down = true;
        }
        if (IO_KeyPressed(k)) {
            Run_KeyPressEvent(k);
            pressed = true;
        }
        if (IO_KeyReleased(k)) {
            Run_KeyReleaseEvent(k);
            released = true;
        }
    }
    Run_KeyboardEvent(down ? 1 : 0);
    Run_KeyPressEvent(pressed ? 1 : 0);
    Run_KeyReleaseEvent(released ? 1 : 0);
}

void Run_JoystickEvent(int32_t subtype) {
    WalkPerObject(EVENT_MOUSE, subtype, [](CInstance* inst, const ListedObject& listed) { listed.Fire(inst); });
}

void Run_JoystickEvents() {
    for (int32_t joystick = 0; joystick < 2; ++joystick) {
        IOJoystickState state;
        if (!IO_JoystickRead(joystick, &state)) continue;
        int32_t base = joystick == 0 ? 16 : 31; // left, right, up, down; then buttons from base + 5
        if (state.x < 20000) Run_JoystickEvent(base);
        if (state.x > 44000) Run_JoystickEvent(base + 1);
        if (state.y < 20000) Run_JoystickEvent(base + 2);
        if (state.y > 44000) Run_JoystickEvent(base + 3);
        for (int32_t k = 1; k <= 8; ++k)
            if (state.buttons & (1u << (k - 1))) Run_JoystickEvent(base + 4 + k);
    }
}

void Run_MouseEventUnderCursor(int32_t subtype) {
    float mx = float(Run_MouseX), my = float(Run_MouseY);
    WalkPerObject(EVENT_MOUSE, subtype, [&](CInstance* inst, const ListedObject& listed) {
        if (inst->CollidePoint(mx, my, true)) listed.Fire(inst);
    });
}

void Run_MouseEventAll(int32_t subtype) {
    Run_JoystickEvent(subtype); // every instance of the listed objects, a pass per object
}

void Run_MouseEnterLeave() {
    float mx = float(Run_MouseX), my = float(Run_MouseY);
    float px = float(Run_MouseXPrevious), py = float(Run_MouseYPrevious);
    WalkPerObject(EVENT_MOUSE, 10, [&](CInstance* inst, const ListedObject& listed) {
        if (inst->CollidePoint(mx, my, true) && !inst->CollidePoint(px, py, true)) listed.Fire(inst);
    });
    WalkPerObject(EVENT_MOUSE, 11, [&](CInstance* inst, const ListedObject& listed) {
        if (inst->CollidePoint(px, py, true) && !inst->CollidePoint(mx, my, true)) listed.Fire(inst);
    });
}

void Run_MouseEvents() {
    if (!Run_WindowVisible) return;
    Run_MouseXPrevious = Run_MouseX;
    Run_MouseYPrevious = Run_MouseY;
    Run_MouseX = Graphics_GetMouseX(0);
    Run_MouseY = Graphics_GetMouseY(0);
    bool any = false;
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_MouseButtonDown(b, 0) || IO_MouseButtonPressed(b, 0)) {
            Run_MouseEventUnderCursor(b - 1);
            Run_MouseEventAll(49 + b);
            any = true;
        }
    if (!any) Run_MouseEventUnderCursor(3);
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_MouseButtonPressed(b, 0)) {
            Run_MouseEventUnderCursor(b + 3);
            Run_MouseEventAll(12);
            Run_MouseEventAll(52 + b);
        }
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_MouseButtonReleased(b, 0)) {
            Run_MouseEventUnderCursor(b + 6);
            Run_MouseEventAll(13);
            Run_MouseEventAll(55 + b);
        }
    Run_MouseEnterLeave();
    if (IO_WheelUp(0)) Run_MouseEventAll(60);
    if (IO_WheelDown(0)) Run_MouseEventAll(61);
}

void Run_TimeLines() {
    uint64_t pass = EventPassStamp++;
    for (CInstance *inst = Run_Room->m_active.first, *next; inst; inst = next) {
        next = inst->next;
        // A running time line was written to the instance's extras.
        if (Skipped(inst, pass) || !inst->Extras().timeline_running || inst->extras->timeline_speed == 0) continue;
        InstanceExtras& e = *inst->extras;
        int32_t tl = e.timeline_index;
        int32_t moments = tl >= 0 ? TimeLine_MomentCount(tl) : 0;
        if (moments <= 0) continue;
        float lastStep = TimeLine_MomentStep(tl, moments - 1);
        if (e.timeline_speed > 0) {
            int32_t i = TimeLine_FirstAtOrAfter(tl, e.timeline_position);
            e.timeline_position += e.timeline_speed;
            int32_t end = TimeLine_FirstAtOrAfter(tl, e.timeline_position);
            for (; i < end; ++i) TimeLine_PerformMoment(inst, inst, tl, i);
            if (e.timeline_loop && e.timeline_position > lastStep) e.timeline_position = 0;
        } else {
            int32_t i = TimeLine_LastAtOrBefore(tl, e.timeline_position);
            e.timeline_position += e.timeline_speed;
            int32_t g = TimeLine_LastAtOrBefore(tl, e.timeline_position);
            for (; i > g; --i) TimeLine_PerformMoment(inst, inst, tl, i);
            if (e.timeline_loop && e.timeline_position < 0) e.timeline_position = lastStep;
        }
    }
}

void Run_OutsideEvents() {
    float w = float(Run_Room->m_width), h = float(Run_Room->m_height);
    Walk(EVENT_OTHER, OTHER_OUTSIDE, EventPassStamp++, [&](CInstance* inst, const ListedObject& listed) {
        if (Overlaps(ShapeOf(inst), 0, 0, w, h)) {
            inst->outsideLatch = 0;
        } else if (!inst->outsideLatch) {
            inst->outsideLatch = 1;
            listed.Fire(inst);
        }
    });
    Walk(EVENT_OTHER, OTHER_BOUNDARY, EventPassStamp++, [&](CInstance* inst, const ListedObject& listed) {
        if (!Within(ShapeOf(inst), 0, 0, w, h)) listed.Fire(inst);
    });
    if (!Run_Room->m_viewsEnabled) return;
    for (int32_t n = 0; n < 8; ++n) {
        const RoomView* v = Run_Room->m_views[n];
        if (!v || !v->visible) continue;
        float l = float(v->xview), t = float(v->yview), r = float(v->xview + v->wview), b = float(v->yview + v->hview);
        int32_t s = OTHER_OUTSIDE_VIEW0 + n;
        Walk(EVENT_OTHER, s, EventPassStamp++, [&](CInstance* inst, const ListedObject& listed) {
            if (!Overlaps(ShapeOf(inst), l, t, r, b)) listed.Fire(inst);
        });
    }
    for (int32_t n = 0; n < 8; ++n) {
        const RoomView* v = Run_Room->m_views[n];
        if (!v || !v->visible) continue;
        float l = float(v->xview), t = float(v->yview), r = float(v->xview + v->wview), b = float(v->yview + v->hview);
        int32_t s = OTHER_BOUNDARY_VIEW0 + n;
        Walk(EVENT_OTHER, s, EventPassStamp++, [&](CInstance* inst, const ListedObject& listed) {
            if (!Within(ShapeOf(inst), l, t, r, b)) listed.Fire(inst);
        });
    }
}

void Run_AsyncEvent(int32_t subtype) {
    bool raised = (subtype >= 60 && subtype <= 64) || subtype == 67 || subtype == 69 || subtype == 70;
    if (raised) Raise(EVENT_OTHER, subtype);
}

void Run_PerformAsyncEvent(int32_t subtype) { Raise(EVENT_OTHER, subtype); }
// A network event, raised at once from the socket phase (or from a handshake that a script
// waits in): async_load names its map while the handlers run, then is what it was.
void Run_NetworkEvent(int32_t map) {
    int32_t outer = Run_AsyncLoadMap;
    Run_AsyncLoadMap = map;
    Raise(EVENT_OTHER, OTHER_ASYNC_NETWORK);
    Run_AsyncLoadMap = outer;
}
namespace {
const bool g_networkEventsInstalled = (Network_EventHook = Run_NetworkEvent, true);
} // namespace

void Run_AsyncEvents() {
    Platform_DispatchIapEvents();
    Platform_RunQueuedScriptCalls();
    Http_Poll();
    for (HTTP_REQ_CONTEXT* req = Http_RequestHead(); req;) {
        if (!req->active || req->state != HTTP_REQUEST_FINISHED) {
            req = req->next;
            continue;
        }
        Http_RequestUnlink(req);
        Run_AsyncLoadMap = -1;
        if (req->resultCallback) {
            int32_t subtype = req->resultCallback(req, req->user, &Run_AsyncLoadMap);
            if (subtype >= OTHER_ASYNC_FIRST) Run_AsyncEvent(subtype);
            if (Run_AsyncLoadMap >= 0) DS_MapDestroy(Run_AsyncLoadMap);
        }
        Run_AsyncLoadMap = -1;
        if (req->cleanupCallback) req->cleanupCallback(req);
        Http_RequestDelete(req);
        req = Http_RequestHead(); // the event may have changed the list
    }
}

namespace {
// The collision events of i with the instances of b's own list, in that list's order: each
// pair that meets raises i's event with j, then j's with i; when either is solid both go back
// to where they were, move on again, and go back once more if they still meet.
struct CollisionPass {
    const CObject* b;
    uint64_t pass;
    // The candidates of one walk from the grid, reused from one instance to the next.
    std::vector<CInstance*> found;
    std::vector<std::pair<uint64_t, CInstance*>> ordered;

    // True when the events ran: the world may have changed.
    bool Meet(CInstance* i, CInstance* j) {
        if (i == j || !i->CollideInstance(j, true)) return false;
        bool solid = i->solid || j->solid;
        if (solid) {
            PutBack(i);
            PutBack(j);
        }
        PerformInstanceEvent(i, j, EVENT_COLLISION, j->object_index);
        PerformInstanceEvent(j, i, EVENT_COLLISION, i->object_index);
        if (solid) {
            for (CInstance* k : {i, j}) {
                k->FollowPath();
                k->SetPosition(k->x + k->hspeed, k->y + k->vspeed);
            }
            if (i->CollideInstance(j, true)) {
                PutBack(i);
                PutBack(j);
            }
        }
        return true;
    }

    // The walk of b's list from the instances that joined it after `after`.
    void Walk(CInstance* i, uint64_t after) {
        WalkObject(b, pass, [&](CInstance* j) {
            if (after == 0 || j->ObjectListOrder(&b->m_instances) > after) Meet(i, j);
        });
    }

    // The same, the candidates taken from the grid cells around i's box. Whenever events
    // run they may move, make or destroy anything, so the candidates after that pair are
    // gathered again from the world as it is then.
    void Visit(CInstance* i) {
        if (!Run_Room) return Walk(i, 0);
        InstanceList* list = &Run_Room->m_active;
        for (uint64_t after = 0;;) {
            if (i->boxDirty) i->ComputeBoundingBox();
            const int32_t box[1][4] = {{i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom}};
            found.clear();
            if (!InstanceGrid_Collect(list, box, 1, b->m_instances.count, &found)) return Walk(i, after);
            ordered.clear();
            for (CInstance* j : found) {
                if (Skipped(j, pass)) continue;
                uint64_t order = j->ObjectListOrder(&b->m_instances);
                if (order > after) ordered.emplace_back(order, j);
            }
            std::sort(ordered.begin(), ordered.end());
            bool ran = false;
            for (const auto& [order, j] : ordered) {
                after = order;
                if ((ran = Meet(i, j))) break;
            }
            if (!ran) return;
        }
    }
};
} // namespace

void Run_CollisionEvents() {
    int32_t count;
    const CollisionPair* pairs = ObjectLists_CollisionPairs(&count);
    CollisionPass walk;
    for (int32_t p = 0; p < count; ++p) {
        const CObject* a = VM_FindObject(pairs[p].first);
        const CObject* b = VM_FindObject(pairs[p].second);
        if (!a || !b) continue;
        walk.b = b;
        walk.pass = EventPassStamp++;
        WalkObject(a, walk.pass, [&](CInstance* i) { walk.Visit(i); });
    }
}
