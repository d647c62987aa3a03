// The collision grid against a walk of every instance, on random worlds of plain and per-pixel
// masks, scaled and rotated, some far outside the room or very large: the same answers from
// the place tests, the same first hit from the ordered queries, and the same collision events
// in the same order, while instances move, turn, change depth, object and mask, are destroyed,
// made, deactivated and activated between the queries; also once a room has outgrown the place
// where its grid was made. And the work of the queries, counted, against the level's size.
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Instance_Grid.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Object/Object_Events.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Step.h"
#include "Motion_Test.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

namespace {
struct GridWorld : MotionTest {
    uint32_t seed = 1;
    float span = 640;             // most places fall in 0..span
    bool farAway = true;          // and one in 16 far outside the room
    std::vector<int32_t> sprites; // plain, per-pixel, very large, none
    std::vector<int32_t> objects; // every sprite plain and solid, under one parent, and the parent
    std::vector<CInstance*> made; // the room's instances, active and deactivated

    // Besides, when set, the corners of far places where half the points fall: a room grown far
    // beyond where its grid was made. With odd set, one in ten of those is not a number,
    // infinite or beyond the range of a box.
    std::vector<float> far;
    bool odd = true;

    uint32_t Next() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; }
    float Coordinate() {
        return farAway && Next() % 16 == 0 ? float(int32_t(Next() % 20000) - 10000) : float(Next() % uint32_t(span));
    }
    std::pair<float, float> Point() {
        if (!far.empty() && Next() % 2 == 0) {
            const uint32_t pick = Next() % 30;
            if (odd && pick == 0) return {std::numeric_limits<float>::quiet_NaN(), Coordinate()};
            if (odd && pick == 1) return {Coordinate(), std::numeric_limits<float>::infinity()};
            if (odd && pick == 2) return {-1e30f, Coordinate()};
            const float corner = far[pick % far.size()];
            return {corner + Coordinate(), corner / 2 + Coordinate()};
        }
        const float x = Coordinate();
        return {x, Coordinate()};
    }
    void Shape(CInstance* inst) {
        inst->SetImageXScale(Next() % 4 == 0 ? -1.5f : 1.0f + float(Next() % 3) * 0.5f);
        inst->SetImageYScale(Next() % 5 == 0 ? 0.5f : 1.0f);
        inst->SetImageAngle(Next() % 3 == 0 ? float(Next() % 360) : 0.0f);
        inst->SetMaskIndex(Next() % 6 == 0 ? sprites[Next() % 3] : -1);
    }
    void AddObjects() {
        sprites = {box16, rightHalf, AddSprite(400, 300, 10, 10), -1};
        int32_t parent = AddObject(box16);
        for (int32_t s : sprites) {
            objects.push_back(AddObject(s, 0, parent));
            objects.push_back(AddSolid(s));
        }
        objects.push_back(parent);
    }
    void Populate(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const auto [x, y] = Point();
            made.push_back(Make(x, y, objects[Next() % objects.size()]));
            Shape(made.back());
        }
    }
    // Changes that wait for the end of the step stay pending until EndRound.
    void Mutate(int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            CInstance* inst = made[Next() % made.size()];
            switch (Next() % 10) {
            case 0: {
                const auto [x, y] = Point();
                inst->SetPosition(x, y);
                break;
            }
            case 1: Shape(inst); break;
            case 2: inst->SetSpeed(float(Next() % 9)), inst->SetPosition(inst->x + inst->hspeed, inst->y); break;
            case 3:
                inst->depth = Next() % 40 == 0 ? std::numeric_limits<float>::quiet_NaN() : float(Next() % 3);
                PendingDepthChangeList.AddOnce(inst, inst->queuedDepthChange);
                break;
            case 4: Instance_MarkForRemoval(inst); break;
            case 5:
                if (!inst->marked) Instance_Deactivate(inst);
                break;
            case 6:
                if (inst->deactivated) Instance_Activate(inst);
                break;
            case 7:
                if (inst->IsLive()) inst->ChangeObject(objects[Next() % objects.size()]);
                break;
            default: {
                const auto [x, y] = Point();
                made.push_back(Make(x, y, objects[Next() % objects.size()]));
                break;
            }
            }
        }
    }
    void EndRound() {
        Run_ApplyObjectChanges();
        Run_ApplyDepthChanges();
        room.ApplyActivations();
        PendingActivationList.Clear();
        room.RemoveMarkedInstances();
        made.clear();
        for (InstanceList* list : {&room.m_active, &room.m_deactivated})
            for (CInstance* inst = list->first; inst; inst = inst->next)
                made.push_back(inst);
        ASSERT_FALSE(made.empty());
    }
    // Every instance goes; the next one made takes the first id again.
    void Clear() {
        Run_ClearPendingLists();
        room.ClearActiveInstances();
        room.ClearDeactivatedInstances();
        Instance_SetIdCounter(kFirstInstanceId - 1);
        made.clear();
    }

    // The walk the grid stands in for: the room's list for all, one instance for an id, else the
    // object's list with its descendants.
    CInstance* FirstOf(CInstance* self, int32_t target, bool notme, const std::function<bool(CInstance*)>& test) {
        std::vector<CInstance*> walk;
        if (target == -3) {
            for (CInstance* inst = room.m_active.first; inst; inst = inst->next) walk.push_back(inst);
        } else if (target >= kFirstInstanceId) {
            if (CInstance* inst = VM_FindInstance(target)) walk.push_back(inst);
        } else {
            for (auto* node = VM_FindObject(target)->m_recursiveInstances.head; node; node = node->next)
                walk.push_back(node->data);
        }
        for (CInstance* inst : walk)
            if (!(notme && inst == self) && inst->IsLive() && test(inst)) return inst;
        return nullptr;
    }
    // The first instance the walk finds meeting self placed at (x, y); all: any instance of the
    // active list meeting it, live or not (as place_free and place_empty look), solid alone.
    CInstance* MeetingAt(CInstance* self, float x, float y, int32_t target) {
        const float sx = self->x, sy = self->y;
        self->SetPosition(x, y);
        CInstance* met =
            FirstOf(self, target, false, [&](CInstance* i) { return self->CollideInstance(i, true); });
        self->SetPosition(sx, sy);
        return met;
    }
    bool AnyMeetingAt(CInstance* self, float x, float y, bool solidOnly) {
        const float sx = self->x, sy = self->y;
        self->SetPosition(x, y);
        bool any = false;
        for (CInstance* inst = room.m_active.first; inst && !any; inst = inst->next)
            any = (!solidOnly || inst->solid) && self->CollideInstance(inst, true);
        self->SetPosition(sx, sy);
        return any;
    }
    // instance_nearest or instance_furthest by the walk.
    CInstance* ExtremeOf(float x, float y, int32_t target, bool furthest) {
        float best = furthest ? -1.0f : 100000000.0f;
        CInstance* found = nullptr;
        FirstOf(nullptr, target, false, [&](CInstance* inst) {
            double dx = double(inst->x) - double(x), dy = double(inst->y) - double(y);
            double d = dx * dx + dy * dy;
            if (furthest ? d > best : d < best) best = float(d), found = inst;
            return false;
        });
        return found;
    }

    // One query of a random kind with random arguments over the target, asked of the grid and of
    // the walk: the answers, and what was asked. The ordered kinds (the first six) give the
    // instance found; the others whether one was.
    struct Asked {
        const char* what;
        CInstance* got;
        CInstance* expected;
    };
    static constexpr uint32_t kOrderedKinds = 6, kKinds = 12;
    Asked Ask(uint32_t kind, CInstance* self, int32_t target) {
        const auto [x1, y1] = Point();
        float x2 = x1 + float(int32_t(Next() % 81) - 40), y2 = y1 + float(int32_t(Next() % 81) - 40);
        if (Next() % 8 == 0) std::tie(x2, y2) = Point(); // long lines and large boxes
        const bool precise = Next() % 2, notme = Next() % 2;
        auto first = [&](const std::function<bool(CInstance*)>& test) {
            return FirstOf(self, target, notme, test);
        };
        // A yes or no as an instance: any one for yes.
        auto yes = [&](bool b) { return b ? self : nullptr; };
        switch (kind) {
        case 0:
            return {"point", Collision_Point(self, x1, y1, target, precise, notme),
                    first([&](CInstance* i) { return i->CollidePoint(x1, y1, precise); })};
        case 1:
            return {"rectangle", Collision_Rectangle(self, x1, y1, x2, y2, target, precise, notme),
                    first([&](CInstance* i) { return i->CollideRectangle(x1, y1, x2, y2, precise); })};
        case 2:
            return {"ellipse", Collision_Ellipse(self, x1, y1, x2, y2, target, precise, notme),
                    first([&](CInstance* i) { return i->CollideEllipse(x1, y1, x2, y2, precise); })};
        case 3:
            return {"line", Collision_Line(self, x1, y1, x2, y2, target, precise, notme),
                    first([&](CInstance* i) { return i->CollideLine(x1, y1, x2, y2, precise); })};
        case 4:
            return {
                "instance_position", Instance_Position(x1, y1, target),
                FirstOf(nullptr, target, false, [&](CInstance* i) { return i->CollidePoint(x1, y1, true); })};
        case 5: {
            CInstance* got = Instance_Place(self, x1, y1, target);
            return {"instance_place", got, MeetingAt(self, x1, y1, target)};
        }
        case 6: {
            const bool got = Collision_PlaceFree(self, x1, y1);
            return {"place_free", yes(!got), yes(AnyMeetingAt(self, x1, y1, true))};
        }
        case 7: {
            const bool got = Collision_PlaceEmpty(self, x1, y1);
            return {"place_empty", yes(!got), yes(AnyMeetingAt(self, x1, y1, false))};
        }
        case 8: {
            const bool got = Collision_PlaceMeeting(self, target, x1, y1);
            return {"place_meeting", yes(got), yes(MeetingAt(self, x1, y1, target) != nullptr)};
        }
        case 9:
            return {"position_meeting", yes(Collision_PositionMeeting(x1, y1, target)),
                    yes(FirstOf(nullptr, target, false,
                                [&](CInstance* i) { return i->CollidePoint(x1, y1, true); }))};
        case 10:
            return {"nearest", target >= kFirstInstanceId ? nullptr : Instance_Nearest(x1, y1, target),
                    target >= kFirstInstanceId ? nullptr : ExtremeOf(x1, y1, target, false)};
        default:
            return {"furthest", target >= kFirstInstanceId ? nullptr : Instance_Furthest(x1, y1, target),
                    target >= kFirstInstanceId ? nullptr : ExtremeOf(x1, y1, target, true)};
        }
    }
};
using Grid = GridWorld;
} // namespace

