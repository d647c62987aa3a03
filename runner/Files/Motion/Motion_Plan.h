// Motion_Plan: moving an instance towards a goal around other instances, a step at a time or
// as a whole route written into a path. The linear planner goes straight and stops at an
// obstacle; the potential planner turns away from obstacles within the shared settings.
//
// Targets of the free test: -3 asks the room (check all: no instance at all may be met, else
// only solid ones); any other target is an object or instance that self may not meet.
#pragma once
#include <cstdint>

class CInstance;
class CPath;
struct ScriptValue;

// Shared by every instance for the whole run.
struct MotionPlanSettings {
    float maxRotation = 30;  // degrees the direction may turn in one step
    float rotationStep = 10; // degrees between the directions tried
    float ahead = 3;         // how many steps ahead must be free too
    bool onSpot = true;      // turn on the spot when no direction works
};
extern MotionPlanSettings MotionPlan_Settings;

// Degrees with y pointing down, in [0, 360).
float MotionPlan_PointDirection(float x1, float y1, float x2, float y2);
bool MotionPlan_IsFree(CInstance* self, float x, float y, int32_t target, bool checkAll);

// True when the goal was reached (or lies within the step, free or not).
bool MotionPlan_LinearStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll);
bool MotionPlan_PotentialStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll);
bool MotionPlan_TryDirection(float direction, CInstance* self, float step, int32_t target, bool checkAll);
// The path forms: the route into path (straight, open, speed 100), self put back where it
// stood; true when the goal was reached.
bool MotionPlan_LinearPath(CInstance* self, CPath* path, float x, float y, float step, int32_t target,
                           bool checkAll);
bool MotionPlan_PotentialPath(CInstance* self, CPath* path, float x, float y, float step, float factor,
                              int32_t target, bool checkAll);
// Max rotation, rotation step and ahead below 1 become 1.
void MotionPlan_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// The path argument of the planners' path built-ins: null, after the non-fatal error
// "Trying to assign to a non-existing path.", when it names no path.
CPath* MotionPlan_PathArgument(const ScriptValue& argument);
