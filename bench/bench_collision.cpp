// Collision: us per place_free with 1,000, 5,000 and 20,000 solid instances (half of them with
// per-pixel masks), the caller moving on every call; one step of a mover doing 50 place_free
// and 20 place_meeting calls in a room of 2,000 instances; instance_place (over all instances
// and over one object) and a round of collision_point, _rectangle, _circle and _line at places
// spread over the room among 1,000 / 5,000 / 20,000 solids; and the collision events between
// two objects of 5,000 instances each.
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Events.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Test_World.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
// A room of count solid blocks on a 40-pixel grid from y = 100 (every other one per-pixel, a
// ring mask), and a mover that is not solid. place_free at y 36 walks every block; the mover's
// step probes down into the first row.
struct Room : TestWorld {
    int32_t wall = 0, mover = 0;
    CInstance* self = nullptr;
    std::vector<uint8_t> ring = std::vector<uint8_t>(32 * 32);

    explicit Room(int32_t count) {
        Begin();
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) ring[size_t(y * 32 + x)] = (x < 4 || x > 27 || y < 4 || y > 27);
        int32_t plain = Sprite_AddStandIn({"plain", 32, 32, 0, 0, 1, 0, 0, 31, 31, false, nullptr});
        int32_t precise = Sprite_AddStandIn({"ring", 32, 32, 0, 0, 1, 0, 0, 31, 31, true, ring.data()});
        int32_t player = Sprite_AddStandIn({"player", 16, 24, 0, 0, 1, 0, 0, 15, 23, false, nullptr});
        int32_t wallPrecise = AddObject(precise);
        wall = AddObject(plain);
        mover = AddObject(player);
        VM_FindObject(wall)->m_flags |= OBJECT_SOLID;
        VM_FindObject(wallPrecise)->m_flags |= OBJECT_SOLID;
        for (int32_t i = 0; i < count; ++i) Make(float(i % 80) * 40, 100 + float(i / 80) * 40, i % 2 ? wallPrecise : wall);
        self = Make(1, 1, mover);
    }
    ~Room() { End(); }
};

void BM_PlaceFree(benchmark::State& state) {
    Room world(int32_t(state.range(0)));
    float x = 0;
    for (auto _ : state) {
        x = x >= 3000 ? 0 : x + 1.5f;
        world.self->SetPosition(x, 36);
        benchmark::DoNotOptimize(Collision_PlaceFree(world.self, x + 1, 37));
    }
}
BENCHMARK(BM_PlaceFree)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_MoverStep(benchmark::State& state) {
    Room world(2000);
    float x = 0;
    for (auto _ : state) {
        x = x >= 3000 ? 0 : x + 2;
        world.self->SetPosition(x, 36);
        for (int32_t i = 0; i < 50; ++i) benchmark::DoNotOptimize(Collision_PlaceFree(world.self, x, 36 + float(i)));
        for (int32_t i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(Collision_PlaceMeeting(world.self, world.wall, x + float(i), 37));
    }
}
BENCHMARK(BM_MoverStep)->Unit(benchmark::kMicrosecond);

// Places spread over the blocks' rows (and the empty band above them), the same for every run.
std::vector<float> Places(int32_t count, int32_t n) {
    std::mt19937 random(11);
    float bottom = 100 + float((count + 79) / 80) * 40;
    std::vector<float> xy;
    for (int32_t i = 0; i < n; ++i) {
        xy.push_back(float(random() % 3200));
        xy.push_back(float(random() % uint32_t(bottom)));
    }
    return xy;
}

void BM_InstancePlace(benchmark::State& state) {
    Room world(int32_t(state.range(0)));
    int32_t target = state.range(1) ? world.wall : -3;
    std::vector<float> xy = Places(int32_t(state.range(0)), 4096);
    size_t i = 0;
    for (auto _ : state) {
        i = (i + 2) % xy.size();
        benchmark::DoNotOptimize(Instance_Place(world.self, xy[i], xy[i + 1], target));
    }
    state.SetLabel(target == -3 ? "all" : "object");
}
BENCHMARK(BM_InstancePlace)->ArgsProduct({{1000, 5000, 20000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// One round: a point, a 24 x 24 rectangle, a circle of radius 12 and a 96-pixel line, precise,
// over all instances.
void BM_CollisionQueries(benchmark::State& state) {
    Room world(int32_t(state.range(0)));
    std::vector<float> xy = Places(int32_t(state.range(0)), 4096);
    size_t i = 0;
    for (auto _ : state) {
        i = (i + 2) % xy.size();
        float x = xy[i], y = xy[i + 1];
        benchmark::DoNotOptimize(Collision_Point(world.self, x, y, -3, true, true));
        benchmark::DoNotOptimize(Collision_Rectangle(world.self, x, y, x + 24, y + 24, -3, true, true));
        benchmark::DoNotOptimize(Collision_Ellipse(world.self, x - 12, y - 12, x + 12, y + 12, -3, true, true));
        benchmark::DoNotOptimize(Collision_Line(world.self, x, y, x + 80, y + 54, -3, true, true));
    }
}
BENCHMARK(BM_CollisionQueries)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void EmptyHandler(CInstance*, CInstance*) {}
const NativeFunctionEntry kNatives[] = {{"empty", (void*)&EmptyHandler}};

// Two objects of 5,000 16 x 16 instances each on 40-pixel grids; every tenth instance of the
// second overlaps one of the first. The first has a collision handler for the second.
void BM_CollisionEvents(benchmark::State& state) {
    struct Events : TestWorld {
        Events() {
            Begin();
            Code_SetNativeFunctions(kNatives, 1);
            int32_t box = Sprite_AddStandIn({"box", 16, 16, 0, 0, 1, 0, 0, 15, 15, false, nullptr});
            int32_t a = AddObject(box), b = AddObject(box);
            ObjectEventList& list = VM_FindObject(a)->m_events[EVENT_COLLISION];
            list.events = (CEvent**)MM_ALLOC(size_t(b + 1) * sizeof(CEvent*), true);
            list.count = b + 1;
            list.events[b] = new CEvent();
            list.events[b]->m_code = new CCode(int32_t(0), false);
            ObjectLists_Build();
            for (int32_t i = 0; i < 5000; ++i) Make(float(i % 100) * 40, float(i / 100) * 40, a);
            for (int32_t i = 0; i < 5000; ++i) {
                float shift = i % 10 ? 20 : 8;
                Make(float(i % 100) * 40 + shift, float(i / 100) * 40 + shift, b);
            }
        }
        ~Events() { End(); }
    } world;
    for (auto _ : state) Run_CollisionEvents();
}
BENCHMARK(BM_CollisionEvents)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
