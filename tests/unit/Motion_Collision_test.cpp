// Collision queries: shape queries against plain and per-pixel masks, target forms, place
// tests that move self and back, nearest/furthest rules and instance counting.
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Run/Run_Step.h"
#include "Motion_Test.h"

namespace {
using Collision = MotionTest;
} // namespace

// One wall at (32, 0), box 32..47 x 0..15; its per-pixel form has only columns 40..47 set.
// Self (16 x 16, not solid) starts at (0, 100).
TEST_F(Collision, QueriesAgainstPlainAndPerPixelMasks) {
    for (bool perPixel : {false, true}) {
        SCOPED_TRACE(perPixel ? "per-pixel wall" : "plain wall");
        int32_t selfObj = AddObject(box16);
        int32_t wallObj = AddSolid(perPixel ? rightHalf : box16);
        CInstance* self = Make(0, 100, selfObj);
        CInstance* wall = Make(32, 0, wallObj);
        double w = wall->id, none = -4;
        struct Row {
            const char* what;
            std::function<double()> query;
            double plain, precise;
        };
        const Row rows[] = {
            {"place_free overlapping only the empty half", [&] { return Call(F_PlaceFree, self, {20, 0}); }, 0, 1},
            {"place_free overlapping the set half", [&] { return Call(F_PlaceFree, self, {30, 0}); }, 0, 0},
            {"place_free clear", [&] { return Call(F_PlaceFree, self, {10, 0}); }, 1, 1},
            {"place_empty", [&] { return Call(F_PlaceEmpty, self, {20, 0}); }, 0, 1},
            {"place_meeting", [&] { return Call(F_PlaceMeeting, self, {20, 0, double(wallObj)}); }, 1, 0},
            {"instance_place", [&] { return Call(F_InstancePlace, self, {20, 0, double(wallObj)}); }, w, none},
            {"instance_place set half", [&] { return Call(F_InstancePlace, self, {30, 0, -3}); }, w, w},
            {"collision_point empty half", [&] { return Call(F_CollisionPoint, self, {35, 5, -3, 1, 0}); }, w, none},
            {"collision_point not precise", [&] { return Call(F_CollisionPoint, self, {35, 5, -3, 0, 0}); }, w, w},
            {"collision_point set half", [&] { return Call(F_CollisionPoint, self, {42, 5, -3, 1, 0}); }, w, w},
            {"collision_line to the empty half", [&] { return Call(F_CollisionLine, self, {0, 8, 35, 8, -3, 1, 0}); },
             w, none},
            {"collision_line into the set half", [&] { return Call(F_CollisionLine, self, {0, 8, 45, 8, -3, 1, 0}); },
             w, w},
            {"collision_circle at the empty half", [&] { return Call(F_CollisionCircle, self, {30, 8, 3, -3, 1, 0}); },
             w, none},
            {"collision_circle radius 0 on the set half",
             [&] { return Call(F_CollisionCircle, self, {44, 8, 0, -3, 1, 0}); }, w, w},
            {"collision_rectangle", [&] { return Call(F_CollisionRectangle, self, {20, 0, 36, 4, -3, 1, 0}); }, w, none},
            {"collision_ellipse", [&] { return Call(F_CollisionEllipse, self, {38, 0, 60, 15, -3, 1, 0}); }, w, w},
            {"instance_position", [&] { return Call(F_InstancePosition, self, {33, 1, double(wallObj)}); }, w, none},
            {"position_meeting", [&] { return Call(F_PositionMeeting, self, {33, 1, double(wallObj)}); }, 1, 0},
            {"position_empty", [&] { return Call(F_PositionEmpty, self, {33, 1}); }, 0, 1},
        };
        for (const Row& r : rows) {
            EXPECT_EQ(r.query(), perPixel ? r.precise : r.plain) << r.what;
            EXPECT_EQ(self->x, 0.0f) << r.what << ": self is back where it stood";
            EXPECT_EQ(self->y, 100.0f) << r.what;
        }
        Instance_FreeAll();
        room.m_active = InstanceList{};
    }
}

