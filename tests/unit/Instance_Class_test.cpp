// Instances: construction, the bounding box, motion, depth order, shape tests, object
// changes, region (de)activation and the game-save record.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Run/Run_Step.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Variable/Variable_Target.h"
#include "World_Test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {
using Instances = WorldTest;

std::vector<int32_t> Ids(const InstanceList& list) {
    std::vector<int32_t> ids;
    for (CInstance* i = list.first; i; i = i->next)
        ids.push_back(i->id);
    return ids;
}

std::vector<int32_t> Ids(const SLinkedList<CInstance>& list) {
    std::vector<int32_t> ids;
    for (auto* n = list.head; n; n = n->next)
        ids.push_back(n->data->id);
    return ids;
}
} // namespace

TEST_F(Instances, ConstructionTakesTheObjectsFieldsAndTheStartValues) {
    int32_t sprite = AddSprite(8, 8, 0, 0, false, nullptr, 3);
    int32_t obj = AddObject(sprite, 7);
    VM_FindObject(obj)->m_flags = OBJECT_SOLID | OBJECT_PERSISTENT;
    VM_FindObject(obj)->m_mask = sprite;
    EventPassStamp = 42;
    CInstance* inst = Make(3.5f, -2, obj);
    EXPECT_EQ(inst->id, kFirstInstanceId);
    EXPECT_EQ(inst->creationPass, 42u);
    EXPECT_EQ(inst->object, VM_FindObject(obj));
    EXPECT_EQ(inst->sprite_index, sprite);
    EXPECT_EQ(inst->mask_index, sprite);
    EXPECT_EQ(inst->depth, 7.0f);
    EXPECT_EQ(inst->solid, 1);
    EXPECT_EQ(inst->visible, 0);
    EXPECT_EQ(inst->persistent, 1);
    EXPECT_EQ(inst->xstart, 3.5f);
    EXPECT_EQ(inst->yprevious, -2.0f);
    EXPECT_EQ(inst->gravity_direction, 270.0f);
    EXPECT_EQ(inst->image_blend, 0xFFFFFFu);
    EXPECT_EQ(inst->GetAlarm(0), -1);
    EXPECT_EQ(inst->GetAlarm(12), -1);
    EXPECT_EQ(inst->Extras().path_index, -1);
    EXPECT_EQ(inst->Extras().timeline_index, -1);
    EXPECT_EQ(inst->GetImageNumber(), 3);
    EXPECT_EQ(inst->variables, nullptr); // no slots declared: a list comes with the first variable
    EXPECT_EQ(inst->slotBlocks, nullptr);
    EXPECT_EQ(Ids(VM_FindObject(obj)->m_instances), std::vector<int32_t>{inst->id});
    EventPassStamp = 0;

    // An index that names no object: no object, -1 reads back as 0.
    CInstance* none = Make(0, 0, -1);
    EXPECT_EQ(none->object, nullptr);
    EXPECT_EQ(none->object_index, 0);
}

TEST_F(Instances, BoundingBoxFollowsSizeOriginScaleAndRotation) {
    int32_t full = AddSprite(32, 32, 16, 16);
    int32_t inner = Sprite_AddStandIn({"inner", 32, 32, 16, 16, 1, 4, 2, 27, 29, false, nullptr});
    int32_t corner = AddSprite(10, 10, 0, 0);
    struct Case {
        int32_t sprite;
        float x, y, xscale, yscale, angle;
        int32_t left, top, right, bottom;
    } cases[] = {
        {full, 100, 50, 1, 1, 0, 84, 34, 115, 65},
        {full, 100, 50, 2, 2, 0, 68, 18, 131, 81},
        {full, 100, 50, -1, 1, 0, 83, 34, 116, 65}, // mirrored: the edges swap
        {full, 100, 50, 1, -0.5f, 0, 84, 41, 115, 58},
        {inner, 100, 50, 1, 1, 0, 88, 36, 111, 63},      // the sprite's own box
        {corner, 10.5f, 11.5f, 1, 1, 0, 10, 12, 19, 21}, // halves go to the even neighbour
        {full, 100, 50, 1, 1, 90, 84, 35, 115, 66},
        {full, 100, 50, 1, 1, 45, 77, 28, 121, 72},
        {-1, 10.7f, -3.2f, 1, 1, 0, 10, -3, 10, -3}, // no sprite: the truncated position
    };
    int32_t obj = AddObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sprite " << c.sprite << " scale " << c.xscale << "," << c.yscale
                                        << " angle " << c.angle);
        CInstance* inst = Make(0, 0, obj);
        inst->SetSpriteIndex(c.sprite);
        inst->SetPosition(c.x, c.y);
        inst->SetImageXScale(c.xscale);
        inst->SetImageYScale(c.yscale);
        inst->SetImageAngle(c.angle);
        inst->ComputeBoundingBox();
        EXPECT_EQ(inst->bbox_left, c.left);
        EXPECT_EQ(inst->bbox_top, c.top);
        EXPECT_EQ(inst->bbox_right, c.right);
        EXPECT_EQ(inst->bbox_bottom, c.bottom);
        EXPECT_EQ(inst->boxDirty, 0);
    }

    // The mask, when set, gives the shape instead of the sprite.
    CInstance* masked = Make(100, 50, obj);
    masked->SetSpriteIndex(full);
    masked->SetMaskIndex(inner);
    masked->ComputeBoundingBox();
    EXPECT_EQ(masked->bbox_left, 88);
}

TEST_F(Instances, SettersMarkTheBoxOnlyOnChange) {
    int32_t sprite = AddSprite(4, 4, 0, 0, false, nullptr, 4);
    CInstance* inst = Make(5, 5, AddObject(sprite));
    auto clean = [&] {
        inst->ComputeBoundingBox();
        return inst;
    };
    clean()->SetPosition(5, 5);
    EXPECT_EQ(inst->boxDirty, 0);
    clean()->SetPosition(6, 5);
    EXPECT_EQ(inst->boxDirty, 1);
    clean()->SetImageXScale(1);
    clean()->SetImageYScale(1);
    clean()->SetImageAngle(0);
    clean()->SetMaskIndex(inst->mask_index);
    EXPECT_EQ(inst->boxDirty, 0);
    clean()->SetImageAngle(10);
    EXPECT_EQ(inst->boxDirty, 1);
    // The sprite always marks it, and image_index falls back below the frame count.
    inst->image_index = 3.9f;
    EXPECT_EQ(clean()->SetSpriteIndex(sprite), 4);
    EXPECT_EQ(inst->boxDirty, 1);
    EXPECT_EQ(inst->image_index, 3.9f);
    inst->image_index = 6.5f;
    inst->SetSpriteIndex(sprite);
    EXPECT_EQ(inst->image_index, 0.0f);
    EXPECT_EQ(inst->SetSpriteIndex(-5), 0);
}

