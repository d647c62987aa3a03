// Motion_Move: the movement commands and their built-ins.
#include "Files/Motion/Motion_Move.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Math.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>

namespace {

// Returned when no distance can be measured. It also starts the minimum in F_DistanceToObject, so
// a search that finds nothing reports 1000000.
constexpr float kFar = 1000000.0f;

// all selects PlaceEmpty, which is blocked by any instance. Otherwise PlaceFree is used, which is
// blocked only by solid ones.
bool PlaceOk(CInstance* self, float x, float y, bool all) {
    return all ? Collision_PlaceEmpty(self, x, y) : Collision_PlaceFree(self, x, y);
}

// A maximum of zero or less means 1000 single-pixel steps. Otherwise the step count is the rounded
// maximum, e.g. 2.6 gives 3.
int32_t StepCount(float maxDistance) { return maxDistance <= 0 ? 1000 : Code_RoundDouble(maxDistance); }

// The unit step of a direction: the angle in double precision, cosine and sine in single.
void UnitStep(float direction, float* dx, float* dy) {
    // y is negated, so direction 90 gives dy = -1, a step towards smaller y.
    double r = double(direction) * M_PI / 180.0;
    *dx = float(std::cos(r));
    *dy = -float(std::sin(r));
}

int32_t RoomWidth() { return Run_Room ? Run_Room->m_width : 0; }
int32_t RoomHeight() { return Run_Room ? Run_Room->m_height : 0; }

// Recomputes the bounding box only when it is marked dirty, so callers read current edges without
// paying for a rebuild each time.
void UpdateBox(CInstance* inst) {
    if (inst->boxDirty) inst->ComputeBoundingBox();
}

// The integer drawn below the width of [low, high); an empty or reversed range has nothing to
// draw from and gives low.
int32_t DrawInRange(int32_t low, int32_t high) {
    if (high <= low) return low;
    // The width is capped at INT32_MAX when high - low would overflow int32. For example, low -10
    // and high 20 give -10 plus a draw below 30.
    return low + Random_NextInt(int32_t(int64_t(high) - low > INT32_MAX ? INT32_MAX : high - low));
}

} // namespace

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap) {
    if (!self) return;
    float x = self->x, y = self->y;
    // Rounds to the nearest multiple, e.g. x 37 with hsnap 16: 37 / 16 = 2.3125 rounds to 2,
    // giving 32. A snap of zero or less leaves that axis alone.
    if (hsnap > 0) x = float(Code_RoundDouble(double(x) / double(hsnap))) * hsnap;
    if (vsnap > 0) y = float(Code_RoundDouble(double(y) / double(vsnap))) * vsnap;
    self->SetPosition(x, y);
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
    if (!self) return;
    // Already at the point: both speeds become 0. The direction is reset to 0 only if the instance
    // had been moving.
    if (x == self->x && y == self->y) {
        bool changed = self->hspeed != 0 || self->vspeed != 0;
        self->SetHSpeed(0);
        self->SetVSpeed(0);
        if (changed) self->SetDirection(0);
    } else {
        // The offset to the point is written as the two speeds before the speed is set from the
        // argument.
        self->SetHSpeed(x - self->x);
        self->SetVSpeed(y - self->y);
    }
    self->SetSpeed(speed);
}

void Command_WrapBySprite(CInstance* self, bool horizontal, bool vertical) {
    if (!self) return;
    float w = 0, h = 0;
    // Without a sprite the extra offset is 0. Otherwise it is the sprite's size scaled by the
    // instance's image scale.
    if (const CSprite* s = Sprite_Data(self->sprite_index)) {
        w = float(s->width) * self->image_xscale;
        h = float(s->height) * self->image_yscale;
    }
    float x = self->x, y = self->y;
    float rw = float(RoomWidth()), rh = float(RoomHeight());
    if (horizontal) {
        // Wraps only when moving towards the edge that was passed. For example, with room width
        // 640, w 32 and x -5 while moving left, x becomes 640 - 5 + 32 = 667.
        if (self->hspeed < 0 && x < 0) x = rw + x + w;
        else if (self->hspeed > 0 && x >= rw) x = x - rw - w;
    }
    if (vertical) {
        if (self->vspeed < 0 && y < 0) y = rh + y + h;
        else if (self->vspeed > 0 && y >= rh) y = y - rh - h;
    }
    self->SetPosition(x, y);
}

