// Hash: tail append, duplicate keys, buckets by key AND mask, iteration and clear orders,
// disposal modes.
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Appends its key to the log when destroyed, so disposal order can be checked.
struct Tracked {
    explicit Tracked(int k, std::vector<int>* log) : key(k), destroyed(log) {}
    ~Tracked() { destroyed->push_back(key); }
    int key;
    std::vector<int>* destroyed;
};

// Walks the table with First and Next until node is null. After the walk, bucket reads -1.
std::vector<int> IterationKeys(const Hash<int>& h) {
    std::vector<int> keys;
    HashIterator<int> it(&h);
    for (it.First(); it.node; it.Next())
        keys.push_back(it.node->key);
    EXPECT_EQ(it.bucket, -1);
    return keys;
}
} // namespace

TEST(Hash, Construction) {
    struct Case {
        int32_t buckets;
    };
    // Bucket counts are powers of two, so mask = count - 1 selects a bucket.
    for (Case c : {Case{16}, Case{512}, Case{1024}, Case{4096}}) {
        Hash<int> h(c.buckets);
        EXPECT_EQ(h.mask, c.buckets - 1);
        EXPECT_EQ(h.BucketCount(), c.buckets);
        EXPECT_EQ(h.count, 0);
        // The bucket array is allocated through the memory manager, with exactly one HashBucket
        // per bucket, and every head starts null.
        EXPECT_EQ(MemoryManager_GetSize(h.buckets), uint32_t(c.buckets) * sizeof(HashBucket<int>));
        for (int32_t i = 0; i < c.buckets; ++i)
            EXPECT_EQ(h.buckets[i].head, nullptr);
    }
}

TEST(Hash, DuplicateKeysKeepBothAndTheFirstWins) {
    // Records are appended at the tail of a bucket, so Find and Delete meet the earlier record of
    // a key first.
    int first = 1, second = 2;
    Hash<int> h(512);
    h.Insert(7, &first);
    h.Insert(7, &second);
    EXPECT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Find(7), &first);
    EXPECT_TRUE(h.Delete(7, DISPOSE_NONE));
    EXPECT_EQ(h.Find(7), &second);
    EXPECT_TRUE(h.Delete(7, DISPOSE_NONE));
    EXPECT_EQ(h.Find(7), nullptr);
    EXPECT_FALSE(h.Delete(7, DISPOSE_NONE));
    EXPECT_EQ(h.Count(), 0);
}

TEST(Hash, BucketIsKeyAndMask) {
    int v = 0;
    struct Case {
        int32_t key;
        int32_t bucket; // with 16 buckets
    };
    // Bucket = key AND 15 in two's complement: -1 and -17 give 15, INT32_MIN gives 0, and 100001 =
    // 6250 * 16 + 1 gives 1.
    const Case cases[] = {{0, 0},   {15, 15}, {16, 0},   {100001, 1},
                          {-1, 15}, {-16, 0}, {-17, 15}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        Hash<int> h(16);
        HashNode<int>* node = h.Insert(c.key, &v);
        EXPECT_EQ(h.buckets[c.bucket].head, node) << c.key;
        EXPECT_EQ(h.Find(c.key), &v) << c.key;
    }
}

// Keys land in buckets 0, 1, 2 and 15. Each bucket keeps insertion order, and iteration walks the
// buckets upward.
TEST(Hash, IterationRunsBucketsInOrderAndInsertionOrderWithin) {
    int v = 0;
    Hash<int> h(16);
    for (int32_t key : {33, 2, 17, 1, 18, 15, -1, 0, 49})
        h.Insert(key, &v);
    // bucket 0: 0; 1: 33, 17, 1, 49; 2: 2, 18; 15: 15, -1
    EXPECT_EQ(IterationKeys(h), (std::vector<int>{0, 33, 17, 1, 49, 2, 18, 15, -1}));

    // From a later bucket.
    HashIterator<int> it(&h, 2);
    // An iterator started at bucket 2 skips buckets 0 and 1.
    it.First();
    ASSERT_NE(it.node, nullptr);
    EXPECT_EQ(it.node->key, 2);
    EXPECT_EQ(it.bucket, 2);

    Hash<int> empty(16);
    EXPECT_TRUE(IterationKeys(empty).empty());
}