TEST_F(Instances, DirectionWrapsWithoutEndAndKeepsTheSpeedsInStep) {
    CInstance* inst = Make(0, 0, AddObject());
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float set, read;
    } cases[] = {{360, 0}, {720, 0}, {-90, 270}, {-360, 0}, {45.5f, 45.5f}, {inf, 0}, {-inf, 0}, {NAN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(inst->SetDirection(c.set), 0);
        EXPECT_EQ(inst->direction, c.read);
        EXPECT_FALSE(std::signbit(inst->direction));
    }
    inst->SetDirection(1e30f); // takes no time, lands inside one turn
    EXPECT_GE(inst->direction, 0.0f);
    EXPECT_LT(inst->direction, 360.0f);

    // hspeed and vspeed give direction and speed, and the other way round, with snapping.
    inst->SetDirection(0);
    inst->SetSpeed(0);
    inst->SetHSpeed(3);
    inst->SetVSpeed(-4);
    EXPECT_FLOAT_EQ(inst->speed, 5);
    EXPECT_NEAR(inst->direction, 53.130102f, 1e-4);
    inst->SetDirection(90);
    EXPECT_EQ(inst->hspeed, 0.0f);
    EXPECT_EQ(inst->vspeed, -5.0f);
    inst->SetDirection(180);
    EXPECT_EQ(inst->hspeed, -5.0f);
    EXPECT_EQ(inst->vspeed, 0.0f);

    inst->SetVSpeed(0);
    inst->SetHSpeed(0.99999f);
    EXPECT_EQ(inst->speed, 1.0f);
    EXPECT_EQ(inst->direction, 0.0f);
    EXPECT_FALSE(std::signbit(inst->direction)); // straight right is +0, not -0
    inst->SetHSpeed(0);
    EXPECT_EQ(inst->direction, 0.0f); // no motion
    inst->SetVSpeed(2);
    EXPECT_EQ(inst->direction, 270.0f);
}

TEST_F(Instances, FrictionAndGravityOverSteps) {
    CInstance* inst = Make(0, 0, AddObject());
    inst->SetSpeed(5);
    inst->friction = 2;
    const float speeds[] = {3, 1, 0, 0};
    for (float s : speeds) {
        inst->ApplyFrictionGravity();
        EXPECT_EQ(inst->speed, s);
        EXPECT_EQ(inst->hspeed, s);
    }

    CInstance* falling = Make(0, 0, AddObject());
    falling->gravity = 0.5f;
    for (int step = 1; step <= 3; ++step) {
        falling->ApplyFrictionGravity();
        EXPECT_FLOAT_EQ(falling->vspeed, 0.5f * float(step));
        EXPECT_FLOAT_EQ(falling->speed, 0.5f * float(step));
        EXPECT_EQ(falling->direction, 270.0f);
        EXPECT_NEAR(falling->hspeed, 0, 1e-6);
    }
}

TEST_F(Instances, EqualDepthsJoinAfterTheOnesAlreadyThere) {
    int32_t obj = AddObject();
    auto at = [&](float depth) {
        int32_t id = Instance_NewId();
        auto* inst = new CInstance(0, 0, id, obj, true);
        inst->depth = depth;
        InstancesById.Insert(inst);
        room.m_active.InsertByDepth(inst);
        return id;
    };
    int32_t a = at(5), b = at(0), c = at(5), d = at(10), e = at(5);
    EXPECT_EQ(Ids(room.m_active), (std::vector<int32_t>{b, a, c, e, d}));
    EXPECT_EQ(room.m_active.count, 5);
    EXPECT_EQ(room.m_active.last->id, d);
    // A depth that is no number is greater than nothing and smaller than nothing: it joins
    // at the end, and later instances go where the numbers put them.
    int32_t n = at(NAN), f = at(7), g = at(20);
    EXPECT_EQ(Ids(room.m_active), (std::vector<int32_t>{b, a, c, e, f, d, n, g}));
    for (int32_t id : {n, f, g})
        room.m_active.Remove(VM_FindInstance(id));

    // Removing unlinks; an instance that is not in the list leaves it alone.
    room.m_active.Remove(VM_FindInstance(c));
    EXPECT_EQ(Ids(room.m_active), (std::vector<int32_t>{b, a, e, d}));
    room.m_active.Remove(VM_FindInstance(c));
    CInstance loose(0, 0, 1, obj, false);
    room.m_active.Remove(&loose);
    EXPECT_EQ(Ids(room.m_active), (std::vector<int32_t>{b, a, e, d}));
    EXPECT_EQ(room.m_active.count, 4);
    room.m_active.InsertByDepth(VM_FindInstance(c));
}

