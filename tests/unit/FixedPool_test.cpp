// FixedPool: records side by side on their alignment, freed ones taken again first, a fresh start
// once the last goes back.
#include "Platform/FixedPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

TEST(FixedPool, RecordsLieSideBySideOnTheirAlignment) {
    FixedPool pool(40, 64, 4); // a stride of 64, four records to a block
    EXPECT_EQ(pool.Stride(), 64u);
    std::vector<uint8_t*> taken;
    for (int i = 0; i < 10; ++i) {
        auto* r = (uint8_t*)pool.Take();
        EXPECT_EQ(uintptr_t(r) % 64, 0u) << i;
        std::memset(r, i, 40); // every byte of a record is its own
        taken.push_back(r);
    }
    for (int i = 0; i < 10; ++i) {
        if (i % 4) { // within a block, in order
            EXPECT_EQ(taken[size_t(i)], taken[size_t(i) - 1] + 64) << i;
        }
        EXPECT_EQ(taken[size_t(i)][0], i);
        EXPECT_EQ(taken[size_t(i)][39], i);
    }
    EXPECT_EQ(std::set<uint8_t*>(taken.begin(), taken.end()).size(), 10u);
    EXPECT_EQ(pool.Live(), 10);
    for (uint8_t* r : taken) pool.Give(r);
    EXPECT_EQ(pool.Live(), 0);
}

TEST(FixedPool, FreedRecordsAreTakenAgainNewestFirst) {
    FixedPool pool(24, 8, 8);
    void* a = pool.Take();
    void* b = pool.Take();
    void* c = pool.Take();
    pool.Give(a);
    pool.Give(c);
    pool.Give(nullptr); // ignored
    EXPECT_EQ(pool.Live(), 1);
    EXPECT_EQ(pool.Take(), c);
    EXPECT_EQ(pool.Take(), a);
    void* d = pool.Take(); // none free: the next never handed out
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);
    for (void* r : {a, b, c, d}) pool.Give(r);
    EXPECT_EQ(pool.Live(), 0);
    // Its blocks went back when the last record did; it starts again from new ones.
    void* again = pool.Take();
    std::memset(again, 0xFF, 24);
    EXPECT_EQ(pool.Live(), 1);
    pool.Give(again);
}
