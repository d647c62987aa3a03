// Function_Action: the action built-ins of motion, paths, instances, sprites, sounds, rooms,
// alarms and time lines, messages and game flow and resource replacement, and the whole
// action family's registration.
#include "Files/Run/Function_Action.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Services.h"
#include "Files/Base/Common.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/IO/IO_Main.h"
#include "Files/Language/Code_Constant.h"
#include "Files/Language/Code_Services.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Motion/Motion_Move.h"
#include "Files/Motion/Motion_Plan.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Function_Game.h"
#include "Files/Run/Run_Draw.h"
#include "Files/Run/Run_Request.h"
#include "Files/Run/Run_Save.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Converts an argument's real part to an int through Code_RoundDouble. The string part is never
// read, so a string argument gives whatever its real field holds.
int32_t IndexArg(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// A value argument: plus the current value when the relative flag is set.
float RelativeValue(float current, const ScriptValue& v) {
    // The argument is narrowed to float, then added to the current value in double, then narrowed
    // again. This is the same arithmetic as Action_RelativeX/Y. Example: current 3, argument 2.5
    // gives 5.5 when the flag is set and 2.5 when it is not.
    return Action_RelativeFlag ? float(double(current) + double(float(v.real))) : float(v.real);
}

// Every action of this file needs the instance whose event runs.
bool Given(ScriptValue* result, CInstance* self, int32_t count, const ScriptValue* args, int32_t need) {
    // The argument check runs first and may fill the result even when self is null. The action
    // then does nothing in either case.
    return Code_ArgsGiven(result, count, args, need) && self;
}

// Handler for the registered names that take arguments but have no effect here. It returns 0
// whatever the argument count.
void F_ActionNothing(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) { Code_SetReal(result, 0); }

void F_ActionSetRelative(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Sets the global flag that RelativeValue and Action_RelativeX/Y read. It stays in force for
    // every later action until the next call.
    if (Code_ArgsGiven(result, count, args, 1)) Action_RelativeFlag = Code_ArgFlag(args[0]);
}

// ---- Motion -------------------------------------------------------------------------------

void F_ActionMove(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 2)) return;
    const char* dirs = Code_ArgText(args[0]);
    // The text must be exactly 9 characters, one per cell of a 3 by 3 grid. Indices 0 to 2 map to
    // 225, 270 and 315 degrees, 3 and 5 to 180 and 0, 6 to 8 to 135, 90 and 45. Index 4 is the
    // stop cell.
    if (!dirs || std::strlen(dirs) != 9) return Code_Error_ShowRuntime("Wrong argument to action_move().", false);
    // With no '1' anywhere nothing changes. This return must come before the draw loop below,
    // which otherwise would never find a cell.
    if (!std::strchr(dirs, '1')) return;
    static const float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    // Speed is set before a cell is chosen. If the stop cell wins, this speed, relative or not, is
    // overwritten with 0.
    self->SetSpeed(RelativeValue(self->speed, args[1]));
    // Redraws until it hits a '1' cell, so each marked cell is equally likely. Example:
    // "000010001" picks index 4 or 8 with chance 1/2 each.
    int32_t k = Random_NextInt(9);
    while (dirs[k] != '1') k = Random_NextInt(9);
    // The stop cell zeroes both direction and speed instead of pointing somewhere.
    if (k == 4) {
        self->SetDirection(0);
        self->SetSpeed(0);
    } else {
        self->SetDirection(kDirections[k]);
    }
}

// Relative mode hands direction and speed to AddMotion. Otherwise both are set outright, direction
// first.
void F_ActionSetMotion(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 2)) return;
    if (Action_RelativeFlag) return self->AddMotion(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]));
    self->SetDirection(Code_ArgFloat(args[0]));
    self->SetSpeed(Code_ArgFloat(args[1]));
}

void F_ActionSetHspeed(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // In relative mode the argument is added to the current horizontal speed, for example hspeed 4
    // with argument -1 gives 3.
    if (Given(result, self, count, args, 1)) self->SetHSpeed(RelativeValue(self->hspeed, args[0]));
}

void F_ActionSetVspeed(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Same as the horizontal case, applied to vspeed.
    if (Given(result, self, count, args, 1)) self->SetVSpeed(RelativeValue(self->vspeed, args[0]));
}

void F_ActionReverseXdir(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 0)) self->SetHSpeed(-self->hspeed);
}

