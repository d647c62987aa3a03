// Values, arrays and the memory manager: ns per operation on the hot paths of compiled game
// code (value copy and release, string assignment into one slot, owner fills of a row) and
// tracked allocation against the system heap.
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {
ScriptValue StringValue(const char* text) {
    ScriptValue v{};
    v.kind = VALUE_STRING;
    v.str = MM_STRDUP(text);
    return v;
}

// A 20-byte string assigned into the same value: the value's block is reused, so the whole
// run makes one allocation (reported as "allocs").
void BM_AssignString20SameValue(benchmark::State& state) {
    ScriptValue src = StringValue("twenty bytes of text");
    ScriptValue slot{};
    uint64_t before = MemoryManager_AllocationCount();
    for (auto _ : state) {
        Code_CopyValue(&slot, &src);
        benchmark::DoNotOptimize(slot.str);
    }
    state.counters["allocs"] = double(MemoryManager_AllocationCount() - before);
    Code_FreeValue(&slot);
    Code_FreeValue(&src);
}
BENCHMARK(BM_AssignString20SameValue)->Iterations(1000000);

void CopyAndFree(benchmark::State& state, const ScriptValue& src) {
    ScriptValue dst{};
    for (auto _ : state) {
        Code_CopyValue(&dst, &src);
        benchmark::DoNotOptimize(dst.ptr);
        Code_FreeValue(&dst);
        dst.kind = VALUE_REAL;
    }
}

void BM_CopyFreeReal(benchmark::State& state) {
    ScriptValue v{};
    v.real = 3.5;
    CopyAndFree(state, v);
}
BENCHMARK(BM_CopyFreeReal);

void BM_CopyFreeString(benchmark::State& state) {
    ScriptValue v = StringValue("a short string value");
    CopyAndFree(state, v);
    Code_FreeValue(&v);
}
BENCHMARK(BM_CopyFreeString);

void BM_CopyFreeArray(benchmark::State& state) {
    ScriptValue v{};
    ScriptValue one{};
    one.real = 1;
    for (int i = 0; i < 16; ++i)
        Code_SetArrayElement(&v, &one, i);
    CopyAndFree(state, v);
    Code_FreeValue(&v);
}
BENCHMARK(BM_CopyFreeArray);

// The owner fills a 32,000-element row, element by element, while another value shares the
// array: no copy is made ("copies" counts fresh arrays; "allocs" the row's growth steps).
void BM_FillRowByOwner(benchmark::State& state) {
    uint64_t allocs = 0, fills = 0;
    int64_t copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScriptValue a{}, shared{}, x{};
        Code_SetArrayElement(&a, &x, 0);
        Code_CopyValue(&shared, &a);
        ArrayRef* ref = a.arr;
        uint64_t before = MemoryManager_AllocationCount();
        state.ResumeTiming();
        for (int32_t i = 0; i < ARRAY_ROW_STRIDE; ++i) {
            x.real = i;
            Code_SetArrayElement(&a, &x, i);
        }
        state.PauseTiming();
        allocs += MemoryManager_AllocationCount() - before;
        copies += a.arr != ref;
        ++fills;
        Code_FreeValue(&a);
        Code_FreeValue(&shared);
        state.ResumeTiming();
    }
    state.counters["per_element"] = benchmark::Counter(
        ARRAY_ROW_STRIDE, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = double(allocs) / double(fills);
    state.counters["copies"] = double(copies);
}
BENCHMARK(BM_FillRowByOwner)->Unit(benchmark::kMicrosecond);

// Reading elements back through the checked read of compiled game code.
void BM_CheckedRead(benchmark::State& state) {
    ScriptValue a{}, x{};
    for (int32_t i = 0; i < 1024; ++i) {
        x.real = i;
        Code_SetArrayElement(&a, &x, i);
    }
    ScriptValue out{};
    int32_t i = 0;
    for (auto _ : state) {
        Code_GetArrayElementChecked(&out, &a, i);
        benchmark::DoNotOptimize(out.real);
        i = (i + 1) & 1023;
    }
    Code_FreeValue(&a);
}
BENCHMARK(BM_CheckedRead);

void BM_AllocFreeTracked(benchmark::State& state) {
    uint32_t size = (uint32_t)state.range(0);
    for (auto _ : state) {
        void* p = MM_ALLOC(size, false);
        benchmark::DoNotOptimize(p);
        MemoryManager_Free(p);
    }
}
BENCHMARK(BM_AllocFreeTracked)->RangeMultiplier(2)->Range(16, 256);

void BM_AllocFreeMalloc(benchmark::State& state) {
    size_t size = (size_t)state.range(0);
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_AllocFreeMalloc)->RangeMultiplier(2)->Range(16, 256);
} // namespace

BENCHMARK_MAIN();
