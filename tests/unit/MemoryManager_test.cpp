// MemoryManager: guarded blocks, the running total, the reallocation rule, foreign pointers,
// the out-of-memory path and the fail-the-Nth-allocation seam.
#include "Files/Code/Code_Console.h"
#include "Platform/MemoryManager.h"
#include "dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
const MemoryBlockHeader* Header(const void* p) {
    return (const MemoryBlockHeader*)p - 1;
}

// In a death test's child: dialogs answer by themselves and say their text on stderr.
void HeadlessDialogsToStderr() {
    host::Dialog_SetHeadless(true);
    host::Dialog_SetTextSink([](const char* line) { std::fputs(line, stderr); });
}

std::string g_captured;
int Capture(const char* text) {
    g_captured += text;
    return 0;
}
} // namespace

TEST(MemoryManager, AllocZeroIsNullAndCountsNothing) {
    int64_t before = MemoryManager_Total();
    EXPECT_EQ(MM_ALLOC(0, true), nullptr);
    EXPECT_EQ(MemoryManager_Total(), before);
}

TEST(MemoryManager, HeaderHoldsSizeAndGuards) {
    void* p = MM_ALLOC(100, false);
    const MemoryBlockHeader* h = Header(p);
    EXPECT_EQ(h->size, 100u);
    EXPECT_EQ(h->guard1, 0xDEADC0DEu);
    EXPECT_EQ(h->guard2, 0xBAADB00Bu);
    EXPECT_EQ(h->reserved, 0u);
    EXPECT_TRUE(MemoryManager_IsBlock(p));
    EXPECT_EQ(MemoryManager_GetSize(p), 100u);
    EXPECT_EQ(MemoryManager_GetSize(nullptr), 0u);
    MemoryManager_Free(p);
}

TEST(MemoryManager, TotalReturnsAfterFree) {
    int64_t before = MemoryManager_Total();
    void* p = MM_ALLOC(100, false);
    EXPECT_EQ(MemoryManager_Total(), before + 100);
    void* q = MM_ALLOC(28, true);
    EXPECT_EQ(MemoryManager_Total(), before + 128);
    MemoryManager_Free(p);
    MemoryManager_Free(q);
    EXPECT_EQ(MemoryManager_Total(), before);
    MemoryManager_Free(nullptr);
    EXPECT_EQ(MemoryManager_Total(), before);
}

TEST(MemoryManager, ZeroFillOnRequest) {
    auto* p = (uint8_t*)MM_ALLOC(64, true);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0) << i;
    MemoryManager_Free(p);
}

TEST(MemoryManager, ReAllocNeverShrinks) {
    auto* p = (char*)MM_ALLOC(16, false);
    std::memcpy(p, "fifteen chars..", 16);
    EXPECT_EQ(MM_REALLOC(p, 4), p);
    EXPECT_EQ(MM_REALLOC(p, 0), p);
    EXPECT_EQ(MM_REALLOC(p, 16), p);
    EXPECT_EQ(MemoryManager_GetSize(p), 16u);
    EXPECT_STREQ(p, "fifteen chars..");
    MemoryManager_Free(p);
}

TEST(MemoryManager, ReAllocGrowsWithZeros) {
    auto* p = (uint8_t*)MM_ALLOC(4, false);
    const uint8_t start[4] = {1, 2, 3, 4};
    std::memcpy(p, start, 4);
    int64_t before = MemoryManager_Total();
    auto* q = (uint8_t*)MM_REALLOC(p, 8);
    const uint8_t expected[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(q, expected, 8), 0);
    EXPECT_EQ(MemoryManager_GetSize(q), 8u);
    EXPECT_EQ(MemoryManager_Total(), before + 4);
    MemoryManager_Free(q);
}

