// Run_Step: the step's order of phases, the animation and motion passes, and the pending
// changes applied between the phases.
#include "Files/Run/Run_Step.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Networking/Networking.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Option/Option_Main.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Draw.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Run/Run_Save.h"
#include "Files/Run/Run_Walk.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Services.h"

#include <bit>
#include <cmath>

uint64_t Run_DeltaTime = 0;

namespace {
// What the animation pass saw, for the phases after it.
struct AnimationSummary {
    bool timeLineRunning = false;
    bool pathFollowed = false;
};

// The fields the animation and motion passes read and write share one line of the record.
void PrefetchMoving(const CInstance* inst) {
    __builtin_prefetch(&inst->extras, 1);
}

// A real is zero (either sign) when its bits besides the sign are.
uint32_t Magnitude(float f) {
    return std::bit_cast<uint32_t>(f) & 0x7FFFFFFFu;
}

// Not zero when a speed or the gravity moves the instance, or the friction acts on a speed.
uint32_t Motion(const CInstance* inst) {
    uint32_t moving = Magnitude(inst->hspeed) | Magnitude(inst->vspeed) | Magnitude(inst->gravity);
    return moving | (uint32_t(Magnitude(inst->friction) != 0) & uint32_t(Magnitude(inst->speed) != 0));
}

// True when the motion pass would move the instance by zero speeds and no path.
bool Unmoved(const CInstance* inst) {
    const InstanceExtras* e = inst->extras;
    return Motion(inst) == 0 && (!e || e->path_index < 0);
}

// True when the motion pass would change nothing on the instance: no friction acting, no
// gravity, no path and no speed, and a position that adding a zero speed keeps as it is (not
// a negative zero, which the sum makes positive, nor a NaN, which always reads as moved).
// Tested on the bits, so that an instance at rest costs no branch but the last.
bool AtRest(const CInstance* inst) {
    // Neither zero nor a NaN: a magnitude from the smallest real up to infinity.
    auto ordinary = [](float f) { return uint32_t(Magnitude(f) - 1u < 0x7F800000u); };
    uint32_t still = ordinary(inst->x) & ordinary(inst->y);
    const InstanceExtras* e = inst->extras;
    return (Motion(inst) == 0) & (still != 0) && (!e || e->path_index < 0);
}

// The animation pass over the room's list, which surveys the room for the later passes as it
// goes (Run_Survey). With events (an object handles Animation End) a handler may run at any
// instance and change sprites, the extras or the list; without, nothing runs inside the pass,
// so what it found out of one instance's extras holds to the end.
template <bool kEvents> AnimationSummary AnimateWalk() {
    AnimationSummary seen;
    // The frame count of the sprite the last instance showed: neighbours mostly share a
    // sprite, and only a handler run from here can change a sprite's frames.
    int32_t lastSprite = -1;
    float lastFrames = 0;
    auto animate = [&](CInstance* inst) {
        inst->xprevious = inst->x;
        inst->yprevious = inst->y;
        if (const InstanceExtras* e = inst->extras) [[unlikely]] {
            inst->SetPathPositionPrevious(e->path_position);
            if constexpr (!kEvents) {
                if (e->timeline_running) seen.timeLineRunning = true;
                if (e->path_index >= 0) seen.pathFollowed = true;
            }
        }
        if (inst->sprite_index != lastSprite) [[unlikely]] {
            const CSprite* sprite = Sprite_Data(inst->sprite_index);
            lastFrames = float(sprite ? sprite->numFrames : 0);
            lastSprite = inst->sprite_index;
        }
        const float before = inst->image_index;
        float index = before + inst->image_speed;
        bool wrapped = false;
        if (int64_t(index) >= int64_t(lastFrames)) {
            index -= lastFrames;
            wrapped = true;
        } else if (index < 0) {
            index += lastFrames;
            wrapped = true;
        }
        inst->image_index = index;
        // A new frame may have a mask of its own. A collision query reads the frame as the
        // whole part of image_index, so an index that keeps it (a one-frame sprite wrapping
        // back to where it was, a slow animation between two frames) changes nothing a query
        // sees, and the instance's object line is left alone.
        if (Code_TruncToInt(before) != Code_TruncToInt(index)) inst->PlaceChanged();
        if constexpr (kEvents) {
            if (wrapped) {
                PerformInstanceEvent(inst, inst, EVENT_OTHER, OTHER_ANIMATION_END);
                lastSprite = -1;
            }
            if (const InstanceExtras* e = inst->extras) {
                if (e->timeline_running) seen.timeLineRunning = true;
                if (e->path_index >= 0) seen.pathFollowed = true;
            }
        }
        Run_Survey.Add<kEvents>(inst, !AtRest(inst), (inst->marked | inst->deactivated | !inst->visible) == 0);
    };
    if constexpr (kEvents) {
        RoomWalk(&Run_Room->m_active, PrefetchMoving).ForEach(PrefetchMoving, animate);
    } else {
        // Nothing here depends on the order, so the pass goes from the back, where the step's
        // last walks ended: on a list too long for the caches, the records those walks left
        // there are still in them, and the Step walk after it starts where it ends.
        RoomWalkBack(&Run_Room->m_active, PrefetchMoving).ForEach(PrefetchMoving, animate);
        Run_Survey.Reverse();
    }
    return seen;
}

AnimationSummary AnimateInstances() {
    Run_Survey.Begin(&Run_Room->m_active);
    // Animation End is raised for every instance whose image wraps (each step for one without
    // a sprite); when no object handles it there is nothing to look up.
    int32_t handlers = 0;
    ObjectLists_Get(EVENT_OTHER, OTHER_ANIMATION_END, &handlers);
    return handlers ? AnimateWalk<true>() : AnimateWalk<false>();
}

// After a phase: its changes applied; true when a room change ends the step here.
bool FlushAndCheck() {
    Run_FlushPending();
    return Run_RoomChangeRequest != ROOM_CHANGE_NONE;
}
} // namespace

