// Instance built-in variables: values through their fields (narrowing, rounding, clamps),
// read-only entries, and the setters' side effects on motion, box, depth queue and sprite.
#include "Files/Variable/Variable_BuiltIn.h"
#include "World_Test.h"

#include <cmath>
#include <string>

namespace {
// Fixture for the instance built-ins. SetUp rebuilds the built-in table for each test.
struct InstanceVariables : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        Variable_BuiltIn_Init();
    }
    // A misspelled name fails here but still returns a negative id, which makes the following
    // access fail too.
    static int32_t Id(const char* name) {
        int32_t id = Variable_FindBuiltIn(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // Writes through a given instance; index -1 means no array index. Returns false for read-only
    // and physics entries.
    static bool Set(CInstance* inst, const char* name, double value, int32_t index = -1) {
        OwnedValue v(value);
        return Variable_SetValue(inst, Id(name), index, &v.v);
    }
    static double Get(CInstance* inst, const char* name, int32_t index = -1) {
        OwnedValue v;
        EXPECT_TRUE(Variable_GetValue(inst, Id(name), index, &v.v)) << name;
        EXPECT_EQ(Value_Kind(&v.v), VALUE_REAL) << name;
        return v.v.real;
    }
};
} // namespace

// Cases run in order on one instance, so alarm 0, written first with index 12 and then with index
// -1, ends at 7. 16777217 becomes 16777216 because a float cannot hold 2^24 + 1, and the float is
// rounded only after that. direction wraps into [0, 360), so 720 gives 0 and -90 gives 270, and
// infinity gives 0.
TEST_F(InstanceVariables, SetThenGetNarrowsRoundsAndClamps) {
    CInstance* inst = Make(10, 20, AddObject());
    struct Case {
        const char* name;
        int32_t setIndex;
        double value;
        int32_t getIndex;
        double expected;
    } cases[] = {
        {"x", -1, 0.1, -1, double(0.1f)}, // single-precision field
        {"depth", -1, 0.1, -1, double(0.1f)},
        {"alarm", 12, 5, 0, 5}, // index outside 0..11 means alarm 0
        {"alarm", -1, 7, 15, 7},
        {"alarm", 3, 2.5, 3, 2}, // rounded, halves to even
        {"alarm", 3, 3.5, 3, 4},
        {"solid", -1, -1, -1, 1}, // any integer but 0 sets the flag
        {"solid", -1, 0.4, -1, 0},
        {"visible", -1, 0.6, -1, 1},
        {"timeline_running", -1, 0.5, -1, 0}, // 0.5 rounds to 0
        {"timeline_running", -1, 0.7, -1, 1},
        {"timeline_loop", -1, -3, -1, 0},
        {"direction", -1, 720, -1, 0},
        {"direction", -1, -90, -1, 270},
        {"direction", -1, INFINITY, -1, 0}, // no endless wrap
        {"path_position", -1, 1.7, -1, 1},
        {"path_positionprevious", -1, -2, -1, 0},
        {"image_alpha", -1, 2, -1, 2},           // not clamped
        {"gravity_direction", -1, 400, -1, 400}, // not wrapped
        {"image_blend", -1, 255.5, -1, 256},
        {"path_endaction", -1, 2.5, -1, 2},
        {"timeline_index", -1, 16777217.0, -1, 16777216}, // narrowed before rounding
        {"mask_index", -1, 3.5, -1, 4},
        {"path_speed", -1, -3, -1, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        EXPECT_TRUE(Set(inst, c.name, c.value, c.setIndex));
        EXPECT_EQ(Get(inst, c.name, c.getIndex), c.expected);
    }
    // Alarm 0 still holds the 7 from the index -1 case; neither out-of-range index touched another
    // alarm.
    EXPECT_EQ(inst->GetAlarm(0), 7);
}

// The path, time-line and alarm variables read their start values from an instance that has
// no block for them, and writing a start value makes none; another value (a -0 too) does.
TEST_F(InstanceVariables, StartValuesNeedNoBlock) {
    CInstance* inst = Make(0, 0, AddObject());
    struct Case {
        const char* name;
        double start;
    } cases[] = {{"path_index", -1},    {"path_position", 0},       {"path_positionprevious", 0},
                 {"path_speed", 0},     {"path_scale", 1},          {"path_orientation", 0},
                 {"path_endaction", 0}, {"timeline_index", -1},     {"timeline_position", 0},
                 {"timeline_speed", 1}, {"timeline_running", 0},    {"timeline_loop", 0},
                 {"alarm", -1}};
    // Index 5 only matters for alarm. path_index is read-only, so only its read is checked.
    // Writing a start value must leave both extras and alarms unallocated.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Get(inst, c.name, 5), c.start);
        if (std::string(c.name) != "path_index") Set(inst, c.name, c.start, 5);
        EXPECT_EQ(inst->extras, nullptr);
        EXPECT_EQ(inst->alarms, nullptr);
    }
    // -0.0 compares equal to the start value 0 but has its sign bit set, so it makes the block and
    // keeps the sign.
    EXPECT_TRUE(Set(inst, "timeline_position", -0.0));
    ASSERT_NE(inst->extras, nullptr);
    EXPECT_TRUE(std::signbit(Get(inst, "timeline_position")));
    // Other fields in the new block still hold their start values.
    EXPECT_EQ(Get(inst, "path_scale"), 1);
    // The first real alarm write makes the alarm block. Alarms not written still read -1.
    EXPECT_TRUE(Set(inst, "alarm", 4, 2));
    EXPECT_EQ(Get(inst, "alarm", 2), 4);
    EXPECT_EQ(Get(inst, "alarm", 1), -1);
}