// place_free, place_empty and place_meeting(all) answer as the walk does.
TEST_F(Grid, PlaceTestsAnswerAsTheFullWalk) {
    AddObjects();
    seed = 2024;
    Populate(300);
    int32_t met = 0;
    for (int32_t round = 0; round < 12; ++round) {
        for (int32_t q = 0; q < 60; ++q) {
            CInstance* self = made[Next() % made.size()];
            float x = Coordinate(), y = Coordinate();
            const bool solid = AnyMeetingAt(self, x, y, true), any = AnyMeetingAt(self, x, y, false);
            ASSERT_EQ(Collision_PlaceFree(self, x, y), !solid) << round << " " << q;
            ASSERT_EQ(Collision_PlaceEmpty(self, x, y), !any) << round << " " << q;
            ASSERT_EQ(Collision_PlaceMeeting(self, -3, x, y), any) << round << " " << q;
            met += any;
        }
        Mutate(40);
        EndRound();
    }
    EXPECT_GT(met, 60); // the queries do meet things
}

// A query stands self at the probe point without filing it there: a grid made, or brought up
// to date, during the probe still finds self where it stands afterwards.
TEST_F(Grid, AProbeLeavesSelfFiledWhereItStands) {
    AddObjects();
    const int32_t plain = objects[0];
    CInstance* a = Make(100, 100, plain);
    CInstance* b = Make(300, 300, plain);
    for (int32_t i = 0; i < 40; ++i) Make(40 * float(i), 1000, plain); // the grid spans 0..1600

    InstanceGrid_Drop(); // a's probe makes the grid
    EXPECT_TRUE(Collision_PlaceMeeting(a, -3, 300, 300));
    EXPECT_EQ(a->x, 100);
    EXPECT_TRUE(Collision_PlaceMeeting(b, -3, 100, 100));
    EXPECT_FALSE(Collision_PlaceMeeting(b, -3, 300, 300));

    a->SetPosition(150, 150); // queued: a's probe brings the grid up to date
    EXPECT_TRUE(Collision_PlaceMeeting(a, -3, 300, 300));
    EXPECT_TRUE(Collision_PlaceMeeting(b, -3, 150, 150));
    EXPECT_EQ(Instance_Place(b, 150, 150, plain), a);
    EXPECT_EQ(Instance_Place(b, 300, 300, plain), nullptr);
}

