// Motion_Plan: the linear and potential-field planners and their mp_ built-ins.
#include "Files/Motion/Motion_Plan.h"
#include "Files/Code/Code_Args.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Motion/Motion_Services.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"

#include <cmath>

// Starts with the struct's defaults (30, 10, 3, on the spot) and is read by every planner call, so
// a change through MotionPlan_PotentialSettings takes effect on every instance's next step.
MotionPlanSettings MotionPlan_Settings;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int32_t kPlainTarget = -3;
// The speed stored with every control point the path forms add.
constexpr float kPathSpeed = 100;

// A direction brought into [0, 360); false when it is not a finite number.
bool Normalise(float* d) {
    // std::fmod keeps the sign of its first argument, so -30 comes out as -30 and the first loop
    // makes it 330. The second loop catches a tiny negative such as -1e-8, which plus 360 rounds
    // to 360.0f in float and must become 0.
    if (!std::isfinite(*d)) return false;
    *d = std::fmod(*d, 360.0f);
    while (*d < 0) *d += 360;
    while (*d >= 360) *d -= 360;
    return true;
}

// Self's place and direction, put back when the path forms finish.
struct KeptPlace {
    CInstance* self;
    float x, y, direction;
    explicit KeptPlace(CInstance* s) : self(s), x(s->x), y(s->y), direction(s->direction) {}
    // Runs on every return of the path forms, so the trial steps they take to build the route
    // never leave self moved or turned.
    ~KeptPlace() {
        self->SetPosition(x, y);
        self->SetDirection(direction);
    }
};

// Gives the route its first point at self's starting place.
void StartRoute(CPath* path, CInstance* self) {
    path->Clear();
    path->SetKind(PATH_STRAIGHT);
    path->SetClosed(false);
    path->AddControlPoint(self->x, self->y, kPathSpeed);
}

void Answer(ScriptValue* result, bool yes) { Code_SetReal(result, yes ? 1 : 0); }

} // namespace