void Motion_MoveContact(CInstance* self, float direction, float maxDistance, bool all) {
    // Does nothing when self is already blocked at its position.
    if (!self || !PlaceOk(self, self->x, self->y, all)) return;
    float dx, dy;
    UnitStep(direction, &dx, &dy);
    for (int32_t i = 0, n = StepCount(maxDistance); i < n; ++i) {
        float nx = self->x + dx, ny = self->y + dy;
        // Stops before the first blocked step, so self ends at the last free position, at most n
        // pixels along the direction.
        if (!PlaceOk(self, nx, ny, all)) break;
        self->SetPosition(nx, ny);
    }
}

bool Motion_MoveOutside(CInstance* self, float direction, float maxDistance, bool all) {
    if (!self) return false;
    bool free = PlaceOk(self, self->x, self->y, all);
    if (free) return true;
    float dx, dy;
    UnitStep(direction, &dx, &dy);
    // Moves first and tests afterwards. If no free place is found within n steps, self stays at
    // the last position tried and false is returned.
    for (int32_t i = 0, n = StepCount(maxDistance); i < n && !free; ++i) {
        self->SetPosition(self->x + dx, self->y + dy);
        free = PlaceOk(self, self->x, self->y, all);
    }
    return free;
}

void Motion_MoveBounce(CInstance* self, bool advanced, bool all) {
    if (!self) return;
    bool startFree = PlaceOk(self, self->x, self->y, all);
    // A blocked start puts self back at its previous position, and the tests below are made from
    // there.
    if (!startFree) self->SetPosition(self->xprevious, self->yprevious);
    float x = self->x, y = self->y;
    if (!advanced) {
        float hs = self->hspeed, vs = self->vspeed;
        // Tests the horizontal step, the vertical step and the full diagonal step separately. Each
        // blocked axis has its speed reversed, and a diagonal that is blocked while both axes are
        // free reverses both speeds, as in a corner.
        bool hFree = PlaceOk(self, x + hs, y, all);
        bool vFree = PlaceOk(self, x, y + vs, all);
        bool dFree = PlaceOk(self, x + hs, y + vs, all);
        if (!hFree) self->SetHSpeed(-self->hspeed);
        if (!vFree) self->SetVSpeed(-self->vspeed);
        if (hFree && vFree && !dFree) {
            self->SetHSpeed(-self->hspeed);
            self->SetVSpeed(-self->vspeed);
        }
        return;
    }
    // The direction is rounded to a multiple of 10, e.g. 47 becomes 50, so that the probes lie on
    // a 10-degree lattice.
    float base = float(Code_RoundDouble(double(self->direction) / 10.0) * 10);
    float speed = self->speed;
    bool blocked = false;
    // The first free probe turning one way, 10 degrees at a time, at most 35 probes.
    auto probe = [&](float turn) {
        float angle = base;
        for (int32_t i = 1; i <= 35; ++i) {
            angle = base + turn * float(i);
            float dx, dy;
            UnitStep(angle, &dx, &dy);
            if (PlaceOk(self, x + dx * speed, y + dy * speed, all)) return angle;
            // Any blocked probe on either side marks the move as blocked. If a side never finds a
            // free probe, its angle ends at base plus or minus 350.
            blocked = true;
        }
        return angle;
    };
    float a = probe(-10);
    float b = probe(10);
    // The direction is kept when nothing blocked a probe and the start was free.
    if (!blocked && startFree) return;
    // Reflects about the two free angles. With base 0, a -30 and b 40, the new direction is -30 +
    // 40 + 180 - 0 = 190.
    self->SetDirection(a + b + 180 - base);
}

