// Motion_Collision: the collision queries and their built-ins.
#include "Files/Motion/Motion_Collision.h"
#include "Files/Code/Code_Args.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Grid.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The first live candidate of target that passes test; see the header for the forms.
template <class Test> CInstance* Walk(CInstance* self, int32_t target, bool notme, Test test) {
    if (target == -3) {
        if (!Run_Room) return nullptr;
        for (CInstance* inst = Run_Room->m_active.first; inst; inst = inst->next) {
            ++Instance_Visits;
            if ((notme && inst == self) || !inst->IsLive()) continue;
            if (test(inst)) return inst;
        }
        return nullptr;
    }
    if (target >= kFirstInstanceId) {
        if (notme && self && target == self->id) return nullptr;
        CInstance* inst = VM_FindInstance(target);
        return inst && inst->IsLive() && test(inst) ? inst : nullptr;
    }
    CObject* object = target >= 0 ? VM_FindObject(target) : nullptr;
    if (!object) return nullptr;
    for (auto* node = object->m_recursiveInstances.head; node && node->data; node = node->next) {
        CInstance* inst = node->data;
        ++Instance_Visits;
        if ((notme && inst == self) || !inst->IsLive()) continue;
        if (test(inst)) return inst;
    }
    return nullptr;
}

// The longest piece of a line whose box goes to the grid.
constexpr float kLinePiece = 32;
constexpr int32_t kMostLinePieces = 256;

// An integer box holding {x1, y1} to {x2, y2} (either order) with a pixel to spare on every
// side, clamped to the integers; false when a coordinate is not a number.
bool BoxAround(float x1, float y1, float x2, float y2, int32_t out[4]) {
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return false;
    auto edge = [](double v) {
        return int32_t(std::clamp(std::floor(v), double(INT32_MIN), double(INT32_MAX)));
    };
    out[0] = edge(double(std::min(x1, x2)) - 1);
    out[1] = edge(double(std::min(y1, y2)) - 1);
    out[2] = edge(double(std::max(x1, x2)) + 1);
    out[3] = edge(double(std::max(y1, y2)) + 1);
    return true;
}

// The boxes of a query: one, or a line's pieces.
struct Boxes {
    int32_t box[kMostLinePieces][4];
    int32_t count = 0;
};

// A line as the boxes of its pieces, so that a long slanted line takes only the cells along
// it; none when a coordinate is not a number.
void LineBoxes(float x1, float y1, float x2, float y2, Boxes* out) {
    double dx = double(x2) - x1, dy = double(y2) - y1;
    double pieces = std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / kLinePiece);
    if (!(pieces <= kMostLinePieces)) { // very long, or not a number: one box
        out->count = BoxAround(x1, y1, x2, y2, out->box[0]) ? 1 : 0;
        return;
    }
    int32_t n = std::max(1, int32_t(pieces));
    out->count = 0;
    for (int32_t i = 0; i < n; ++i) {
        double t0 = double(i) / n, t1 = double(i + 1) / n;
        if (!BoxAround(float(x1 + dx * t0), float(y1 + dy * t0), float(x1 + dx * t1), float(y1 + dy * t1),
                       out->box[out->count]))
            return;
        ++out->count;
    }
}

// A candidate from the grid with its place in the walk's order: list depth then link order
// over the room's list, the link order alone over an object's list.
struct Candidate {
    CInstance* inst;
    float depth;
    uint64_t order;
};
bool Later(const Candidate& a, const Candidate& b) {
    return a.depth > b.depth || (a.depth == b.depth && a.order > b.order);
}

// How a query over target goes: through the grid, or (false) by Walk: instance ids and
// negative targets other than -3 are walked. A target naming no object is found in neither.
struct Target {
    InstanceList* list = nullptr;
    const SLinkedList<CInstance>* objectList = nullptr; // null for -3
    int64_t walked = 0;                                // the length of the list Walk takes
    bool none = false;
};
bool GridTarget(int32_t target, Target* out) {
    if (!Run_Room || (target != -3 && target < 0) || target >= kFirstInstanceId) return false;
    out->list = &Run_Room->m_active;
    out->walked = out->list->count;
    if (target != -3) {
        CObject* object = VM_FindObject(target);
        if (!object) {
            out->none = true;
            return true;
        }
        out->objectList = &object->m_recursiveInstances;
        out->walked = out->objectList->count;
    }
    return true;
}

