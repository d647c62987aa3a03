// Common: the microsecond clock and the paced wait.
#include "Files/Base/Common.h"
#include "Linux/DrellwickM.h"

#include <cerrno>
#include <sys/prctl.h>
#include <ctime>

namespace {
uint64_t SystemNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

void SystemSleepUs(uint64_t us) {
    // The default 50 us of timer slack, and the wake-up latency it adds, would eat into the
    // millisecond the wait keeps for its spin.
    static const bool tight = prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    (void)tight;
    timespec ts{time_t(us / 1000000u), long(us % 1000000u) * 1000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

const CommonClockSource kSystemClock{SystemNow, SystemSleepUs};
const CommonClockSource* g_clock = &kSystemClock;
uint64_t g_start = 0;
} // namespace

void Common_SetClockSource(const CommonClockSource* source) {
    g_clock = source ? source : &kSystemClock;
    g_start = 0;
}

void Common_StartTimer() { g_start = g_clock->now(); }

uint64_t Common_TimeMicroseconds() { return g_clock->now() - g_start; }

void Common_WaitMicroseconds(uint64_t t) {
    if ((int64_t)t <= 0) return;
    if (t > 3000000u) t = 3000000u;
    uint64_t start = Common_TimeMicroseconds();
    uint64_t deadline = start + t;
    if (t >= 2000) g_clock->sleepUs(t - 1000);
    for (;;) {
        PumpMessages();
        uint64_t now = Common_TimeMicroseconds();
        if (now < start || now >= deadline) break;
    }
}

void Common_Wait(uint64_t t) { Common_WaitMicroseconds(t); }