void F_ActionReverseYdir(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 0)) self->SetVSpeed(-self->vspeed);
}

void F_ActionSetGravity(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 2)) return;
    // Direction and strength are each made relative to their own current value when the flag is
    // set.
    self->gravity_direction = RelativeValue(self->gravity_direction, args[0]);
    self->gravity = RelativeValue(self->gravity, args[1]);
}

void F_ActionSetFriction(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 1)) self->friction = RelativeValue(self->friction, args[0]);
}

void F_ActionMovePoint(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Only the target point follows the relative flag; the speed argument is always absolute.
    if (Given(result, self, count, args, 3))
        Command_MoveTowardsPoint(self, Action_RelativeX(self, args[0]), Action_RelativeY(self, args[1]),
                                 Code_ArgFloat(args[2]));
}

void F_ActionMoveTo(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // In relative mode the new position is the offset from the current x and y.
    if (Given(result, self, count, args, 2))
        self->SetPosition(Action_RelativeX(self, args[0]), Action_RelativeY(self, args[1]));
}

void F_ActionMoveStart(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Returns the instance to the xstart/ystart values it holds.
    if (Given(result, self, count, args, 0)) self->SetPosition(self->xstart, self->ystart);
}

void F_ActionMoveRandom(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // A current room is needed for the bounds; without one nothing moves.
    if (!Given(result, self, count, args, 2) || !Run_Room) return;
    const int32_t hsnap = IndexArg(args[0]), vsnap = IndexArg(args[1]);
    // With no usable sprite or mask, x is drawn from the whole room width and y from the whole
    // height.
    double xlow = 0, xhigh = Run_Room->m_width, ylow = 0, yhigh = Run_Room->m_height;
    // The mask sprite wins over the drawn sprite when it is set (0 or above).
    const int32_t shape = self->mask_index >= 0 ? self->mask_index : self->sprite_index;
    if (Sprite_Exists(shape)) {
        // The range is narrowed so the bounding box stays inside the room. Example: x 100,
        // bbox_left 90, bbox_right 120, width 640 gives the range 10 to 620. Then x-10 is at least
        // 0 and x+20 is below 640.
        self->ComputeBoundingBox();
        xlow = std::nearbyint(double(self->x) - self->bbox_left);
        xhigh = std::nearbyint(Run_Room->m_width + double(self->x) - self->bbox_right);
        ylow = std::nearbyint(double(self->y) - self->bbox_top);
        yhigh = std::nearbyint(Run_Room->m_height + double(self->y) - self->bbox_bottom);
    }
    // A range with no width (the box as wide as the room, or wider) keeps its low end.
    auto draw = [](double low, double high, int32_t snap) {
        const double span = high - low;
        // Random_NextInt(n) yields 0 to n-1, as its use as an index into the 9-entry table above
        // shows. A span under 1, or too large for int32, adds nothing and keeps the low end.
        double v = low + (span >= 1 && span < 2147483647.0 ? Random_NextInt(int32_t(span)) : 0);
        // A positive snap floors the value to a multiple, for example snap 32 turns 75 into 64. A
        // snap of 0 or less leaves it unchanged.
        if (snap > 0) v = snap * std::floor(v / snap);
        return float(v);
    };
    // Up to 99 candidate positions are tried, each with a fresh x and y. If none is free, the
    // instance stays where it was.
    for (int32_t i = 0; i < 99; ++i) {
        const float x = draw(xlow, xhigh, hsnap), y = draw(ylow, yhigh, vsnap);
        if (Collision_PlaceFree(self, x, y)) return self->SetPosition(x, y);
    }
}

void F_ActionSnap(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // The grid cell width and height are passed through as floats, with no relative handling.
    if (Given(result, self, count, args, 2)) Command_MoveSnap(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]));
}

void F_ActionWrap(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 1)) return;
    // 0 wraps horizontally, 1 vertically and 2 both; any other value wraps neither way.
    const int32_t d = IndexArg(args[0]);
    Command_WrapBySprite(self, d == 0 || d == 2, d == 1 || d == 2);
}

void F_ActionMoveContact(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Direction, maximum distance and the flag are passed through unchanged, with no relative
    // handling.
    if (Given(result, self, count, args, 3))
        Motion_MoveContact(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_ArgFlag(args[2]));
}