// A moved instance waits in the queue to be filed anew; a probe of its own at the place it was
// filed under before the move (x += hspeed; place_meeting(xprevious, y, ...)) must not leave
// it filed there. Every query then finds it where it stands, move after move.
TEST_F(Grid, AMovedInstanceProbingWhereItStoodIsFoundWhereItStands) {
    AddObjects();
    const int32_t plain = objects[0];
    for (int32_t i = 0; i < 40; ++i) Make(40 * float(i), 1000, plain); // enough for the grid
    CInstance* a = Make(100, 100, plain);
    EXPECT_FALSE(Collision_PositionMeeting(500, 500, -3)); // the grid is made, a filed at 100
    for (const float x : {260.0f, 420.0f, 100.0f}) {
        SCOPED_TRACE(x);
        const float before = a->x;
        a->SetPosition(x, 100);
        EXPECT_FALSE(Collision_PlaceMeeting(a, -3, before, 100)); // nothing else stands on y 100
        const float px = x + 3, py = 103; // inside a's box where it stands now
        struct Row {
            const char* what;
            CInstance* got;
        } rows[] = {
            {"collision_point", Collision_Point(nullptr, px, py, -3, false, false)},
            {"instance_position", Instance_Position(px, py, plain)},
            {"collision_rectangle", Collision_Rectangle(nullptr, px - 1, py - 1, px + 1, py + 1, plain, false, false)},
            {"position_meeting", Collision_PositionMeeting(px, py, plain) ? a : nullptr},
            {"nearest", Instance_Nearest(x, 100, plain)},
        };
        for (const Row& r : rows) EXPECT_EQ(r.got, a) << r.what;
        EXPECT_EQ(Collision_Point(nullptr, before + 3, 103, -3, false, false), nullptr) << "where it stood";
    }
}

