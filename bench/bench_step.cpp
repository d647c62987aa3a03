// The step's dispatch: us per Run_Step with 2,000 instances across 61 objects in three levels
// of parenting whose Step and Draw handlers are empty native functions; ns per VM_CallBuiltin
// of a 0-, 2- and 4-argument built-in; ns and memory-manager allocations per native `with`
// over 1, 10 and 100 instances.
#include "Files/Language/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Language/Code_Native.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Run/Run_Step.h"
#include "Platform/MemoryManager.h"
#include "Test_World.h"

#include <benchmark/benchmark.h>

namespace {
void Empty(CInstance*, CInstance*) {}
const NativeFunctionEntry kNatives[] = {{"empty", (void*)&Empty}};

void Handle(int32_t object, int32_t type, int32_t subtype) {
    TestWorld_Handle(object, type, subtype, new CCode(int32_t(0), false));
}

// A room with instances spread over objects: 1 root, 6 children, 54 grandchildren (61);
// handlers on the root and on the children, so most lookups climb the chain.
struct World : TestWorld {
    std::vector<int32_t> objects;
    explicit World(int32_t instances, int32_t objectCount = 61) {
        Begin();
        Code_SetNativeFunctions(kNatives, 1);
        for (int32_t i = 0; i < objectCount; ++i)
            objects.push_back(AddObject(-1, 0, i == 0 ? -1 : i <= 6 ? 0 : 1 + (i - 7) % 6));
        Handle(objects[0], EVENT_STEP, STEP_NORMAL);
        Handle(objects[0], EVENT_DRAW, 0);
        for (int32_t i = 1; i <= 6 && i < objectCount; ++i) Handle(objects[i], EVENT_STEP, STEP_NORMAL);
        ObjectLists_Build();
        for (int32_t i = 0; i < instances; ++i)
            Make(float(i % 640), float(i / 640), objects[i % objectCount]);
    }
    ~World() { End(); }
};

void BM_StepDispatch2000(benchmark::State& state) {
    World world(2000);
    for (auto _ : state) Run_Step(); // the step draws the room too
}
BENCHMARK(BM_StepDispatch2000)->Unit(benchmark::kMicrosecond);

void Noop(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue*) {
    result->real = count;
}
void BM_CallBuiltin(benchmark::State& state) {
    if (BuiltinFunctionCount == 0) Code_Function_Add("noop", Noop, -1);
    int32_t n = int32_t(state.range(0));
    ScriptValue values[4] = {};
    ScriptValue* args[4];
    for (int32_t i = 0; i < 4; ++i) {
        values[i].real = i;
        args[i] = &values[i];
    }
    if (n >= 2) { // one short string among the arguments
        values[1].kind = VALUE_STRING;
        values[1].str = MM_STRDUP("short text");
    }
    for (auto _ : state) {
        ScriptValue result{};
        benchmark::DoNotOptimize(VM_CallBuiltin(0, nullptr, nullptr, &result, n, args));
    }
    for (ScriptValue& v : values) Code_FreeValue(&v);
}
BENCHMARK(BM_CallBuiltin)->Arg(0)->Arg(2)->Arg(4);

void BM_With(benchmark::State& state) {
    int32_t n = int32_t(state.range(0));
    World world(n, 1);
    CInstance* caller = world.room.m_active.first;
    uint64_t before = MemoryManager_AllocationCount();
    int64_t visits = 0;
    for (auto _ : state) {
        CInstance *self = caller, *other = nullptr;
        WithIter iter;
        if (VM_WithBegin(&iter, &self, &other, world.objects[0]) > 0) do
                ++visits;
            while (VM_WithNext(&iter, &self));
        VM_WithEnd(&iter, &self, &other);
    }
    benchmark::DoNotOptimize(visits);
    state.counters["allocations_per_with"] =
        double(MemoryManager_AllocationCount() - before) / double(state.iterations());
}
BENCHMARK(BM_With)->Arg(1)->Arg(10)->Arg(100);
} // namespace

BENCHMARK_MAIN();