// The list kept by its index of depths stands exactly as the walk from the head would leave
// it, through insertions, removals (a run's first, last and only instance, with instances of
// no-number depth between a run's members) and depth changes flushed by the step.
TEST_F(Instances, DepthOrderMatchesTheWalkFromTheHead) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 'i' makes an instance of that depth; 'r' removes the n-th made; 'd' gives the n-th made
    // a new depth, queued; 'f' flushes the queued depth changes.
    struct Op {
        char what;
        float depth = 0;
        int n = 0;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
    };
    std::vector<Case> cases = {
        {"equal depths in insertion order", {{'i', 5}, {'i', 0}, {'i', 5}, {'i', 10}, {'i', 5}, {'i', 0}, {'i', 10}}},
        {"-0 and +0 are one depth",
         {{'i', 0}, {'i', -0.0f}, {'i', 1}, {'i', -0.0f}, {'i', -1}, {'i', 0}, {'i', -0.0f}, {'r', 0, 0}, {'i', 0}}},
        {"no-number depths go last and are passed over",
         {{'i', 5}, {'i', nan}, {'i', 3}, {'i', 5}, {'i', nan}, {'i', 7}, {'i', 4}, {'i', nan}, {'i', 6}, {'i', 7}}},
        {"a run's first goes, no-number depths after it",
         {{'i', 1}, {'i', nan}, {'i', nan}, {'i', 1}, {'i', 2}, {'r', 0, 0}, {'i', 0.5f}, {'i', 1}, {'r', 3, 0},
          {'i', 1}, {'r', 7, 0}, {'r', 6, 0}, {'i', 1}}},
        {"removals of run ends",
         {{'i', 1}, {'i', 1}, {'i', 1}, {'i', 2}, {'i', 2}, {'i', 2}, {'i', 3}, {'r', 0, 0}, {'r', 5, 0}, {'i', 2},
          {'i', 1}, {'r', 6, 0}, {'i', 3}, {'i', 2.5f}, {'r', 2, 0}, {'r', 1, 0}, {'r', 7, 0}, {'i', 1}, {'i', 0}}},
        {"a greater depth standing last",
         {{'i', 1000000}, {'i', 0}, {'i', 0}, {'i', -5}, {'i', 0}, {'i', 1000000}, {'i', 0}}},
        {"depth changes, one by one and in a batch",
         {{'i', 0}, {'i', 1}, {'i', 2}, {'i', 1}, {'i', 0}, {'i', nan}, {'i', 2}, {'d', 1, 0}, {'f'}, {'d', 0, 1},
          {'d', nan, 2}, {'d', 2, 5}, {'d', -0.0f, 6}, {'d', 1, 3}, {'d', 5, 4}, {'d', 1, 0}, {'d', 1, 1}, {'f'},
          {'i', 1}, {'i', nan}, {'i', 0}, {'d', 2, 9}, {'d', 2, 8}, {'f'}, {'r', 3, 0}, {'r', 6, 0}, {'i', 2}}},
    };
    // A long mix of everything over few depths, so runs empty and come back.
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    const float depths[] = {-1, -0.0f, 0, 1, 2, 2.5f, nan};
    Case mix{"a seeded mix", {}};
    for (int k = 0, made = 0; k < 600; ++k) {
        const uint32_t roll = next() % 10;
        const float depth = depths[next() % 7];
        if (roll < 5 || made < 4) {
            mix.ops.push_back({'i', depth});
            ++made;
        } else if (roll < 7) {
            mix.ops.push_back({'r', 0, int(next() % uint32_t(made))});
        } else if (roll < 9) {
            mix.ops.push_back({'d', depth, int(next() % uint32_t(made))});
        } else {
            mix.ops.push_back({'f'});
        }
    }
    cases.push_back(mix);

    const int32_t obj = AddObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room.ClearActiveInstances();
        Run_ClearPendingLists();
        std::vector<CInstance*> made, model, queued; // model: the list as the walk leaves it
        std::map<CInstance*, float> modelDepth;       // the depth each stands at in the model
        auto walkInsert = [&](CInstance* inst) {
            auto at = model.begin();
            while (at != model.end() && !(modelDepth[*at] > inst->depth)) ++at;
            model.insert(at, inst);
            modelDepth[inst] = inst->depth;
        };
        auto inModel = [&model](CInstance* inst) { return std::find(model.begin(), model.end(), inst) != model.end(); };
        for (size_t k = 0; k < c.ops.size(); ++k) {
            const Op& op = c.ops[k];
            CInstance* inst = op.what == 'i' || op.what == 'f' ? nullptr : made[size_t(op.n)];
            if (op.what == 'i') {
                inst = new CInstance(0, 0, Instance_NewId(), obj, true);
                inst->depth = op.depth;
                InstancesById.Insert(inst);
                walkInsert(inst);
                room.m_active.InsertByDepth(inst);
                made.push_back(inst);
            } else if (op.what == 'r') {
                if (!inModel(inst)) continue;
                model.erase(std::find(model.begin(), model.end(), inst));
                queued.erase(std::remove(queued.begin(), queued.end(), inst), queued.end());
                Instance_MarkForRemoval(inst); // the sweep also takes it off the queue
                room.RemoveMarkedInstances();
            } else if (op.what == 'd') {
                if (!inModel(inst)) continue;
                inst->depth = op.depth;
                if (std::find(queued.begin(), queued.end(), inst) == queued.end()) queued.push_back(inst);
                PendingDepthChangeList.AddOnce(inst, inst->queuedDepthChange);
            } else {
                for (CInstance* q : queued) model.erase(std::find(model.begin(), model.end(), q));
                for (CInstance* q : queued) walkInsert(q);
                queued.clear();
                Run_ApplyDepthChanges();
            }
            std::vector<CInstance*> got;
            for (CInstance* i = room.m_active.first; i; i = i->next) got.push_back(i);
            ASSERT_EQ(got, model) << "after step " << k;
            ASSERT_EQ(room.m_active.count, int32_t(model.size()));
        }
    }
}

// A room filling up while an instance of greater depth stands last (a level's background), and
// then changing depths a few at a time: the instances looked at grow with the room, not with
// its square.
TEST_F(Instances, InsertingAndChangingDepthsBeforeADeeperLastInstanceWalkNoList) {
    const int32_t piece = AddObject(), background = AddObject(-1, 1000000);
    auto visits = [&](int32_t n) {
        room.ClearActiveInstances();
        Run_ClearPendingLists();
        Make(0, 0, background);
        const uint64_t before = Instance_Visits;
        std::vector<CInstance*> pieces;
        for (int32_t i = 0; i < n; ++i) pieces.push_back(Make(float(i), 0, piece));
        for (int32_t i = 0; i + 8 <= n; i += 8) {
            for (int32_t k = i; k < i + 8; ++k) {
                pieces[size_t(k)]->depth = float(k % 3);
                PendingDepthChangeList.AddOnce(pieces[size_t(k)], pieces[size_t(k)]->queuedDepthChange);
            }
            Run_ApplyDepthChanges();
        }
        EXPECT_EQ(room.m_active.last->object_index, background);
        return Instance_Visits - before;
    };
    const uint64_t small = visits(400), large = visits(4000);
    EXPECT_LE(large, 10 * small + 4000) << small;
}

TEST_F(Instances, PointAndBoxTestsAtTheEdges) {
    int32_t sprite = AddSprite(10, 10, 0, 0);
    CInstance* inst = Make(20, 30, AddObject(sprite)); // box 20..29, 30..39
    EXPECT_TRUE(inst->CollidePoint(29.5f, 35, false));
    EXPECT_FALSE(inst->CollidePoint(30, 35, false));
    EXPECT_TRUE(inst->CollidePoint(20, 30, true));
    EXPECT_FALSE(inst->CollidePoint(19.9f, 30, false));
    EXPECT_TRUE(inst->CollideRectangle(0, 0, 20, 30, false));
    EXPECT_FALSE(inst->CollideRectangle(0, 0, 19.5f, 50, false));
    EXPECT_FALSE(inst->CollideRectangle(30, 30, 40, 40, false));
    EXPECT_TRUE(inst->CollideLine(0, 0, 40, 70, false));   // through the box
    EXPECT_FALSE(inst->CollideLine(0, 0, 40, 20, false));  // passes above
    EXPECT_TRUE(inst->CollideLine(25, 0, 25, 100, false)); // vertical, through
    EXPECT_FALSE(inst->CollideLine(35, 0, 35, 100, false));

    // Without a sprite a point never hits, but a rectangle around the position does.
    CInstance* bare = Make(50, 50, AddObject());
    EXPECT_FALSE(bare->CollidePoint(50, 50, false));
    EXPECT_TRUE(bare->CollideRectangle(45, 45, 55, 55, false));

    // An instance marked for deletion is never hit.
    Instance_MarkForRemoval(inst);
    EXPECT_FALSE(inst->CollidePoint(25, 35, false));
    EXPECT_FALSE(inst->CollideRectangle(0, 0, 100, 100, false));
}

TEST_F(Instances, PreciseTestsGoThroughTheMask) {
    // A 4 x 4 frame with only its top-left and bottom-right pixels set.
    uint8_t mask[16] = {};
    mask[0] = mask[15] = 1;
    int32_t dots = AddSprite(4, 4, 0, 0, true, mask);
    int32_t obj = AddObject(dots);
    CInstance* a = Make(10, 10, obj); // box 10..13
    EXPECT_TRUE(a->CollidePoint(11, 11, false));
    EXPECT_FALSE(a->CollidePoint(11, 11, true));
    EXPECT_TRUE(a->CollidePoint(13, 13, true));
    EXPECT_FALSE(a->CollideRectangle(11, 11, 12, 12, true));
    EXPECT_TRUE(a->CollideRectangle(12, 12, 20, 20, true));
    EXPECT_TRUE(a->CollideLine(5, 5, 20, 20, true)); // the diagonal through both dots
    EXPECT_FALSE(a->CollideLine(10, 13, 13, 10, true));

    // Two instances whose boxes overlap but whose set pixels do not.
    CInstance* b = Make(11, 11, obj); // dots at 11,11 and 14,14
    EXPECT_TRUE(a->CollideInstance(b, false));
    EXPECT_FALSE(a->CollideInstance(b, true));
    b->SetPosition(13, 13); // its first dot on a's second
    EXPECT_TRUE(a->CollideInstance(b, true));
    EXPECT_FALSE(a->CollideInstance(a, false));

    // Mirrored: the dots change corners.
    a->SetImageXScale(-1);
    a->SetPosition(13, 10);
    a->ComputeBoundingBox();
    EXPECT_TRUE(a->CollidePoint(13, 10, true));
    EXPECT_FALSE(a->CollidePoint(10, 10, true));
}