// instance_place, instance_position and the collision_ shapes give the first hit of the walk
// over all instances and over each object: a crowded room of three depths, so that most hits
// have rivals of the same depth before or after them in the list. Queried with changes
// pending and again once they are applied.
TEST_F(Grid, OrderedQueriesGiveTheWalksFirstHit) {
    AddObjects();
    std::vector<int32_t> targets = objects;
    targets.push_back(-3);
    span = 200;
    for (uint32_t start : {7u, 99u, 31337u}) {
        SCOPED_TRACE(start);
        seed = start;
        Populate(400);
        int32_t hits = 0, checked = 0;
        auto query = [&](int32_t round) {
            for (int32_t q = 0; q < 120; ++q) {
                CInstance* self = made[Next() % made.size()];
                const int32_t target = targets[Next() % targets.size()];
                const Asked a = Ask(Next() % kOrderedKinds, self, target);
                ASSERT_EQ(a.got, a.expected) << a.what << " round " << round << " query " << q;
                hits += a.got != nullptr;
                ++checked;
            }
        };
        for (int32_t round = 0; round < 8; ++round) {
            Mutate(60);
            query(round);
            EndRound();
            query(round);
        }
        EXPECT_EQ(checked, 8 * 2 * 120);
        EXPECT_GT(hits, checked / 4);
        Clear();
    }
}

// A room whose grid was made over a small place, then grown far beyond it: half the instances
// moved and made from then on stand at far places (a hundred thousand pixels away, millions,
// beyond the range of a box, infinite or not a number), and half the queries are asked there.
// Every query, yes-or-no and ordered, over all, an object, or one instance by id, answers as
// the walk does, with changes pending and applied.
TEST_F(Grid, EveryQueryAnswersAsTheWalkOnceTheRoomOutgrowsItsGrid) {
    AddObjects();
    span = 200;
    farAway = false;
    int32_t checked = 0, found[kKinds] = {};
    for (uint32_t start : {11u, 2718u, 4242u}) {
        SCOPED_TRACE(start);
        seed = start;
        Populate(300);
        Collision_PlaceEmpty(made[0], made[0]->x, made[0]->y); // the grid made here
        ASSERT_NE(InstanceGrid_Generation(), 0u);
        far = {1e5f, -2.5e6f, 1e9f, 3e9f};
        auto query = [&](int32_t round) {
            for (int32_t q = 0; q < 150; ++q) {
                CInstance* self = made[Next() % made.size()];
                const int32_t target = Next() % 8 == 0   ? made[Next() % made.size()]->id
                                       : Next() % 4 == 0 ? -3
                                                         : objects[Next() % objects.size()];
                const uint32_t kind = Next() % kKinds;
                const Asked a = Ask(kind, self, target);
                ASSERT_EQ(a.got, a.expected)
                    << a.what << " target " << target << " round " << round << " query " << q;
                found[kind] += a.got != nullptr;
                ++checked;
            }
        };
        for (int32_t round = 0; round < 8; ++round) {
            Mutate(100);
            query(round);
            EndRound();
            query(round);
        }
        far.clear();
        Clear();
    }
    EXPECT_EQ(checked, 3 * 8 * 2 * 150);
    for (uint32_t kind = 0; kind < kKinds; ++kind)
        EXPECT_GT(found[kind], 10) << "kind " << kind;
}

