// Room drawing without a device: us per Run_DrawViews for 2,000 instances (half with an empty
// native Draw handler, half drawn by their sprite) merged with 2,000 tiles at spread depths,
// without views and through one and two views; against the instances' draws alone (no merge,
// no tiles), the floor the merge adds to.
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Object/Object_Events.h"
#include "Files/Run/Run_Draw.h"
#include "Platform/MemoryManager.h"
#include "Test_World.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {
// Does nothing, so an instance of the drawn object costs only the dispatch to its Draw event.
void Empty(CInstance*, CInstance*) {}
const NativeFunctionEntry kNatives[] = {{"empty", (void*)&Empty}};

struct DrawWorld : TestWorld {
    DrawWorld(int32_t instances, int32_t tiles, int32_t views) {
        Begin();
        // Registers the one-entry kNatives table; the count passed must match its length.
        Code_SetNativeFunctions(kNatives, 1);
        int32_t sprite = AddSprite(32, 32, 16, 16);
        int32_t drawn = AddObject(-1, 0), plain = AddObject(sprite, 0);
        // Gives the drawn object a Draw list of exactly one event, set up before ObjectLists_Build
        // runs.
        ObjectEventList& list = VM_FindObject(drawn)->m_events[EVENT_DRAW];
        list.events = (CEvent**)MM_ALLOC(sizeof(CEvent*), true);
        list.count = 1;
        list.events[0] = new CEvent();
        list.events[0]->m_code = new CCode(int32_t(0), false);
        ObjectLists_Build();
        for (int32_t i = 0; i < instances; ++i) {
            // Odd i takes drawn and even i takes plain, so 2,000 instances split 1,000 each;
            // positions wrap, e.g. i = 200 gives x 600 and y 200.
            CInstance* inst = Make(float(i * 7 % 800), float(i * 13 % 600), i % 2 ? drawn : plain);
            inst->depth = float(i % 100);
            // Depth is set after Make, so the instance is removed and reinserted to keep m_active
            // in depth order.
            room.m_active.Remove(inst);
            room.m_active.InsertByDepth(inst);
        }
        for (int32_t i = 0; i < tiles; ++i) {
            RoomTile t{};
            t.x = float(i * 11 % 800), t.y = float(i * 17 % 600);
            t.background = -1, t.width = t.height = 16, t.xscale = t.yscale = 1, t.alpha = 1, t.visible = 1;
            // Half-step depths put each tile between instance depths and never on one: tile 3 at
            // 3.5 sits between depths 3 and 4.
            t.depth = float(i % 100) + 0.5f;
            room.AddTile(t);
        }
        room.m_viewsEnabled = views > 0;
        for (int32_t v = 0; v < views; ++v) {
            RoomView& view = *room.m_views[v];
            view.visible = 1;
            // The views split the 800-wide room: with two, each is 400 wide, with ports at x 0 and
            // 400.
            view.xview = 0, view.yview = 0, view.wview = 800 / views, view.hview = 600;
            view.xport = 800 / views * v, view.wport = 800 / views, view.hport = 600;
        }
    }
    ~DrawWorld() { End(); }
};

void BM_DrawRoom(benchmark::State& state) {
    DrawWorld world(2000, 2000, int32_t(state.range(0)));
    for (auto _ : state) Run_DrawViews();
    // There are 4,000 items (instances plus tiles) per view, and max counts the run without views
    // as one pass.
    state.SetItemsProcessed(state.iterations() * 4000 * std::max<int64_t>(1, state.range(0)));
}
BENCHMARK(BM_DrawRoom)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_InstanceDrawsAlone(benchmark::State& state) {
    DrawWorld world(2000, 0, 0);
    // Walks m_active from its last node back through prev, running each instance's Draw event if
    // its object has one, else drawing its sprite frame.
    for (auto _ : state)
        for (CInstance* inst = world.room.m_active.last; inst; inst = inst->prev)
            if (inst->object->HasEvent(EVENT_DRAW, 0)) PerformInstanceEvent(inst, inst, EVENT_DRAW, 0);
            else Sprite_Data(inst->sprite_index)->Draw(int32_t(inst->image_index), inst->x, inst->y);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_InstanceDrawsAlone)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