TEST_F(Instances, EllipseTests) {
    // Inscribed ellipse of 0..10 x 0..6: centre (5, 3), radii 5 and 3.
    const int32_t rect[4] = {0, 0, 10, 6};
    EXPECT_TRUE(Instance_EllipseContainsPoint(rect, 5, 3));
    EXPECT_TRUE(Instance_EllipseContainsPoint(rect, 10, 3));
    EXPECT_FALSE(Instance_EllipseContainsPoint(rect, 10, 6));
    // One pixel wide or high: no radius to divide by; the segment through the middle.
    const int32_t thin[4] = {4, 0, 5, 10};
    EXPECT_TRUE(Instance_EllipseContainsPoint(thin, 4, 0));
    EXPECT_TRUE(Instance_EllipseContainsPoint(thin, 4, 10));
    EXPECT_FALSE(Instance_EllipseContainsPoint(thin, 4, 11));
    EXPECT_FALSE(Instance_EllipseContainsPoint(thin, 5, 5));
    const int32_t dot[4] = {2, 2, 3, 3};
    EXPECT_TRUE(Instance_EllipseContainsPoint(dot, 2, 2));
    EXPECT_FALSE(Instance_EllipseContainsPoint(dot, 3, 3));

    int32_t sprite = AddSprite(10, 10, 0, 0);
    CInstance* inst = Make(20, 20, AddObject(sprite));          // box 20..29
    EXPECT_TRUE(inst->CollideEllipse(10, 10, 40, 40, false));   // around it
    EXPECT_TRUE(inst->CollideEllipse(25, 0, 35, 22, false));    // centre x over the box
    EXPECT_FALSE(inst->CollideEllipse(0, 0, 21, 21, false));    // the corner misses the curve
    EXPECT_TRUE(inst->CollideEllipse(0, 0, 26, 26, false));     // the corner inside it
    EXPECT_TRUE(inst->CollideEllipse(25, 0, 25.2f, 40, false)); // no width: the rectangle
}

TEST_F(Instances, ObjectChangeWaitsForTheStep) {
    int32_t spriteA = AddSprite(4, 4, 0, 0), spriteB = AddSprite(8, 8, 0, 0);
    int32_t a = AddObject(spriteA, 1), b = AddObject(spriteB, 9);
    CInstance* first = Make(0, 0, a);
    CInstance* other = Make(0, 0, a);
    first->ChangeObject(b);
    EXPECT_EQ(first->object_index, b);
    EXPECT_EQ(first->sprite_index, spriteB);
    EXPECT_EQ(first->depth, 9.0f);
    EXPECT_EQ(first->Extras().previousObject, VM_FindObject(a));
    EXPECT_EQ(PendingObjectChangeList.count, 1);
    EXPECT_EQ(PendingDepthChangeList.count, 1);
    first->ChangeObject(b); // queued once
    EXPECT_EQ(PendingObjectChangeList.count, 1);
    // Still in the old object's lists, not yet in the new one's.
    EXPECT_EQ(Ids(VM_FindObject(a)->m_instances), (std::vector<int32_t>{first->id, other->id}));
    EXPECT_TRUE(VM_FindObject(b)->m_instances.count == 0);

    first->ApplyObjectChange();
    EXPECT_EQ(first->Extras().previousObject, nullptr);
    EXPECT_EQ(Ids(VM_FindObject(a)->m_instances), std::vector<int32_t>{other->id});
    EXPECT_EQ(Ids(VM_FindObject(b)->m_instances), std::vector<int32_t>{first->id});
    EXPECT_EQ(Ids(room.m_active), (std::vector<int32_t>{other->id, first->id})); // re-sorted by depth 9
}

TEST_F(Instances, RecursiveListsFollowTheParentChain) {
    int32_t base = AddObject(), middle = AddObject(-1, 0, base), leaf = AddObject(-1, 0, middle);
    CInstance* l = Make(0, 0, leaf);
    CInstance* m = Make(0, 0, middle);
    EXPECT_EQ(Ids(VM_FindObject(base)->m_recursiveInstances), (std::vector<int32_t>{l->id, m->id}));
    EXPECT_EQ(Ids(VM_FindObject(middle)->m_recursiveInstances), (std::vector<int32_t>{l->id, m->id}));
    EXPECT_EQ(Ids(VM_FindObject(leaf)->m_recursiveInstances), std::vector<int32_t>{l->id});
    // Removed as the room removes an instance: out of its list and the table, then deleted,
    // which takes it out of every object list.
    room.m_active.Remove(l);
    InstancesById.Remove(l);
    delete l;
    EXPECT_EQ(Ids(VM_FindObject(base)->m_recursiveInstances), std::vector<int32_t>{m->id});
}

TEST_F(Instances, FindAndExistsSkipInstancesThatAreNotLive) {
    int32_t parent = AddObject(), child = AddObject(-1, 0, parent), other = AddObject();
    CInstance* marked = Make(0, 0, child);
    CInstance* c = Make(0, 0, child);
    CInstance* p = Make(0, 0, parent);
    CInstance* off = Make(0, 0, other);
    Instance_MarkForRemoval(marked);
    off->deactivated = 1;
    auto find = [](double obj, double n) {
        ScriptValue args[2]{}, result{};
        args[0].real = obj;
        args[1].real = n;
        F_InstanceFind(&result, nullptr, nullptr, 2, args);
        return result.real;
    };
    EXPECT_EQ(find(-3, 0), c->id);
    EXPECT_EQ(find(-3, 1), p->id);
    EXPECT_EQ(find(-3, 2), -4);
    EXPECT_EQ(find(parent, 0), c->id); // descendants count, in the order they joined
    EXPECT_EQ(find(parent, 1), p->id);
    EXPECT_EQ(find(parent + 0.9, 1.7), p->id); // arguments truncated
    EXPECT_EQ(find(c->id, 0), c->id);
    EXPECT_EQ(find(c->id, 1), -4); // an id answers only n = 0
    EXPECT_EQ(find(100005, 1), -4);
    EXPECT_EQ(find(other, 0), -4);
    EXPECT_EQ(find(77, 0), -4);

    EXPECT_TRUE(Instance_Exists(nullptr, nullptr, -3));
    EXPECT_TRUE(Instance_Exists(c, nullptr, -1));
    EXPECT_FALSE(Instance_Exists(nullptr, marked, -2));
    EXPECT_FALSE(Instance_Exists(c, c, -4));
    EXPECT_TRUE(Instance_Exists(nullptr, nullptr, parent));
    EXPECT_FALSE(Instance_Exists(nullptr, nullptr, other));
    EXPECT_FALSE(Instance_Exists(nullptr, nullptr, off->id));
    EXPECT_FALSE(Instance_Exists(nullptr, nullptr, marked->id));
    // Activated in this step, not yet back in its object's lists.
    off->deactivated = 0;
    VM_FindObject(other)->RemoveInstance(off);
    PendingActivationList.AddOnce(off, off->queuedActivation);
    EXPECT_TRUE(Instance_Exists(nullptr, nullptr, other));
}

