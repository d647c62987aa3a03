// Instances: ns per bounding-box recomputation with and without rotation, and the cost of
// making and destroying 10,000 instances (us per instance, memory-manager bytes per
// instance) with the game's 287 slots and with a variable list instead.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"
#include "Test_World.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {
struct World : TestWorld {
    int32_t object;
    World() {
        Begin();
        object = AddObject(Sprite_AddStandIn({"spr", 32, 32, 16, 16, 1, 2, 3, 29, 30, false, nullptr}));
    }
    ~World() { End(); }
};

void BoundingBox(benchmark::State& state, float angle) {
    World world;
    CInstance inst(100, 50, 1, world.object, false);
    inst.SetImageXScale(1.5f);
    inst.SetImageAngle(angle);
    for (auto _ : state) {
        inst.boxDirty = 1;
        inst.ComputeBoundingBox();
        benchmark::DoNotOptimize(inst.bbox_right);
    }
}
void BM_ComputeBoundingBox(benchmark::State& state) {
    BoundingBox(state, 0);
}
void BM_ComputeBoundingBoxRotated(benchmark::State& state) {
    BoundingBox(state, 30);
}
BENCHMARK(BM_ComputeBoundingBox);
BENCHMARK(BM_ComputeBoundingBoxRotated);

// 10,000 instances made as the room makes them at run time (new id, the object's lists, the
// instance table, the room's list by depth), then removed and destroyed oldest first.
// range(0): the slot count (0: a variable list per instance); range(1): 1 gives every
// instance a depth below the others' (it joins at the front of the room's list), 0 one depth
// for all (each new instance walks the whole list to join after its equals).
void BM_CreateDestroy10000(benchmark::State& state) {
    constexpr int32_t kCount = 10000;
    World world;
    CObject* object = VM_FindObject(world.object);
    Instance_SetSlotCount(int32_t(state.range(0)));
    const bool ownDepth = state.range(1) != 0;
    CRoom& room = world.room;
    std::vector<CInstance*> made(kCount);
    int64_t bytes = 0;
    double createUs = 0, destroyUs = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        int64_t before = MemoryManager_Total();
        Instance_SetIdCounter(kFirstInstanceId - 1);
        auto t0 = Clock::now();
        for (int32_t i = 0; i < kCount; ++i) {
            if (ownDepth) object->m_depth = kCount - i;
            int32_t id = Instance_NewId();
            auto* inst = new CInstance(float(i), 0, id, world.object, true);
            InstancesById.Insert(inst);
            room.m_active.InsertByDepth(inst);
            made[size_t(i)] = inst;
        }
        auto t1 = Clock::now();
        bytes = MemoryManager_Total() - before;
        for (CInstance* inst : made) {
            room.m_active.Remove(inst);
            InstancesById.Remove(inst);
            delete inst;
        }
        auto t2 = Clock::now();
        createUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        destroyUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double per = double(kCount) * double(state.iterations());
    state.counters["create_us_per_instance"] = createUs / per;
    state.counters["destroy_us_per_instance"] = destroyUs / per;
    state.counters["bytes_per_instance"] = double(bytes) / kCount;
}
BENCHMARK(BM_CreateDestroy10000)->Args({287, 1})->Args({0, 1})->Args({287, 0})->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
