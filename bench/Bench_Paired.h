// Paired frames for the graphics benchmarks: the bare GL ceiling and the engine's side
// alternate, each going first in every other pair, so that both see the same load on a shared
// machine; the overhead is the median of the paired ratios.
#pragma once
#include "d3d9/testing.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

inline double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct PairedTimes {
    double bareMs, engineMs, overheadPercent; // medians
};

// pairs measured pairs after `warmup` unmeasured ones; after() runs once a pair is timed.
template <typename Bare, typename Engine, typename After>
PairedTimes TimePairs(host::d3d9::testing::BareQuads& bare, int pairs, int warmup, Bare bareFrame,
                      Engine engineFrame, After after) {
    namespace dt = host::d3d9::testing;
    auto timed = [](auto& frame) {
        double t = NowMs();
        frame();
        return NowMs() - t;
    };
    std::vector<double> bareMs, engineMs, ratio;
    for (int i = 0; i < pairs + warmup; ++i) {
        double tb, te;
        if (i % 2) {
            bare.MakeCurrent();
            tb = timed(bareFrame);
            dt::MakeDeviceCurrent();
            te = timed(engineFrame);
        } else {
            dt::MakeDeviceCurrent();
            te = timed(engineFrame);
            bare.MakeCurrent();
            tb = timed(bareFrame);
        }
        dt::MakeDeviceCurrent();
        after();
        if (i < warmup) continue;
        bareMs.push_back(tb);
        engineMs.push_back(te);
        ratio.push_back(te / tb);
    }
    return {Median(bareMs), Median(engineMs), (Median(ratio) - 1.0) * 100.0};
}

} // namespace bench
