// Movement: contact and outside searches, bounces, snapping, wrapping, moving towards a point,
// random placement and the distances.
#include "Files/Base/Common.h"
#include "Files/Motion/Motion_Move.h"
#include "Motion_Test.h"

namespace {
using Movement = MotionTest;
} // namespace

// Self 16 x 16 at x = 0; a wall at x = 40 (box 40..55): the contact is at x = 24.
TEST_F(Movement, MoveContactStopsBeforeTheWallWithinItsSteps) {
    int32_t mover = AddObject(box16);
    int32_t wall = AddSolid(box16);
    CInstance* self = Make(0, 0, mover);
    Make(40, 0, wall);
    struct Case {
        float maxdist;
        float x;
    };
    for (Case c : {Case{0, 24}, Case{-5, 24}, Case{2.5f, 2}, Case{3.5f, 4}, Case{10, 10}}) {
        self->SetPosition(0, 0);
        Call(F_MoveContactSolid, self, {0, c.maxdist});
        EXPECT_EQ(self->x, c.x) << c.maxdist;
        EXPECT_EQ(self->y, 0.0f);
    }
    // Already overlapping: move_contact_solid leaves it, move_contact moves it out.
    self->SetPosition(30, 0);
    Call(F_MoveContactSolid, self, {180, 0});
    EXPECT_EQ(self->x, 30.0f);
    Call(F_MoveContact, self, {180});
    EXPECT_EQ(self->x, 24.0f);
    // move_contact from a free place goes up to the contact.
    self->SetPosition(0, 0);
    Call(F_MoveContact, self, {0});
    EXPECT_EQ(self->x, 24.0f);
}

TEST_F(Movement, MoveOutside) {
    int32_t mover = AddObject(box16);
    int32_t thing = AddObject(box16); // not solid: only the "all" forms see it
    CInstance* self = Make(0, 0, mover);
    Make(10, 0, thing);
    Call(F_MoveOutsideSolid, self, {180, 0});
    EXPECT_EQ(self->x, 0.0f);
    Call(F_MoveOutsideAll, self, {180, 3});
    EXPECT_EQ(self->x, -3.0f); // three steps were not enough
    EXPECT_FALSE(Motion_MoveOutside(self, 180, 2, true));
    EXPECT_EQ(self->x, -5.0f);
    self->SetPosition(0, 0);
    EXPECT_TRUE(Motion_MoveOutside(self, 180, 0, true));
    EXPECT_EQ(self->x, -6.0f);
    EXPECT_TRUE(Motion_MoveOutside(self, 0, 0, true)); // free already: no move
    EXPECT_EQ(self->x, -6.0f);
}

TEST_F(Movement, SimpleBounceNegatesTheBlockedComponents) {
    int32_t mover = AddObject(box16);
    int32_t wall = AddSolid(box16);
    CInstance* self = Make(0, 0, mover);
    // Into a wall on the right: only hspeed turns.
    CInstance* w = Make(20, 0, wall);
    self->SetHSpeed(6);
    self->SetVSpeed(2);
    Call(F_MoveBounce, self, {0});
    EXPECT_EQ(self->hspeed, -6.0f);
    EXPECT_EQ(self->vspeed, 2.0f);
    // A corner free along both axes but not diagonally: both turn.
    w->SetPosition(20, 20);
    self->SetHSpeed(6);
    self->SetVSpeed(6);
    Call(F_MoveBounce, self, {0});
    EXPECT_EQ(self->hspeed, -6.0f);
    EXPECT_EQ(self->vspeed, -6.0f);
    // Everything free: nothing changes.
    self->SetHSpeed(1);
    self->SetVSpeed(1);
    Call(F_MoveBounce, self, {0});
    EXPECT_EQ(self->hspeed, 1.0f);
    EXPECT_EQ(self->vspeed, 1.0f);
    // Standing in a solid: back to the previous place first.
    self->xprevious = -40;
    self->SetPosition(24, 24);
    Call(F_MoveBounce, self, {0});
    EXPECT_EQ(self->x, -40.0f);
}

TEST_F(Movement, AdvancedBounce) {
    int32_t mover = AddObject(box16);
    int32_t wall = AddSolid(box16);
    CInstance* self = Make(100, 100, mover);
    self->SetDirection(47);
    self->SetSpeed(4);
    Call(F_MoveBounce, self, {1}); // the first probes on both sides are free: no change
    EXPECT_NEAR(self->direction, 47.0f, 1e-4);
    // A wall straight to the right: moving at 0 degrees it reflects back to 180.
    Make(118, 60, wall)->SetImageYScale(6);
    self->SetDirection(0);
    self->SetSpeed(4);
    Call(F_MoveBounceAll, self, {1});
    EXPECT_NEAR(self->direction, 180.0f, 1e-3);
    EXPECT_NEAR(self->speed, 4.0f, 1e-4);
    EXPECT_EQ(self->x, 100.0f); // the probes do not move it
}