void F_ActionBounce(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // The first flag goes through Code_ArgFlag, but the second is true only when the real is
    // exactly 1.
    if (Given(result, self, count, args, 2)) Motion_MoveBounce(self, Code_ArgFlag(args[0]), args[1].real == 1);
}

// ---- Paths and motion planning --------------------------------------------------------------

void F_ActionPath(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 4))
        self->StartPath(IndexArg(args[0]), Code_ArgFloat(args[1]), 1, 0, args[3].real < 0.5, IndexArg(args[2]));
}

void F_ActionPathEnd(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Path index -1 with zero speed, used here to end the current path.
    if (Given(result, self, count, args, 0)) self->StartPath(-1, 0, 1, 0, false, 0);
}

void F_ActionPathPosition(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Position and speed are read from Extras, so relative mode adds to the stored path values.
    if (Given(result, self, count, args, 1))
        self->SetPathPosition(RelativeValue(self->Extras().path_position, args[0]));
}

void F_ActionPathSpeed(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 1)) self->SetPathSpeed(RelativeValue(self->Extras().path_speed, args[0]));
}

void F_ActionLinearStep(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 4))
        MotionPlan_LinearStep(self, Action_RelativeX(self, args[0]), Action_RelativeY(self, args[1]),
                              Code_ArgFloat(args[2]), -3, Code_ArgFlag(args[3]));
}

void F_ActionPotentialStep(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 4))
        MotionPlan_PotentialStep(self, Action_RelativeX(self, args[0]), Action_RelativeY(self, args[1]),
                                 Code_ArgFloat(args[2]), -3, Code_ArgFlag(args[3]));
}

// ---- Instances ------------------------------------------------------------------------------

void F_ActionKillObject(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // Destroys the instance whose event is running.
    if (Given(result, self, count, args, 0)) Command_DestroyInstance(self);
}

// The new instance before its Create event, so that its motion can be set first; null after
// the error when the object does not exist.
CInstance* CreateInstance(CInstance* self, int32_t object, const ScriptValue& x, const ScriptValue& y) {
    // A missing object shows a non-fatal error and yields null, so callers skip the event.
    if (!Object_Exists(object)) {
        Code_Error_ShowRuntime(Command_ErrorText("Creating instance for non-existing object: ", object), false);
        return nullptr;
    }
    // Without a current room it also yields null, with no error. Coordinates follow the relative
    // flag measured from self.
    return Run_Room ? Run_Room->AddInstance(Action_RelativeX(self, x), Action_RelativeY(self, y), object) : nullptr;
}

void F_ActionCreateObject(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 3)) return;
    // The object index is truncated through Code_TruncToInt rather than passed to IndexArg. The
    // Create event (type 0, sub 0) runs with the new instance as both self and other.
    if (CInstance* made = CreateInstance(self, Code_TruncToInt(args[0].real), args[1], args[2]))
        PerformInstanceEvent(made, made, 0, 0);
}

void F_ActionCreateObjectMotion(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 5)) return;
    CInstance* made = CreateInstance(self, Code_TruncToInt(args[0].real), args[1], args[2]);
    if (!made) return;
    // Speed and direction are set before the Create event runs, so code in that event sees them
    // and can override them.
    made->SetSpeed(Code_ArgFloat(args[3]));
    made->SetDirection(Code_ArgFloat(args[4]));
    PerformInstanceEvent(made, made, 0, 0);
}

void F_ActionCreateObjectRandom(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 6)) return;
    // Each of the four object arguments is truncated. Any one that exists is enough to go on.
    int32_t objects[4];
    bool any = false;
    for (int32_t i = 0; i < 4; ++i) {
        objects[i] = Code_TruncToInt(args[i].real);
        any = any || Object_Exists(objects[i]);
    }
    // With no existing object the loop below could never end, so the action stops here.
    if (!any) return;
    // Redraws until an existing object is hit, so a repeated index weighs more. Example: objects
    // {3, 3, missing, 5} picks 3 with chance 2/3.
    int32_t k = Random_NextInt(4);
    while (!Object_Exists(objects[k])) k = Random_NextInt(4);
    if (CInstance* made = CreateInstance(self, objects[k], args[4], args[5])) PerformInstanceEvent(made, made, 0, 0);
}

void F_ActionChangeObject(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 2))
        Command_ChangeInstance(self, Code_TruncToInt(args[0].real), Code_ArgFloat(args[1]) >= 0.5f);
}

