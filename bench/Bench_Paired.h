// Paired frames for the graphics benchmarks: the bare GL ceiling and the engine's side
// alternate, each going first in every other pair, so that both see the same load on a shared
// machine; the overhead is the median of the paired ratios.
#pragma once
#include "d3d9/testing.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace bench {

inline double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU time of the whole process (GL's rendering threads too), in milliseconds.
inline double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A windowed w x h device's present parameters: 32-bit, copied, presented at once.
inline host::d3d9::PresentParameters WindowedPresent(int w, int h) {
    host::d3d9::PresentParameters pp{};
    pp.BackBufferWidth = host::d3d9::UINT(w);
    pp.BackBufferHeight = host::d3d9::UINT(h);
    pp.BackBufferFormat = host::d3d9::D3DFMT_A8R8G8B8;
    pp.SwapEffect = host::d3d9::D3DSWAPEFFECT_COPY;
    pp.Windowed = 1;
    pp.PresentationInterval = host::d3d9::D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

struct PairedTimes {
    double bareMs, engineMs, overheadPercent; // medians
    // The same in CPU time, which a loaded machine disturbs less than wall time.
    double bareCpuMs, engineCpuMs, cpuOverheadPercent;
};

// pairs measured pairs after `warmup` unmeasured ones; after() runs once a pair is timed.
template <typename Bare, typename Engine, typename After>
PairedTimes TimePairs(host::d3d9::testing::BareQuads& bare, int pairs, int warmup, Bare bareFrame,
                      Engine engineFrame, After after) {
    namespace dt = host::d3d9::testing;
    double cpu = 0;
    auto timed = [&cpu](auto& frame) {
        double t = NowMs(), c = CpuMs();
        frame();
        cpu = CpuMs() - c;
        return NowMs() - t;
    };
    std::vector<double> bareMs, engineMs, ratio, bareCpu, engineCpu, cpuRatio;
    for (int i = 0; i < pairs + warmup; ++i) {
        double tb, te, cb, ce;
        if (i % 2) {
            bare.MakeCurrent();
            tb = timed(bareFrame), cb = cpu;
            dt::MakeDeviceCurrent();
            te = timed(engineFrame), ce = cpu;
        } else {
            dt::MakeDeviceCurrent();
            te = timed(engineFrame), ce = cpu;
            bare.MakeCurrent();
            tb = timed(bareFrame), cb = cpu;
        }
        dt::MakeDeviceCurrent();
        after();
        if (i < warmup) continue;
        bareMs.push_back(tb);
        engineMs.push_back(te);
        ratio.push_back(te / tb);
        bareCpu.push_back(cb);
        engineCpu.push_back(ce);
        cpuRatio.push_back(ce / cb);
    }
    return {Median(bareMs),  Median(engineMs),  (Median(ratio) - 1.0) * 100.0,
            Median(bareCpu), Median(engineCpu), (Median(cpuRatio) - 1.0) * 100.0};
}

} // namespace bench