// The queries that the pieces of a level ask every step (a tile's tests beside and below it,
// one ordered, a point at its middle), counted in instances looked at, grow with the pieces and
// not with their square wherever they stand: on distinct cells far from where the grid was made
// (loaded into a room that had a small level), made one by one outwards with a query after
// each, or all on one spot, where the yes-or-no queries stop at the first they meet.
TEST_F(Grid, QueriesLookAtAFewInstancesWhereverThePiecesStand) {
    const int32_t tile = AddSolid(box16);
    struct Layout {
        const char* what;
        bool stacked, oneByOne;
    };
    auto run = [&](const Layout& l, int32_t count) {
        Clear();
        for (int32_t i = 0; i < 20; ++i)
            Make(16 * float(i), 0, tile);
        EXPECT_TRUE(Collision_PlaceMeeting(room.m_active.first, tile, 8, 0)); // the grid made here
        const uint64_t before = Instance_Visits;
        std::vector<CInstance*> pieces;
        auto add = [&](int32_t i) {
            const float x = 100000 + (l.stacked ? 0 : 16 * float(i % 500)),
                        y = 50000 + (l.stacked ? 0 : 16 * float(i / 500));
            pieces.push_back(Make(x, y, tile));
        };
        auto ask = [&](CInstance* p) {
            Collision_PlaceMeeting(p, tile, p->x - 1, p->y);
            Collision_PlaceMeeting(p, -3, p->x + 1, p->y);
            Collision_PlaceFree(p, p->x, p->y + 8);
            Collision_PositionMeeting(p->x + 8, p->y + 8, tile);
            if (!l.stacked) Instance_Place(p, p->x, p->y - 8, tile);
        };
        for (int32_t i = 0; i < count; ++i) {
            add(i);
            if (l.oneByOne) ask(pieces.back());
        }
        if (!l.oneByOne)
            for (CInstance* p : pieces)
                ask(p);
        return Instance_Visits - before;
    };
    for (const Layout& l : {Layout{"spread far away", false, false},
                            Layout{"one by one outwards", false, true}, Layout{"stacked", true, false}}) {
        const uint64_t small = run(l, 1000), large = run(l, 4000);
        EXPECT_LT(small, 1000u * 40) << l.what;
        EXPECT_LT(large, 5 * small) << l.what << ": " << small << " then " << large;
    }
}

// A line to an object of a few instances, long lines across the room among them, gives the
// walk's first hit, with many instances of other objects around and whether or not the line
// passes self.
TEST_F(Grid, LinesToAFewInstancesGiveTheWalksFirstHit) {
    AddObjects();
    const int32_t few = AddObject(box16);
    Populate(300);
    for (int32_t i = 0; i < 5; ++i) made.push_back(Make(Coordinate(), Coordinate(), few));
    int32_t hits = 0;
    for (int32_t q = 0; q < 400; ++q) {
        CInstance* self = made[Next() % made.size()];
        const float x1 = Coordinate(), y1 = Coordinate(), x2 = Coordinate(), y2 = Coordinate();
        const bool precise = Next() % 2, notme = Next() % 2;
        CInstance* got = Collision_Line(self, x1, y1, x2, y2, few, precise, notme);
        ASSERT_EQ(got, FirstOf(self, few, notme, [&](CInstance* i) { return i->CollideLine(x1, y1, x2, y2, precise); }))
            << "query " << q;
        hits += got != nullptr;
    }
    EXPECT_GT(hits, 10);
}

// instance_nearest and instance_furthest give the walk's answer: the first of equal distances
// in the walk's order, nothing at 10000 or more for nearest, only live instances, parents
// taking their children. Positions on a coarse lattice make ties common; a sprite whose
// origin lies far outside its box makes positions stand away from their boxes; some
// instances and query points lie far outside the room.
TEST_F(Grid, NearestAndFurthestGiveTheWalksAnswer) {
    AddObjects();
    objects.push_back(AddObject(AddSprite(8, 8, -40, 30), 0, objects.back()));
    std::vector<int32_t> targets = objects;
    targets.push_back(-3);
    // Seed, whether some lie far away, lattice span, instances, whether the changes take
    // instances far beyond where the grid was made: the larger worlds are where furthest goes
    // through the grid.
    struct World {
        uint32_t seed;
        bool far;
        float span;
        int32_t count;
        bool outgrown = false;
    };
    for (const World& w : {World{5, true, 48, 500}, {1234, true, 48, 500}, {777777, false, 48, 500},
                           {31, false, 400, 3000}, {8080, false, 640, 4000}, {8081, false, 48, 2000, true}}) {
        SCOPED_TRACE(w.seed);
        seed = w.seed;
        farAway = w.far;
        span = w.span;
        Populate(w.count);
        for (CInstance* inst : made) // onto a lattice of 4 pixels
            inst->SetPosition(std::floor(inst->x / 4) * 4 * 5, std::floor(inst->y / 4) * 4 * 5);
        if (w.outgrown) { // at ordinary far places, whose positions stand near their boxes
            Instance_Furthest(0, 0, -3); // the grid made here
            far = {1e5f, -2.5e6f, 1e9f};
            odd = false;
            // A room larger than the grid, so that furthest goes through it from the start.
            room.m_width = room.m_height = 8000;
        }
        int32_t found = 0;
        auto query = [&](int32_t round) {
            for (int32_t q = 0; q < 100; ++q) {
                int32_t target = targets[Next() % targets.size()];
                float x = Coordinate() * 5 + float(Next() % 4) * 0.25f, y = Coordinate() * 5;
                bool furthest = Next() % 2;
                CInstance* got = furthest ? Instance_Furthest(x, y, target) : Instance_Nearest(x, y, target);
                ASSERT_EQ(got, ExtremeOf(x, y, target, furthest))
                    << (furthest ? "furthest" : "nearest") << " round " << round << " query " << q;
                found += got != nullptr;
            }
        };
        for (int32_t round = 0; round < 6; ++round) {
            Mutate(60);
            query(round);
            EndRound();
            query(round);
        }
        EXPECT_GT(found, 6 * 2 * 100 / 2);
        far.clear();
        odd = true;
        room.m_width = 640;
        room.m_height = 480;
        Clear();
    }
}