// The live candidate's place in the walk over the target: 1 with *out set, 0 when the walk
// does not take it (not in the object's list, or self skipped), -1 when a depth that is not a
// number leaves the room's list without an order to go by.
int32_t PlaceInWalk(CInstance* inst, CInstance* self, bool notme, const Target& t, Candidate* out) {
    if ((notme && inst == self) || !inst->IsLive()) return 0;
    if (t.objectList) {
        const uint64_t order = inst->ObjectListOrder(t.objectList);
        *out = {inst, 0, order};
        return order ? 1 : 0;
    }
    if (std::isnan(inst->listDepth)) return -1;
    *out = {inst, inst->listDepth, inst->listOrder};
    return 1;
}

// The live instances of the target that the grid gives (collect fills a vector from it, or
// returns false when the walk is cheaper) and that keep accepts, sorted in the order Walk takes
// them. False when the walk is cheaper, or when a depth that is not a number leaves the room's
// list without an order: Walk answers then. The queries run no scripts, so no query starts
// inside another: the one buffer returned serves all.
template <class Collect, class Keep>
bool Candidates(const Target& t, Collect collect, Keep keep, std::vector<Candidate>** out) {
    static std::vector<CInstance*> found;
    static std::vector<Candidate> ordered;
    found.clear();
    if (!collect(&found)) return false;
    ordered.clear();
    for (CInstance* inst : found) {
        Candidate c;
        const int32_t placed = PlaceInWalk(inst, nullptr, false, t, &c);
        if (placed == 0 || !keep(inst)) continue;
        if (placed < 0) return false;
        ordered.push_back(c);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const Candidate& a, const Candidate& b) { return Later(b, a); });
    *out = &ordered;
    return true;
}

// Whether the instance's box meets the box {left, top, right, bottom} (edges in either order).
// Every shape test fails on an instance whose box misses the box around the query's shape, and
// the grid files instances by the same boxes: this passes over nothing the walk could find.
bool BoxMeets(CInstance* inst, const int32_t box[4]) {
    if (inst->boxDirty) inst->ComputeBoundingBox();
    return std::min(inst->bbox_left, inst->bbox_right) <= std::max(box[0], box[2]) &&
           std::max(inst->bbox_left, inst->bbox_right) >= std::min(box[0], box[2]) &&
           std::min(inst->bbox_top, inst->bbox_bottom) <= std::max(box[1], box[3]) &&
           std::max(inst->bbox_top, inst->bbox_bottom) >= std::min(box[1], box[3]);
}

// What Walk gives, the candidates taken from the grid cells of the boxes instead of the whole
// list. Those whose boxes miss the query's go at once; the rest are tested in the walk's order,
// taken from a heap, so that a crowd costs its tests only up to the first hit rather than a
// sort. Short lists and large regions go to Walk.
template <class Test>
CInstance* Find(CInstance* self, int32_t target, bool notme, const int32_t (*boxes)[4], int32_t boxCount, Test test) {
    Target t;
    if (boxCount == 0 || !GridTarget(target, &t)) return Walk(self, target, notme, test);
    if (t.none) return nullptr;
    static std::vector<CInstance*> found;
    static std::vector<Candidate> heap;
    found.clear();
    if (!InstanceGrid_Collect(t.list, boxes, boxCount, t.walked, &found))
        return Walk(self, target, notme, test);
    int32_t around[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t b = 0; b < boxCount; ++b) {
        around[0] = std::min({around[0], boxes[b][0], boxes[b][2]});
        around[1] = std::min({around[1], boxes[b][1], boxes[b][3]});
        around[2] = std::max({around[2], boxes[b][0], boxes[b][2]});
        around[3] = std::max({around[3], boxes[b][1], boxes[b][3]});
    }
    heap.clear();
    for (CInstance* inst : found) {
        Candidate c;
        const int32_t placed = PlaceInWalk(inst, self, notme, t, &c);
        if (placed == 0 || !BoxMeets(inst, around)) continue;
        if (placed < 0) return Walk(self, target, notme, test);
        heap.push_back(c);
    }
    std::make_heap(heap.begin(), heap.end(), Later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), Later);
        CInstance* inst = heap.back().inst;
        heap.pop_back();
        if (test(inst)) return inst;
    }
    return nullptr;
}

