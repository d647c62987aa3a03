// Variable_Instance: the built-in variables of an instance (x, speed, sprite_index, alarm,
// the physics variables ...), each a getter and a setter over a field of CInstance.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

// Registers the 83 instance variables in their fixed order (ids 0 to 82).
void Variable_BuiltIn_RegisterInstance();
// The first two: x and y, whose getters read the field as a real and whose setters move the
// instance through CInstance::SetPosition (the interpreter reads and writes them so).
enum : int32_t { VARIABLE_X = 0, VARIABLE_Y = 1 };

// Two instance-side variables that the global family registers: the surface of view index
// (0 to 7, else 0) of the current room, and the count of the current room's active list.
bool Variable_GetViewSurfaceId(CInstance* self, int32_t index, ScriptValue* out);
bool Variable_SetViewSurfaceId(CInstance* self, int32_t index, const ScriptValue* in);
bool Variable_GetInstanceCount(CInstance* self, int32_t index, ScriptValue* out);
