// Objects: the OBJT reader, handlers through the parent chain, the per-event lists and the
// collision pairs, loops in the parent chain, and objects added and deleted at run time.
#include "Drellwick/Drellwick.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Services.h"
#include "World_Test.h"
#include "Test_Helpers.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// A native function table whose function i records i with its self and other.
struct Call {
    int32_t index;
    CInstance* self;
    CInstance* other;
    bool relative;
};
std::vector<Call> g_calls;
template <int32_t I> void Record(CInstance* self, CInstance* other) {
    g_calls.push_back({I, self, other, Action_RelativeFlag});
}
template <int32_t... I> std::vector<NativeFunctionEntry> MakeTable(std::integer_sequence<int32_t, I...>) {
    return {{"f", (void*)&Record<I>}...};
}
const std::vector<NativeFunctionEntry> kNatives = MakeTable(std::make_integer_sequence<int32_t, 48>());

struct Objects : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        Code_SetNativeFunctions(kNatives.data(), int32_t(kNatives.size())); // the game carries compiled code
        g_calls.clear();
    }
    bool LoadObjects(const char* file = "objects.kxr") { return Load(kGames / file); }
};

// The code index of a handler, -1 for none.
int32_t CodeOf(const CEvent* e) {
    return e && e->m_code ? e->m_code->m_index : -1;
}

std::vector<int32_t> Listed(int32_t type, int32_t subtype) {
    int32_t count;
    const int32_t* items = ObjectLists_Get(type, subtype, &count);
    return items ? std::vector<int32_t>(items, items + count) : std::vector<int32_t>{};
}

} // namespace

TEST_F(Objects, ObjtEntriesLoadEveryField) {
    ASSERT_TRUE(LoadObjects()) << Trace();
    EXPECT_EQ(ObjectCount, 10);
    EXPECT_FALSE(Object_Exists(3)); // an empty index
    EXPECT_STREQ(Object_Name(3), "<undefined>");
    CObject* base = VM_FindObject(0);
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->m_name, "obj_base");
    EXPECT_EQ(base->m_sprite, 3); // bit 31 was the marker
    EXPECT_EQ(ObjectMarkerFlag, int32_t(0x80000000u));
    EXPECT_EQ(base->m_flags, OBJECT_SOLID | OBJECT_PERSISTENT);
    EXPECT_EQ(base->m_depth, 10);
    EXPECT_EQ(base->m_mask, 2);
    EXPECT_EQ(base->m_parentIndex, -100);
    EXPECT_EQ(base->m_parent, nullptr);
    EXPECT_TRUE(base->m_physics);
    EXPECT_TRUE(base->m_sensor);
    EXPECT_EQ(base->m_shape, 2);
    EXPECT_EQ(base->m_group, 3);
    EXPECT_EQ(base->m_density, 0.5f);
    EXPECT_EQ(base->m_restitution, 0.25f);
    EXPECT_EQ(base->m_linearDamping, 0.5f);
    EXPECT_EQ(base->m_angularDamping, 0.75f);
    EXPECT_EQ(base->m_friction, 0.125f);
    EXPECT_FALSE(base->m_awake);
    EXPECT_TRUE(base->m_kinematic);
    ASSERT_EQ(base->m_pointCount, 2);
    EXPECT_EQ(base->m_points[2], 3.0f);
    EXPECT_EQ(base->m_points[3], 4.0f);

    CObject* middle = VM_FindObject(1);
    EXPECT_EQ(middle->m_sprite, -1);
    EXPECT_EQ(middle->m_parent, base);
    EXPECT_EQ(middle->m_flags, OBJECT_VISIBLE);
    EXPECT_EQ(VM_FindObject(4)->m_depth, -5);

    // Other events 0 and 7: eight slots, 1 to 6 empty.
    ASSERT_EQ(base->m_events[7].count, 8);
    for (int32_t s = 1; s <= 6; ++s)
        EXPECT_EQ(base->m_events[7].events[s], nullptr);
    EXPECT_EQ(CodeOf(base->GetEvent(7, 7)), 5);
    EXPECT_EQ(CodeOf(base->GetEvent(3, 2)), 3);
    // A second entry of a subtype loads into the same handler; subtypes beyond 0..65535 are
    // refused with a line each.
    CObject* loner = VM_FindObject(4);
    EXPECT_EQ(CodeOf(loner->GetEvent(7, 10)), 32);
    EXPECT_EQ(loner->m_events[7].count, 11);
    EXPECT_NE(Trace().find("Object 4: event type 7 with subtype 70000 refused"), std::string::npos);
    EXPECT_NE(Trace().find("Object 4: event type 7 with subtype -1 refused"), std::string::npos);

    EXPECT_EQ(Object_Find("obj_wall"), 5);
    EXPECT_EQ(Object_Find("OBJ_WALL"), -1);
    EXPECT_EQ(Object_Find("nothing"), -1);
}

