// Mutex and Thread. Also built alone with the thread checker (warpline_tsan), so it uses
// nothing of the runner but these two.
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

namespace {
struct Shared {
    Mutex lock{"OggMutex"};
    int64_t counter = 0; // guarded by lock
    int rounds = 0;
};

uint32_t Increment(Thread* t) {
    auto* s = (Shared*)t->Argument();
    for (int i = 0; i < s->rounds; ++i) {
        s->lock.Lock();
        ++s->counter;
        s->lock.Unlock();
    }
    return 7;
}

struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
};

uint32_t WaitAtGate(Thread* t) {
    auto* g = (Gate*)t->Argument();
    g->entered.store(true);
    while (!g->release.load())
        Thread_Sleep(1);
    return 42;
}
} // namespace

TEST(Mutex, NameAndLock) {
    Mutex m("comsachievementcache");
    EXPECT_STREQ(m.Name(), "comsachievementcache");
    EXPECT_TRUE(m.Lock());
    m.Unlock();
    EXPECT_TRUE(m.Lock());
    m.Unlock();
}

TEST(Thread, WorkersShareALockedCounter) {
    Shared s;
    s.rounds = 20000;
    Thread workers[4];
    for (Thread& t : workers)
        ASSERT_TRUE(t.Start(Increment, &s));
    // The main thread takes the lock too, as the streaming engine's owner does.
    for (int i = 0; i < 1000; ++i) {
        s.lock.Lock();
        ++s.counter;
        s.lock.Unlock();
    }
    for (Thread& t : workers) {
        EXPECT_EQ(t.Wait(), 0);
        EXPECT_EQ(t.ExitCode(), 7u);
        EXPECT_FALSE(t.IsRunning());
    }
    s.lock.Lock();
    EXPECT_EQ(s.counter, 4 * 20000 + 1000);
    s.lock.Unlock();
}

TEST(Thread, RunningUntilTheFunctionReturns) {
    Gate g;
    Thread t;
    EXPECT_FALSE(t.IsRunning());
    ASSERT_TRUE(t.Start(WaitAtGate, &g));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(t.Argument(), &g);
    while (!g.entered.load())
        Thread_Sleep(1);
    EXPECT_TRUE(t.IsRunning());
    g.release.store(true);
    EXPECT_EQ(t.Wait(), 0);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.ExitCode(), 42u);
    EXPECT_EQ(t.LastError(), 0u);
    EXPECT_EQ(t.Wait(), ESRCH); // already waited for
}

TEST(Thread, WaitWithoutStartAndRestart) {
    Thread t;
    EXPECT_EQ(t.Wait(), ESRCH);
    Shared s;
    s.rounds = 10;
    ASSERT_TRUE(t.Start(Increment, &s));
    ASSERT_TRUE(t.Start(Increment, &s)); // the first run is waited for first
    EXPECT_EQ(t.Wait(), 0);
    EXPECT_EQ(s.counter, 20);
}

TEST(Thread, DestructorWaits) {
    Shared s;
    s.rounds = 1000;
    {
        Thread t;
        ASSERT_TRUE(t.Start(Increment, &s));
    }
    EXPECT_EQ(s.counter, 1000);
    Thread_Sleep(0);
    Thread_Sleep(-5);
}