template <class Test>
CInstance* FindInBox(CInstance* self, int32_t target, bool notme, float x1, float y1, float x2, float y2, Test test) {
    int32_t box[1][4];
    return Find(self, target, notme, box, BoxAround(x1, y1, x2, y2, box[0]) ? 1 : 0, test);
}

// Self stands at (x, y) while this lives, and back where it stood afterwards.
class MovedSelf {
  public:
    MovedSelf(CInstance* self, float x, float y) : m_self(self), m_stance(self->ProbeAt(x, y)) {}
    ~MovedSelf() { m_self->ProbeBack(m_stance); }
    MovedSelf(const MovedSelf&) = delete;
    MovedSelf& operator=(const MovedSelf&) = delete;

  private:
    CInstance* m_self;
    CInstance::Stance m_stance;
};

// Whether any instance of the active list passes test, met in any order: the grid gives the
// instances whose boxes could meet the box, test decides.
template <class Test> bool AnyInBox(const int32_t box[4], Test test) {
    if (!Run_Room) return false;
    return InstanceGrid_Visit(
        &Run_Room->m_active, box,
        [](CInstance* inst, void* context) { return (*static_cast<Test*>(context))(inst); }, &test);
}

// Whether Walk finds a live candidate of target that passes test, for the queries that answer
// only that (place_meeting, position_meeting): which candidate is met first cannot be seen, so
// the first met in any order will do, and a crowd in the cells costs no more than its first
// hit. box (null when a coordinate is not a number) holds every box a hit can have; refused is
// an instance the test never passes (self, for the place tests), passed over first.
template <class Test> bool AnyOf(int32_t target, const int32_t* box, const CInstance* refused, Test test) {
    Target t;
    if (!box || !GridTarget(target, &t)) return Walk(nullptr, target, false, test) != nullptr;
    if (t.none) return false;
    if (!t.objectList)
        return AnyInBox(box,
                        [&](CInstance* inst) { return inst != refused && inst->IsLive() && test(inst); });
    if (!InstanceGrid_Worthwhile(t.walked)) return Walk(nullptr, target, false, test) != nullptr;
    return AnyInBox(box, [&](CInstance* inst) {
        return inst != refused && BoxMeets(inst, box) && inst->IsLive() &&
               inst->ObjectListOrder(t.objectList) != 0 && test(inst);
    });
}

// An object with no instances is met nowhere: no need to stand self anywhere.
bool NothingToMeet(int32_t target) {
    if (target < 0 || target >= kFirstInstanceId) return false;
    const CObject* object = VM_FindObject(target);
    return !object || object->m_recursiveInstances.count == 0;
}

// Self's box, brought up to date.
void BoxOf(CInstance* self, int32_t out[4]) {
    if (self->boxDirty) self->ComputeBoundingBox();
    out[0] = self->bbox_left;
    out[1] = self->bbox_top;
    out[2] = self->bbox_right;
    out[3] = self->bbox_bottom;
}

// Whether any instance of the active list that passes filter meets self placed at (x, y).
template <class Filter> bool PlaceMeetsAny(CInstance* self, float x, float y, Filter filter) {
    if (!self || !Run_Room) return false;
    MovedSelf moved(self, x, y);
    int32_t box[4];
    BoxOf(self, box);
    return AnyInBox(box, [&](CInstance* inst) {
        return inst != self && filter(inst) && self->CollideInstance(inst, true);
    });
}

// Nearest or furthest, offered the instances in the walk's order: strict comparisons from
// the start value, so the first of equal candidates stays; the best value is kept in single
// precision. Nothing at a squared distance of kNearestStart or more is ever nearest.
constexpr float kNearestStart = 100000000.0f;
struct Extreme {
    double x, y;
    bool furthest;
    float best;
    CInstance* found = nullptr;

    Extreme(float x0, float y0, bool far) : x(x0), y(y0), furthest(far), best(far ? -1.0f : kNearestStart) {}
    double SquaredDistance(const CInstance* inst) const {
        double dx = double(inst->x) - x, dy = double(inst->y) - y;
        return dx * dx + dy * dy;
    }
    void Offer(CInstance* inst, double d) {
        if (furthest ? d > best : d < best) {
            best = float(d);
            found = inst;
        }
    }
};