void Motion_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap) {
    if (!self) return;
    // Without a sprite or mask, the draws span the whole room, from 0 up to its width and height.
    int32_t lowX = 0, highX = RoomWidth(), lowY = 0, highY = RoomHeight();
    if (Sprite_Exists(self->sprite_index) || Sprite_Exists(self->mask_index)) {
        self->ComputeBoundingBox();
        lowX = Instance_Nearest(self->x - float(self->bbox_left));
        highX = Instance_Nearest(float(RoomWidth()) + self->x - float(self->bbox_right));
        lowY = Instance_Nearest(self->y - float(self->bbox_top));
        highY = Instance_Nearest(float(RoomHeight()) + self->y - float(self->bbox_bottom));
    }
    // At most 100 draws. The first free place wins, and if none is found the position is left
    // unchanged.
    for (int32_t tries = 0; tries < 100; ++tries) {
        double x = DrawInRange(lowX, highX);
        double y = DrawInRange(lowY, highY);
        // Snapping uses floor, so 37 with hsnap 16 gives 32, and a snap of zero or less leaves
        // that coordinate alone.
        if (hsnap > 0) x = hsnap * std::floor(x / hsnap);
        if (vsnap > 0) y = vsnap * std::floor(y / vsnap);
        if (Collision_PlaceFree(self, float(x), float(y))) {
            self->SetPosition(float(x), float(y));
            return;
        }
    }
}

float Instance_BoxDistance(CInstance* a, CInstance* b) {
    // Returns kFar for a null, non-live or identical first instance, or for a null second
    // instance.
    if (!a || a == b || !a->IsLive() || !b) return kFar;
    UpdateBox(a);
    UpdateBox(b);
    // The gap on each axis is 0 where the boxes overlap on that axis. For example, a right edge at
    // 10 and b left edge at 13 give dx -3, so the distance is 3. The sums are done in 64 bits so
    // the squares do not overflow.
    int64_t dx = 0, dy = 0;
    if (a->bbox_right < b->bbox_left) dx = int64_t(a->bbox_right) - b->bbox_left;
    else if (b->bbox_right < a->bbox_left) dx = int64_t(a->bbox_left) - b->bbox_right;
    if (a->bbox_bottom < b->bbox_top) dy = int64_t(a->bbox_bottom) - b->bbox_top;
    else if (b->bbox_bottom < a->bbox_top) dy = int64_t(a->bbox_top) - b->bbox_bottom;
    return float(std::sqrt(double(dx * dx + dy * dy)));
}

// ---- Built-ins ------------------------------------------------------------------------------

void F_MoveRandom(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // Both snaps are rounded to integers before the move.
    if (Code_ArgsGiven(result, argc, args, 2)) Motion_MoveRandom(self, Code_RoundDouble(args[0].real), Code_RoundDouble(args[1].real));
}

void F_PlaceSnapped(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 2) || !self) return;
    auto onGrid = [](float v, double snap) {
        // Counts as on the grid within 0.001: x 32.0005 with snap 16 differs from 32 by 0.0005, so
        // it passes. A snap of zero or less always passes.
        return snap <= 0 || std::fabs(double(v) - Code_RoundDouble(double(v) / snap) * snap) < 0.001;
    };
    result->real = onGrid(self->x, args[0].real) && onGrid(self->y, args[1].real) ? 1 : 0;
}

void F_MoveSnap(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2)) Command_MoveSnap(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]));
}

void F_MoveTowardsPoint(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 3))
        Command_MoveTowardsPoint(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_ArgFloat(args[2]));
}

