// Collision queries: shape queries against plain and per-pixel masks, target forms, place
// tests that move self and back, nearest/furthest rules and instance counting.
#include "Files/Motion/Motion_Collision.h"
#include "Motion_Test.h"

namespace {
using Collision = MotionTest;
} // namespace

// One wall at (32, 0), box 32..47 x 0..15; its per-pixel form has only columns 40..47 set.
// Self (16 x 16, not solid) starts at (0, 100).
TEST_F(Collision, QueriesAgainstPlainAndPerPixelMasks) {
    // The same rows run twice, once against a plain wall mask and once against a per-pixel one;
    // each row holds both expected results. For example, self at (20, 0) spans x 20..35 and
    // overlaps the wall's x 32..35. That is inside the box but left of set column 40, so
    // place_free gives 0 plain and 1 precise.
    for (bool perPixel : {false, true}) {
        SCOPED_TRACE(perPixel ? "per-pixel wall" : "plain wall");
        int32_t selfObj = AddObject(box16);
        int32_t wallObj = AddSolid(perPixel ? rightHalf : box16);
        CInstance* self = Make(0, 100, selfObj);
        CInstance* wall = Make(32, 0, wallObj);
        // Call returns a double, so the wall id and the none result (-4) are kept as doubles to
        // compare directly.
        double w = wall->id, none = -4;
        struct Row {
            const char* what;
            // Each lambda captures self and wallObj by reference and runs only when its row is
            // checked.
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
            // The place queries move self to the tested spot and back. Every row checks self
            // returned to (0, 100), even rows that never move it.
            EXPECT_EQ(self->x, 0.0f) << r.what << ": self is back where it stood";
            EXPECT_EQ(self->y, 100.0f) << r.what;
        }
        // The instances are freed and the active list forgotten, so the second pass sees only its
        // own self and wall. Otherwise the first pass's plain wall would still collide.
        Instance_FreeAll();
        room.m_active.Forget();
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
    // Self at its own spot with target -1 means self against itself, which never meets.
    EXPECT_EQ(Call(F_PlaceMeeting, self, {0, 0, -1}), 0); // never meets itself
    // (4, 4) lies inside self's 16 × 16 box at the origin; (40, 4) lies outside it.
    EXPECT_EQ(Call(F_PositionMeeting, self, {4, 4, -1}), 1);
    EXPECT_EQ(Call(F_PositionMeeting, self, {40, 4, -1}), 0);
    EXPECT_EQ(Call(F_PositionMeeting, self, {4, 4, -2}, other), 1);
    // notme with self's own id gives none at once; the object form walks the descendants.
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, selfId, 0, 1}), -4);
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, selfId, 0, 0}), selfId);
    // Naming the parent object also finds child instances. Self, a child, is found first unless
    // excluded, which leaves other.
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, double(parent), 0, 1}), otherId);
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, double(parent), 0, 0}), selfId);
    EXPECT_EQ(Call(F_CollisionRectangle, self, {0, 0, 8, 8, -3, 0, 1}), otherId);
    // far's box spans 200..215, so (204, 4) hits it.
    EXPECT_EQ(Call(F_CollisionPoint, self, {204, 4, double(far->id), 0, 1}), far->id);
    // Not live: marked or deactivated instances are skipped.
    far->deactivated = 1;
    EXPECT_EQ(Call(F_CollisionPoint, self, {204, 4, double(far->id), 0, 0}), -4);
    EXPECT_EQ(Call(F_CollisionPoint, self, {204, 4, -3, 0, 0}), -4);
    // With other marked and self excluded, nothing remains for the parent target.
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
    // ghost at 40 is not solid, so place_free ignores it while place_empty still sees it. gone at
    // 80 is marked, so both tests skip it.
    EXPECT_TRUE(Collision_PlaceFree(self, 40, 0));
    EXPECT_FALSE(Collision_PlaceEmpty(self, 40, 0));
    EXPECT_TRUE(Collision_PlaceFree(self, 80, 0));
    EXPECT_TRUE(Collision_PlaceEmpty(self, 80, 0));
    EXPECT_TRUE(Collision_PlaceFree(self, 0, 0));
    // A pending deactivation is still met by the place tests (they walk the active list).
    ghost->deactivated = 1;
    EXPECT_FALSE(Collision_PlaceEmpty(self, 40, 0));
    // Motion_PlaceFree answers without leaving self moved.
    EXPECT_TRUE(Motion_PlaceFree(self, 40, 0));
    EXPECT_EQ(self->x, 0.0f);
}

TEST_F(Collision, NearestAndFurthestTakeTheFirstOfEqualsAndIgnoreFarAway) {
    int32_t obj = AddObject(-1);
    CInstance* a = Make(10, 0, obj);
    CInstance* b = Make(-10, 0, obj);
    CInstance* c = Make(0, 30, obj);
    // a and b both lie 10 away from (0, 0); a, made first, wins the tie. c at 30 is furthest.
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, double(obj)}), a->id);
    EXPECT_EQ(Call(F_InstanceFurthest, nullptr, {0, 0, -3}), c->id);
    // From (0, 20), a and b both lie sqrt(500) ≈ 22.4 away and c lies 10 away, so the furthest is
    // the first of the tied pair.
    EXPECT_EQ(Call(F_InstanceFurthest, nullptr, {0, 20, -3}), a->id); // a and b tie
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, double(a->id)}), -4);
    Instance_MarkForRemoval(a);
    // With a marked, b is the nearest live instance.
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, -3}), b->id);

    int32_t lone = AddObject(-1);
    Make(20000, 0, lone);
    // An instance 20000 away is not reported as nearest, yet the furthest query still finds it.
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
    // The object change stays pending, listed in PendingObjectChangeList, while the counts below
    // are taken.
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
    // Given mover as the other instance, target -2 counts one.
    EXPECT_EQ(Instance_CountTarget(self, mover, -2), 1);
    Instance_MarkForRemoval(self); // destroyed itself this step
    // Once self is marked, neither -1 nor its own id counts it.
    EXPECT_EQ(Call(F_InstanceNumber, self, {-1}), 0);
    EXPECT_EQ(Call(F_InstanceNumber, self, {double(self->id)}), 0);
}