CPath* MotionPlan_PathArgument(const ScriptValue& v) {
    // The path index is the argument rounded to the nearest integer.
    int32_t index = Code_RoundDouble(v.real);
    if (!Path_Exists(index)) {
        Code_Error_ShowRuntime("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Data(index);
}

float MotionPlan_PointDirection(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1, dy = y2 - y1;
    // A vertical or zero offset is answered directly: straight down is 270 and straight up is 90.
    // When both points coincide the result is 0.
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    float a = std::atan2(dy, dx) / kDegToRad;
    // atan2 measures with y down, so flipping the sign turns it counter-clockwise. For dx=1 and
    // dy=-1 (up and right), atan2 gives -45 and the result is 45. For dy=1 it gives 45 and the
    // result is 315.
    return a <= 0 ? -a : 360 - a;
}

bool MotionPlan_IsFree(CInstance* self, float x, float y, int32_t target, bool checkAll) {
    if (target == kPlainTarget) return checkAll ? Collision_PlaceEmpty(self, x, y) : Collision_PlaceFree(self, x, y);
    // An object or instance target ignores checkAll.
    return !Collision_PlaceMeeting(self, target, x, y);
}

bool MotionPlan_LinearStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll) {
    if (self->x == x && self->y == y) return true;
    float dx = x - self->x, dy = y - self->y;
    float d = std::sqrt(dx * dx + dy * dy);
    float tx = x, ty = y;
    // When the goal lies within the step, the step goes all the way to it, and the function
    // reports arrival even if that place is blocked and self stays put.
    bool reached = step >= d;
    if (!reached) {
        // From (0,0) towards (6,8) with step 4: d is 10, so the trial place is (2.4, 3.2). A
        // blocked place leaves self and its direction unchanged.
        tx = self->x + dx * step / d;
        ty = self->y + dy * step / d;
    }
    if (MotionPlan_IsFree(self, tx, ty, target, checkAll)) {
        self->SetDirection(MotionPlan_PointDirection(self->x, self->y, tx, ty));
        self->SetPosition(tx, ty);
    }
    return reached;
}

bool MotionPlan_LinearPath(CInstance* self, CPath* path, float x, float y, float step, int32_t target,
                           bool checkAll) {
    // The negated test also rejects a step that is not a number. Each loop pass then moves exactly
    // one step closer or stops, so the loop ends.
    if (!path || !(step > 0)) return false;
    KeptPlace kept(self);
    path->Clear();
    path->SetKind(PATH_STRAIGHT);
    path->SetClosed(false);
    for (;;) {
        float fromX = self->x, fromY = self->y;
        path->AddControlPoint(fromX, fromY, kPathSpeed);
        if (MotionPlan_LinearStep(self, x, y, step, target, checkAll)) {
            path->AddControlPoint(x, y, kPathSpeed);
            return true;
        }
        // No move means the straight line is blocked. The route keeps its points up to the blocked
        // place and does not include the goal.
        if (self->x == fromX && self->y == fromY) return false;
    }
}

bool MotionPlan_TryDirection(float direction, CInstance* self, float step, int32_t target, bool checkAll) {
    float current = self->direction;
    // Both directions are normalised so the turn is measured the short way: from 10 to 350 is 340,
    // taken as 20.
    if (!Normalise(&direction) || !Normalise(&current)) return false;
    float turn = std::fabs(direction - current);
    if (turn > 180) turn = 360 - turn;
    if (turn > MotionPlan_Settings.maxRotation) return false;
    float c = std::cos(direction * kDegToRad), s = std::sin(direction * kDegToRad);
    float ahead = MotionPlan_Settings.ahead * step;
    // The probe ahead*step away is tested before the step itself, so a direction that would soon
    // run into something is refused even if the next step is free.
    if (!MotionPlan_IsFree(self, self->x + ahead * c, self->y - ahead * s, target, checkAll)) return false;
    float nx = self->x + step * c, ny = self->y - step * s;
    if (!MotionPlan_IsFree(self, nx, ny, target, checkAll)) return false;
    self->SetDirection(direction);
    self->SetPosition(nx, ny);
    return true;
}

bool MotionPlan_PotentialStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll) {
    if (self->x == x && self->y == y) return true;
    float dx = x - self->x, dy = y - self->y;
    // Inside one step the goal is taken directly if free. Either way this counts as arrival, and
    // no direction is searched.
    if (std::sqrt(dx * dx + dy * dy) <= step) {
        if (MotionPlan_IsFree(self, x, y, target, checkAll)) {
            self->SetDirection(MotionPlan_PointDirection(self->x, self->y, x, y));
            self->SetPosition(x, y);
        }
        return true;
    }
    float b = MotionPlan_PointDirection(self->x, self->y, x, y);
    // With a rotation step of 10 the directions tried are b, b again, b-10, b+10 and so on up to
    // b±170. TryDirection refuses any of them more than maxRotation away from the current
    // direction.
    for (float m = 0; m < 180; m += MotionPlan_Settings.rotationStep) {
        if (MotionPlan_TryDirection(b - m, self, step, target, checkAll)) return false;
        if (MotionPlan_TryDirection(b + m, self, step, target, checkAll)) return false;
    }
    // The turn changes only the direction, so the next step measures its allowed turns from the
    // new heading and sweeps further round.
    if (MotionPlan_Settings.onSpot) self->SetDirection(self->direction + MotionPlan_Settings.maxRotation);
    return false;
}

bool MotionPlan_PotentialPath(CInstance* self, CPath* path, float x, float y, float step, float factor,
                              int32_t target, bool checkAll) {
    // Written as negated tests so that a factor or step that is not a number is refused too.
    if (!path || !(factor >= 1) || !(step > 0)) return false;
    KeptPlace kept(self);
    StartRoute(path, self);
    float dx = x - self->x, dy = y - self->y;
    // A straight distance of 100 with factor 2 gives up once the route grows longer than 200.
    float longest = std::sqrt(dx * dx + dy * dy) * factor;
    // Standing still (blocked, or only turning on the spot) adds no length: once the
    // direction has come full circle without a move, no later step can move either.
    const int32_t stillLimit = int32_t(std::ceil(360.0f / MotionPlan_Settings.maxRotation)) + 1;
    // With maxRotation 30 the limit is ceil(12)+1 = 13, so the 14th still step in a row ends the
    // search. Any move resets the count.
    int32_t still = 0;
    for (;;) {
        float fromX = self->x, fromY = self->y;
        if (MotionPlan_PotentialStep(self, x, y, step, target, checkAll)) {
            path->AddControlPoint(x, y, kPathSpeed);
            return true;
        }
        path->AddControlPoint(self->x, self->y, kPathSpeed);
        if (path->GetLength() > longest) return false;
        still = self->x == fromX && self->y == fromY ? still + 1 : 0;
        // Without turning on the spot, a blocked step changes nothing, so the first still step
        // already ends the search.
        if (still > stillLimit || (!MotionPlan_Settings.onSpot && still > 0)) return false;
    }
}