// The integer box {x1, y1} to {x2, y2} widened to whole pixels; false when it leaves the
// integers.
bool WholeBox(double x1, double y1, double x2, double y2, int32_t out[4]) {
    const double lo = double(INT32_MIN), hi = double(INT32_MAX);
    double b[4] = {std::floor(x1) - 1, std::floor(y1) - 1, std::ceil(x2) + 1, std::ceil(y2) + 1};
    for (int32_t i = 0; i < 4; ++i) {
        if (!(b[i] >= lo && b[i] <= hi)) return false;
        out[i] = int32_t(b[i]);
    }
    return true;
}

// The answer of the walk, from the grid: true with e.found set, or false when the walk is
// the cheaper way. For a bound T that is a single-precision value, the walk gives the same
// answer over every instance as over those beyond T alone (nearer than T for nearest, further
// for furthest) whenever there is at least one: before the first of those the best stands
// beyond every one of them, so the first is taken; from then on the best stands on their side
// of T, where no other instance is taken. So T is moved until some instance lies beyond it,
// and the grid gives every instance that may.
bool ExtremeByGrid(Extreme& e, int32_t target) {
    Target t;
    if (!GridTarget(target, &t)) return false;
    if (t.none) return true;
    if (!std::isfinite(e.x) || !std::isfinite(e.y)) return false;
    int32_t cell = 0;
    double slack = 0;
    InstanceGrid_Positions(t.list, &cell, &slack);
    // Offers the candidates beyond the bound: 1 when there was one, 0 with none, -1 when the
    // walk answers instead.
    auto offer = [&](auto collect, double bound) {
        std::vector<Candidate>* ordered = nullptr;
        auto beyond = [&](CInstance* inst) {
            double d = e.SquaredDistance(inst);
            return e.furthest ? d > bound : d < bound;
        };
        if (!Candidates(t, collect, beyond, &ordered)) return -1;
        for (const Candidate& c : *ordered)
            e.Offer(c.inst, e.SquaredDistance(c.inst));
        return ordered->empty() ? 0 : 1;
    };
    if (!e.furthest) {
        // A position nearer than sqrt(bound) stands in the square of that half side around
        // the point, and its box meets the square widened by the slack.
        const double start = double(kNearestStart);
        for (double bound = std::exp2(std::ceil(std::log2(double(cell) * cell)));; bound *= 2) {
            bound = std::min(bound, start);
            double w = std::sqrt(bound) + slack;
            int32_t box[1][4];
            if (!WholeBox(e.x - w, e.y - w, e.x + w, e.y + w, box[0])) return false;
            auto inBox = [&](std::vector<CInstance*>* found) {
                return InstanceGrid_Collect(t.list, box, 1, t.walked, found);
            };
            int32_t got = offer(inBox, bound);
            if (got < 0) return false;
            if (got > 0 || bound == start) return true;
        }
    }
    // From beyond the room's far corner inwards, in small steps: the grid gives the cells
    // that reach beyond the bound, so a bound just short of the answer takes few of them. The
    // bounds are single-precision values.
    double far = 1;
    if (const CRoom* room = Run_Room)
        for (double cx : {0.0, double(room->m_width)})
            for (double cy : {0.0, double(room->m_height)})
                far = std::max(far, std::hypot(cx - e.x, cy - e.y));
    for (double bound = double(float(far * far)); bound >= 1; bound = double(float(bound * 0.875))) {
        auto beyond = [&](std::vector<CInstance*>* found) {
            // Several steps come before the answer: each may cost a quarter of what a walk
            // would.
            return InstanceGrid_CollectBeyond(t.list, e.x, e.y, bound, t.walked / 4, found);
        };
        int32_t got = offer(beyond, bound);
        if (got != 0) return got > 0;
    }
    return false;
}

CInstance* Nearest(float x, float y, int32_t target, bool furthest) {
    if (target >= kFirstInstanceId) return nullptr;
    Extreme e(x, y, furthest);
    if (ExtremeByGrid(e, target)) return e.found;
    e = Extreme(x, y, furthest);
    Walk(nullptr, target, false, [&](CInstance* inst) {
        e.Offer(inst, e.SquaredDistance(inst));
        return false;
    });
    return e.found;
}

