// Time lines: the TMLN reader and registry, the moment queries, clearing a moment, deleting a
// time line, and instances running a time line forwards, backwards and looped.
#include "World_Test.h"

#include "Files/Object/Object_Events.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Frame.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Language/Code_Execute.h"

#include <utility>
#include <vector>

namespace {
const std::filesystem::path kGames = WARPLINE_TEST_GAMES;

// Moments run native event functions 0 to 3; each records its index and the step it ran in.
int g_step = 0;
std::vector<std::pair<int, int>> g_ran;
template <int I> void Moment(CInstance*, CInstance*) {
    g_ran.push_back({g_step, I});
}
const NativeFunctionEntry kNatives[] = {
    {"m0", (void*)&Moment<0>, NATIVE_EVENT},
    {"m1", (void*)&Moment<1>, NATIVE_EVENT},
    {"m2", (void*)&Moment<2>, NATIVE_EVENT},
    {"m3", (void*)&Moment<3>, NATIVE_EVENT},
};

struct TimeLines : WorldTest {
    static constexpr int32_t kSteps = 1; // tl_steps: moments at 0, 5, 5 and 10
    void SetUp() override {
        WorldTest::SetUp();
        Code_SetNativeFunctions(kNatives, 4);
        g_ran.clear();
        g_step = 0;
        Run_RoomChangeRequest = ROOM_CHANGE_NONE; // moments do not run while a change is pending
    }
    void TearDown() override {
        TimeLine_Clear();
        WorldTest::TearDown();
    }
    bool LoadGame() {
        bool ok = Load(kGames / "resources.kxr") && TimeLine_Prepare();
        Run_Room = &room; // loading empties the room registry
        return ok;
    }

    // Runs the time-line phase for steps 1..steps with one instance on tl_steps.
    std::vector<std::pair<int, int>> Run(float position, float speed, bool loop, int steps) {
        CInstance* inst = Make(0, 0, AddObject());
        inst->ExtrasToWrite().timeline_index = kSteps;
        inst->ExtrasToWrite().timeline_position = position;
        inst->ExtrasToWrite().timeline_speed = speed;
        inst->ExtrasToWrite().timeline_running = 1;
        inst->ExtrasToWrite().timeline_loop = loop;
        g_ran.clear();
        for (g_step = 1; g_step <= steps; ++g_step)
            Run_TimeLines();
        inst->ExtrasToWrite().timeline_running = 0; // out of the next run's way
        return g_ran;
    }
};
using Ran = std::vector<std::pair<int, int>>;
} // namespace

TEST_F(TimeLines, TmlnEntriesLoadTheirMomentsInFileOrder) {
    ASSERT_TRUE(LoadGame()) << Trace();
    EXPECT_EQ(TimeLine_Count(), 2);
    EXPECT_FALSE(TimeLine_Exists(0));
    EXPECT_EQ(TimeLine_Find("tl_steps"), 1);
    EXPECT_EQ(TimeLine_Find("TL_STEPS"), -1);
    EXPECT_STREQ(TimeLine_Name(1), "tl_steps");
    EXPECT_STREQ(TimeLine_Name(0), "<undefined>");
    EXPECT_EQ(TimeLine_Data(2), nullptr);
    const CTimeLine* t = TimeLine_Data(1);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->GetCount(), 4);
    const int32_t steps[] = {0, 5, 5, 10};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t->GetTime(i), steps[i]);
    EXPECT_EQ(t->GetTime(4), 0);
    EXPECT_EQ(t->GetEvent(-1), nullptr);
    // Only the first action of a moment is read.
    ASSERT_TRUE(t->GetEvent(2) && t->GetEvent(2)->m_code);
    EXPECT_EQ(t->GetEvent(2)->m_code->m_index, 2);
    EXPECT_EQ(TimeLine_Add(), -1);
}