// The overlay's version line ends in '*' for a game whose object records carried the marker;
// a sprite word of -1 has its top bit set too but is no marker.
TEST_F(Objects, TheOverlayMarksAGameWithAMarkedObject) {
    ASSERT_TRUE(LoadObjects()) << Trace();
    EXPECT_TRUE(Runner_OverlayGameInfo().flaggedObject);
    Runner_FreeGameData();
    ASSERT_TRUE(LoadObjects("objects_v8.kxr")) << Trace();
    EXPECT_EQ(VM_FindObject(0)->m_sprite, -1);
    EXPECT_FALSE(Runner_OverlayGameInfo().flaggedObject);
}

TEST_F(Objects, OlderFormatsTakeTheirDefaults) {
    ASSERT_TRUE(LoadObjects("objects_v8.kxr")) << Trace();
    CObject* body = VM_FindObject(0);
    EXPECT_TRUE(body->m_physics);
    EXPECT_EQ(body->m_shape, 1);
    EXPECT_EQ(body->m_density, 2.0f);
    ASSERT_EQ(body->m_pointCount, 1);
    EXPECT_EQ(body->m_points[0], 5.0f);
    EXPECT_EQ(body->m_friction, 0.2f);
    EXPECT_TRUE(body->m_awake);
    EXPECT_FALSE(body->m_kinematic);
    EXPECT_EQ(CodeOf(body->GetEvent(3, 1)), 9);
    EXPECT_EQ(ObjectMarkerFlag, 0);

    Runner_FreeGameData();
    ASSERT_TRUE(LoadObjects("objects_v5.kxr")) << Trace();
    CObject* plain = VM_FindObject(0);
    EXPECT_FALSE(plain->m_physics);
    EXPECT_EQ(plain->m_pointCount, 0);
    EXPECT_EQ(CodeOf(plain->GetEvent(1, 0)), 11);
}

TEST_F(Objects, HandlersAreFoundThroughThreeLevelsOfParents) {
    ASSERT_TRUE(LoadObjects()) << Trace();
    const CObject* leaf = VM_FindObject(2);
    struct Case {
        int32_t type, subtype, code, owner;
    } cases[] = {
        {0, 0, 1, 0},   // create: the grandparent's
        {3, 0, 10, 1},  // step: the parent's hides the grandparent's
        {3, 2, 3, 0},   // end step
        {8, 0, 20, 2},  // draw: its own
        {7, 7, 5, 0},   // animation end
        {7, 3, -1, -1}, // nobody has one
        {2, 12, 8, 0},  // alarm 12 is kept as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "," << c.subtype);
        int32_t owner = -5;
        EXPECT_EQ(CodeOf(FindEventHandler(2, c.type, c.subtype, &owner)), c.code);
        EXPECT_EQ(owner, c.owner);
        EXPECT_EQ(leaf->HasEvent(c.type, c.subtype), c.code >= 0);
    }
    EXPECT_EQ(leaf->GetEvent(0, 0), nullptr); // not its own
    EXPECT_EQ(FindEventHandler(3, 0, 0, nullptr), nullptr);

    EXPECT_TRUE(leaf->IsAncestor(1));
    EXPECT_TRUE(leaf->IsAncestor(0));
    EXPECT_FALSE(leaf->IsAncestor(2));
    EXPECT_FALSE(VM_FindObject(0)->IsAncestor(-100)); // -100 means no parent
    EXPECT_FALSE(VM_FindObject(6)->IsAncestor(0));
}