double IdOrNoone(const CInstance* inst) { return inst ? inst->id : -4; }

// -1 and -2 become self's and the other instance's ids where a built-in asks for it.
int32_t SelfOrOther(int32_t target, const CInstance* self, const CInstance* other) {
    if (target == -1 && self) return self->id;
    if (target == -2 && other) return other->id;
    return target;
}

} // namespace

CInstance* Collision_Point(CInstance* self, float x, float y, int32_t target, bool precise, bool notme) {
    return FindInBox(self, target, notme, x, y, x, y, [&](CInstance* i) { return i->CollidePoint(x, y, precise); });
}

CInstance* Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                               bool precise, bool notme) {
    return FindInBox(self, target, notme, x1, y1, x2, y2,
                     [&](CInstance* i) { return i->CollideRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                             bool precise, bool notme) {
    return FindInBox(self, target, notme, x1, y1, x2, y2,
                     [&](CInstance* i) { return i->CollideEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                          bool notme) {
    auto test = [&](CInstance* i) { return i->CollideLine(x1, y1, x2, y2, precise); };
    // A target of a few instances is walked whatever the boxes: a long line is not cut into
    // them for nothing (a line to a lone instance would otherwise cost one box per 32 pixels).
    Target t;
    if (GridTarget(target, &t) && !t.none && !InstanceGrid_Worthwhile(t.walked)) return Walk(self, target, notme, test);
    Boxes boxes;
    LineBoxes(x1, y1, x2, y2, &boxes);
    return Find(self, target, notme, boxes.box, boxes.count, test);
}

CInstance* Instance_Position(float x, float y, int32_t target) {
    return FindInBox(nullptr, target, false, x, y, x, y, [&](CInstance* i) { return i->CollidePoint(x, y, true); });
}

CInstance* Instance_Place(CInstance* self, float x, float y, int32_t target) {
    if (!self || NothingToMeet(target)) return nullptr;
    MovedSelf moved(self, x, y);
    int32_t box[1][4];
    BoxOf(self, box[0]);
    return Find(self, target, false, box, 1, [&](CInstance* i) { return self->CollideInstance(i, true); });
}

void Collision_BoxCandidates(int32_t target, const int32_t box[4], std::vector<CInstance*>* out) {
    auto meets = [&](CInstance* inst) { return BoxMeets(inst, box); };
    Target t;
    if (GridTarget(target, &t)) {
        if (t.none) return;
        const int32_t boxes[1][4] = {{box[0], box[1], box[2], box[3]}};
        auto inBox = [&](std::vector<CInstance*>* found) {
            return InstanceGrid_Collect(t.list, boxes, 1, t.walked, found);
        };
        std::vector<Candidate>* ordered = nullptr;
        if (Candidates(t, inBox, meets, &ordered)) {
            for (const Candidate& c : *ordered)
                out->push_back(c.inst);
            return;
        }
    }
    Walk(nullptr, target, false, [&](CInstance* inst) {
        if (meets(inst)) out->push_back(inst);
        return false;
    });
}

bool Collision_PlaceFree(CInstance* self, float x, float y) {
    return !PlaceMeetsAny(self, x, y, [](const CInstance* i) { return i->solid != 0; });
}

bool Collision_PlaceEmpty(CInstance* self, float x, float y) {
    return !PlaceMeetsAny(self, x, y, [](const CInstance*) { return true; });
}

bool Collision_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
    if (!self || NothingToMeet(target)) return false;
    MovedSelf moved(self, x, y);
    int32_t box[4];
    BoxOf(self, box);
    return AnyOf(target, box, self, [&](CInstance* i) { return self->CollideInstance(i, true); });
}

bool Collision_PositionMeeting(float x, float y, int32_t target) {
    int32_t box[4];
    const bool boxed = BoxAround(x, y, x, y, box);
    return AnyOf(target, boxed ? box : nullptr, nullptr,
                 [&](CInstance* i) { return i->CollidePoint(x, y, true); });
}

CInstance* Instance_Nearest(float x, float y, int32_t target) { return Nearest(x, y, target, false); }

CInstance* Instance_Furthest(float x, float y, int32_t target) { return Nearest(x, y, target, true); }

int32_t Instance_Number(int32_t target) {
    if (target >= kFirstInstanceId) {
        CInstance* inst = VM_FindInstance(target);
        return inst && inst->IsLive() ? 1 : 0;
    }
    if (target != -3 && !(target >= 0 && VM_FindObject(target))) return 0;
    int32_t count = 0;
    Walk(nullptr, target, false, [&](CInstance*) {
        ++count;
        return false;
    });
    if (target >= 0)
        for (int32_t i = 0; i < PendingObjectChangeList.count; ++i) {
            auto* inst = static_cast<CInstance*>(PendingObjectChangeList.items[i]);
            if (inst->IsLive() && inst->object_index == target) ++count;
        }
    return count;
}

bool Motion_PlaceFree(CInstance* self, float x, float y) { return Collision_PlaceFree(self, x, y); }

int32_t Instance_CountTarget(CInstance* self, CInstance* other, int32_t target) {
    if (target == -1) return self && self->IsLive() ? 1 : 0;
    if (target == -2) return other && other->IsLive() ? 1 : 0;
    return Instance_Number(target);
}

// ---- Built-ins ------------------------------------------------------------------------------

void F_PlaceFree(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2) && self)
        result->real = Collision_PlaceFree(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]));
}

