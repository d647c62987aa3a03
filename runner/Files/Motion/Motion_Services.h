// Motion_Services: motion planning and its grids as the rest of the runner reaches them: the
// mp_ built-ins (registered by Motion_RegisterFunctions) and the grids' release at exit.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

// At exit: every grid destroyed, the grid table and the search queue released.
void Grid_FreeAll();

using MotionPlanBuiltin = void(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                               ScriptValue* arguments);
MotionPlanBuiltin F_MpLinearStep, F_MpLinearStepObject, F_MpLinearPath, F_MpLinearPathObject, F_MpPotentialSettings,
    F_MpPotentialStep, F_MpPotentialStepObject, F_MpPotentialPath, F_MpPotentialPathObject, F_MpGridCreate,
    F_MpGridDestroy, F_MpGridClearAll, F_MpGridClearCell, F_MpGridClearRectangle, F_MpGridAddCell,
    F_MpGridAddRectangle, F_MpGridAddInstances, F_MpGridPath, F_MpGridDraw;