// Growing in place hands back heap memory the block did not own before: whatever was there,
// the contents stay and only the added tail reads as zero, through a run of growth steps.
TEST(MemoryManager, ReAllocGrowthStepsKeepContentsAndZeroTheTail) {
    int64_t before = MemoryManager_Total();
    // A freed neighbour full of junk, so in-place growth would see it.
    auto* junk = (uint8_t*)MM_ALLOC(4096, false);
    std::memset(junk, 0xA5, 4096);
    auto* p = (uint8_t*)MM_ALLOC(24, false);
    MemoryManager_Free(junk);
    std::memset(p, 0x11, 24);
    uint32_t size = 24;
    for (uint32_t grown : {25u, 40u, 40u, 33u, 1000u, 5000u, 70000u}) {
        p = (uint8_t*)MM_REALLOC(p, grown);
        ASSERT_TRUE(MemoryManager_IsBlock(p));
        uint32_t now = grown > size ? grown : size;
        ASSERT_EQ(MemoryManager_GetSize(p), now) << grown;
        for (uint32_t i = 0; i < now; ++i)
            ASSERT_EQ(p[i], i < size ? 0x11 : 0) << "byte " << i << " after growing to " << grown;
        std::memset(p, 0x11, now);
        size = now;
        EXPECT_EQ(MemoryManager_Total(), before + size);
    }
    MemoryManager_Free(p);
    EXPECT_EQ(MemoryManager_Total(), before);
}

// Growth for a caller that fills what it adds: the contents move with the block through
// steps up to one the system heap maps on its own, and the total and the count follow.
TEST(MemoryManager, GrowKeepsContentsAndCounts) {
    int64_t before = MemoryManager_Total();
    uint64_t count = MemoryManager_AllocationCount();
    auto* p = (uint8_t*)MM_GROW(nullptr, 16);
    uint32_t size = 16;
    for (uint32_t i = 0; i < size; ++i)
        p[i] = uint8_t(0x11 + i % 7);
    uint64_t steps = 1;
    for (uint32_t grown : {40u, 40u, 8u, 5000u, 300000u, 2000000u, 3000000u}) {
        p = (uint8_t*)MM_GROW(p, grown);
        ASSERT_TRUE(MemoryManager_IsBlock(p));
        if (grown > size) ++steps;
        uint32_t now = grown > size ? grown : size;
        ASSERT_EQ(MemoryManager_GetSize(p), now) << grown;
        for (uint32_t i = 0; i < size; ++i)
            ASSERT_EQ(p[i], uint8_t(0x11 + i % 7)) << "byte " << i << " after growing to " << grown;
        for (uint32_t i = 0; i < now; ++i)
            p[i] = uint8_t(0x11 + i % 7);
        size = now;
        EXPECT_EQ(MemoryManager_Total(), before + size);
    }
    EXPECT_EQ(MemoryManager_AllocationCount(), count + steps);
    MemoryManager_Free(p);
    EXPECT_EQ(MemoryManager_Total(), before);
}

// A growth that reserves more than it makes resident: whatever part is made resident at once,
// from a new block or a grown one, the contents stay, the block and the total count the whole
// size, and every byte of it can be written (made resident first or not).
TEST(MemoryManager, GrowReservingKeepsContentsAndCountsTheWholeBlock) {
    struct Case {
        uint32_t from, size, resident;
    } cases[] = {
        {0, 768000, 200000},      // a new block, partly resident
        {5000, 768000, 4000},     // resident below what the block held
        {100000, 768000, 150000}, // from a heap-sized block
        {300000, 768000, 900000}, // resident past the size
        {300000, 200000, 250000}, // no growth at all
    };
    for (const Case& c : cases) {
        int64_t before = MemoryManager_Total();
        uint8_t* p = c.from ? (uint8_t*)MM_GROW(nullptr, c.from) : nullptr;
        for (uint32_t i = 0; i < c.from; ++i)
            p[i] = uint8_t(0x11 + i % 7);
        p = (uint8_t*)MM_GROW_RESERVING(p, c.size, c.resident);
        uint32_t now = std::max(c.from, c.size);
        ASSERT_TRUE(MemoryManager_IsBlock(p));
        ASSERT_EQ(MemoryManager_GetSize(p), now) << c.from << " -> " << c.size;
        EXPECT_EQ(MemoryManager_Total(), before + now);
        for (uint32_t i = 0; i < c.from; ++i)
            ASSERT_EQ(p[i], uint8_t(0x11 + i % 7)) << "byte " << i << " of " << c.from << " -> " << c.size;
        MemoryManager_MakeResident(p + now / 2, p + now);
        for (uint32_t i = 0; i < now; ++i)
            p[i] = uint8_t(i);
        MemoryManager_Free(p);
        EXPECT_EQ(MemoryManager_Total(), before);
    }
}

