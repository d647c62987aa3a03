// Function_Game: the instance, room and game built-ins and the family's registration.
#include "Files/Run/Function_Game.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Motion/Motion_Move.h"
#include "Files/Motion/Motion_Services.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Request.h"
#include "Files/Run/Run_Save.h"

#include <cmath>

namespace {

// game_save and game_load: exactly one text argument; game_save_buffer and game_load_buffer:
// exactly one real. The result is -1 either way.
bool TextArgument(ScriptValue* result, int32_t argc, const ScriptValue* args) {
    // The -1 is written before the check, so a rejected call and an accepted one return the same
    // value; the save or load outcome is never passed back to the script.
    Code_SetReal(result, -1);
    // The string must be present as well as typed as one; a string-typed value with no text is
    // rejected the same as a wrong count.
    return argc == 1 && args && Value_Kind(&args[0]) == VALUE_STRING && args[0].str;
}
bool RealArgument(ScriptValue* result, int32_t argc, const ScriptValue* args) {
    // Only the value's kind is checked here; a fractional real passes and is rounded later by the
    // caller.
    Code_SetReal(result, -1);
    return argc == 1 && args && Value_Kind(&args[0]) == VALUE_REAL;
}

} // namespace

void F_InstanceExists(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    // The id is truncated, not rounded, so 100003.9 asks about 100003. The answer is written only
    // when Code_ArgsGiven accepts the call, as 1 or 0.
    if (Code_ArgsGiven(result, argc, args, 1)) result->real = Instance_Exists(self, other, Code_TruncToInt(args[0].real)) ? 1 : 0;
}

void F_InstanceCreate(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Nothing is read from args until the count has been accepted.
    if (!Code_ArgsGiven(result, argc, args, 3)) return;
    // Set before the type loop, so a string argument returns -1 after the runtime error instead of
    // leaving an older value.
    result->real = -1;
    // Any one string among the three arguments stops the call, and no instance is created.
    for (int32_t i = 0; i < 3; ++i)
        if (Value_Kind(&args[i]) == VALUE_STRING) {
            Code_Error_ShowRuntime("instance_create( ) error: Illegal type", false);
            return;
        }
    // The position goes through Code_ArgFloat while the object index is truncated, so 3.9 creates
    // object 3.
    result->real = Instance_Create(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_TruncToInt(args[2].real));
}

void F_InstanceCopy(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // Without a calling instance there is nothing to copy, and the result keeps what
    // Code_ArgsGiven left.
    if (!Code_ArgsGiven(result, argc, args, 1) || !self) return;
    // The flag is compared in single precision.
    CInstance* copy = Command_CopyInstance(self, Code_ArgFloat(args[0]) >= 0.5f);
    // A failed copy gives -1; otherwise the script gets the new instance's id, not its object
    // index.
    result->real = copy ? copy->id : -1;
}

void F_InstanceChange(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // The target object index is truncated, and the second argument reaches the command as a flag.
    if (Code_ArgsGiven(result, argc, args, 2)) Command_ChangeInstance(self, Code_TruncToInt(args[0].real), Code_ArgFlag(args[1]));
}

void F_InstanceDestroy(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // The calling instance destroys itself; the call takes no arguments.
    if (Code_ArgsGiven(result, argc, args, 0)) Command_DestroyInstance(self);
}

void F_InstanceSprite(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // The sprite index is truncated before it reaches Command_SetSprite.
    if (Code_ArgsGiven(result, argc, args, 1)) Command_SetSprite(self, Code_TruncToInt(args[0].real));
}

void F_PositionDestroy(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The point is passed as floats, with no rounding to whole pixels.
    if (Code_ArgsGiven(result, argc, args, 2)) Instance_PositionDestroy(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]));
}

void F_PositionChange(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Point as floats, object index truncated, and the last argument as a flag, in that order.
    if (Code_ArgsGiven(result, argc, args, 4))
        Instance_PositionChange(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_TruncToInt(args[2].real),
                                Code_ArgFlag(args[3]));
}

void F_InstanceDeactivateAll(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // The calling instance is passed along with the flag, so the command can tell the caller apart
    // from the rest.
    if (Code_ArgsGiven(result, argc, args, 1)) Instance_DeactivateAll(self, Code_ArgFlag(args[0]));
}

void F_InstanceDeactivateObject(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                                ScriptValue* args) {
    // This rounds where instance_exists truncates, so 2.6 names object 3 here but 2 there.
    if (Code_ArgsGiven(result, argc, args, 1)) Instance_DeactivateObject(self, other, Code_RoundDouble(args[0].real));
}

void F_InstanceDeactivateRegion(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // Four float edges, then two flags; the caller goes in first as in the other deactivate calls.
    if (Code_ArgsGiven(result, argc, args, 6))
        Instance_DeactivateRegion(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_ArgFloat(args[2]),
                                  Code_ArgFloat(args[3]), Code_ArgFlag(args[4]), Code_ArgFlag(args[5]));
}