TEST_F(InstanceVariables, ReadOnlyAndPhysicsVariablesRefuseWrites) {
    int32_t object = AddObject();
    CInstance* inst = Make(0, 0, object);
    // Every write below must return false, whether the entry is read-only or a physics variable.
    for (const char* name : {"id", "object_index", "bbox_left", "bbox_bottom", "image_number", "path_index",
                             "sprite_width", "async_load", "phy_mass", "delta_time", "webgl_enabled"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Set(inst, name, 3));
    }
    // Read-only entries can still be read.
    EXPECT_EQ(Get(inst, "id"), inst->id);
    EXPECT_EQ(Get(inst, "object_index"), object);
    EXPECT_EQ(Get(inst, "path_index"), -1);
    EXPECT_EQ(Get(inst, "webgl_enabled"), 1);

    // Without a physics body every physics variable fails and leaves the result as it was.
    OwnedValue out(42.0);
    EXPECT_FALSE(Variable_GetValue(inst, Id("phy_rotation"), -1, &out.v));
    EXPECT_EQ(out.v.real, 42.0);
    EXPECT_FALSE(Set(inst, "phy_rotation", 90));
    EXPECT_FALSE(Set(inst, "phy_speed_x", 2));

    // No instance: nothing is read or written.
    OwnedValue one(1.0);
    // Instance variables need an instance, so both calls fail when it is null.
    EXPECT_FALSE(Variable_SetValue(nullptr, Id("x"), -1, &one.v));
    EXPECT_FALSE(Variable_GetValue(nullptr, Id("x"), -1, &out.v));
}

TEST_F(InstanceVariables, MotionSettersKeepSpeedAndDirectionInStep) {
    CInstance* inst = Make(0, 0, AddObject());
    // hspeed 3 and vspeed -4 give speed 5 and direction 53.13°, since a negative vspeed points up.
    Set(inst, "hspeed", 3);
    Set(inst, "vspeed", -4);
    EXPECT_FLOAT_EQ(Get(inst, "speed"), 5);
    EXPECT_NEAR(Get(inst, "direction"), 53.13, 0.01);

    // Writing direction with its own value still recomputes hspeed and vspeed.
    inst->hspeed = 9;
    // Writing direction makes hspeed 5·cos(53.13°) = 3 again, replacing the 9 that was set by
    // hand.
    Set(inst, "direction", Get(inst, "direction"));
    EXPECT_NEAR(Get(inst, "hspeed"), 3, 1e-4);

    // The direction is kept: 10·0.6 = 6 and 10·-0.8 = -8.
    Set(inst, "speed", 10);
    EXPECT_NEAR(Get(inst, "hspeed"), 6, 1e-4);
    EXPECT_NEAR(Get(inst, "vspeed"), -8, 1e-4);
}