TEST_F(TimeLines, PlaceQueries) {
    ASSERT_TRUE(LoadGame());
    const CTimeLine* t = TimeLine_Data(kSteps);
    struct Case {
        double p;
        int32_t first, last;
    } cases[] = {{-1, 0, -1}, {0, 0, 0},  {4.9, 1, 0},  {5, 1, 2},
                 {5.5, 3, 2}, {10, 3, 3}, {10.5, 4, 3}, {25, 4, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(t->FirstAtOrAfter(c.p), c.first) << c.p;
        EXPECT_EQ(t->LastAtOrBefore(c.p), c.last) << c.p;
    }
    CTimeLine empty;
    EXPECT_EQ(empty.FirstAtOrAfter(3), 0);
    EXPECT_EQ(empty.LastAtOrBefore(3), -1);
    EXPECT_EQ(TimeLine_MomentCount(0), 0);
    EXPECT_EQ(TimeLine_FirstAtOrAfter(9, 1), 0);
    EXPECT_EQ(TimeLine_LastAtOrBefore(9, 1), -1);
    EXPECT_EQ(TimeLine_MomentEvent(9, 0), nullptr);
}

TEST_F(TimeLines, RunsForwardsBackwardsAndLooped) {
    ASSERT_TRUE(LoadGame());
    struct Case {
        const char* what;
        float position, speed;
        bool loop;
        int steps;
        Ran ran;
    } cases[] = {
        {"forwards", 0, 1, false, 30, {{1, 0}, {6, 1}, {6, 2}, {11, 3}}},
        {"forwards looped: past the last step back to 0",
         0,
         1,
         true,
         17,
         {{1, 0}, {6, 1}, {6, 2}, {11, 3}, {12, 0}, {17, 1}, {17, 2}}},
        {"forwards by 2.5", 0, 2.5f, false, 6, {{1, 0}, {3, 1}, {3, 2}, {5, 3}}},
        {"backwards", 10, -1, false, 30, {{1, 3}, {6, 2}, {6, 1}, {11, 0}}},
        {"backwards looped: below 0 to the last step",
         10,
         -1,
         true,
         13,
         {{1, 3}, {6, 2}, {6, 1}, {11, 0}, {12, 3}}},
        {"stopped", 0, 0, true, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.position, c.speed, c.loop, c.steps), c.ran) << c.what;
}

TEST_F(TimeLines, ClearedMomentsNoLongerRunButTheEndStays) {
    ASSERT_TRUE(LoadGame());
    CTimeLine* t = TimeLine_Data(kSteps);
    t->ClearMoment(5);  // the first of the two at 5
    t->ClearMoment(10); // the last: the time line still ends at 10
    t->ClearMoment(7);  // none: nothing
    t->ClearMoment(20); // none: nothing
    EXPECT_EQ(t->GetCount(), 4);
    EXPECT_EQ(t->GetEvent(1), nullptr);
    EXPECT_NE(t->GetEvent(2), nullptr);
    EXPECT_EQ(t->GetEvent(3), nullptr);
    EXPECT_EQ(t->GetTime(3), 10);
    EXPECT_EQ(Run(0, 1, true, 13), (Ran{{1, 0}, {6, 2}, {12, 0}}));
}

TEST_F(TimeLines, DeletingEmptiesOnlyItsSlot) {
    ASSERT_TRUE(LoadGame());
    EXPECT_FALSE(TimeLine_Delete(0));
    EXPECT_FALSE(TimeLine_Delete(5));
    EXPECT_TRUE(TimeLine_Delete(kSteps));
    EXPECT_FALSE(TimeLine_Delete(kSteps));
    EXPECT_EQ(TimeLine_Count(), 2);
    EXPECT_FALSE(TimeLine_Exists(kSteps));
    EXPECT_EQ(TimeLine_Find("tl_steps"), -1);
    EXPECT_STREQ(TimeLine_Name(kSteps), "<undefined>");
    // An instance still naming it runs nothing.
    EXPECT_EQ(Run(0, 1, true, 12), Ran{});
}