TEST(Hash, DeleteRelinksNeighbours) {
    int v = 0;
    Hash<int> h(16);
    for (int32_t key : {1, 17, 33, 49})
        h.Insert(key, &v);
    // The four keys share bucket 1; deleting its middle, tail and head leaves 33 alone, with no
    // neighbours.
    EXPECT_TRUE(h.Delete(17, DISPOSE_NONE)); // middle
    EXPECT_TRUE(h.Delete(49, DISPOSE_NONE)); // tail
    EXPECT_TRUE(h.Delete(1, DISPOSE_NONE));  // head
    EXPECT_EQ(h.buckets[1].head, h.buckets[1].tail);
    EXPECT_EQ(h.buckets[1].head->key, 33);
    EXPECT_EQ(h.buckets[1].head->prev, nullptr);
    EXPECT_EQ(h.buckets[1].head->next, nullptr);
    // The new record follows 33, showing that the tail was updated by the deletes.
    h.Insert(65, &v);
    EXPECT_EQ(IterationKeys(h), (std::vector<int>{33, 65}));
}

TEST(Hash, ClearGoesFromTheLastBucketDown) {
    std::vector<int> destroyed;
    {
        Hash<Tracked> h(16);
        for (int key : {1, 2, 17, 15, 0, 31})
            h.Insert(key, new Tracked(key, &destroyed));
        // Clear walks buckets from 15 down to 0, each from its head: 15, 31; then 2; then 1, 17;
        // then 0.
        h.Clear(DISPOSE_DELETE);
        EXPECT_EQ(h.Count(), 0);
        EXPECT_EQ(h.buckets[1].head, nullptr);
    }
    EXPECT_EQ(destroyed, (std::vector<int>{15, 31, 2, 1, 17, 0}));
}

// DISPOSE_DELETE runs the destructor, DISPOSE_FREE releases memory-manager blocks, and
// DISPOSE_NONE leaves the value alone.
TEST(Hash, DisposalModes) {
    int64_t before = MemoryManager_Total();
    std::vector<int> destroyed;
    Hash<Tracked> objects(512);
    objects.Insert(1, new Tracked(1, &destroyed));
    EXPECT_TRUE(objects.Delete(1, DISPOSE_DELETE));
    EXPECT_EQ(destroyed, std::vector<int>{1});

    Hash<char> blocks(512);
    blocks.Insert(1, MM_STRDUP("one"));
    blocks.Insert(2, MM_STRDUP("two"));
    EXPECT_TRUE(blocks.Delete(1, DISPOSE_FREE));
    blocks.Clear(DISPOSE_FREE);

    char kept[] = "kept";
    Hash<char> borrowed(16);
    borrowed.Insert(3, kept);
    borrowed.Clear(DISPOSE_NONE);
    EXPECT_STREQ(kept, "kept");
    // Only the three bucket arrays remain allocated, so both copied strings were released.
    EXPECT_EQ(MemoryManager_Total(), before + int64_t(MemoryManager_GetSize(objects.buckets)) +
                                         MemoryManager_GetSize(blocks.buckets) +
                                         MemoryManager_GetSize(borrowed.buckets));
}

TEST(Hash, GrowingTableDoublesAndKeepsEveryRecordAndTheOrderOfEqualKeys) {
    // The second argument makes the table grow. After 5001 records it has at least 4096 buckets,
    // and every key is still found.
    Hash<int> h(4, true);
    std::vector<int> values(5000);
    for (int i = 0; i < 5000; ++i) {
        values[size_t(i)] = i;
        h.Insert(100000 + i, &values[size_t(i)]);
    }
    int second = -1;
    h.Insert(100007, &second); // a second record of one key stays behind the first
    EXPECT_GE(h.BucketCount(), 4096);
    EXPECT_EQ(h.Count(), 5001);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(h.Find(100000 + i), &values[size_t(i)]);
    // After growth the two records of 100007 keep their order: deleting one leaves the later one.
    ASSERT_TRUE(h.Delete(100007, DISPOSE_NONE));
    EXPECT_EQ(h.Find(100007), &second);
    EXPECT_EQ(IterationKeys(h).size(), 5000u);
    Hash<int> fixed(4);
    for (int i = 0; i < 100; ++i)
        fixed.Insert(i, &values[size_t(i)]);
    // Without the growth flag, 100 records leave the table at 4 buckets.
    EXPECT_EQ(fixed.BucketCount(), 4); // a table made without growth keeps its buckets
}