TEST_F(Instances, RegionActivationChangesTheFlagAndQueuesTheInstance) {
    int32_t sprite = AddSprite(10, 10, 0, 0);
    int32_t withSprite = AddObject(sprite), bare = AddObject();
    CInstance* in = Make(10, 10, withSprite);   // box 10..19
    CInstance* edge = Make(95, 95, withSprite); // box 95..104, crosses the region's edge
    CInstance* out = Make(200, 200, bare);      // by position
    CInstance* marked = Make(50, 50, bare);
    Instance_MarkForRemoval(marked);
    ActivationRegion = {0, 0, 100, 100, true};
    List* active = Instance_CollectActive(nullptr);
    EXPECT_EQ(active->count, 3);
    Instance_CollectActive(Instance_DeactivateIfInRegion);
    EXPECT_EQ(in->deactivated, 1);
    EXPECT_EQ(edge->deactivated, 1);
    EXPECT_EQ(out->deactivated, 0);
    EXPECT_EQ(marked->deactivated, 0);
    EXPECT_EQ(PendingActivationList.count, 2);

    // Outside instead of inside: only the one beyond the region comes back... once active.
    ActivationRegion.inside = false;
    Instance_CollectDeactivated(Instance_ActivateIfInRegion);
    EXPECT_EQ(in->deactivated, 1);
    EXPECT_EQ(edge->deactivated, 1);
    ActivationRegion.inside = true;
    EXPECT_EQ(Instance_CollectDeactivated(nullptr)->count, 2);
    Instance_CollectDeactivated(Instance_ActivateIfInRegion);
    EXPECT_EQ(in->deactivated, 0);
    EXPECT_EQ(PendingActivationList.count, 2); // each queued once
}

TEST_F(Instances, SaveRecordRoundTripsEveryField) {
    Instance_SetSlotCount(3);
    int32_t sprite = AddSprite(6, 6, 1, 1, true);
    int32_t obj = AddObject(sprite, 4);
    CInstance* src = Make(12.25f, -7.5f, obj);
    src->SetImageXScale(2);
    src->SetImageAngle(30);
    src->image_index = 0.5f;
    src->image_speed = 0.25f;
    src->image_alpha = 0.75f;
    src->image_blend = 0x123456;
    src->depth = -3;
    src->xstart = 1;
    src->ystart = 2;
    src->xprevious = 3;
    src->yprevious = 4;
    src->SetHSpeed(1.5f);
    src->SetVSpeed(-2);
    src->friction = 0.125f;
    src->gravity = 0.5f;
    src->gravity_direction = 180;
    src->visible = 0;
    src->solid = 1;
    src->persistent = 1;
    for (int32_t i = 0; i < 12; ++i)
        src->SetAlarm(i, i * 10 - 1);
    src->ExtrasToWrite().path_index = 2;
    src->ExtrasToWrite().path_position = 0.5f;
    src->ExtrasToWrite().path_positionprevious = 0.25f;
    src->ExtrasToWrite().path_speed = 3;
    src->ExtrasToWrite().path_scale = 1.5f;
    src->ExtrasToWrite().path_orientation = 90;
    src->ExtrasToWrite().path_endaction = 3;
    src->ExtrasToWrite().pathStartX = 8;
    src->ExtrasToWrite().pathStartY = 9;
    src->ExtrasToWrite().timeline_index = 1;
    src->ExtrasToWrite().timeline_position = 5;
    src->ExtrasToWrite().timeline_speed = 2;
    src->ExtrasToWrite().timeline_running = 1;
    src->ExtrasToWrite().timeline_loop = 1;
    src->outsideLatch = 1;
    OwnedValue text("slot text"), real(6.5);
    Code_CopyValue(src->Slot(0), &text.v);
    Code_CopyValue(src->Slot(1), &real.v);
    Code_SetArrayElement(src->Slot(2), &real.v, 32001); // row 1, column 1

    Buffer_Standard buffer(16);
    src->Serialise(&buffer);
    EXPECT_EQ(src->boxDirty, 0); // computed before it was written
    const int32_t written = buffer.position;
    buffer.Seek(0, 0);
    CInstance dst(0, 0, 0, 0, false);
    ASSERT_TRUE(dst.Deserialise(&buffer));
    EXPECT_EQ(buffer.position, written);
    EXPECT_EQ(dst.id, src->id);
    EXPECT_EQ(dst.object_index, obj);
    EXPECT_EQ(dst.object, VM_FindObject(obj));
    EXPECT_EQ(dst.sprite_index, sprite);
    EXPECT_EQ(dst.image_index, 0.5f);
    EXPECT_EQ(dst.image_speed, 0.25f);
    EXPECT_EQ(dst.image_xscale, 2.0f);
    EXPECT_EQ(dst.image_yscale, 1.0f);
    EXPECT_EQ(dst.image_angle, 30.0f);
    EXPECT_EQ(dst.image_alpha, 0.75f);
    EXPECT_EQ(dst.image_blend, 0x123456u);
    EXPECT_EQ(dst.mask_index, src->mask_index);
    EXPECT_EQ(dst.depth, -3.0f);
    EXPECT_EQ(dst.precise, 1);
    EXPECT_EQ(dst.x, 12.25f);
    EXPECT_EQ(dst.y, -7.5f);
    EXPECT_EQ(dst.xstart, 1.0f);
    EXPECT_EQ(dst.ystart, 2.0f);
    EXPECT_EQ(dst.xprevious, 3.0f);
    EXPECT_EQ(dst.yprevious, 4.0f);
    EXPECT_EQ(dst.direction, src->direction);
    EXPECT_EQ(dst.speed, src->speed);
    EXPECT_EQ(dst.hspeed, 1.5f);
    EXPECT_EQ(dst.vspeed, -2.0f);
    EXPECT_EQ(dst.friction, 0.125f);
    EXPECT_EQ(dst.gravity, 0.5f);
    EXPECT_EQ(dst.gravity_direction, 180.0f);
    EXPECT_EQ(dst.bbox_left, src->bbox_left);
    EXPECT_EQ(dst.bbox_top, src->bbox_top);
    EXPECT_EQ(dst.bbox_right, src->bbox_right);
    EXPECT_EQ(dst.bbox_bottom, src->bbox_bottom);
    EXPECT_EQ(dst.visible, 0);
    EXPECT_EQ(dst.solid, 1);
    EXPECT_EQ(dst.persistent, 1);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(dst.GetAlarm(i), i * 10 - 1);
    EXPECT_EQ(dst.marked, 0);
    EXPECT_EQ(dst.deactivated, 0);
    EXPECT_EQ(dst.Extras().path_index, 2);
    EXPECT_EQ(dst.Extras().path_position, 0.5f);
    EXPECT_EQ(dst.Extras().path_positionprevious, 0.25f);
    EXPECT_EQ(dst.Extras().path_speed, 3.0f);
    EXPECT_EQ(dst.Extras().path_scale, 1.5f);
    EXPECT_EQ(dst.Extras().path_orientation, 90.0f);
    EXPECT_EQ(dst.Extras().path_endaction, 3);
    EXPECT_EQ(dst.Extras().pathStartX, 8.0f);
    EXPECT_EQ(dst.Extras().pathStartY, 9.0f);
    EXPECT_EQ(dst.Extras().timeline_index, 1);
    EXPECT_EQ(dst.Extras().timeline_position, 5.0f);
    EXPECT_EQ(dst.Extras().timeline_speed, 2.0f);
    EXPECT_EQ(dst.Extras().timeline_running, 1);
    EXPECT_EQ(dst.Extras().timeline_loop, 1);
    EXPECT_EQ(dst.outsideLatch, 1);
    ASSERT_EQ(dst.Slot(0)->kind, VALUE_STRING);
    EXPECT_STREQ(dst.Slot(0)->str, "slot text");
    EXPECT_EQ(dst.Slot(1)->real, 6.5);
    OwnedValue element;
    EXPECT_TRUE(Code_GetArrayElement(&element.v, dst.Slot(2), 32001));
    EXPECT_EQ(element.v.real, 6.5);
    // Not active: the record says it is live, and it joined its object's lists.
    EXPECT_EQ(VM_FindObject(obj)->m_instances.count, 2);
}

