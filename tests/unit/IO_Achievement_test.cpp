// The achievement queue: its cache file read and written byte for byte (fragments ignored, a
// crash in the middle of a write leaving the old file whole), the step's states against a
// platform service that answers, and the achievement built-ins of a platform without one.
#include "Builtin_Call.h"
#include "File_Test.h"
#include "Files/Function/Vexo_Functions.h"
#include "Files/IO/IO_Achievement.h"
#include "Test_Helpers.h"

#include <sys/resource.h>

#include <bit>
#include <csignal>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::vector<std::string> g_posts;

// A record of the cache file.
std::string Record(uint32_t kind, const std::string& name, uint32_t value) {
    std::string r(4, '\0');
    PutU32(r, 0, kind);
    r += name;
    r += '\0';
    std::string v(4, '\0');
    PutU32(v, 0, value);
    return r + v;
}

struct Achievements : FileFoldersT<BuiltinTest> {
    void SetUp() override {
        FileFoldersT<BuiltinTest>::SetUp();
        Achievement_Reset();
        Achievement_SetAvailable(false);
        g_posts.clear();
        Platform_AchievementPostInt = [](uint32_t kind, const char* name, int32_t value) {
            g_posts.push_back(std::to_string(kind) + " " + name + " " + std::to_string(value));
        };
        Platform_AchievementPostFloat = [](uint32_t kind, const char* name, float value) {
            g_posts.push_back(std::to_string(kind) + " " + name + " f" + std::to_string(value));
        };
        Output().clear();
    }
    void TearDown() override {
        Platform_AchievementPostInt = nullptr;
        Platform_AchievementPostFloat = nullptr;
        Achievement_SetAvailable(false);
        Achievement_Reset();
        FileFoldersT<BuiltinTest>::TearDown();
    }
    fs::path Cache() const { return save / "playerachievementcache.dat"; }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (AchievementEntry* e = Achievement_Head(); e; e = e->next) names.push_back(e->name);
        return names;
    }
};

// Loads the cache, then dies writing a longer one: files may not grow past 30 bytes.
void CrashWhileWriting() {
    Achievement_LoadCache();
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = 30;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    uint32_t v = 1;
    Achievement_Enqueue(1, "a name long enough to pass the limit", &v);
    std::exit(0);
}

const std::string kTwo = Record(1, "a", 5) + Record(2, "bc", std::bit_cast<uint32_t>(0.5f));
} // namespace

TEST_F(Achievements, TheCacheFileLoadsInOrderAndWritesBackTheSameBytes) {
    ASSERT_EQ(kTwo.size(), 21u);
    Put(Cache(), kTwo + Record(3, "cut", 7).substr(0, 8)); // a last record without its value
    Achievement_LoadCache();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(Achievement_Head()->value, 5u);
    EXPECT_EQ(Read(Cache()), kTwo); // written back once, without the fragment
    EXPECT_FALSE(Achievement_Dirty());

    Achievement_LoadCache(); // a queue that is not empty reads nothing
    EXPECT_EQ(Achievement_Count(), 2);

    Achievement_Reset();
    Put(Cache(), kTwo.substr(0, 6)); // a name without its NUL
    Achievement_LoadCache();
    EXPECT_EQ(Achievement_Count(), 0);

    Achievement_Reset();
    fs::remove(Cache());
    Achievement_LoadCache();
    EXPECT_EQ(Achievement_Count(), 0);
    EXPECT_TRUE(Achievement_WriteCache()); // an empty queue at exit: an empty file
    EXPECT_TRUE(fs::exists(Cache()));
    EXPECT_EQ(fs::file_size(Cache()), 0u);
}

TEST_F(Achievements, EveryChangeRewritesTheFileAndAFullQueueRefusesMore) {
    uint32_t v = 9;
    Achievement_Enqueue(4, "x", &v);
    EXPECT_EQ(Read(Cache()), Record(4, "x", 9));
    // A file of more records than the queue takes: 2049 load (the count must pass 2048 before
    // one is refused), and a further post is refused.
    Achievement_Reset();
    std::string many;
    for (int i = 0; i < 2100; ++i) many += Record(1, "n", uint32_t(i));
    Put(Cache(), many);
    Achievement_LoadCache();
    EXPECT_EQ(Achievement_Count(), kAchievementMaxQueued + 1);
    Achievement_Enqueue(1, "late", &v);
    EXPECT_EQ(Achievement_Count(), kAchievementMaxQueued + 1);
    EXPECT_EQ(Read(Cache()), many.substr(0, size_t(kAchievementMaxQueued + 1) * 10));
}