TEST_F(Collision, TargetFormsAndNotme) {
    int32_t parent = AddObject(box16);
    int32_t child = AddObject(box16, 0, parent);
    CInstance* self = Make(0, 0, child);
    CInstance* other = Make(0, 0, parent);
    CInstance* far = Make(200, 0, child);
    double selfId = self->id, otherId = other->id;

    // -1 names no object in the cores; place_meeting and position_meeting turn it into self.
    EXPECT_EQ(Call(F_CollisionPoint, self, {4, 4, -1, 0, 0}), -4);
    EXPECT_EQ(Call(F_PlaceMeeting, self, {0, 0, -1}), 0); // never meets itself
    EXPECT_EQ(Call(F_PositionMeeting, self, {4, 4, -1}), 1);
    EXPECT_EQ(Call(F_PositionMeeting, self, {40, 4, -1}), 0);
    EXPECT_EQ(Call(F_PositionMeeting, self, {4, 4, -2}, other), 1);
    // notme with self's own id gives none at once; the object form walks the descendants.
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, selfId, 0, 1}), -4);
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, selfId, 0, 0}), selfId);
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, double(parent), 0, 1}), otherId);
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, double(parent), 0, 0}), selfId);
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, -3, 0, 1}), otherId);
    EXPECT_EQ(Call(F_CollisionPoint, self, {204, 4, double(far->id), 0, 1}), far->id);
    // Not live: marked or deactivated instances are skipped.
    far->deactivated = 1;
    EXPECT_EQ(Call(F_CollisionPoint, self, {204, 4, double(far->id), 0, 0}), -4);
    EXPECT_EQ(Call(F_CollisionPoint, self, {204, 4, -3, 0, 0}), -4);
    Instance_MarkForRemoval(other);
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, double(parent), 0, 1}), -4);
}

TEST_F(Collision, PlaceTestsSkipSelfAndMarkedAndFreeSeesOnlySolids) {
    int32_t plain = AddObject(box16);
    int32_t solid = AddSolid(box16);
    CInstance* self = Make(0, 0, solid); // solid itself: still never meets itself
    CInstance* ghost = Make(40, 0, plain);
    CInstance* gone = Make(80, 0, solid);
    Instance_MarkForRemoval(gone);
    EXPECT_TRUE(Collision_PlaceFree(self, 40, 0));
    EXPECT_FALSE(Collision_PlaceEmpty(self, 40, 0));
    EXPECT_TRUE(Collision_PlaceFree(self, 80, 0));
    EXPECT_TRUE(Collision_PlaceEmpty(self, 80, 0));
    EXPECT_TRUE(Collision_PlaceFree(self, 0, 0));
    // A pending deactivation is still met by the place tests (they walk the active list).
    ghost->deactivated = 1;
    EXPECT_FALSE(Collision_PlaceEmpty(self, 40, 0));
    EXPECT_TRUE(Motion_PlaceFree(self, 40, 0));
    EXPECT_EQ(self->x, 0.0f);
}

TEST_F(Collision, NearestAndFurthestTakeTheFirstOfEqualsAndIgnoreFarAway) {
    int32_t obj = AddObject(-1);
    CInstance* a = Make(10, 0, obj);
    CInstance* b = Make(-10, 0, obj);
    CInstance* c = Make(0, 30, obj);
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, double(obj)}), a->id);
    EXPECT_EQ(Call(F_InstanceFurthest, nullptr, {0, 0, -3}), c->id);
    EXPECT_EQ(Call(F_InstanceFurthest, nullptr, {0, 20, -3}), a->id); // a and b tie
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, double(a->id)}), -4);
    Instance_MarkForRemoval(a);
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, -3}), b->id);

    int32_t lone = AddObject(-1);
    Make(20000, 0, lone);
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, double(lone)}), -4);
    EXPECT_NE(Call(F_InstanceFurthest, nullptr, {0, 0, double(lone)}), -4);
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, -7}), -4);
}

