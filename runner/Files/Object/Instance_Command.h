// Instance_Command: the engine commands that make, copy, destroy, change and (de)activate
// instances, shared by the built-ins, the action built-ins and the game's compiled code.
#pragma once
#include <cstdint>

class CInstance;

// The message followed at once by the number in decimal, in one static buffer that every
// call overwrites.
const char* Command_ErrorText(const char* message, int32_t number);

// A new instance of object at (x, y) in the current room, its Create event already run; null
// (after a non-fatal error) when the object does not exist or there is no room.
CInstance* Command_CreateInstance(int32_t object, float x, float y);
// A copy of self (a new id) beside it; with performEvent its Create event runs.
CInstance* Command_CopyInstance(CInstance* self, bool performEvent);
// Raises the Destroy event once, then marks the instance; the step removes it later.
void Command_DestroyInstance(CInstance* instance);
// Changes the instance into object: with performEvents, Destroy (unless it already ran)
// before and Create after. Nothing for its own object.
void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t sprite);
// Every instance whose shape holds the point (precise) is destroyed / changed.
void Instance_PositionDestroy(float x, float y);
void Instance_PositionChange(float x, float y, int32_t object, bool performEvents);

// The compiled code's entries: the new id, or -1 when none was made; and destroy.
int32_t Instance_Create(float x, float y, int32_t object);
void Instance_Destroy(CInstance* self);

// (De)activation: the flag changes at once and the instance is queued (once) for the room to
// move it between its lists after the event phase.
void Instance_Deactivate(CInstance* instance);
void Instance_Activate(CInstance* instance);
// notme keeps self active.
void Instance_DeactivateAll(CInstance* self, bool notme);
void Instance_ActivateAll();
// -1 self, -2 other, -3 all, an instance id, or an object with its descendants.
void Instance_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target);
// The closed region left..left + width, top..top + height; inside picks the instances that
// overlap it, otherwise those outside it.
void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                               bool notme);
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside);