TEST_F(InstanceVariables, PositionMarksTheBoxOnlyOnChange) {
    // A 16×8 sprite with its origin at (0, 0), on an instance at (10, 20).
    int32_t sprite = AddSprite(16, 8, 0, 0);
    CInstance* inst = Make(10, 20, AddObject(sprite));
    // Reading a box value computes it without leaving boxDirty set.
    EXPECT_EQ(Get(inst, "bbox_left"), 10); // computed on read
    EXPECT_EQ(inst->boxDirty, 0);

    // Writing a value equal to the current one does not mark the box.
    Set(inst, "x", 10);
    Set(inst, "image_xscale", 1);
    EXPECT_EQ(inst->boxDirty, 0);

    Set(inst, "x", 50);
    EXPECT_EQ(inst->boxDirty, 1);
    // The box is recomputed from the new x: left 50 and right 50 + 16 − 1 = 65.
    EXPECT_EQ(Get(inst, "bbox_left"), 50);
    EXPECT_EQ(Get(inst, "bbox_right"), 65);
    Set(inst, "image_yscale", 2);
    // Bottom is 20 + 8·2 − 1 = 35.
    EXPECT_EQ(Get(inst, "bbox_bottom"), 35);
}

TEST_F(InstanceVariables, DepthQueuesTheInstanceOnceAndOnlyOnChange) {
    // The object's depth is 5, so writing 5 queues nothing.
    CInstance* inst = Make(0, 0, AddObject(-1, 5));
    Set(inst, "depth", 5);
    EXPECT_EQ(PendingDepthChangeList.count, 0);
    // Two changes in a row still put the instance in the queue once, and the last depth, 20, is
    // stored.
    Set(inst, "depth", -10);
    Set(inst, "depth", 20);
    EXPECT_EQ(PendingDepthChangeList.count, 1);
    EXPECT_EQ(PendingDepthChangeList.Get(0), inst);
    EXPECT_EQ(Get(inst, "depth"), 20);
}

TEST_F(InstanceVariables, SpriteChangeAndImageSingle) {
    // A 16×8 sprite with 4 frames. The offsets read below, 8 and -2, are its origin of (4, 2)
    // scaled by 2 and by -1.
    int32_t four = AddSprite(16, 8, 4, 2, false, nullptr, 4);
    CInstance* inst = Make(0, 0, AddObject());

    // Frame 6.5 is not below the new sprite's 4 frames, so the sprite change resets it to 0.
    Set(inst, "image_index", 6.5);
    Set(inst, "sprite_index", four);
    EXPECT_EQ(Get(inst, "image_index"), 0); // not below the 4 frames
    Set(inst, "image_index", 3.9);
    // four + 0.4 rounds to the same sprite, so frame 3.9 stays.
    Set(inst, "sprite_index", four + 0.4); // rounded to the same sprite
    EXPECT_FLOAT_EQ(Get(inst, "image_index"), 3.9f);
    EXPECT_EQ(Get(inst, "image_number"), 4);
    // A missing sprite gives 0 frames and 0 size, and the frame goes back to 0.
    Set(inst, "sprite_index", 99); // no such sprite: 0 frames
    EXPECT_EQ(Get(inst, "image_index"), 0);
    EXPECT_EQ(Get(inst, "image_number"), 0);
    EXPECT_EQ(Get(inst, "sprite_width"), 0);

    Set(inst, "sprite_index", four);
    Set(inst, "image_xscale", 2);
    Set(inst, "image_yscale", -1);
    EXPECT_EQ(Get(inst, "sprite_width"), 32);
    EXPECT_EQ(Get(inst, "sprite_height"), -8);
    EXPECT_EQ(Get(inst, "sprite_xoffset"), 8);
    EXPECT_EQ(Get(inst, "sprite_yoffset"), -2);

    // image_single: negative animates and keeps the frame; otherwise shows that frame.
    Set(inst, "image_index", 1.5);
    Set(inst, "image_speed", 0);
    Set(inst, "image_single", -1);
    EXPECT_EQ(Get(inst, "image_speed"), 1);
    EXPECT_EQ(Get(inst, "image_index"), 1.5);
    EXPECT_EQ(Get(inst, "image_single"), -1);
    Set(inst, "image_single", 2);
    EXPECT_EQ(Get(inst, "image_index"), 2);
    EXPECT_EQ(Get(inst, "image_speed"), 0);
    EXPECT_EQ(Get(inst, "image_single"), 2);
}