void Run_ApplyObjectChanges() {
    for (int32_t i = 0; i < PendingObjectChangeList.count; ++i)
        ((CInstance*)PendingObjectChangeList.items[i])->ApplyObjectChange();
    PendingObjectChangeList.Clear();
}

void Run_ApplyDepthChanges() {
    if (Run_Room) {
        InstanceList& list = Run_Room->m_active;
        // The instances keep their grid cells: they are only unlinked and linked again at
        // their new places. One activated in this step still stands in the deactivated list:
        // the activations that follow link it here, at its new depth.
        const int32_t n = PendingDepthChangeList.count;
        void** queued = PendingDepthChangeList.items;
        for (int32_t i = 0; i < n; ++i) {
            auto* inst = (CInstance*)queued[i];
            if (!inst->deactivated && inst->linkedIn == &list) list.Unlink(inst);
        }
        for (int32_t i = 0; i < n; ++i)
            if (auto* inst = (CInstance*)queued[i]; !inst->deactivated && !inst->linkedIn) list.InsertByDepth(inst);
    }
    PendingDepthChangeList.Clear();
}

void Run_FlushPending() {
    if (PendingObjectChangeList.count > 0) Run_ApplyObjectChanges();
    if (PendingDepthChangeList.count > 0) Run_ApplyDepthChanges();
    if (PendingActivationList.count > 0) {
        if (Run_Room) Run_Room->ApplyActivations();
        PendingActivationList.Clear();
    }
}