// A game declares hundreds of instance variables and each object uses a few, spread over the
// whole range: an instance holds only the slots it reached, those of one object side by side,
// reads of the others make nothing, a value never moves, and its copies and records carry what
// it holds.
TEST_F(Instances, SlotsAreMadeByTheGroupsAnInstanceReaches) {
    Instance_SetSlotCount(287);
    const int32_t spread[] = {83, 21, 68, 20, 100, 140, 180, 220, 250, 280}; // nine groups of eight
    int32_t obj = AddObject(), obj2 = AddObject();
    CInstance* a = Make(0, 0, obj);
    CInstance* a2 = Make(0, 0, obj);
    CInstance* other = Make(0, 0, obj2);
    EXPECT_EQ(a->slotBlocks, nullptr);
    // What the memory manager counts and the directories of few blocks, four lines each.
    auto held = [] { return MemoryManager_Total() + Instance_SlotPoolBytes(); };
    int64_t before = held();
    ScriptValue* first = a->Slot(spread[0]);
    for (int32_t i : spread)
        a->Slot(i)->real = i;
    EXPECT_EQ(a->Slot(spread[0]), first); // kept where it was made
    EXPECT_EQ(a->SlotIfMade(280)->real, 280);
    EXPECT_EQ(a->SlotIfMade(0), nullptr);
    EXPECT_EQ(a->SlotIfMade(286), nullptr);
    // Ten values in two blocks of eight: the first in the directory, the second on its own
    // under an entry that moved out of the directory when the instance reached it.
    const int64_t block = 8 * sizeof(ScriptValue), directory = 256, entry = sizeof(void*);
    EXPECT_EQ(held() - before, directory + block + entry);

    // Another instance of the object finds the same places and a directory with room for them
    // (its entry within the directory's lines); an instance of another object reaching one of
    // them holds the directory alone.
    before = held();
    for (int32_t i : spread)
        a2->Slot(i)->real = -i;
    other->Slot(280)->real = 1;
    EXPECT_EQ(held() - before, directory + block + directory);
    EXPECT_EQ(a->Slot(100)->real, 100);
    EXPECT_EQ(a2->Slot(100)->real, -100);

    OwnedValue out;
    EXPECT_TRUE(Variable_GetSlotOfInstanceId(a->id, 101, -1, &out.v));
    EXPECT_EQ(out.v.real, 0);
    EXPECT_EQ(a->SlotIfMade(101), nullptr);

    // The game declares more slots: the values made stay where they are, also as the instances
    // reach a third block (a2's entries leave its directory, a's grow where they are).
    ScriptValue* second = a2->Slot(280);
    Instance_SetSlotCount(300);
    a->Slot(299)->real = 299;
    for (int32_t i = 290; i < 298; ++i)
        a->Slot(i)->real = i;
    for (int32_t i = 290; i < 298; ++i)
        EXPECT_EQ(a2->Slot(i)->real, 0);
    a2->Slot(297)->real = 1;
    EXPECT_EQ(a->Slot(spread[0]), first);
    EXPECT_EQ(first->real, spread[0]);
    EXPECT_EQ(a->Slot(299)->real, 299);
    EXPECT_EQ(a->Slot(297)->real, 297);
    EXPECT_EQ(a2->Slot(299)->real, 0);
    EXPECT_EQ(a2->Slot(280), second);
    EXPECT_EQ(second->real, -280);
    EXPECT_EQ(a2->Slot(spread[0])->real, -spread[0]);
    Instance_SetSlotCount(287);

    CInstance b(0, 0, 0, 0, false);
    b.Slot(0)->real = 99; // the copy drops what it held
    b.CopyFrom(a, false);
    EXPECT_EQ(b.Slot(0)->real, 0);
    EXPECT_EQ(b.Slot(280)->real, 280);

    // A record holds every slot; those that read 0 and were never reached make nothing.
    a->Slot(140)->real = 0;
    a->Slot(180)->real = -0.0;
    Buffer_Standard buffer(0);
    a->Serialise(&buffer);
    buffer.Seek(0, 0);
    CInstance c(0, 0, 0, 0, false);
    c.Slot(140)->real = 5; // reached: the record's 0 replaces it
    ASSERT_TRUE(c.Deserialise(&buffer));
    EXPECT_EQ(c.Slot(250)->real, 250);
    EXPECT_EQ(c.Slot(140)->real, 0);
    EXPECT_TRUE(std::signbit(c.Slot(180)->real));
    EXPECT_EQ(c.SlotIfMade(5), nullptr);
    EXPECT_EQ(c.SlotIfMade(101), nullptr);
}