void F_ActionKillPosition(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    // The position follows the relative flag measured from self.
    if (Given(result, self, count, args, 2))
        Instance_PositionDestroy(Action_RelativeX(self, args[0]), Action_RelativeY(self, args[1]));
}

// ---- Sprites ----------------------------------------------------------------------------------

void F_ActionSetSprite(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 2)) return;
    // The sprite always changes. The scale applies to both axes only when it is above 0, so 0 or a
    // negative keeps the current scales.
    Command_SetSprite(self, IndexArg(args[0]));
    if (args[1].real > 0) {
        self->SetImageXScale(Code_ArgFloat(args[1]));
        self->SetImageYScale(Code_ArgFloat(args[1]));
    }
}

void F_ActionSpriteSet(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 3)) return;
    Command_SetSprite(self, IndexArg(args[0]));
    // A negative image index keeps the current frame, but image_speed is always written.
    if (args[1].real >= 0) self->SetImageIndex(Code_ArgFloat(args[1]));
    self->image_speed = Code_ArgFloat(args[2]);
}

void F_ActionSpriteTransform(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 4)) return;
    self->SetImageXScale(Code_ArgFloat(args[0]));
    self->SetImageYScale(Code_ArgFloat(args[1]));
    self->SetImageAngle(Code_ArgFloat(args[2]));
    // Mirroring runs after the new scales are set, so it negates them. Example: xscale 2 with
    // mirror 1 ends at -2, and mirror 3 flips both axes. Other values flip neither.
    const double mirror = args[3].real;
    if (mirror == 1 || mirror == 3) self->SetImageXScale(-self->image_xscale);
    if (mirror == 2 || mirror == 3) self->SetImageYScale(-self->image_yscale);
}

void F_ActionSpriteColour(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 2)) return;
    // The colour is rounded to an int and stored as its unsigned bit pattern.
    self->image_blend = uint32_t(IndexArg(args[0]));
    self->image_alpha = Code_ArgFloat(args[1]);
}

// ---- Sounds -----------------------------------------------------------------------------------

void F_ActionSound(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Sound actions never use self, so they run even without an instance.
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const int32_t sound = IndexArg(args[0]);
    // The audio engine path plays type 0 as a sound and type 1 as music, with the loop flag as 1
    // or 0. Any other type does nothing and shows no error.
    if (Options.newAudioEngine) {
        const int32_t type = Audio_GetType(sound);
        if (type == 0) Audio_PlaySound(sound, 1, Code_ArgFlag(args[1]) ? 1 : 0);
        else if (type == 1) Audio_PlayMusic(sound, Code_ArgFlag(args[1]));
        return;
    }
    // The sound-file path needs an existing CSound. It plays by its file name and sound id.
    CSound* s = Sound_Get(sound);
    if (!s) return Code_Error_ShowRuntime("Trying to play non-existing sound.", false);
    Sound_PlayFile(s->fileName, s->GetSoundId(), Code_ArgFlag(args[1]));
}

void F_ActionEndSound(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t sound = IndexArg(args[0]);
    if (Options.newAudioEngine) {
        const int32_t type = Audio_GetType(sound);
        if (type == 0) Audio_StopSound(sound);
        else if (type == 1) Audio_StopMusic();
        return;
    }
    CSound* s = Sound_Get(sound);
    if (!s) return Code_Error_ShowRuntime("Trying to stop non-existing sound.", false);
    Sound_StopFile(s->fileName, s->GetSoundId());
}

void F_ActionIfSound(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t sound = IndexArg(args[0]);
    bool playing = false;
    // A missing sound, in either path, simply reads as not playing.
    if (Options.newAudioEngine) playing = Audio_IsPlaying(sound);
    else if (CSound* s = Sound_Get(sound)) playing = Sound_IsPlayingFile(s->fileName, s->GetSoundId());
    Code_SetReal(result, playing ? 1 : 0);
}

// ---- Rooms ------------------------------------------------------------------------------------

void F_ActionAnotherRoom(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Only the room index is used; the second argument is accepted but never read.
    if (Code_ArgsGiven(result, count, args, 2)) Run_RequestRoom(IndexArg(args[0]));
}

void F_ActionCurrentRoom(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The single argument of this and the next two room actions is accepted but never read.
    if (Code_ArgsGiven(result, count, args, 1)) Run_RequestRoomRestart();
}