void MotionPlan_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
    // Below 1 (or not a number) each becomes 1, which also keeps the direction search finite.
    auto atLeastOne = [](float v) { return v >= 1 ? v : 1.0f; };
    // The fields are filled in declaration order: maxRotation, rotationStep, ahead, onSpot.
    MotionPlan_Settings = {atLeastOne(maxRotation), atLeastOne(rotationStep), atLeastOne(ahead), onSpot};
}

void F_MpLinearStep(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // Without the four arguments or without self, nothing moves and Answer is not called.
    // Otherwise the result is 1 on arrival and 0 otherwise.
    if (Code_ArgsGiven(result, argc, args, 4) && self)
        Answer(result, MotionPlan_LinearStep(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]),
                                             Code_ArgFloat(args[2]), kPlainTarget, Code_ArgFlag(args[3])));
}

void F_MpLinearStepObject(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 4) && self)
        Answer(result, MotionPlan_LinearStep(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]),
                                             Code_ArgFloat(args[2]), Code_RoundDouble(args[3].real), true));
}

void F_MpLinearPath(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 5) || !self) return;
    // A missing path has already been reported by MotionPlan_PathArgument, and the result is left
    // unanswered.
    if (CPath* path = MotionPlan_PathArgument(args[0]))
        Answer(result, MotionPlan_LinearPath(self, path, Code_ArgFloat(args[1]), Code_ArgFloat(args[2]),
                                             Code_ArgFloat(args[3]), kPlainTarget, Code_ArgFlag(args[4])));
}

void F_MpLinearPathObject(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 5) || !self) return;
    if (CPath* path = MotionPlan_PathArgument(args[0]))
        Answer(result, MotionPlan_LinearPath(self, path, Code_ArgFloat(args[1]), Code_ArgFloat(args[2]),
                                             Code_ArgFloat(args[3]), Code_RoundDouble(args[4].real), true));
}

void F_MpPotentialSettings(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 4))
        MotionPlan_PotentialSettings(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_ArgFloat(args[2]),
                                     Code_ArgFlag(args[3]));
}

void F_MpPotentialStep(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 4) && self)
        Answer(result, MotionPlan_PotentialStep(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]),
                                                Code_ArgFloat(args[2]), kPlainTarget, Code_ArgFlag(args[3])));
}

void F_MpPotentialStepObject(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 4) && self)
        Answer(result, MotionPlan_PotentialStep(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]),
                                                Code_ArgFloat(args[2]), Code_RoundDouble(args[3].real), true));
}

void F_MpPotentialPath(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 6) || !self) return;
    if (CPath* path = MotionPlan_PathArgument(args[0]))
        Answer(result, MotionPlan_PotentialPath(self, path, Code_ArgFloat(args[1]), Code_ArgFloat(args[2]),
                                                Code_ArgFloat(args[3]), Code_ArgFloat(args[4]), kPlainTarget,
                                                Code_ArgFlag(args[5])));
}

void F_MpPotentialPathObject(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 6) || !self) return;
    if (CPath* path = MotionPlan_PathArgument(args[0]))
        Answer(result, MotionPlan_PotentialPath(self, path, Code_ArgFloat(args[1]), Code_ArgFloat(args[2]),
                                                Code_ArgFloat(args[3]), Code_ArgFloat(args[4]),
                                                Code_RoundDouble(args[5].real), true));
}
