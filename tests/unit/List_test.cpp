// List: room for 32, doubling, AddUnique growing before it searches, Get's range.
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

namespace {
// P turns an index into a distinct, non-null pointer value, for example P(0) is 16 and P(5) is 96,
// so no item can be mistaken for the null that Get returns outside the list.
void* P(intptr_t i) {
    return (void*)(i * 16 + 16);
}
} // namespace

TEST(List, NewListHasRoomFor32) {
    List l;
    EXPECT_EQ(l.capacity, 32);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(MemoryManager_GetSize(l.items), 32 * sizeof(void*));
}

TEST(List, AddUniqueReturnsTheExistingIndex) {
    List l;
    EXPECT_EQ(l.AddUnique(P(1)), 0);
    EXPECT_EQ(l.AddUnique(P(2)), 1);
    EXPECT_EQ(l.AddUnique(P(1)), 0);
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(l.Add(P(1)), 2); // plain add keeps duplicates
    EXPECT_EQ(l.AddUnique(P(1)), 0);
}

TEST(List, FullListGrowsEvenWhenPIsFound) {
    List l;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(l.AddUnique(P(i)), i);
    EXPECT_EQ(l.capacity, 32);
    // At 32 items the list is full, so AddUnique doubles capacity to 64 before it searches; it
    // still finds P(5) at index 5 and adds nothing.
    EXPECT_EQ(l.AddUnique(P(5)), 5);
    EXPECT_EQ(l.capacity, 64);
    EXPECT_EQ(l.count, 32);
    for (int i = 32; i < 64; ++i)
        l.AddUnique(P(i));
    // The 65th distinct item fills 64 and doubles capacity again, to 128.
    l.AddUnique(P(64));
    EXPECT_EQ(l.capacity, 128);
    EXPECT_EQ(l.count, 65);
    for (int i = 0; i < 65; ++i)
        EXPECT_EQ(l.Get(i), P(i));
}

TEST(List, GetOutsideIsNull) {
    List l;
    l.AddUnique(P(0));
    struct Case {
        int32_t i;
        void* p;
    };
    // Index 31 is inside the capacity but past count 1, so Get's range is bounded by count.
    for (Case c : {Case{-1, nullptr}, Case{0, P(0)}, Case{1, nullptr}, Case{31, nullptr}})
        EXPECT_EQ(l.Get(c.i), c.p) << c.i;
}

TEST(List, ClearKeepsStorageAndFreeZeroes) {
    List l;
    for (int i = 0; i < 40; ++i)
        l.Add(P(i));
    void** items = l.items;
    l.Clear();
    EXPECT_EQ(l.count, 0);
    // Forty adds doubled capacity once, from 32 to 64, and Clear keeps that block.
    EXPECT_EQ(l.capacity, 64);
    EXPECT_EQ(l.items, items);
    int64_t before = MemoryManager_Total();
    l.Free();
    EXPECT_EQ(l.items, nullptr);
    EXPECT_EQ(l.capacity, 0);
    EXPECT_EQ(l.count, 0);
    // Free gives back exactly the 64 pointer slots counted by the memory manager.
    EXPECT_EQ(MemoryManager_Total(), before - int64_t(64 * sizeof(void*)));
    EXPECT_EQ(l.AddUnique(P(3)), 0); // usable again
    // After Free the list starts over with room for 32.
    EXPECT_EQ(l.capacity, 32);
}