TEST_F(Collision, InstanceNumberCountsPendingChangesByExactObject) {
    int32_t a = AddObject(-1);
    int32_t b = AddObject(-1);
    int32_t bChild = AddObject(-1, 0, b);
    CInstance* self = Make(0, 0, a);
    CInstance* mover = Make(0, 0, a);
    Make(0, 0, bChild);
    mover->ChangeObject(b);
    ASSERT_EQ(PendingObjectChangeList.count, 1);
    struct Case {
        double target;
        double count;
    };
    const Case cases[] = {
        {double(a), 2},      // the changed instance still counts under its old object
        {double(b), 2},      // the child's instance, and the pending change into b
        {double(bChild), 1}, // the pending change is not counted for descendants
        {-3, 3},
        {-4, 0},
        {-1, 1},
        {-2, 0}, // no other instance
        {double(self->id), 1},
        {99, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(F_InstanceNumber, self, {c.target}), c.count) << c.target;
    EXPECT_EQ(Instance_CountTarget(self, mover, -2), 1);
    Instance_MarkForRemoval(self); // destroyed itself this step
    EXPECT_EQ(Call(F_InstanceNumber, self, {-1}), 0);
    EXPECT_EQ(Call(F_InstanceNumber, self, {double(self->id)}), 0);
}

// The grid behind place_free, place_empty and place_meeting(all) must answer exactly as a walk
// of the whole active list does. Random worlds of plain and per-pixel masks, scaled and
// rotated, some far outside the room or very large; between rounds instances move, turn,
// change mask, change depth, are destroyed, made, deactivated and activated.
TEST_F(Collision, GridAnswersAsTheFullWalk) {
    int32_t big = AddSprite(400, 300, 10, 10);
    int32_t sprites[] = {box16, rightHalf, big, -1};
    std::vector<int32_t> objects;
    for (int32_t s : sprites) {
        objects.push_back(AddObject(s));
        objects.push_back(AddSolid(s));
    }
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    auto coordinate = [&] { return next() % 16 == 0 ? float(int32_t(next() % 20000) - 10000) : float(next() % 640); };
    auto shape = [&](CInstance* inst) {
        inst->SetImageXScale(next() % 4 == 0 ? -1.5f : 1.0f + float(next() % 3) * 0.5f);
        inst->SetImageYScale(next() % 5 == 0 ? 0.5f : 1.0f);
        inst->SetImageAngle(next() % 3 == 0 ? float(next() % 360) : 0.0f);
        inst->SetMaskIndex(next() % 6 == 0 ? sprites[next() % 3] : -1);
    };
    auto walk = [&](CInstance* self, float x, float y, int32_t kind) {
        float sx = self->x, sy = self->y;
        self->SetPosition(x, y);
        bool any = false;
        for (CInstance* inst = room.m_active.first; inst && !any; inst = inst->next) {
            bool take = kind == 0 ? inst->solid != 0 : kind == 1 ? true : inst->IsLive();
            any = take && self->CollideInstance(inst, true);
        }
        self->SetPosition(sx, sy);
        return any;
    };
    std::vector<CInstance*> made;
    for (int32_t i = 0; i < 300; ++i) {
        made.push_back(Make(coordinate(), coordinate(), objects[next() % objects.size()]));
        shape(made.back());
    }
    int32_t checked = 0, met = 0;
    for (int32_t round = 0; round < 12; ++round) {
        for (int32_t q = 0; q < 60; ++q) {
            CInstance* self = made[next() % made.size()];
            float x = coordinate(), y = coordinate();
            const bool expected[3] = {walk(self, x, y, 0), walk(self, x, y, 1), walk(self, x, y, 2)};
            ASSERT_EQ(Collision_PlaceFree(self, x, y), !expected[0]) << round << " " << q;
            ASSERT_EQ(Collision_PlaceEmpty(self, x, y), !expected[1]) << round << " " << q;
            ASSERT_EQ(Collision_PlaceMeeting(self, -3, x, y), expected[2]) << round << " " << q;
            ++checked;
            met += expected[1];
        }
        for (int32_t k = 0; k < 40; ++k) {
            CInstance* inst = made[next() % made.size()];
            switch (next() % 8) {
            case 0: inst->SetPosition(coordinate(), coordinate()); break;
            case 1: shape(inst); break;
            case 2: inst->SetSpeed(float(next() % 9)), inst->SetPosition(inst->x + inst->hspeed, inst->y); break;
            case 3:
                inst->depth = float(next() % 5);
                PendingDepthChangeList.AddOnce(inst, inst->queuedDepthChange);
                break;
            case 4: Instance_MarkForRemoval(inst); break;
            case 5:
                if (!inst->marked) Instance_Deactivate(inst);
                break;
            case 6:
                if (inst->deactivated) Instance_Activate(inst);
                break;
            default: made.push_back(Make(coordinate(), coordinate(), objects[next() % objects.size()])); break;
            }
        }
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
    EXPECT_EQ(checked, 720);
    EXPECT_GT(met, 60); // the queries do meet things
}