// A directory of few blocks starts on a line, its header and first two values in that line;
// one made for an object whose instances reach further is a memory-manager block. Each goes
// back where it came from.
TEST_F(Instances, DirectoriesOfFewBlocksLieOnLinesAndLargerOnesAreBlocks) {
    Instance_SetSlotCount(64);
    int32_t obj = AddObject(), small = AddObject();
    const int64_t pool = Instance_SlotPoolBytes();
    EXPECT_TRUE(Instance_SlotsInFirstLine(small)); // nothing placed yet
    CInstance* s = Make(0, 0, small);
    s->Slot(7)->real = 7;
    s->Slot(3)->real = 3;
    EXPECT_EQ(uintptr_t(s->slotBlocks) % 64, 0u);
    EXPECT_EQ((uintptr_t(s->Slot(3)) + sizeof(ScriptValue) - 1) / 64, uintptr_t(s->slotBlocks) / 64);
    EXPECT_TRUE(Instance_SlotsInFirstLine(small));
    s->Slot(9)->real = 9;
    EXPECT_FALSE(Instance_SlotsInFirstLine(small));

    CInstance* first = Make(0, 0, obj);
    for (int32_t i = 0; i < 48; ++i)
        first->Slot(i)->real = i;
    CInstance* wide = Make(0, 0, obj); // its directory has room for six blocks
    const int64_t before = MemoryManager_Total();
    wide->Slot(47)->real = -1;
    EXPECT_EQ(Instance_SlotPoolBytes() - pool, 2 * 256);
    EXPECT_EQ(wide->slotBlocks->blockCount, 6u);
    EXPECT_EQ(MemoryManager_Total() - before, int64_t(sizeof(SlotDirectory) + 5 * sizeof(void*) + 8 * sizeof(ScriptValue)));
    EXPECT_EQ(first->Slot(47)->real, 47);
    EXPECT_EQ(wide->Slot(0)->real, 0);

    for (CInstance* inst : {s, first, wide}) {
        room.m_active.Remove(inst);
        InstancesById.Remove(inst);
        delete inst;
    }
    EXPECT_EQ(Instance_SlotPoolBytes(), pool);
}

TEST_F(Instances, SaveRecordWithMoreSlotsThanTheGameHasIsReadPast) {
    Instance_SetSlotCount(3);
    int32_t obj = AddObject();
    CInstance* src = Make(1, 2, obj);
    for (int32_t i = 0; i < 3; ++i)
        src->Slot(i)->real = i + 1;
    Buffer_Standard buffer(0);
    src->Serialise(&buffer);
    ScriptValue after{};
    after.real = 4242;
    buffer.Write(BUFFER_S32, &after); // the next record begins here

    Instance_SetSlotCount(2); // a game that declares fewer slots than the record holds
    {
        buffer.Seek(0, 0);
        CInstance dst(0, 0, 0, 0, false);
        ASSERT_TRUE(dst.Deserialise(&buffer));
        EXPECT_EQ(dst.Slot(0)->real, 1);
        EXPECT_EQ(dst.Slot(1)->real, 2);
        EXPECT_NE(Trace().find("WARNING! game_load variable mismatch - unpredictable results!\n"),
                  std::string::npos);
        ScriptValue next{};
        buffer.Read(BUFFER_S32, &next);
        EXPECT_EQ(next.real, 4242);
    }

    // A record cut short, or one whose count the bytes left cannot hold, is refused.
    Instance_SetSlotCount(3);
    Buffer_Standard cut(0);
    src->Serialise(&cut);
    cut.size = cut.position - 5;
    cut.Seek(0, 0);
    CInstance partial(0, 0, 0, 0, false);
    EXPECT_FALSE(partial.Deserialise(&cut));
}

TEST_F(Instances, SaveRecordOfAListInstanceKeepsItsVariables) {
    CInstance* src = Make(0, 0, AddObject());
    int32_t hp = Code_Variable_Find("hp"), name = Code_Variable_Find("name");
    OwnedValue five(5.0), text("abc");
    Variable_SetValue(src, hp, -1, &five.v);
    Variable_SetValue(src, name, -1, &text.v);
    Buffer_Standard buffer(0);
    src->Serialise(&buffer);
    buffer.Seek(0, 0);
    CInstance dst(0, 0, 0, 0, false);
    ASSERT_TRUE(dst.Deserialise(&buffer));
    OwnedValue a, b;
    EXPECT_TRUE(Variable_GetValue(&dst, hp, -1, &a.v));
    EXPECT_TRUE(Variable_GetValue(&dst, name, -1, &b.v));
    EXPECT_EQ(a.v.real, 5);
    EXPECT_STREQ(b.v.str, "abc");
}

TEST_F(Instances, CopyTakesTheStateButNotTheIdentityOfTheMoment) {
    Instance_SetSlotCount(1);
    int32_t obj = AddObject();
    CInstance* src = Make(4, 5, obj);
    src->SetSpeed(3);
    src->SetAlarm(2, 9);
    src->ExtrasToWrite().pathStartX = 77;
    src->creationPass = 9;
    OwnedValue text("copied");
    Code_CopyValue(src->Slot(0), &text.v);
    CInstance copy(0, 0, 0, 0, false);
    copy.carriedOver = 1;
    copy.CopyFrom(src, true);
    EXPECT_EQ(copy.id, src->id);
    EXPECT_EQ(copy.x, 4.0f);
    EXPECT_EQ(copy.hspeed, 3.0f);
    EXPECT_EQ(copy.GetAlarm(2), 9);
    EXPECT_EQ(copy.carriedOver, 0);
    EXPECT_EQ(copy.Extras().pathStartX, 0.0f);
    EXPECT_EQ(copy.creationPass, 0u);
    EXPECT_STREQ(copy.Slot(0)->str, "copied");
    EXPECT_NE(copy.Slot(0)->str, src->Slot(0)->str);
    EXPECT_EQ(VM_FindObject(obj)->m_instances.count, 2);
}

// The blocks of rarely used fields: a plain instance carries none, nor does its save record
// or its copy make one; a copy of a plain instance puts the start values back on one that
// had them, keeping its own path start.
TEST_F(Instances, PlainInstancesCarryNoExtrasThroughCopyAndSaveRecord) {
    int32_t obj = AddObject();
    CInstance* plain = Make(1, 2, obj);
    plain->SetAlarm(3, -1);
    plain->SetPathPosition(0);
    plain->StartPath(-1, 0, 1, 0, false, 0);
    EXPECT_EQ(plain->extras, nullptr);
    EXPECT_EQ(plain->alarms, nullptr);

    Buffer_Standard buffer(16);
    plain->Serialise(&buffer);
    buffer.Seek(0, 0);
    CInstance loaded(0, 0, 0, 0, false);
    ASSERT_TRUE(loaded.Deserialise(&buffer));
    EXPECT_EQ(loaded.extras, nullptr);
    EXPECT_EQ(loaded.alarms, nullptr);

    CInstance copy(0, 0, 0, 0, false);
    copy.SetAlarm(0, 5);
    copy.ExtrasToWrite().timeline_speed = -2;
    copy.ExtrasToWrite().path_index = 4;
    copy.ExtrasToWrite().pathStartY = 6;
    copy.CopyFrom(plain, false);
    EXPECT_EQ(copy.GetAlarm(0), -1);
    EXPECT_EQ(copy.Extras().timeline_speed, 1.0f);
    EXPECT_EQ(copy.Extras().path_index, -1);
    EXPECT_EQ(copy.Extras().pathStartY, 6.0f);
    CInstance second(0, 0, 0, 0, false);
    second.CopyFrom(plain, false);
    EXPECT_EQ(second.extras, nullptr);
    EXPECT_EQ(second.alarms, nullptr);
}

