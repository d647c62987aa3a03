// Variable_Target: a variable of the instances a target names: -3 all live instances of the
// current room, 0 to 99999 an object with its descendants, 100000 and above one instance by
// id. Self, other, global and local are resolved by the caller; those and any other negative
// target give false.
//
// A read takes the first instance found: for all, the first live one of the room's list; for
// an id, that instance unless it is marked for deletion (a deactivated one is still read);
// for an object, the first live one of its list, else the first live one whose object
// changed to it, or that was activated, during this step. A write goes to every live
// instance named (for an object also those whose object changed to it during this step);
// its result is that of the last write, true when there was none.
//
// The slot forms reach the instance's slot array by slot number: a read is true whenever an
// instance was found, a write true for every target from -3 up.
#pragma once
#include <cstdint>

struct ScriptValue;

bool Variable_GetValueOfTarget(int32_t target, int32_t id, int32_t index, ScriptValue* out);
bool Variable_GetValueOfInstanceId(int32_t instanceId, int32_t id, int32_t index, ScriptValue* out);
bool Variable_GetValueOfObject(int32_t objectIndex, int32_t id, int32_t index, ScriptValue* out);
bool Variable_SetValueOfTarget(int32_t target, int32_t id, int32_t index, const ScriptValue* in);

bool Variable_GetSlotOfTarget(int32_t target, int32_t slot, int32_t index, ScriptValue* out);
bool Variable_GetSlotOfInstanceId(int32_t instanceId, int32_t slot, int32_t index, ScriptValue* out);
bool Variable_GetSlotOfObject(int32_t objectIndex, int32_t slot, int32_t index, ScriptValue* out);
bool Variable_SetSlotOfTarget(int32_t target, int32_t slot, int32_t index, const ScriptValue* in);
