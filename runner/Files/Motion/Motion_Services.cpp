// Motion_Services: stand-ins (see the header).
#include "Files/Motion/Motion_Services.h"
#include "Files/Code/Code_Args.h"

void Grid_FreeAll() {}

void F_MotionPlanningPending(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, 0);
}