TEST_F(Achievements, ACrashInTheMiddleOfAWriteLeavesTheOldFileWhole) {
    Put(Cache(), kTwo);
    // The child dies while the larger new file is half written (the file size limit stops the
    // write with SIGXFSZ).
    EXPECT_EXIT(CrashWhileWriting(), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(Read(Cache()), kTwo);
    Achievement_LoadCache();
    EXPECT_EQ(Achievement_Count(), 2);
}

TEST_F(Achievements, TheStepPostsOneEntryAtATimeAndRetriesAFailureAfterItsWait) {
    uint32_t five = 5, half = std::bit_cast<uint32_t>(0.5f), seven = 7;
    Achievement_Enqueue(1, "first", &five);
    Achievement_Enqueue(2, "second", &half);
    Achievement_Enqueue(7, "odd", &seven);

    Achievement_Step(); // not available: nothing
    EXPECT_TRUE(g_posts.empty());
    Achievement_SetAvailable(true);
    Achievement_Step();
    EXPECT_EQ(g_posts, std::vector<std::string>{"1 first 5"});
    Achievement_Step(); // waiting for the answer
    EXPECT_EQ(Achievement_GetState(), ACHIEVEMENT_SENT);
    Achievement_Answer(false);
    Achievement_Step(); // the failure: to the back of the queue, then the wait
    EXPECT_EQ(Names(), (std::vector<std::string>{"second", "odd", "first"}));
    EXPECT_EQ(Read(Cache()), Record(2, "second", half) + Record(7, "odd", 7) + Record(1, "first", 5));
    int steps = 0;
    while (g_posts.size() == 1 && steps < 1000) {
        Achievement_Step();
        ++steps;
    }
    EXPECT_EQ(steps, 602); // the next post comes in the 602nd step after the failure
    EXPECT_EQ(g_posts.back(), "2 second f0.500000");
    Achievement_Answer(true);
    Achievement_Step(); // done: dropped
    EXPECT_EQ(Names(), (std::vector<std::string>{"odd", "first"}));
    Achievement_Step(); // kind 7 is dropped without a post, and the wait follows
    EXPECT_EQ(Names(), std::vector<std::string>{"first"});
    EXPECT_EQ(Achievement_GetState(), ACHIEVEMENT_WAITING);
    EXPECT_EQ(g_posts.size(), 2u);
    EXPECT_EQ(Read(Cache()), Record(1, "first", 5));
}

TEST_F(Achievements, TheBuiltinsCheckTheirArgumentsAndFindNoService) {
    struct Case {
        BuiltinFunction f;
        std::vector<Value> args;
        const char* error; // null: none
    } cases[] = {
        {F_AchievementAvailable, {}, nullptr},
        {F_AchievementAvailable, {1}, "Illegal argument count"},
        {F_AchievementPost, {"win", 1}, nullptr},
        {F_AchievementPost, {1, 2}, "Illegal argument type"},
        {F_AchievementPost, {"win"}, "Illegal argument count"},
        {F_AchievementPostScore, {"board", "x"}, "Illegal argument type"},
        {F_AchievementLogin, {}, nullptr},
        {F_AchievementLogin, {1}, "Illegal argument count"},
        {F_AchievementMapLeaderboard, {"a", "b"}, nullptr},
        {F_AchievementMapLeaderboard, {"a"}, "Illegal argument count"},
        {F_AchievementMapAchievement, {"a"}, "Illegal argument count"},
        {F_AchievementLoginStatus, {}, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<ScriptValue> a(c.args.size());
        for (size_t i = 0; i < a.size(); ++i) Code_CopyValue(&a[i], &c.args[i].v);
        Value r;
        c.f(&r.v, nullptr, nullptr, int32_t(a.size()), a.empty() ? nullptr : a.data());
        for (ScriptValue& v : a) Code_FreeValue(&v);
        EXPECT_EQ(r.Real(), 0);
        if (c.error) EXPECT_TRUE(Reported(c.error)) << c.error;
        else EXPECT_TRUE(Quiet());
    }
}
