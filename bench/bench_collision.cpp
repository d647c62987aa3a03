// Collision: us per place_free with 1,000, 5,000 and 20,000 solid instances (half of them with
// per-pixel masks), the caller moving on every call; and one step of a mover doing 50
// place_free and 20 place_meeting calls in a room of 2,000 instances.
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Test_World.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK_MAIN();
