// ResourceRegistry: slots keep their index through deletes, names are copies, and every
// resource is destroyed exactly once (by the kind's own destroyer).
#include "Files/Platform/ResourceRegistry.h"

#include <gtest/gtest.h>

namespace {
int g_destroyed = 0;
struct Thing {
    int id;
};
void DestroyThing(Thing* t) {
    ++g_destroyed;
    delete t;
}
using Registry = ResourceRegistry<Thing, DestroyThing>;

TEST(ResourceRegistry, SlotsNamesAndDeletes) {
    g_destroyed = 0;
    Registry r;
    r.Grow(3);
    char name[] = "spr_a";
    r.Set(0, new Thing{10}, name);
    name[4] = 'x'; // the registry keeps its own copy
    r.Set(2, new Thing{12}, nullptr);
    EXPECT_EQ(r.Add(new Thing{13}, "spr_a"), 3);

    EXPECT_EQ(r.Count(), 4);
    struct Case {
        int32_t index;
        bool exists;
        const char* name;
    } cases[] = {{-1, false, "<undefined>"}, {0, true, "spr_a"}, {1, false, "<undefined>"},
                 {2, true, "<undefined>"},   {3, true, "spr_a"}, {4, false, "<undefined>"}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.Exists(c.index), c.exists) << c.index;
        EXPECT_EQ(r.Data(c.index) != nullptr, c.exists) << c.index;
        EXPECT_STREQ(r.Name(c.index), c.name) << c.index;
    }
    EXPECT_EQ(r.Find("spr_a"), 0);
    EXPECT_EQ(r.Find("spr_x"), -1);
    EXPECT_EQ(r.Find(nullptr), -1);

    // A deleted slot is free and unnamed; the others keep their index; a name found is the
    // first used one.
    EXPECT_TRUE(r.Delete(0));
    EXPECT_FALSE(r.Delete(0));
    EXPECT_FALSE(r.Delete(1));
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(r.Find("spr_a"), 3);
    EXPECT_EQ(r.Data(3)->id, 13);
    EXPECT_EQ(r.Count(), 4);

    // Set over a used slot destroys what it held; a smaller Grow does nothing.
    r.Set(2, new Thing{22}, "bg");
    EXPECT_EQ(g_destroyed, 2);
    r.Grow(1);
    EXPECT_EQ(r.Count(), 4);
    EXPECT_EQ(r.Find("bg"), 2);

    r.Clear();
    EXPECT_EQ(g_destroyed, 4);
    EXPECT_EQ(r.Count(), 0);
    EXPECT_FALSE(r.Exists(2));
    EXPECT_EQ(r.Add(new Thing{1}, "again"), 0); // usable after Clear
    r.Clear();
    EXPECT_EQ(g_destroyed, 5);
}
} // namespace