namespace {
// The collision events as a walk over both objects' lists raises them, for the reference.
void WalkCollisionEvents() {
    auto skipped = [](const CInstance* inst, uint64_t pass) {
        return !inst || inst->marked || inst->deactivated || inst->creationPass > pass;
    };
    auto putBack = [](CInstance* inst) {
        inst->SetPosition(inst->xprevious, inst->yprevious);
        inst->SetPathPosition(inst->Extras().path_positionprevious);
    };
    int32_t count;
    const CollisionPair* pairs = ObjectLists_CollisionPairs(&count);
    for (int32_t p = 0; p < count; ++p) {
        const CObject* a = VM_FindObject(pairs[p].first);
        const CObject* b = VM_FindObject(pairs[p].second);
        uint64_t pass = EventPassStamp++;
        for (auto *n = a->m_instances.head, *nextA = n; n; n = nextA) {
            nextA = n->next;
            CInstance* i = n->data;
            if (skipped(i, pass)) continue;
            for (auto *m = b->m_instances.head, *nextB = m; m; m = nextB) {
                nextB = m->next;
                CInstance* j = m->data;
                if (skipped(j, pass) || i == j || !i->CollideInstance(j, true)) continue;
                bool solid = i->solid || j->solid;
                if (solid) putBack(i), putBack(j);
                PerformInstanceEvent(i, j, EVENT_COLLISION, j->object_index);
                PerformInstanceEvent(j, i, EVENT_COLLISION, i->object_index);
                if (solid) {
                    for (CInstance* k : {i, j}) {
                        k->FollowPath();
                        k->SetPosition(k->x + k->hspeed, k->y + k->vspeed);
                    }
                    if (i->CollideInstance(j, true)) putBack(i), putBack(j);
                }
            }
        }
    }
}
} // namespace

// Three objects, two of them crowded enough for the grid: A meets B (and B meets A), a solid
// C meets A. A's handler moves its instance, destroys it or makes a new B beside it, so the
// candidates change while the phase runs. The same world stepped through the phase and
// through the walk raises the same events in the same order and ends in the same state.
TEST_F(Grid, CollisionEventsComeInTheWalksOrder) {
    int32_t a = AddObject(box16), b = AddObject(rightHalf), c = AddSolid(box16);
    Handle(a, EVENT_COLLISION, b, 0);
    Handle(b, EVENT_COLLISION, a, 1);
    Handle(c, EVENT_COLLISION, a, 2);
    ObjectLists_Build();
    for (uint32_t start : {3u, 4242u, 900001u}) {
        SCOPED_TRACE(start);
        uint32_t actions = 0;
        Action(0) = [&](CInstance* self) {
            actions = actions * 1103515245u + 12345u;
            switch ((actions >> 8) % 8) {
            case 0: self->SetPosition(self->x + float((actions >> 12) % 33) - 16, self->y + 7); break;
            case 1: Instance_MarkForRemoval(self); break;
            case 2: Make(self->x + 4, self->y + 4, b); break;
            default: break;
            }
        };
        using Step = std::vector<std::tuple<int32_t, int32_t, float, float, bool>>;
        auto run = [&](bool reference) {
            seed = start;
            actions = start;
            Step seen;
            for (int32_t i = 0; i < 360; ++i) {
                int32_t o = i % 12 == 0 ? c : i % 2 ? a : b;
                CInstance* inst = Make(float(Next() % 240), float(Next() % 240), o);
                inst->SetImageAngle(Next() % 4 == 0 ? float(Next() % 360) : 0.0f);
                if (o == c) inst->SetHSpeed(float(Next() % 5) - 2);
            }
            for (int32_t step = 0; step < 3; ++step) {
                Calls().clear();
                reference ? WalkCollisionEvents() : Run_CollisionEvents();
                for (const EventCall& call : Calls()) seen.emplace_back(call.handler, call.self->id, 0.0f, 0.0f, false);
                for (CInstance* inst = room.m_active.first; inst; inst = inst->next) {
                    seen.emplace_back(-1, inst->id, inst->x, inst->y, inst->marked != 0);
                    if (!inst->marked) inst->SetPosition(inst->x + float(Next() % 9) - 4, inst->y + float(Next() % 9) - 4);
                }
                room.RemoveMarkedInstances();
            }
            Clear();
            return seen;
        };
        Step walked = run(true), gridded = run(false);
        size_t events = 0;
        for (const auto& entry : walked) events += std::get<0>(entry) >= 0;
        EXPECT_GT(events, 100u);
        ASSERT_EQ(gridded.size(), walked.size());
        for (size_t k = 0; k < walked.size(); ++k) ASSERT_EQ(gridded[k], walked[k]) << "entry " << k;
    }
}

