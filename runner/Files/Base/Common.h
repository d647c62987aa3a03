// Common: routines many modules share; here the microsecond clock and the paced wait.
#pragma once
#include <cstdint>

// The engine clock, in microseconds since the last Common_StartTimer.
void Common_StartTimer();
uint64_t Common_TimeMicroseconds();

// Waits t microseconds (at most 3 s), pumping window messages: when t >= 2000 it sleeps
// for all but the last millisecond, then spins on the clock for the rest.
void Common_WaitMicroseconds(uint64_t t);
void Common_Wait(uint64_t t);

// The clock's source. Tests replace it with a fake whose time moves only when they say.
struct CommonClockSource {
    uint64_t (*now)();               // monotonic microseconds
    void (*sleepUs)(uint64_t us);     // give the thread back for that long
};
// Null restores the system clock (CLOCK_MONOTONIC and nanosleep).
void Common_SetClockSource(const CommonClockSource* source);