void F_ActionPreviousRoom(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Run_RequestPreviousRoom();
}

void F_ActionNextRoom(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Run_RequestNextRoom();
}

void F_ActionIfPreviousRoom(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Result 1 unless the running room is the first room, 0 otherwise.
    if (Code_ArgsGiven(result, count, args, 0)) Code_SetReal(result, Run_RoomIndex != Room_First() ? 1 : 0);
}

void F_ActionIfNextRoom(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Result 1 unless the running room is the last room.
    if (Code_ArgsGiven(result, count, args, 0)) Code_SetReal(result, Run_RoomIndex != Room_Last() ? 1 : 0);
}

// ---- Alarms and time lines --------------------------------------------------------------------

void F_ActionSetAlarm(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 2)) return;
    const int32_t alarm = IndexArg(args[1]);
    int32_t steps = IndexArg(args[0]);
    // The alarm index is the second argument and the step count is the first.
    const int32_t current = self->GetAlarm(alarm);
    // Relative mode adds only to an alarm that holds 0 or more; a negative one takes the steps as
    // given. Example: current 10 and 5 steps gives 15, current -1 gives 5. The sum is formed in 64
    // bits before narrowing.
    if (Action_RelativeFlag && current >= 0) steps = int32_t(int64_t(steps) + current);
    self->SetAlarm(alarm, steps);
}

void F_ActionSleep(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // When the flag is set, the views are drawn and the frame ended before the wait. A new frame
    // is begun at once so drawing after the wait has a frame open.
    if (Code_ArgFlag(args[1])) {
        Run_DrawViews();
        Graphics_EndFrame(true);
        Graphics_BeginFrame();
    }
    // A negative or non-number wait is none.
    const double us = std::nearbyint(args[0].real * 1000.0);
    // Waits above 1e15 microseconds are capped so the conversion to uint64_t stays in range.
    if (us > 0) Common_WaitMicroseconds(us < 1e15 ? uint64_t(us) : uint64_t(1e15));
}

void F_ActionSetTimeline(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 2)) return;
    // Both index and position are rounded. Running is set to 1 while the loop setting is left as
    // it was.
    self->SetExtra(&InstanceExtras::timeline_index, IndexArg(args[0]));
    self->SetExtra(&InstanceExtras::timeline_position, float(IndexArg(args[1])));
    self->SetExtra(&InstanceExtras::timeline_running, uint8_t(1));
}

void F_ActionSetTimelinePosition(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 1)) return;
    // The position is rounded before relative mode adds it to the stored timeline position.
    const float position = float(IndexArg(args[0]));
    self->SetExtra(&InstanceExtras::timeline_position,
                   Action_RelativeFlag ? self->Extras().timeline_position + position : position);
}

void F_ActionSetTimelineSpeed(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 1))
        self->SetExtra(&InstanceExtras::timeline_speed, RelativeValue(self->Extras().timeline_speed, args[0]));
}

void F_ActionTimelineSet(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 4)) return;
    self->SetExtra(&InstanceExtras::timeline_index, IndexArg(args[0]));
    self->SetExtra(&InstanceExtras::timeline_position, float(IndexArg(args[1])));
    // The time line runs when the third argument rounds to 0. It loops only when the fourth
    // argument rounds to exactly 1.
    self->SetExtra(&InstanceExtras::timeline_running, uint8_t(IndexArg(args[2]) == 0 ? 1 : 0));
    self->SetExtra(&InstanceExtras::timeline_loop, uint8_t(IndexArg(args[3]) == 1 ? 1 : 0));
}

void F_ActionTimelineStart(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 0)) self->SetExtra(&InstanceExtras::timeline_running, uint8_t(1));
}

void F_ActionTimelinePause(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (Given(result, self, count, args, 0)) self->SetExtra(&InstanceExtras::timeline_running, uint8_t(0));
}

void F_ActionTimelineStop(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Given(result, self, count, args, 0)) return;
    // Stop also rewinds to position 0, whereas pause keeps the position.
    self->SetExtra(&InstanceExtras::timeline_position, 0.0f);
    self->SetExtra(&InstanceExtras::timeline_running, uint8_t(0));
}

// ---- Messages and game flow -------------------------------------------------------------------

