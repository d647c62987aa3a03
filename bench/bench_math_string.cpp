// Math and string built-ins: ns per call of what lasers, the player and the HUD call every
// step: point_direction, lengthdir_x and random (the twins compiled code calls, and the
// built-ins through the common signature), string(real), and string concatenation.
#include "Files/Base/Common.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_String.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

namespace {
// Positions that walk around a circle, so no call sees the same arguments twice in a row.
struct Walk {
    float x = 0, y = 0;
    void Next() {
        x = x > 600 ? -600 : x + 3.25f;
        y = y < -400 ? 400 : y - 1.75f;
    }
};

void BM_PointDirectionTwin(benchmark::State& state) {
    Walk w;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Math_PointDirection(100.0f, 50.0f, w.x, w.y));
        w.Next();
    }
}
BENCHMARK(BM_PointDirectionTwin);

void BM_PointDirectionBuiltin(benchmark::State& state) {
    ScriptValue args[4] = {};
    args[0].real = 100;
    args[1].real = 50;
    ScriptValue result{};
    Walk w;
    for (auto _ : state) {
        args[2].real = w.x;
        args[3].real = w.y;
        F_PointDirection(&result, nullptr, nullptr, 4, args);
        benchmark::DoNotOptimize(result.real);
        w.Next();
    }
}
BENCHMARK(BM_PointDirectionBuiltin);

void BM_LengthDirXTwin(benchmark::State& state) {
    float dir = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Math_LengthDirX(12.5f, dir));
        dir = dir >= 359 ? 0 : dir + 1.5f;
    }
}
BENCHMARK(BM_LengthDirXTwin);

void BM_LengthDirXBuiltin(benchmark::State& state) {
    ScriptValue args[2] = {};
    args[0].real = 12.5;
    ScriptValue result{};
    for (auto _ : state) {
        F_LengthDirX(&result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.real);
        args[1].real = args[1].real >= 359 ? 0 : args[1].real + 1.5;
    }
}
BENCHMARK(BM_LengthDirXBuiltin);

void BM_RandomTwin(benchmark::State& state) {
    Random_Seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(Math_Random(100));
}
BENCHMARK(BM_RandomTwin);

void BM_RandomBuiltin(benchmark::State& state) {
    Random_Seed(1);
    ScriptValue arg{};
    arg.real = 100;
    ScriptValue result{};
    for (auto _ : state) {
        F_Random(&result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_RandomBuiltin);

// string(x) of a score-like real (an integer) and of a fraction, each result freed as an
// interpreter would; "allocs" counts the allocations per call.
void StringOfReal(benchmark::State& state, double first, double step) {
    ScriptValue arg{};
    arg.real = first;
    uint64_t before = MemoryManager_AllocationCount();
    for (auto _ : state) {
        ScriptValue result{};
        F_String(&result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result.str);
        Code_FreeValue(&result);
        arg.real += step;
    }
    state.counters["allocs"] = benchmark::Counter(double(MemoryManager_AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}
void BM_StringOfInteger(benchmark::State& state) { StringOfReal(state, 0, 1); }
BENCHMARK(BM_StringOfInteger);
void BM_StringOfFraction(benchmark::State& state) { StringOfReal(state, 0.25, 1.5); }
BENCHMARK(BM_StringOfFraction);

// A HUD line: "Score: " + string(score), as compiled code joins two strings.
void BM_ConcatTwoStrings(benchmark::State& state) {
    const char* label = "Score: ";
    const char* number = "1234567";
    for (auto _ : state) {
        char* s = VM_ConcatStrings(label, number);
        benchmark::DoNotOptimize(s);
        MemoryManager_Free(s);
    }
}
BENCHMARK(BM_ConcatTwoStrings);

// Appending to one text block, 16 bytes at a time, up to 4 KB (then starting over).
void BM_ConcatAppend(benchmark::State& state) {
    char* s = nullptr;
    size_t length = 0;
    for (auto _ : state) {
        s = Common_Concat(s, s, "sixteen bytes..!");
        length += 16;
        if (length >= 4096) {
            MemoryManager_Free(s);
            s = nullptr;
            length = 0;
        }
    }
    MemoryManager_Free(s);
}
BENCHMARK(BM_ConcatAppend);
} // namespace

BENCHMARK_MAIN();