void F_InstanceActivateAll(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // No caller is passed: activation of all covers every instance alike.
    if (Code_ArgsGiven(result, argc, args, 0)) Instance_ActivateAll();
}

void F_InstanceActivateObject(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                              ScriptValue* args) {
    // The argument is rounded, matching the deactivate form.
    if (Code_ArgsGiven(result, argc, args, 1)) Instance_ActivateObject(self, other, Code_RoundDouble(args[0].real));
}

void F_InstanceActivateRegion(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Unlike the deactivate form, five arguments and no calling instance.
    if (Code_ArgsGiven(result, argc, args, 5))
        Instance_ActivateRegion(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_ArgFloat(args[2]),
                                Code_ArgFloat(args[3]), Code_ArgFlag(args[4]));
}

void F_RoomGoto(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The room index is rounded and handed to Run_RequestRoom; the room is not switched inside
    // this call.
    if (Code_ArgsGiven(result, argc, args, 1)) Run_RequestRoom(Code_RoundDouble(args[0].real));
}

void F_RoomGotoPrevious(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Like room_goto_next and room_restart, it only makes a request and returns nothing.
    if (Code_ArgsGiven(result, argc, args, 0)) Run_RequestPreviousRoom();
}

void F_RoomGotoNext(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 0)) Run_RequestNextRoom();
}

void F_RoomPrevious(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 1)) return;
    // Rounded, so 1.5 and 2.4 may name different rooms depending on Code_RoundDouble's rounding of
    // halves.
    int32_t room = Code_RoundDouble(args[0].real);
    // An unknown room and the first room both give -1; any other gives Room_Previous of it.
    result->real = Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1;
}

void F_RoomNext(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 1)) return;
    int32_t room = Code_RoundDouble(args[0].real);
    // The mirror of room_previous: the last room, like an unknown one, has no next and gives -1.
    result->real = Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1;
}

void F_RoomRestart(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 0)) Run_RequestRoomRestart();
}

void F_GameEnd(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Ending, like restarting, goes through a Run_Request call.
    if (Code_ArgsGiven(result, argc, args, 0)) Run_RequestEnd();
}

void F_GameRestart(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 0)) Run_RequestRestart();
}

void F_GameLoad(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The file is read only when the text check passes; the result stays -1 even on success.
    if (TextArgument(result, argc, args)) GameLoad_FromFile(args[0].str);
}

void F_GameSave(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The same check as game_load, so a non-string path writes nothing.
    if (TextArgument(result, argc, args)) GameSave_ToFile(args[0].str);
}

void F_GameSaveBuffer(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The buffer index is rounded before the save.
    if (RealArgument(result, argc, args)) GameSave_ToBuffer(Code_RoundDouble(args[0].real));
}

void F_GameLoadBuffer(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The load from a buffer is queued through QueueGameLoad, where game_load calls
    // GameLoad_FromFile at once.
    if (RealArgument(result, argc, args)) QueueGameLoad(Code_RoundDouble(args[0].real));
}

void F_TransitionDefine(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 2)) return;
    // A non-string second argument does not fail the call; it is replaced by a zero-length name.
    const char* name = Value_Kind(&args[1]) == VALUE_STRING && args[1].str ? args[1].str : "";
    // The index is rounded; the result is 1 only when Transition_Define reports true.
    result->real = Transition_Define(Code_RoundDouble(args[0].real), name) ? 1 : 0;
}

void F_TransitionExists(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The index is rounded before the lookup, and the answer is 1 or 0.
    if (Code_ArgsGiven(result, argc, args, 1)) result->real = TransFunctionExists(Code_RoundDouble(args[0].real)) ? 1 : 0;
}

void F_Sleep(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 1)) return;
    // A negative or non-number wait is none; the wait itself stops at 3 seconds.
    double us = std::nearbyint(args[0].real * 1000.0);
    // The argument is in milliseconds: 2.4 becomes 2400 microseconds, and 0.0004 rounds to 0 and
    // waits not at all. The negated test is needed because NaN fails every comparison.
    if (!(us > 0)) return;
    // The cap is applied before the cast, so 5000 ms (5,000,000 µs) waits 3,000,000 µs and an
    // infinite value never reaches the integer conversion.
    Common_WaitMicroseconds(us > 3000000.0 ? 3000000u : uint64_t(us));
}