// Aligned blocks start on their boundary, count only what was asked for, and grow and free
// as plain blocks do, whatever the heap's own padding in front of them.
TEST(MemoryManager, AlignedBlocksAreOnTheirBoundaryAndOtherwisePlain) {
    int64_t before = MemoryManager_Total();
    for (uint32_t align : {16u, 64u, 4096u}) {
        std::vector<uint8_t*> blocks;
        for (uint32_t size : {1u, 24u, 264u, 1000u}) {
            auto* p = (uint8_t*)MM_ALLOC_ALIGNED(size, align, true);
            ASSERT_EQ(uintptr_t(p) % align, 0u) << align;
            ASSERT_TRUE(MemoryManager_IsBlock(p));
            ASSERT_EQ(MemoryManager_GetSize(p), size);
            for (uint32_t i = 0; i < size; ++i)
                ASSERT_EQ(p[i], 0);
            std::memset(p, 0x5A, size);
            blocks.push_back(p);
        }
        EXPECT_EQ(MemoryManager_Total(), before + 1 + 24 + 264 + 1000);
        blocks[1] = (uint8_t*)MM_REALLOC(blocks[1], 50);
        blocks[2] = (uint8_t*)MM_GROW(blocks[2], 300000);
        for (uint32_t i = 0; i < 24; ++i)
            ASSERT_EQ(blocks[1][i], 0x5A);
        for (uint32_t i = 24; i < 50; ++i)
            ASSERT_EQ(blocks[1][i], 0);
        for (uint32_t i = 0; i < 264; ++i)
            ASSERT_EQ(blocks[2][i], 0x5A);
        EXPECT_EQ(MemoryManager_Total(), before + 1 + 50 + 300000 + 1000);
        for (uint8_t* p : blocks)
            MemoryManager_Free(p);
        EXPECT_EQ(MemoryManager_Total(), before);
    }
    EXPECT_EQ(MM_ALLOC_ALIGNED(0, 64, true), nullptr);
}

TEST(MemoryManager, ReAllocOfNull) {
    EXPECT_EQ(MM_REALLOC(nullptr, 0), nullptr);
    auto* p = (uint8_t*)MM_REALLOC(nullptr, 32);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(p[i], 0);
    MemoryManager_Free(p);
}

TEST(MemoryManager, ReAllocFieldStoresBack) {
    void* field = nullptr;
    void* p = MemoryManager_ReAllocField(&field, 12, __FILE__, __LINE__);
    EXPECT_EQ(p, field);
    EXPECT_EQ(MemoryManager_GetSize(field), 12u);
    MemoryManager_ReAllocField(&field, 48, __FILE__, __LINE__);
    EXPECT_EQ(MemoryManager_GetSize(field), 48u);
    MemoryManager_Free(field);
}

TEST(MemoryManager, CorruptedGuardWordsAreDetected) {
    struct Case {
        const char* name;
        size_t offset; // byte offset of the word inside the header
    };
    const Case cases[] = {{"guard 1", 4}, {"guard 2", 8}};
    for (const Case& c : cases) {
        void* p = MM_ALLOC(8, false);
        auto* word = (uint32_t*)((uint8_t*)p - sizeof(MemoryBlockHeader) + c.offset);
        uint32_t saved = *word;
        *word ^= 1;
        EXPECT_FALSE(MemoryManager_IsBlock(p)) << c.name;
        *word = saved;
        EXPECT_TRUE(MemoryManager_IsBlock(p)) << c.name;
        MemoryManager_Free(p);
    }
}