// Every change a collision query can see moves the place stamp of the instance's object and of
// its ancestors, and nothing else does: not a query, nor a setter given the value it holds.
TEST_F(Grid, EveryChangeAQueryCanSeeMovesThePlaceStamp) {
    AddObjects();
    const int32_t plain = objects[0], other = objects[2], parent = objects.back();
    CInstance* inst = Make(100, 100, plain);
    CInstance* watcher = Make(400, 400, other);
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"move", [&] { inst->SetPosition(120, 100); }},
        {"sprite", [&] { inst->SetSpriteIndex(rightHalf); }},
        {"mask", [&] { inst->SetMaskIndex(box16); }},
        {"frame", [&] { inst->SetImageIndex(1); }},
        {"x scale", [&] { inst->SetImageXScale(2); }},
        {"y scale", [&] { inst->SetImageYScale(2); }},
        {"angle", [&] { inst->SetImageAngle(45); }},
        {"deactivate", [&] { Instance_Deactivate(inst); }},
        {"activate", [&] { Instance_Activate(inst); }},
        {"another object", [&] { inst->ChangeObject(plain); }},
        {"destroy", [&] { Instance_MarkForRemoval(inst); }},
        {"create", [&] { inst = Make(100, 100, plain); }},
    };
    for (const Change& c : changes) {
        const uint64_t before = Object_PlaceStamp(plain), parentBefore = Object_PlaceStamp(parent),
                       otherBefore = Object_PlaceStamp(other);
        c.make();
        EXPECT_GT(Object_PlaceStamp(plain), before) << c.what;
        EXPECT_GT(Object_PlaceStamp(parent), parentBefore) << c.what;
        EXPECT_EQ(Object_PlaceStamp(other), otherBefore) << c.what;
        // A later change of any object takes a later stamp.
        EXPECT_GT(Object_PlaceStamp(plain), otherBefore) << c.what;
    }
    EndRound();
    const uint64_t settled = Object_PlaceStamp(plain);
    Instance_Place(watcher, 100, 100, plain);
    Collision_PlaceMeeting(inst, -3, 400, 400);
    inst->SetPosition(inst->x, inst->y);
    inst->SetImageIndex(inst->image_index);
    inst->SetImageAngle(inst->image_angle);
    EXPECT_EQ(Object_PlaceStamp(plain), settled);
}

// A stamp nobody has read since its last tick is kept, yet every ancestor moves on: one taken
// on as a parent since that tick, and each after a read.
TEST_F(Grid, AStampKeptBetweenReadsStillMovesEveryAncestorOn) {
    AddObjects();
    const int32_t child = objects[1], adopter = objects[3];
    CInstance* inst = Make(100, 100, child);
    const uint64_t childBefore = Object_PlaceStamp(child), adopterBefore = Object_PlaceStamp(adopter);
    inst->SetPosition(110, 100);
    VM_FindObject(child)->SetParent(adopter);
    inst->SetPosition(120, 100); // the child's own stamp is unread since the move before
    EXPECT_GT(Object_PlaceStamp(child), childBefore);
    EXPECT_GT(Object_PlaceStamp(adopter), adopterBefore);
    const uint64_t read = Object_PlaceStamp(child);
    inst->SetPosition(130, 100);
    EXPECT_GT(Object_PlaceStamp(child), read);
    EXPECT_GT(Object_PlaceStamp(adopter), read);
}

