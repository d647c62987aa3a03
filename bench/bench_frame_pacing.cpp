// Frame pacing on the real clock: 600 frames at room speed 60. Prints the median and p99 of
// |frame interval - 16,667 us| and the CPU time each frame costs (the spin, mostly).
#include "Files/Base/Common.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
// Processor time of the calling thread only, in microseconds, so other threads' work is not
// counted.
double ThreadCpuMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}
} // namespace

int main() {
    const int frames = 600;
    CRoom room;
    room.m_speed = 60;
    Run_Room = &room;
    // Room speed 60 and Run_Room are set before RunGlobal_Init and before the main loop is
    // entered.
    RunGlobal_Init();
    RunGlobal.running = 1;
    Run_EnterMainLoop();

    std::vector<double> error;
    error.reserve(frames);
    double cpuStart = ThreadCpuMicroseconds();
    uint64_t last = Common_TimeMicroseconds();
    for (int i = 0; i < frames; ++i) {
        Run_Frame();
        uint64_t now = Common_TimeMicroseconds();
        // The error is the absolute gap from 1e6/60 = 16,666.7 us: an interval of 16,900 us
        // records 233.3.
        error.push_back(std::fabs(double(now - last) - 1e6 / 60));
        last = now;
    }
    // Averaged over all 600 frames, with waiting included.
    double cpuPerFrame = (ThreadCpuMicroseconds() - cpuStart) / frames;
    std::sort(error.begin(), error.end());
    // The index is floor(p times size), clamped to the last element: with 600 errors, p 0.99 gives
    // index 594 and p 0.5 gives 300.
    auto pct = [&](double p) { return error[std::min(error.size() - 1, size_t(p * error.size()))]; };

    std::printf("%-34s %10s\n", "frame pacing, speed 60, 600 frames", "us");
    std::printf("%-34s %10.1f\n", "median |interval - 16667|", pct(0.5));
    std::printf("%-34s %10.1f\n", "p99 |interval - 16667|", pct(0.99));
    // The sort leaves the largest error last.
    std::printf("%-34s %10.1f\n", "max |interval - 16667|", error.back());
    std::printf("%-34s %10.1f\n", "CPU per frame", cpuPerFrame);
    std::printf("%-34s %10s\n", "targets: p99 < 250, CPU < 1100",
                pct(0.99) < 250 && cpuPerFrame < 1100 ? "met" : "NOT met");
    RunGlobal_Free();
    return 0;
}