TEST(MemoryManager, ForeignPointerGoesToTheSystemHeap) {
    int64_t before = MemoryManager_Total();
    void* p = std::malloc(40);
    EXPECT_FALSE(MemoryManager_IsBlock(p));
    MemoryManager_Free(p); // freed by the system heap; a leak or bad free would be reported
    EXPECT_EQ(MemoryManager_Total(), before);
}

TEST(MemoryManagerDeathTest, ReAllocOfForeignPointerStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* p = std::malloc(40);
            MM_REALLOC(p, 80);
        },
        "");
}

TEST(MemoryManager, StrDup) {
    EXPECT_EQ(MM_STRDUP(nullptr), nullptr);
    char* s = MM_STRDUP("abc");
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(MemoryManager_GetSize(s), 4u);
    MemoryManager_Free(s);
}

TEST(MemoryManager, DumpTotalLine) {
    g_captured.clear();
    DebugForm_AddMessageHook = Capture;
    MemoryManager_DumpTotal();
    DebugForm_AddMessageHook = nullptr;
    char expected[96];
    int64_t total = MemoryManager_Total();
    std::snprintf(expected, sizeof expected, "Total memory used = %d(0x%08lx) bytes\n", (int)total,
                  (unsigned long)(uint32_t)total);
    EXPECT_EQ(g_captured, expected);
    EXPECT_NE(g_captured.find("(0x"), std::string::npos);
}

TEST(MemoryManager, AllocationCount) {
    uint64_t before = MemoryManager_AllocationCount();
    void* p = MM_ALLOC(10, false);
    p = MM_REALLOC(p, 5);  // kept: no allocation
    p = MM_REALLOC(p, 20); // grown: one allocation
    MemoryManager_Free(p);
    EXPECT_EQ(MemoryManager_AllocationCount(), before + 2);
}

TEST(MemoryManagerDeathTest, FailNthAllocationTakesTheOutOfMemoryPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Every allocation point of a three-allocation sequence fails in turn.
    for (uint64_t n = 1; n <= 3; ++n) {
        EXPECT_EXIT(
            {
                HeadlessDialogsToStderr();
                MemoryManager_FailAllocation(n);
                void* a = MM_ALLOC(8, false);
                void* b = MM_STRDUP("text");
                void* c = MM_REALLOC(a, 64);
                MemoryManager_Free(b);
                MemoryManager_Free(c);
                std::exit(0);
            },
            testing::ExitedWithCode(255), "Dialog \\[Fatal Memory Error\\]: Out of Memory!")
            << "allocation " << n;
    }
    // The fourth allocation never comes: the sequence completes.
    EXPECT_EXIT(
        {
            MemoryManager_FailAllocation(4);
            void* a = MM_ALLOC(8, false);
            void* b = MM_STRDUP("text");
            void* c = MM_REALLOC(a, 64);
            MemoryManager_Free(b);
            MemoryManager_Free(c);
            MemoryManager_FailAllocation(0);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MemoryManagerDeathTest, RequestOf2GBIsOutOfMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HeadlessDialogsToStderr();
            MM_ALLOC(0x80000000u, false);
        },
        testing::ExitedWithCode(255), "Out of Memory!");
}

TEST(MemoryManagerDeathTest, NewHandlerIsInstalledBeforeMain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_NE(std::get_new_handler(), nullptr);
    EXPECT_EXIT(
        {
            HeadlessDialogsToStderr();
            std::get_new_handler()();
        },
        testing::ExitedWithCode(255), "Dialog \\[Fatal Memory Error\\]: Out of Memory!");
}

#if !defined(__SANITIZE_ADDRESS__) // the address checker's own allocator reports this itself
TEST(MemoryManagerDeathTest, FailedNewEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HeadlessDialogsToStderr();
            volatile size_t huge = size_t(1) << 62;
            char* p = new char[huge];
            p[0] = 1;
        },
        testing::ExitedWithCode(255), "Out of Memory!");
}
#endif