// While the place stamps of self's object and of the target stand, instance_place gives what it
// gave: queries on a random world are asked again after each round of changes, pending and then
// applied, and every one whose stamps stand finds the same instance.
TEST_F(Grid, InstancePlaceAnswersAsBeforeWhileItsStampsStand) {
    AddObjects();
    seed = 77;
    Populate(200);
    struct Asked {
        CInstance* self;
        int32_t selfId, selfObject, target;
        float x, y;
        uint64_t stamp;
        CInstance* answer;
    };
    auto stampOf = [](int32_t selfObject, int32_t target) {
        return std::max(Object_PlaceStamp(selfObject), Object_PlaceStamp(target));
    };
    std::vector<Asked> asked;
    int32_t stood = 0, moved = 0;
    auto askAgain = [&] {
        for (const Asked& a : asked) {
            if (stampOf(a.selfObject, a.target) != a.stamp) {
                ++moved;
                continue;
            }
            ++stood;
            ASSERT_EQ(VM_FindInstance(a.selfId), a.self); // its going would have moved the stamp
            ASSERT_EQ(Instance_Place(a.self, a.x, a.y, a.target), a.answer) << a.selfId << " " << a.target;
        }
    };
    for (int32_t round = 0; round < 12; ++round) {
        asked.clear();
        for (int32_t q = 0; q < 150; ++q) {
            CInstance* self = made[Next() % made.size()];
            const int32_t target = objects[Next() % objects.size()];
            const float x = Coordinate(), y = Coordinate();
            asked.push_back({self, self->id, self->object_index, target, x, y, stampOf(self->object_index, target),
                             Instance_Place(self, x, y, target)});
        }
        Mutate(4);
        made[Next() % made.size()]->SetImageIndex(float(Next() % 3));
        askAgain();
        EndRound();
        askAgain();
    }
    EXPECT_GT(stood, 300);
    EXPECT_GT(moved, 300);
}

// The candidates in a box: every live instance of the target whose box meets it, each once and
// in the walk's order, from the grid as from the walk. Over all, an object with its descendants
// or one id; small boxes in a crowd (the grid's) and boxes over most of the room (the walk's);
// with changes pending and applied.
TEST_F(Grid, BoxCandidatesAreTheWalksInItsOrder) {
    AddObjects();
    span = 200;
    seed = 515;
    Populate(400);
    auto meets = [](CInstance* i, const int32_t box[4]) {
        if (i->boxDirty) i->ComputeBoundingBox();
        return std::min(i->bbox_left, i->bbox_right) <= std::max(box[0], box[2]) &&
               std::max(i->bbox_left, i->bbox_right) >= std::min(box[0], box[2]) &&
               std::min(i->bbox_top, i->bbox_bottom) <= std::max(box[1], box[3]) &&
               std::max(i->bbox_top, i->bbox_bottom) >= std::min(box[1], box[3]);
    };
    int32_t crowded = 0, gridded = 0, walks = 0;
    auto query = [&](int32_t round) {
        for (int32_t q = 0; q < 150; ++q) {
            const int32_t target = Next() % 8 == 0   ? made[Next() % made.size()]->id
                                   : Next() % 4 == 0 ? -3
                                                     : objects[Next() % objects.size()];
            const int32_t x = int32_t(Coordinate()), y = int32_t(Coordinate());
            const int32_t reach = Next() % 8 == 0 ? 300 : int32_t(Next() % 24);
            const int32_t box[4] = {x + reach, y - reach, x - reach, y + reach}; // edges in either order
            std::vector<CInstance*> got, walked;
            const uint64_t visits = Instance_Visits;
            Collision_BoxCandidates(target, box, &got);
            const uint64_t looked = Instance_Visits - visits;
            uint64_t live = 0;
            FirstOf(nullptr, target, false, [&](CInstance* i) {
                ++live;
                if (meets(i, box)) walked.push_back(i);
                return false;
            });
            // The grid looks at a few of the target's instances; the walk at every one.
            if (target < kFirstInstanceId) (looked < live / 2 ? gridded : walks) += 1;
            ASSERT_EQ(got, walked) << "target " << target << " round " << round << " query " << q;
            crowded += got.size() > 1;
        }
    };
    for (int32_t round = 0; round < 8; ++round) {
        Mutate(60);
        query(round);
        EndRound();
        query(round);
    }
    EXPECT_GT(crowded, 300);
    EXPECT_GT(gridded, 100);
    EXPECT_GT(walks, 200);
}