// The table of instances by id grows past its first buckets and still finds every instance;
// of instances that share an id the first entered is found, before and after the growth, and
// each leaves by itself (taking out one that is not in the table, or deleting one that is,
// leaves the others alone).
TEST_F(Instances, InstanceTableGrowsAndKeepsEachInstanceApart) {
    int32_t obj = AddObject();
    InstanceTable table;
    const int32_t first = table.BucketCount();
    std::vector<CInstance*> made;
    auto enter = [&](int32_t id) {
        made.push_back(new CInstance(0, 0, id, obj, false));
        table.Insert(made.back());
        return made.back();
    };
    CInstance* early = enter(7);
    for (int32_t id = 1000; id < 1000 + 3 * first; ++id)
        enter(id);
    CInstance* late = enter(7);
    table.Insert(early); // already in: stays where it is
    EXPECT_GT(table.BucketCount(), first);
    EXPECT_EQ(table.Count(), 3 * first + 2);
    for (int32_t id = 1000; id < 1000 + 3 * first; ++id)
        ASSERT_NE(table.Find(id), nullptr) << id;
    EXPECT_EQ(table.Find(7), early);
    EXPECT_EQ(table.Find(999), nullptr);

    CInstance stranger(0, 0, 7, obj, false);
    table.Remove(&stranger);
    EXPECT_EQ(table.Find(7), early);
    table.Remove(early);
    EXPECT_EQ(table.Find(7), late);
    table.Insert(early);
    EXPECT_EQ(table.Find(7), late);
    table.Remove(late);
    EXPECT_EQ(table.Find(7), early);

    int32_t visited = 0;
    table.ForEach([&](CInstance*) { ++visited; });
    EXPECT_EQ(visited, table.Count());
    table.Clear(false);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(1000), nullptr);
    for (CInstance* inst : made)
        delete inst;

    // An instance deleted while still in the room's table leaves it.
    CInstance* gone = Make(0, 0, obj);
    const int32_t id = gone->id;
    room.m_active.Remove(gone);
    delete gone;
    EXPECT_EQ(VM_FindInstance(id), nullptr);
}

// Instances of a three-level family leave in random order, by every way out (removal of a
// destroyed instance, deactivation, an object change, the room's clearing, the deletion of
// their object), and every object list keeps exactly the others in join order.
TEST_F(Instances, RemovalInRandomOrderKeepsEveryListConsistent) {
    int32_t base = AddObject(), middle = AddObject(-1, 0, base), leaf = AddObject(-1, 0, middle),
            lone = AddObject();
    const int32_t objects[] = {base, middle, leaf, lone};
    std::vector<CInstance*> made;
    for (int32_t i = 0; i < 400; ++i)
        made.push_back(Make(float(i), 0, objects[(i * 7) % 4]));
    std::vector<CInstance*> order = made;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[next() % i]);
    auto isOf = [](const CInstance* inst, int32_t object) {
        return inst->object_index == object || (inst->object && inst->object->IsAncestor(object));
    };
    auto check = [&](const std::vector<CInstance*>& in) {
        for (int32_t o : objects) {
            const CObject* obj = VM_FindObject(o);
            if (!obj) continue;
            std::vector<int32_t> own, all;
            for (CInstance* inst : in) {
                if (inst->object_index == o) own.push_back(inst->id);
                if (isOf(inst, o)) all.push_back(inst->id);
            }
            ASSERT_EQ(Ids(obj->m_instances), own) << o;
            ASSERT_EQ(Ids(obj->m_recursiveInstances), all) << o;
            ASSERT_EQ(obj->m_recursiveInstances.count, int32_t(all.size()));
        }
    };
    std::vector<CInstance*> live = made; // in the object lists, in join order
    auto drop = [&live](CInstance* inst) { live.erase(std::find(live.begin(), live.end(), inst)); };
    size_t i = 0;
    for (; i < 150; ++i) { // destroyed: marked and removed with the room's next sweep
        Instance_MarkForRemoval(order[i]);
        drop(order[i]);
        if (i % 10 == 9) room.RemoveMarkedInstances();
    }
    room.RemoveMarkedInstances();
    check(live);
    for (; i < 200; ++i) { // deactivated: out of the object lists, in the room's other list
        order[i]->deactivated = 1;
        PendingActivationList.AddOnce(order[i], order[i]->queuedActivation);
        drop(order[i]);
    }
    room.ApplyActivations();
    PendingActivationList.Clear();
    check(live);
    for (; i < 230; ++i) { // changed into the lone object: leaves its lists and joins at the end
        order[i]->ChangeObject(lone);
        drop(order[i]);
        live.push_back(order[i]);
    }
    for (int32_t k = 0; k < PendingObjectChangeList.count; ++k)
        ((CInstance*)PendingObjectChangeList.items[k])->ApplyObjectChange();
    PendingObjectChangeList.Clear();
    check(live);
    // The middle object goes: its instances keep no object, the leaf no parent; both stay
    // in the base's recursive list until they are destroyed.
    std::vector<CInstance*> detached;
    for (CInstance* inst : live)
        if (inst->object_index == middle || inst->object_index == leaf) detached.push_back(inst);
    std::vector<int32_t> baseAll = Ids(VM_FindObject(base)->m_recursiveInstances);
    ASSERT_TRUE(Object_Delete(middle));
    EXPECT_EQ(Ids(VM_FindObject(base)->m_recursiveInstances), baseAll);
    for (CInstance* inst : detached) {
        room.RemoveInstance(inst); // no freed list is touched (ASan)
        drop(inst);
    }
    std::vector<int32_t> baseLeft;
    for (CInstance* inst : live)
        if (inst->object_index == base) baseLeft.push_back(inst->id);
    EXPECT_EQ(Ids(VM_FindObject(base)->m_recursiveInstances), baseLeft);
    room.ClearActiveInstances();
    room.ClearDeactivatedInstances();
    for (int32_t o : {base, leaf, lone})
        if (const CObject* obj = VM_FindObject(o)) {
            EXPECT_EQ(obj->m_instances.count, 0);
            EXPECT_EQ(obj->m_recursiveInstances.count, 0);
        }
    EXPECT_EQ(InstancesById.Count(), 0);
}

// A sweep looks only when something was marked since the last one: an instance marked while
// it was deactivated counts again when it comes back, and a later sweep takes it.
TEST_F(Instances, MarkedWhileDeactivatedGoesAtTheSweepAfterItReturns) {
    int32_t o = AddObject();
    CInstance* stays = Make(0, 0, o);
    CInstance* away = Make(0, 0, o);
    const int32_t awayId = away->id;
    Instance_Deactivate(away);
    room.ApplyActivations();
    PendingActivationList.Clear();
    Command_DestroyInstance(away);
    room.RemoveMarkedInstances(); // not in the active list: it stays
    ASSERT_EQ(room.m_deactivated.first, away);
    Instance_Activate(away);
    room.ApplyActivations();
    PendingActivationList.Clear();
    room.RemoveMarkedInstances();
    EXPECT_EQ(room.m_active.first, stays);
    EXPECT_EQ(room.m_active.count, 1);
    EXPECT_EQ(VM_FindInstance(awayId), nullptr);
}