TEST_F(Objects, CollisionHandlersAnswerForDescendantsOfTheOtherObject) {
    ASSERT_TRUE(LoadObjects()) << Trace();
    struct Case {
        int32_t object, other, code;
    } cases[] = {
        {0, 5, 6},  // exactly
        {0, 6, 6},  // a child of the object the handler names
        {2, 6, 6},  // inherited and through the other's ancestor
        {5, 2, 40}, // the wall's handler for the middle object answers for the leaf
        {6, 1, 40}, // the chain's exact handler wins over its own handler for an ancestor
        {6, 2, 40}, // the nearest ancestor of the other object first
        {6, 0, 41}, {4, 4, 30}, {4, 5, -1}, {0, 99, -1}, // no such other object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << " meets " << c.other);
        EXPECT_EQ(CodeOf(VM_FindObject(c.object)->FindEvent(4, c.other)), c.code);
    }
}

TEST_F(Objects, PerEventListsAndCollisionPairsAreBuiltOnce) {
    ASSERT_TRUE(LoadObjects()) << Trace();
    ObjectLists_Build();
    EXPECT_EQ(Listed(0, 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Listed(3, 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Listed(3, 2), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Listed(8, 0), (std::vector<int32_t>{2}));
    EXPECT_EQ(Listed(7, 10), (std::vector<int32_t>{4}));
    EXPECT_EQ(Listed(2, 12), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(Listed(5, 200).empty()); // keys above 128 are never listed
    EXPECT_TRUE(Listed(4, 5).empty());   // collisions go by pairs
    EXPECT_TRUE(Listed(1, 0).empty());

    int32_t count;
    const CollisionPair* pairs = ObjectLists_CollisionPairs(&count);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int32_t i = 0; i < count; ++i)
        got.push_back({pairs[i].first, pairs[i].second});
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{
                       {0, 5}, {0, 6}, {1, 5}, {1, 6}, {2, 5}, {2, 6}, {4, 4}}));

    // A deleted object leaves every list.
    Object_Delete(5);
    EXPECT_EQ(Listed(7, 10), (std::vector<int32_t>{4}));
    ObjectLists_CollisionPairs(&count);
    EXPECT_EQ(count, 4);
}

TEST_F(Objects, ParentLoopsAreCutAtLoadAndWalksEndAnyway) {
    ASSERT_TRUE(LoadObjects()) << Trace();
    EXPECT_NE(
        Trace().find("Object 8 (obj_cycle_b): its parent 7 (obj_cycle_a) is also its descendant; the parent "
                     "link is cut\n"),
        std::string::npos)
        << Trace();
    EXPECT_NE(Trace().find("Object 9 (obj_self): its parent 9 (obj_self) is also its descendant"),
              std::string::npos);
    EXPECT_EQ(VM_FindObject(7)->m_parent, VM_FindObject(8));
    EXPECT_EQ(VM_FindObject(8)->m_parentIndex, -1);
    EXPECT_EQ(VM_FindObject(9)->m_parent, nullptr);
    EXPECT_TRUE(VM_FindObject(7)->IsAncestor(8));

    // A loop made behind the loader's back: every walk still ends.
    VM_FindObject(0)->m_parentIndex = 2;
    VM_FindObject(0)->m_parent = VM_FindObject(2);
    EXPECT_EQ(VM_FindObject(0)->FindEvent(6, 3), nullptr);
    EXPECT_FALSE(VM_FindObject(0)->IsAncestor(55));
    Object_ResolveParents(); // cuts it where the walk from object 0 closes it
    EXPECT_NE(Trace().find("Object 1 (obj_middle): its parent 0 (obj_base) is also its descendant"),
              std::string::npos);
    EXPECT_EQ(VM_FindObject(1)->m_parent, nullptr);
}