void F_ActionMessage(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // The result is 1 whatever the argument holds.
    Code_SetReal(result, 1);
    if (Code_ArgIsString(args[0])) {
        // The text is copied because Common_HashToNewline edits it in place. The copy is freed
        // after the box closes, and a null string shows as empty.
        char* text = MM_STRDUP(args[0].str ? args[0].str : "");
        Common_HashToNewline(text);
        Code_ShowMessageBox(text);
        MemoryManager_Free(text);
    } else {
        char text[64];
        // Numbers are shown in %e form, for example 3 becomes "3.000000e+00".
        std::snprintf(text, sizeof text, "%e", args[0].real);
        Code_ShowMessageBox(text);
    }
    // IO_Clear runs after each message box, as it does after the info and video actions.
    IO_Clear();
}

void F_ActionShowInfo(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) IO_Clear();
}

void F_ActionShowVideo(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    const char* file = Code_ArgText(args[0]);
    // A null name is passed as "". The second argument is never read, and the third counts as true
    // only when above 0.
    if (!Platform_PlayVideo(file ? file : "", IndexArg(args[2]) > 0))
        Code_Error_ShowRuntime("Video file not found (or name too long).", false);
    IO_Clear();
}

void F_ActionEndGame(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) Run_RequestEnd();
}

void F_ActionRestartGame(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0)) Run_RequestRestart();
}

void F_ActionSaveGame(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    // A non-string argument is ignored without an error; the same holds for loading.
    if (const char* file = Code_ArgText(args[0])) GameSave_ToFile(file);
}

void F_ActionLoadGame(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (const char* file = Code_ArgText(args[0])) GameLoad_FromFile(file);
}

// ---- Replacing resources from files -----------------------------------------------------------

// The file of a replacement: null, after the error, when it does not exist.
const char* ReplacementFile(const ScriptValue& v) {
    const char* file = Code_ArgText(v);
    // The file may exist either in the save area or in the bundle. A non-string argument counts as
    // missing.
    if (!file || !(LoadSave_SaveFileExists(file) || LoadSave_BundleFileExists(file))) {
        Code_Error_ShowRuntime("File does not exist.", false);
        return nullptr;
    }
    return file;
}

void F_ActionReplaceSprite(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 3)) return;
    const int32_t index = IndexArg(args[0]);
    // The sprite must exist before the file is checked. The replacement keeps its precise,
    // transparent, smooth and preload settings and its origin, with the third argument rounded.
    const CSprite* s = Sprite_Data(index);
    if (!s) return Code_Error_ShowRuntime("Trying to replace non-existing resource.", false);
    const char* file = ReplacementFile(args[1]);
    if (file)
        Sprite_Replace(index, file, IndexArg(args[2]), s->precise, s->transparent, s->smooth, s->preload, s->xorigin,
                       s->yorigin);
}

void F_ActionReplaceSound(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const int32_t index = IndexArg(args[0]);
    // Sound_Get is called only after Sound_Exists confirms the index. The new file keeps the old
    // kind and preload.
    const CSound* s = Sound_Exists(index) ? Sound_Get(index) : nullptr;
    if (!s) return Code_Error_ShowRuntime("Trying to replace non-existing resource.", false);
    if (const char* file = ReplacementFile(args[1])) Sound_Replace(index, file, s->kind, s->preload);
}

void F_ActionReplaceBackground(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const int32_t index = IndexArg(args[0]);
    const CBackground* b = Background_Data(index);
    if (!b) return Code_Error_ShowRuntime("Trying to replace non-existing resource.", false);
    // Transparency, smoothing and preload carry over from the background being replaced.
    if (const char* file = ReplacementFile(args[1]))
        Background_Replace(index, file, b->GetTransparent(), b->GetSmooth(), b->GetPreload());
}

} // namespace

float Action_RelativeX(const CInstance* self, const ScriptValue& v) {
    // With a null self the value is absolute even when the flag is set. Example: x 100, argument
    // -20.5, flag set gives 79.5.
    return Action_RelativeFlag && self ? float(double(self->x) + double(float(v.real))) : float(v.real);
}

float Action_RelativeY(const CInstance* self, const ScriptValue& v) {
    return Action_RelativeFlag && self ? float(double(self->y) + double(float(v.real))) : float(v.real);
}