void F_MoveContact(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 1) || !self) return;
    // Chooses by the current place: free means move to contact, blocked means move out. The -1
    // maximum gives 1000 steps.
    if (Collision_PlaceFree(self, self->x, self->y))
        Motion_MoveContact(self, Code_ArgFloat(args[0]), -1, false);
    else
        Motion_MoveOutside(self, Code_ArgFloat(args[0]), -1, false);
}

void F_MoveContactSolid(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2)) Motion_MoveContact(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), false);
}

void F_MoveContactAll(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2)) Motion_MoveContact(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), true);
}

void F_MoveOutsideSolid(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2)) Motion_MoveOutside(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), false);
}

void F_MoveOutsideAll(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2)) Motion_MoveOutside(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), true);
}

void F_MoveBounce(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Motion_MoveBounce(self, Code_ArgFlag(args[0]), false);
}

void F_MoveBounceAll(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) Motion_MoveBounce(self, Code_ArgFlag(args[0]), true);
}

void F_MoveWrap(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 3) || !self) return;
    float m = Code_ArgFloat(args[2]);
    float x = self->x, y = self->y;
    if (Code_ArgFlag(args[0])) {
        float w = float(RoomWidth());
        // The margin m widens the room on both sides. With width 640 and m 10, x -15 becomes -15 +
        // 640 + 20 = 645.
        if (x < -m) x = x + w + 2 * m;
        if (x > w + m) x = x - w - 2 * m;
    }
    if (Code_ArgFlag(args[1])) {
        float h = float(RoomHeight());
        if (y < -m) y = y + h + 2 * m;
        if (y > h + m) y = y - h - 2 * m;
    }
    self->SetPosition(x, y);
}

void F_MotionSet(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 2) || !self) return;
    // The direction is set before the speed.
    self->SetDirection(Code_ArgFloat(args[0]));
    self->SetSpeed(Code_ArgFloat(args[1]));
}

void F_MotionAdd(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2) && self) self->AddMotion(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]));
}

void F_DistanceToPoint(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 2) || !self) return;
    UpdateBox(self);
    float x = Code_ArgFloat(args[0]), y = Code_ArgFloat(args[1]);
    double dx = 0, dy = 0;
    // Distance from the point to the nearest edge of self's bounding box on each axis, 0 inside
    // it. The result is the straight-line length of those two gaps.
    if (x < float(self->bbox_left)) dx = double(x) - self->bbox_left;
    else if (x > float(self->bbox_right)) dx = double(x) - self->bbox_right;
    if (y < float(self->bbox_top)) dy = double(y) - self->bbox_top;
    else if (y > float(self->bbox_bottom)) dy = double(y) - self->bbox_bottom;
    result->real = std::sqrt(dx * dx + dy * dy);
}

void F_DistanceToObject(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 1)) return;
    float best = kFar;
    // Target -1 matches no branch below, because the object lookup requires target 0 or more, so
    // it reports kFar.
    int32_t target = Code_TruncToInt(args[0].real);
    // Keeps the smallest box distance. Self and non-live candidates give kFar through
    // Instance_BoxDistance, so they never lower it.
    auto consider = [&](CInstance* candidate) {
        float d = Instance_BoxDistance(candidate, self);
        if (d < best) best = d;
    };
    // Without self nothing is measured and the result is kFar.
    if (!self) {
    } else if (target == -2) {
        if (other) best = Instance_BoxDistance(other, self);
    } else if (target == -3) {
        for (CInstance* inst = Run_Room ? Run_Room->m_active.first : nullptr; inst; inst = inst->next) consider(inst);
    } else if (target >= kFirstInstanceId) {
        CInstance* inst = VM_FindInstance(target);
        if (inst && inst->IsLive()) best = Instance_BoxDistance(inst, self);
    } else if (CObject* o = target >= 0 ? VM_FindObject(target) : nullptr) {
        for (auto* node = o->m_recursiveInstances.head; node && node->data; node = node->next) consider(node->data);
    }
    result->real = best;
}