bool Run_MotionStep(bool hasPath) {
    if (Run_Room->m_world) return Physics_StepWorld(Run_Room, hasPath);
    uint64_t pass = EventPassStamp++;
    auto move = [pass](CInstance* inst) {
        if (AtRest(inst)) return;
        inst->ApplyFrictionGravity();
        if (inst->FollowPath() && inst->creationPass <= pass)
            PerformInstanceEvent(inst, inst, EVENT_OTHER, OTHER_END_OF_PATH);
        inst->SetPosition(inst->x + inst->hspeed, inst->y + inst->vspeed);
    };
    // With no path followed no event runs in the pass, so nothing in it changes the list or
    // wakes an instance: those the animation pass found moving are all there is to move.
    RoomSurvey::Set moving;
    if (!hasPath && Run_Survey.Moving(&Run_Room->m_active, &moving)) {
        for (size_t i = 0; i < moving.count; ++i) {
            if (i + kWalkAhead < moving.count) PrefetchMoving(moving.items[i + kWalkAhead]);
            move(moving.items[i]);
        }
        // Those moved to a zero since the survey: at rest, the zero speeds' sum still turns a
        // negative zero positive. It changes nothing else (a zero equals its sum, so nothing
        // is told of a move), and for one already moved above it gives what it gave there.
        for (size_t i = 0; i < Instance_Zeroed.size(); ++i) // by place: a move here would add to it
            if (CInstance* inst = Instance_Zeroed[i]; Unmoved(inst) && !std::isnan(inst->x) && !std::isnan(inst->y))
                inst->SetPosition(inst->x + inst->hspeed, inst->y + inst->vspeed);
        Instance_Zeroed.clear();
        return false;
    }
    Instance_Zeroed.clear();
    RoomWalk(&Run_Room->m_active, PrefetchMoving).ForEach(PrefetchMoving, move);
    return false;
}

void Run_Step() {
    uint64_t now = Common_TimeMicroseconds();
    Run_DeltaTime = now - Run_StepClock;
    Run_StepClock = now;

    ProcessQueuedLoad();
    Profiler_Begin(0xFF00FF00u, "IO&Vexo");
    IO_Update();
    Platform_FrameHook();
    Profiler_End();
    if (Options.freezeWhenInactive && !Window_IsActive()) return;
    if (!Run_Room) return;
    Profiler_Begin(0xFF0000FFu, "Update");

    AnimationSummary seen = AnimateInstances();

    Run_StepEvents(STEP_BEGIN);
    if (FlushAndCheck()) return;
    Network_ProcessAll();
    Steam_Update();
    if (FlushAndCheck()) return;
    if (seen.timeLineRunning) Run_TimeLines();
    if (FlushAndCheck()) return;
    Run_AlarmEvents();
    if (FlushAndCheck()) return;
    Run_KeyboardEvents();
    if (FlushAndCheck()) return;
    Run_JoystickEvents();
    if (FlushAndCheck()) return;
    Run_MouseEvents();
    if (FlushAndCheck()) return;
    Run_StepEvents(STEP_NORMAL);
    if (FlushAndCheck()) return;
    bool physicsStepped = Run_MotionStep(seen.pathFollowed);
    if (FlushAndCheck()) return;
    Run_OutsideEvents();
    if (FlushAndCheck()) return;
    Run_AsyncEvents();
    if (FlushAndCheck()) return;
    if (!physicsStepped) Run_CollisionEvents();
    if (FlushAndCheck()) return;
    Run_StepEvents(STEP_END);
    if (FlushAndCheck()) return;
    Particles_UpdateAll();

    Profiler_End();
    Profiler_Begin(0xFF00FFFFu, "Draw");
    Run_Room->RemoveMarkedInstances();
    if (RunGlobal.drawEnabled) {
        Run_DrawViews();
        Run_FlushPending();
    }
    Profiler_End();
    Profiler_Begin(0xFF008080u, "Scroll");
    Run_Room->ScrollBackgrounds();
    Run_FlushPending();
    ++RunGlobal.stepCounter;
    if (Runner_Switches.debugMode && DebugForm_UpdateStatusHook) DebugForm_UpdateStatusHook();
    Profiler_End();
}