TEST_F(Objects, MalformedEntriesAreRefused) {
    const std::string bytes = ReadBytes(kGames / "objects.kxr");
    uint32_t objt = 0;
    for (uint32_t at = 8; at + 8 <= bytes.size(); at += 8 + U32(bytes, at + 4))
        if (bytes.compare(at, 4, "OBJT") == 0) objt = at + 8;
    ASSERT_NE(objt, 0u);
    const uint32_t entry = U32(bytes, objt + 4);       // obj_base
    const uint32_t table = entry + 80 + 2 * 8;         // after its two points
    const uint32_t createList = U32(bytes, table + 4); // event type 0
    struct Case {
        const char* name;
        uint32_t at, value;
        const char* line;
    } cases[] = {
        {"shape points", entry + 64, 0x7FFFFFFF, "object 0: its 2147483647 shape points run past the end"},
        {"event types", table, 0xFFFFFFFF, "object 0: -1 event types"},
        {"event list", createList, 0x10000000, "object 0: event list 0 runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string broken = bytes;
        PutU32(broken, c.at, c.value);
        WriteBytes(dir / "broken.kxr", broken);
        EXPECT_FALSE(Load(dir / "broken.kxr"));
        EXPECT_NE(Trace().find(std::string("Resource file error: ") + c.line), std::string::npos) << Trace();
        Runner_FreeGameData();
    }
}

TEST_F(Objects, AddedAndDeletedObjects) {
    ASSERT_TRUE(LoadObjects()) << Trace();
    EXPECT_EQ(Object_Add(), 10);
    EXPECT_EQ(Object_Add(), 11);
    EXPECT_STREQ(Object_Name(11), "__newobject11");
    EXPECT_EQ(Object_Find("__newobject10"), 10);
    const CObject* added = VM_FindObject(10);
    EXPECT_EQ(added->m_sprite, -1);
    EXPECT_EQ(added->m_flags, OBJECT_VISIBLE);
    EXPECT_FALSE(added->m_physics);

    // Deleting the wall: its instances are left without an object, its child without a
    // parent, and nothing points at it any more.
    CInstance* wall = Make(0, 0, 5);
    CInstance* child = Make(0, 0, 6);
    child->ChangeObject(5);
    EXPECT_TRUE(Object_Delete(5));
    EXPECT_FALSE(Object_Exists(5));
    EXPECT_EQ(wall->object, nullptr);
    EXPECT_EQ(child->object, nullptr);
    EXPECT_EQ(child->Extras().previousObject, VM_FindObject(6));
    EXPECT_EQ(VM_FindObject(6)->m_parent, nullptr);
    EXPECT_EQ(VM_FindObject(0)->FindEvent(4, 6), nullptr);
    EXPECT_EQ(ObjectCount, 12); // the count stays
    child->ApplyObjectChange();
    EXPECT_EQ(VM_FindObject(6)->m_instances.count, 0);
}

TEST_F(Objects, PrepareNamesEveryObjectAndEventsRunWithTheRelativeFlagCleared) {
    ASSERT_TRUE(LoadObjects()) << Trace();
    EXPECT_TRUE(Object_Prepare());
    EXPECT_NE(Trace().find("Preparing 10 objects:\n\tObjects 0: obj_base\n\tObjects 1: obj_middle\n"),
              std::string::npos);
    EXPECT_NE(Trace().find("\tObjects 9: obj_self\n"), std::string::npos);

    CInstance* self = Make(0, 0, 2);
    CInstance* other = Make(0, 0, 4);
    Action_RelativeFlag = true;
    ASSERT_TRUE(FindEventHandler(2, 8, 0, nullptr)->Execute(self, other));
    EXPECT_TRUE(Action_RelativeFlag);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].index, 20);
    EXPECT_EQ(g_calls[0].self, self);
    EXPECT_EQ(g_calls[0].other, other);
    EXPECT_FALSE(g_calls[0].relative);
    Action_RelativeFlag = false;
}
