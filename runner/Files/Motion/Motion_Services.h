// Motion_Services: motion planning and its grids (the mp_ built-ins), not written yet.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

// At exit: every grid destroyed (none yet).
void Grid_FreeAll();
// The stand-in every mp_ built-in is registered with: it gives the real 0.
void F_MotionPlanningPending(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                             ScriptValue* arguments);