void Action_RegisterFunctions() {
    // Particle state is reset each time the action family is registered.
    Action_ResetParticleState();
    // Several names map to one handler, such as the colour and color spellings. For every handler
    // defined in this file, the third field equals the count it passes to its own argument check.
    static const BuiltinRegistration table[] = {
        {"action_path_old", F_ActionNothing, 3},
        {"action_set_sprite", F_ActionSetSprite, 2},
        {"action_draw_font", F_ActionNothing, 1},
        {"action_draw_font_old", F_ActionNothing, 6},
        {"action_fill_color", F_ActionNothing, 1},
        {"action_fill_colour", F_ActionNothing, 1},
        {"action_line_color", F_ActionNothing, 1},
        {"action_line_colour", F_ActionNothing, 1},
        {"action_highscore", F_ActionNothing, 0},
        {"action_set_relative", F_ActionSetRelative, 1},
        {"action_move", F_ActionMove, 2},
        {"action_set_motion", F_ActionSetMotion, 2},
        {"action_set_hspeed", F_ActionSetHspeed, 1},
        {"action_set_vspeed", F_ActionSetVspeed, 1},
        {"action_set_gravity", F_ActionSetGravity, 2},
        {"action_set_friction", F_ActionSetFriction, 1},
        {"action_move_point", F_ActionMovePoint, 3},
        {"action_move_to", F_ActionMoveTo, 2},
        {"action_move_start", F_ActionMoveStart, 0},
        {"action_move_random", F_ActionMoveRandom, 2},
        {"action_snap", F_ActionSnap, 2},
        {"action_wrap", F_ActionWrap, 1},
        {"action_reverse_xdir", F_ActionReverseXdir, 0},
        {"action_reverse_ydir", F_ActionReverseYdir, 0},
        {"action_move_contact", F_ActionMoveContact, 3},
        {"action_bounce", F_ActionBounce, 2},
        {"action_path", F_ActionPath, 4},
        {"action_path_end", F_ActionPathEnd, 0},
        {"action_path_position", F_ActionPathPosition, 1},
        {"action_path_speed", F_ActionPathSpeed, 1},
        {"action_linear_step", F_ActionLinearStep, 4},
        {"action_potential_step", F_ActionPotentialStep, 4},
        {"action_kill_object", F_ActionKillObject, 0},
        {"action_create_object", F_ActionCreateObject, 3},
        {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
        {"action_create_object_random", F_ActionCreateObjectRandom, 6},
        {"action_change_object", F_ActionChangeObject, 2},
        {"action_kill_position", F_ActionKillPosition, 2},
        {"action_sprite_set", F_ActionSpriteSet, 3},
        {"action_sprite_transform", F_ActionSpriteTransform, 4},
        {"action_sprite_color", F_ActionSpriteColour, 2},
        {"action_sprite_colour", F_ActionSpriteColour, 2},
        {"action_sound", F_ActionSound, 2},
        {"action_end_sound", F_ActionEndSound, 1},
        {"action_if_sound", F_ActionIfSound, 1},
        {"action_another_room", F_ActionAnotherRoom, 2},
        {"action_current_room", F_ActionCurrentRoom, 1},
        {"action_previous_room", F_ActionPreviousRoom, 1},
        {"action_next_room", F_ActionNextRoom, 1},
        {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
        {"action_if_next_room", F_ActionIfNextRoom, 0},
        {"action_set_alarm", F_ActionSetAlarm, 2},
        {"action_sleep", F_ActionSleep, 2},
        {"action_set_timeline", F_ActionSetTimeline, 2},
        {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
        {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
        {"action_timeline_set", F_ActionTimelineSet, 4},
        {"action_timeline_start", F_ActionTimelineStart, 0},
        {"action_timeline_pause", F_ActionTimelinePause, 0},
        {"action_timeline_stop", F_ActionTimelineStop, 0},
        {"action_message", F_ActionMessage, 1},
        {"action_show_info", F_ActionShowInfo, 0},
        {"action_show_video", F_ActionShowVideo, 3},
        {"action_end_game", F_ActionEndGame, 0},
        {"action_restart_game", F_ActionRestartGame, 0},
        {"action_save_game", F_ActionSaveGame, 1},
        {"action_load_game", F_ActionLoadGame, 1},
        {"action_replace_sprite", F_ActionReplaceSprite, 3},
        {"action_replace_sound", F_ActionReplaceSound, 2},
        {"action_replace_background", F_ActionReplaceBackground, 2},
        {"action_if_empty", F_ActionIfEmpty, 3},
        {"action_if_collision", F_ActionIfCollision, 3},
        {"action_if", F_ActionIf, 1},
        {"action_if_number", F_ActionIfNumber, 3},
        {"action_if_object", F_ActionIfObject, 3},
        {"action_if_question", F_ActionIfQuestion, 1},
        {"action_if_dice", F_ActionIfDice, 1},
        {"action_if_mouse", F_ActionIfMouse, 1},
        {"action_if_aligned", F_ActionIfAligned, 2},
        {"action_execute_script", F_ActionExecuteScript, 6},
        {"action_inherited", F_ActionInherited, 0},
        {"action_if_variable", F_ActionIfVariable, 3},
        {"action_draw_variable", F_ActionDrawVariable, 3},
        {"action_set_score", F_ActionSetScore, 1},
        {"action_if_score", F_ActionIfScore, 2},
        {"action_draw_score", F_ActionDrawScore, 3},
        {"action_highscore_show", F_ActionHighscoreShow, 11},
        {"action_highscore_clear", F_ActionHighscoreClear, 0},
        {"action_set_life", F_ActionSetLife, 1},
        {"action_if_life", F_ActionIfLife, 2},
        {"action_draw_life", F_ActionDrawLife, 3},
        {"action_draw_life_images", F_ActionDrawLifeImages, 3},
        {"action_set_health", F_ActionSetHealth, 1},
        {"action_if_health", F_ActionIfHealth, 2},
        {"action_draw_health", F_ActionDrawHealth, 6},
        {"action_set_caption", F_ActionSetCaption, 6},
        {"action_partsyst_create", F_ActionPartSystemCreate, 1},
        {"action_partsyst_destroy", F_ActionPartSystemDestroy, 0},
        {"action_partsyst_clear", F_ActionPartSystemClear, 0},
        {"action_parttype_create_old", F_ActionPartTypeCreateOld, 6},
        {"action_parttype_create", F_ActionPartTypeCreate, 6},
        {"action_parttype_color", F_ActionPartTypeColour, 6},
        {"action_parttype_colour", F_ActionPartTypeColour, 6},
        {"action_parttype_life", F_ActionPartTypeLife, 3},
        {"action_parttype_speed", F_ActionPartTypeSpeed, 6},
        {"action_parttype_gravity", F_ActionPartTypeGravity, 3},
        {"action_parttype_secondary", F_ActionPartTypeSecondary, 5},
        {"action_partemit_create", F_ActionPartEmitCreate, 6},
        {"action_partemit_destroy", F_ActionPartEmitDestroy, 1},
        {"action_partemit_burst", F_ActionPartEmitBurst, 3},
        {"action_partemit_stream", F_ActionPartEmitStream, 3},
        {"action_cd_play", F_ActionCdPlay, 2},
        {"action_cd_stop", F_ActionCdStop, 0},
        {"action_cd_pause", F_ActionCdPause, 0},
        {"action_cd_resume", F_ActionCdResume, 0},
        {"action_cd_present", F_ActionCdPresent, 0},
        {"action_cd_playing", F_ActionCdPlaying, 0},
        {"action_set_cursor", F_ActionSetCursor, 2},
        {"action_webpage", F_ActionWebpage, 1},
        {"action_draw_sprite", F_ActionDrawSprite, 4},
        {"action_draw_background", F_ActionDrawBackground, 4},
        {"action_draw_text", F_ActionDrawText, 3},
        {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
        {"action_draw_rectangle", F_ActionDrawRectangle, 5},
        {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
        {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
        {"action_draw_ellipse", F_ActionDrawEllipse, 5},
        {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
        {"action_draw_line", F_ActionDrawLine, 4},
        {"action_draw_arrow", F_ActionDrawArrow, 5},
        {"action_color", F_ActionColour, 1},
        {"action_colour", F_ActionColour, 1},
        {"action_font", F_ActionFont, 2},
        {"action_fullscreen", F_ActionFullscreen, 1},
        {"action_snapshot", F_ActionSnapshot, 1},
        {"action_effect", F_ActionEffect, 6},
    };
    // Adding or removing a row fails compilation until this count is updated.
    static_assert(sizeof table / sizeof table[0] == 136);
    Code_Function_AddAll(table);
}
