// cARRAY family: growth reads zero, length 0 releases, and a shrink that releases and zeroes
// the dropped slots so that growing again reads zero.
#include "Files/Platform/cARRAY_CLASS.h"
#include "Files/Platform/cARRAY_CLASS_NO_DELETE.h"
#include "Files/Platform/cARRAY_MEMORY.h"
#include "Files/Platform/cARRAY_STRUCTURE.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

namespace {
// Adds one to the shared counter when destroyed, so a test can count how many elements an array
// deleted.
struct Counted {
    explicit Counted(int* g) : gone(g) {}
    ~Counted() { ++*gone; }
    int* gone;
};
} // namespace

// New slots read zero, and a shrink zeroes the slots it drops: slots 4 to 9 held 1 but read 0
// after growing to 1000, while 0 to 3 keep 1.
TEST(cARRAY_STRUCTURE, GrowShrinkRegrow) {
    int64_t before = MemoryManager_Total();
    cARRAY_STRUCTURE<uint8_t> flags;
    flags.SetLength(10);
    EXPECT_EQ(flags.length, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(flags[i], 0);
    for (int i = 0; i < 10; ++i)
        flags[i] = 1;
    flags.SetLength(4);
    EXPECT_EQ(flags.length, 4);
    flags.SetLength(1000); // like the globalvar flags growing again after a load shortened them
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(flags[i], 1) << i;
    for (int i = 4; i < 1000; ++i)
        ASSERT_EQ(flags[i], 0) << i;
    // Length 0 frees the buffer, bringing the memory manager's total back to where it started.
    flags.SetLength(0);
    EXPECT_EQ(flags.length, 0);
    EXPECT_EQ(flags.items, nullptr);
    EXPECT_EQ(MemoryManager_Total(), before);

    cARRAY_STRUCTURE<int32_t> order;
    order.SetLength(3);
    order[2] = 7;
    order.SetLength(2);
    order.SetLength(3);
    EXPECT_EQ(order[2], 0);
}

// Elements are owned pointers: new slots are null, setting the same length keeps the buffer, and a
// shrink deletes only the non-null objects it drops (2 of slots 2 and 3).
TEST(cARRAY_CLASS, SetLength) {
    int gone = 0;
    cARRAY_CLASS<Counted> rooms;
    rooms.SetLength(0); // empty: only length and pointer, which are already reset
    EXPECT_EQ(rooms.items, nullptr);
    rooms.SetLength(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rooms[i], nullptr);
    rooms[0] = new Counted(&gone);
    rooms[2] = new Counted(&gone);
    rooms[3] = new Counted(&gone);
    Counted** items = rooms.items;
    rooms.SetLength(4); // the current length does nothing
    EXPECT_EQ(rooms.items, items);
    EXPECT_EQ(gone, 0);
    rooms.SetLength(2); // drops 2 and 3: destroyed
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(rooms.length, 2);
    rooms.SetLength(4);
    EXPECT_EQ(rooms[2], nullptr);
    EXPECT_EQ(rooms[3], nullptr);
    EXPECT_NE(rooms[0], nullptr);
    // The last object, in slot 0, is deleted, making 3 in all.
    rooms.SetLength(0);
    EXPECT_EQ(gone, 3);
    EXPECT_EQ(rooms.items, nullptr);
    EXPECT_EQ(rooms.length, 0);
}

// The one non-null element is deleted when the array goes out of scope.
TEST(cARRAY_CLASS, DestructorDestroysTheElements) {
    int gone = 0;
    {
        cARRAY_CLASS<Counted> voices;
        voices.SetLength(2);
        voices[1] = new Counted(&gone);
    }
    EXPECT_EQ(gone, 1);
}

TEST(cARRAY_MEMORY, SetLengthAndClear) {
    int64_t before = MemoryManager_Total();
    cARRAY_MEMORY<char> names;
    names.SetLength(3);
    names[0] = MM_STRDUP("room0");
    names[1] = MM_STRDUP("room1");
    names[2] = MM_STRDUP("room2");
    int64_t withNames = MemoryManager_Total();
    // Dropping "room1" and "room2" frees 6 bytes each, terminator included, so the total falls by
    // 12.
    names.SetLength(1);
    EXPECT_EQ(MemoryManager_Total(), withNames - 12);
    names.SetLength(3);
    EXPECT_EQ(names[1], nullptr);
    EXPECT_EQ(names[2], nullptr);
    EXPECT_STREQ(names[0], "room0");
    // Clear frees the rest just as length 0 does.
    names.Clear();
    EXPECT_EQ(names.length, 0);
    EXPECT_EQ(names.items, nullptr);
    EXPECT_EQ(MemoryManager_Total(), before);
    names.SetLength(2);
    names[1] = MM_STRDUP("x");
    names.SetLength(0);
    EXPECT_EQ(MemoryManager_Total(), before);
}

// Dropped slots are nulled but the objects are never deleted, so stack objects are allowed.
TEST(cARRAY_CLASS_NO_DELETE, LeavesTheObjectsAlone) {
    int gone = 0;
    Counted a(&gone), b(&gone);
    cARRAY_CLASS_NO_DELETE<Counted> carried;
    carried.SetLength(2);
    carried[0] = &a;
    carried[1] = &b;
    carried.SetLength(1);
    carried.SetLength(2);
    EXPECT_EQ(carried[1], nullptr);
    EXPECT_EQ(carried[0], &a);
    carried.SetLength(0);
    EXPECT_EQ(carried.items, nullptr);
    EXPECT_EQ(gone, 0);
}