TEST_F(Movement, WrapSnapAndPlaceSnapped) {
    int32_t mover = AddObject(-1);
    CInstance* self = Make(0, 0, mover);
    room.m_width = 640;
    struct Wrap {
        float x, margin, expected;
    };
    for (Wrap c : {Wrap{-0.5f, 0, 639.5f}, Wrap{640, 0, 640}, Wrap{640.5f, 0, 0.5f}, Wrap{-5, 10, -5},
                   Wrap{-11, 10, 649}}) {
        self->SetPosition(c.x, 7);
        Call(F_MoveWrap, self, {1, 0, c.margin});
        EXPECT_EQ(self->x, c.expected) << c.x << " margin " << c.margin;
        EXPECT_EQ(self->y, 7.0f);
    }
    struct Snapped {
        float x, y, hsnap, vsnap;
        double onGrid;
    };
    for (Snapped c : {Snapped{32.0005f, 48, 16, 16, 1}, Snapped{32.002f, 48, 16, 16, 0}, Snapped{3, 5, 0, 0, 1},
                      Snapped{32, 47, 16, 16, 0}, Snapped{32, 47, 16, -1, 1}}) {
        self->SetPosition(c.x, c.y);
        EXPECT_EQ(Call(F_PlaceSnapped, self, {c.hsnap, c.vsnap}), c.onGrid) << c.x << "," << c.y;
    }
    self->SetPosition(24, 40); // 1.5 and 2.5 both round to 2
    Call(F_MoveSnap, self, {16, 16});
    EXPECT_EQ(self->x, 32.0f);
    EXPECT_EQ(self->y, 32.0f);
    self->SetPosition(7, 9);
    Call(F_MoveSnap, self, {0, 4});
    EXPECT_EQ(self->x, 7.0f);
    EXPECT_EQ(self->y, 8.0f);
}

TEST_F(Movement, WrapBySpriteUsesTheScaledSpriteSize) {
    int32_t mover = AddObject(box16);
    CInstance* self = Make(-1, 500, mover);
    room.m_width = 640;
    room.m_height = 480;
    self->SetImageXScale(2);
    self->SetHSpeed(-1);
    self->SetVSpeed(1);
    Command_WrapBySprite(self, true, true);
    EXPECT_EQ(self->x, 640 - 1 + 32.0f);
    EXPECT_EQ(self->y, 500 - 480 - 16.0f);
}

TEST_F(Movement, TowardsPointAndMotion) {
    int32_t mover = AddObject(-1);
    CInstance* self = Make(10, 10, mover);
    Call(F_MoveTowardsPoint, self, {10, 20, 3});
    EXPECT_EQ(self->direction, 270.0f);
    EXPECT_EQ(self->vspeed, 3.0f);
    // At the target: the motion stops and, as it changed, the direction becomes 0.
    Call(F_MoveTowardsPoint, self, {10, 10, 2});
    EXPECT_EQ(self->direction, 0.0f);
    EXPECT_EQ(self->hspeed, 2.0f);
    Call(F_MotionSet, self, {90, 5});
    EXPECT_EQ(self->vspeed, -5.0f);
    Call(F_MotionAdd, self, {0, 5});
    EXPECT_EQ(self->hspeed, 5.0f);
    EXPECT_NEAR(self->direction, 45.0f, 1e-4);
}

TEST_F(Movement, MoveRandomStaysInTheRoomAndDrawsNothingFromAnEmptyRange) {
    int32_t mover = AddObject(box16);
    room.m_width = 64;
    room.m_height = 48;
    CInstance* self = Make(0, 0, mover);
    Random_Seed(7);
    for (int32_t i = 0; i < 50; ++i) {
        Call(F_MoveRandom, self, {8, 0});
        EXPECT_GE(self->x, 0.0f);
        EXPECT_LE(self->x, 48.0f);
        EXPECT_EQ(std::fmod(self->x, 8.0f), 0.0f);
        EXPECT_LE(self->y, 32.0f);
    }
    // Boxes as wide as the room plus one pixel (an empty range) and wider (a reversed range):
    // the low end, without a draw.
    self->SetImageXScale(4); // box 64 pixels wide
    room.m_height = 15;
    for (int32_t width : {63, 40}) {
        room.m_width = width;
        self->SetPosition(3, 3);
        Random_Seed(7);
        uint32_t first = Random_Next();
        Random_Seed(7);
        Call(F_MoveRandom, self, {0, 0});
        EXPECT_EQ(self->x, 0.0f) << width;
        EXPECT_EQ(self->y, 0.0f) << width;
        EXPECT_EQ(Random_Next(), first) << width;
    }
}

TEST_F(Movement, Distances) {
    int32_t obj = AddObject(box16);
    CInstance* self = Make(0, 0, obj); // box 0..15
    CInstance* other = Make(18, 19, obj);
    EXPECT_EQ(Call(F_DistanceToPoint, self, {15, 4}), 0); // on the right edge
    EXPECT_EQ(Call(F_DistanceToPoint, self, {18, 19}), 5);
    EXPECT_EQ(Call(F_DistanceToObject, self, {-1}), 1000000);
    EXPECT_EQ(Call(F_DistanceToObject, self, {double(self->id)}), 1000000);
    EXPECT_EQ(Call(F_DistanceToObject, self, {double(other->id)}), 5);
    EXPECT_EQ(Call(F_DistanceToObject, self, {double(obj)}), 5);
    EXPECT_EQ(Call(F_DistanceToObject, self, {-3}), 5);
    EXPECT_EQ(Call(F_DistanceToObject, self, {-2}, other), 5);
    EXPECT_EQ(Call(F_DistanceToObject, self, {-2}), 1000000);
    other->deactivated = 1;
    EXPECT_EQ(Call(F_DistanceToObject, self, {double(obj)}), 1000000);
}