void Motion_RegisterFunctions() {
    // The static table is built once. Each entry pairs a script name with its handler and argument
    // count, and one handler can serve two names, as move_bounce and move_bounce_solid both use
    // F_MoveBounce.
    static const BuiltinRegistration entries[] = {
        {"move_random", F_MoveRandom, 2},
        {"place_free", F_PlaceFree, 2},
        {"place_empty", F_PlaceEmpty, 2},
        {"place_meeting", F_PlaceMeeting, 3},
        {"place_snapped", F_PlaceSnapped, 2},
        {"move_snap", F_MoveSnap, 2},
        {"move_towards_point", F_MoveTowardsPoint, 3},
        {"move_contact", F_MoveContact, 1},
        {"move_contact_solid", F_MoveContactSolid, 2},
        {"move_contact_all", F_MoveContactAll, 2},
        {"move_outside_solid", F_MoveOutsideSolid, 2},
        {"move_outside_all", F_MoveOutsideAll, 2},
        {"move_bounce", F_MoveBounce, 1},
        {"move_bounce_solid", F_MoveBounce, 1},
        {"move_bounce_all", F_MoveBounceAll, 1},
        {"move_wrap", F_MoveWrap, 3},
        {"motion_set", F_MotionSet, 2},
        {"motion_add", F_MotionAdd, 2},
        {"distance_to_point", F_DistanceToPoint, 2},
        {"distance_to_object", F_DistanceToObject, 1},
        {"path_start", F_PathStart, 4},
        {"path_end", F_PathEnd, 0},
        {"mp_linear_step", F_MpLinearStep, 4},
        {"mp_linear_path", F_MpLinearPath, 5},
        {"mp_linear_step_object", F_MpLinearStepObject, 4},
        {"mp_linear_path_object", F_MpLinearPathObject, 5},
        {"mp_potential_settings", F_MpPotentialSettings, 4},
        {"mp_potential_step", F_MpPotentialStep, 4},
        {"mp_potential_path", F_MpPotentialPath, 6},
        {"mp_potential_step_object", F_MpPotentialStepObject, 4},
        {"mp_potential_path_object", F_MpPotentialPathObject, 6},
        {"mp_grid_create", F_MpGridCreate, 6},
        {"mp_grid_destroy", F_MpGridDestroy, 1},
        {"mp_grid_clear_all", F_MpGridClearAll, 1},
        {"mp_grid_clear_cell", F_MpGridClearCell, 3},
        {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5},
        {"mp_grid_add_cell", F_MpGridAddCell, 3},
        {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5},
        {"mp_grid_add_instances", F_MpGridAddInstances, 3},
        {"mp_grid_path", F_MpGridPath, 7},
        {"mp_grid_draw", F_MpGridDraw, 1},
        {"collision_point", F_CollisionPoint, 5},
        {"collision_rectangle", F_CollisionRectangle, 7},
        {"collision_circle", F_CollisionCircle, 6},
        {"collision_ellipse", F_CollisionEllipse, 7},
        {"collision_line", F_CollisionLine, 7},
        {"instance_find", F_InstanceFind, 2},
        {"instance_exists", F_InstanceExists, 1},
        {"instance_number", F_InstanceNumber, 1},
        {"instance_position", F_InstancePosition, 3},
        {"instance_nearest", F_InstanceNearest, 3},
        {"instance_furthest", F_InstanceFurthest, 3},
        {"instance_place", F_InstancePlace, 3},
        {"instance_create", F_InstanceCreate, 3},
        {"instance_copy", F_InstanceCopy, 1},
        {"instance_change", F_InstanceChange, 2},
        {"instance_destroy", F_InstanceDestroy, 0},
        {"instance_sprite", F_InstanceSprite, 1},
        {"position_empty", F_PositionEmpty, 2},
        {"position_meeting", F_PositionMeeting, 3},
        {"position_destroy", F_PositionDestroy, 2},
        {"position_change", F_PositionChange, 4},
        {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
        {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
        {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
        {"instance_activate_all", F_InstanceActivateAll, 0},
        {"instance_activate_object", F_InstanceActivateObject, 1},
        {"instance_activate_region", F_InstanceActivateRegion, 5},
        {"room_goto", F_RoomGoto, 1},
        {"room_goto_previous", F_RoomGotoPrevious, 0},
        {"room_goto_next", F_RoomGotoNext, 0},
        {"room_previous", F_RoomPrevious, 1},
        {"room_next", F_RoomNext, 1},
        {"room_restart", F_RoomRestart, 0},
        {"game_end", F_GameEnd, 0},
        {"game_restart", F_GameRestart, 0},
        {"game_load", F_GameLoad, 1},
        {"game_save", F_GameSave, 1},
        {"game_save_buffer", F_GameSaveBuffer, 1},
        {"game_load_buffer", F_GameLoadBuffer, 1},
        {"transition_define", F_TransitionDefine, 2},
        {"transition_exists", F_TransitionExists, 1},
        {"sleep", F_Sleep, 1},
    };
    // Adding or removing an entry breaks the build until this count is changed. Inserting anywhere
    // but the end shifts the position of every later entry.
    static_assert(sizeof entries / sizeof entries[0] == 83);
    // The whole table goes over in one call, in its written order.
    Code_Function_AddAll(entries);
}

// Nothing is added here beyond Motion_RegisterFunctions.
void Game_RegisterFunctions() { Motion_RegisterFunctions(); }
