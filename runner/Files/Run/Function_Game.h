// Function_Game: the built-ins that create, copy, change, destroy and (de)activate
// instances, go to rooms and end, restart, save or load the game, and the registration of
// the whole motion, collision, instance, room and game family.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

// Registers the family's 83 built-ins in their fixed order (the order gives the function
// ids the game's compiled code uses).
void Motion_RegisterFunctions();
// The "Game.." family of the start-up: the same registration.
void Game_RegisterFunctions();

using GameBuiltin = void(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                         ScriptValue* arguments);
GameBuiltin F_InstanceExists, F_InstanceCreate, F_InstanceCopy, F_InstanceChange, F_InstanceDestroy,
    F_InstanceSprite, F_PositionDestroy, F_PositionChange, F_InstanceDeactivateAll, F_InstanceDeactivateObject,
    F_InstanceDeactivateRegion, F_InstanceActivateAll, F_InstanceActivateObject, F_InstanceActivateRegion,
    F_RoomGoto, F_RoomGotoPrevious, F_RoomGotoNext, F_RoomPrevious, F_RoomNext, F_RoomRestart, F_GameEnd,
    F_GameRestart, F_GameLoad, F_GameSave, F_GameSaveBuffer, F_GameLoadBuffer, F_TransitionDefine,
    F_TransitionExists, F_Sleep;