void F_PlaceEmpty(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2) && self)
        result->real = Collision_PlaceEmpty(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]));
}

void F_PlaceMeeting(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 3) || !self) return;
    int32_t target = SelfOrOther(Code_RoundDouble(args[2].real), self, other);
    result->real = Collision_PlaceMeeting(self, target, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]));
}

void F_PositionEmpty(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 2))
        result->real = !Collision_PositionMeeting(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), -3);
}

void F_PositionMeeting(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 3)) return;
    int32_t target = SelfOrOther(Code_TruncToInt(args[2].real), self, other);
    result->real = Collision_PositionMeeting(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), target);
}

void F_CollisionPoint(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 5)) return;
    result->real = IdOrNoone(Collision_Point(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_RoundDouble(args[2].real),
                                             Code_ArgFlag(args[3]), Code_ArgFlag(args[4])));
}

void F_CollisionRectangle(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 7)) return;
    result->real = IdOrNoone(Collision_Rectangle(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]),
                                                 Code_ArgFloat(args[2]), Code_ArgFloat(args[3]), Code_RoundDouble(args[4].real),
                                                 Code_ArgFlag(args[5]), Code_ArgFlag(args[6])));
}

void F_CollisionEllipse(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 7)) return;
    result->real = IdOrNoone(Collision_Ellipse(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]),
                                               Code_ArgFloat(args[2]), Code_ArgFloat(args[3]), Code_RoundDouble(args[4].real),
                                               Code_ArgFlag(args[5]), Code_ArgFlag(args[6])));
}

void F_CollisionCircle(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 6)) return;
    float x = Code_ArgFloat(args[0]), y = Code_ArgFloat(args[1]), r = Code_ArgFloat(args[2]);
    result->real = IdOrNoone(Collision_Ellipse(self, x - r, y - r, x + r, y + r, Code_RoundDouble(args[3].real),
                                               Code_ArgFlag(args[4]), Code_ArgFlag(args[5])));
}

void F_CollisionLine(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 7)) return;
    result->real = IdOrNoone(Collision_Line(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_ArgFloat(args[2]),
                                            Code_ArgFloat(args[3]), Code_RoundDouble(args[4].real), Code_ArgFlag(args[5]),
                                            Code_ArgFlag(args[6])));
}

void F_InstancePosition(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 3))
        result->real = IdOrNoone(Instance_Position(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_TruncToInt(args[2].real)));
}

void F_InstancePlace(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (!Code_ArgsGiven(result, argc, args, 3)) return;
    result->real = IdOrNoone(Instance_Place(self, Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_TruncToInt(args[2].real)));
}

void F_InstanceNearest(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 3))
        result->real = IdOrNoone(Instance_Nearest(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_TruncToInt(args[2].real)));
}

void F_InstanceFurthest(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 3))
        result->real = IdOrNoone(Instance_Furthest(Code_ArgFloat(args[0]), Code_ArgFloat(args[1]), Code_TruncToInt(args[2].real)));
}

void F_InstanceNumber(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    if (Code_ArgsGiven(result, argc, args, 1)) result->real = Instance_CountTarget(self, other, Code_RoundDouble(args[0].real));
}
