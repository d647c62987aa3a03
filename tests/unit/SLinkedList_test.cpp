// SLinkedList: tail append, removal of the first match, clear with disposal.
#include "Platform/MemoryManager.h"
#include "Platform/SLinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Collects the values head to tail, then rebuilds them tail to head through prev and requires the
// same order and a size equal to count, so every test that calls Walk also checks the back links
// and the counter.
std::vector<int> Walk(const SLinkedList<int>& l) {
    std::vector<int> out;
    for (auto* n = l.head; n; n = n->next)
        out.push_back(*n->data);
    // The back links agree.
    std::vector<int> back;
    for (auto* n = l.tail; n; n = n->prev)
        back.insert(back.begin(), *n->data);
    EXPECT_EQ(out, back);
    EXPECT_EQ((int)out.size(), l.count);
    return out;
}
} // namespace

TEST(SLinkedList, AddAppendsAtTheTail) {
    int a = 1, b = 2, c = 3;
    SLinkedList<int> l;
    l.Add(&a);
    l.Add(&b);
    l.Add(&c);
    EXPECT_EQ(Walk(l), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(l.head->prev, nullptr);
    EXPECT_EQ(l.tail->next, nullptr);
}

TEST(SLinkedList, RemoveTakesTheFirstMatchOnly) {
    int a = 1, b = 2, c = 3;
    struct Case {
        int* remove;
        bool found;
        std::vector<int> after;
    };
    SLinkedList<int> l;
    // The list holds &a twice: 1, 2, 1, 3. This duplicate is what shows that Remove stops at the
    // first match.
    for (int* p : {&a, &b, &a, &c})
        l.Add(p);
    // Traced in order: removing a drops only the first 1, leaving 2, 1, 3. Removing c leaves 2, 1.
    // A second c finds nothing and returns false. Then b leaves 1, a empties the list, and a
    // further a returns false.
    const Case cases[] = {
        {&a, true, {2, 1, 3}}, {&c, true, {2, 1}}, {&c, false, {2, 1}},
        {&b, true, {1}},       {&a, true, {}},     {&a, false, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(l.Remove(k.remove), k.found);
        EXPECT_EQ(Walk(l), k.after);
    }
    // Removing the last node must clear both ends, not only count.
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
}

TEST(SLinkedList, ClearDisposesByMode) {
    // Taken before any allocation, so returning to this total shows that Clear released every
    // MM_STRDUP block.
    int64_t before = MemoryManager_Total();
    SLinkedList<char> blocks;
    blocks.Add(MM_STRDUP("a"));
    blocks.Add(MM_STRDUP("b"));
    blocks.Clear(DISPOSE_FREE);
    EXPECT_EQ(blocks.count, 0);
    EXPECT_EQ(blocks.head, nullptr);
    EXPECT_EQ(blocks.tail, nullptr);
    EXPECT_EQ(MemoryManager_Total(), before);

    // Each destructor bumps the shared counter, so gone == 2 proves DISPOSE_DELETE ran the
    // destructor of both objects.
    struct Counted {
        ~Counted() { ++*gone; }
        int* gone;
    };
    int gone = 0;
    SLinkedList<Counted> objects;
    objects.Add(new Counted{&gone});
    objects.Add(new Counted{&gone});
    objects.Clear(DISPOSE_DELETE);
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(MemoryManager_Total(), before);
}
