// The world at scale, one run, printed as a table with ratios:
// - per-instance Step dispatch (Run_StepEvents) and the whole step (Run_Step) at 1,000 /
//   10,000 / 50,000 invisible instances with an empty native Step handler, in creation order
//   and shuffled in memory, beside the peer's update-only figure in the same run
//   (`love sprites update N 600`, when love is installed);
// - bulk work at 1,000 / 10,000 / 50,000: room end, game end, destroy-all in random order,
//   every depth changed in one step, finding by id; ns per instance and the growth from one
//   size to the next against the growth in instances (a linear figure stays near 1);
// - instance_nearest and instance_furthest over all instances at 1,000 / 10,000 / 50,000,
//   queries spread over the room, beside the walk of the room's list that answered them before;
// - bytes per instance with no user variables, with 16, with 287 slots and with ten of them
//   (memory manager), and the resident memory's growth per instance at 50,000 (the game's colour
//   block and a piece of ten slots among them) beside a Lua table per entity.
// Peers are read from $WARPLINE_SPRITES_PEER (default: the shared peers folder).
#include "Files/Language/Code_Constant.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Code/Code_Value.h"
#include "Files/Motion/Motion_Collision.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Command.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Registry.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_PendingLists.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/Run_Walk.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Game_Services.h"
#include "Platform/MemoryManager.h"
#include "Test_World.h"
#include "b2/B2_Native.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {
void Empty(CInstance*, CInstance*) {}
const NativeFunctionEntry kNatives[] = {{"empty", (void*)&Empty}};

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// This thread's CPU time: a busy machine's other work leaves it alone.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The Step event of the moving-sprites game: built-in and user variables, compiled to bytecode.
constexpr const char* kMoverStep =
    "x += vx; if (x < 0) { x = -x; vx = -vx } else if (x > 768) { x = 1536 - x; vx = -vx }  y += vy; "
    "if (y < 0) { y = -y; vy = -vy } else if (y > 568) { y = 1136 - y; vy = -vy }";

void Handle(int32_t object, int32_t type, int32_t subtype, const char* text = nullptr) {
    auto* code = text ? new CCode(text, false) : new CCode(int32_t(0), false);
    if (text && !code->Compile("step")) std::fprintf(stderr, "the step event did not compile\n");
    TestWorld_Handle(object, type, subtype, code);
}

// A world of one object with an empty Step handler and n invisible instances, spread over a
// 4000 x 4000 room. With shuffled, the instances are allocated first and join the room and
// their object in a random order, so walking the lists jumps about in memory.
struct World : TestWorld {
    int32_t object = -1;
    CRoom* heapRoom = nullptr;
    std::vector<CInstance*> made;

    // step: the Step event's text (else an empty native handler); its instances get vx and vy.
    // ball: the moving sprites' Step as native code (b2/B2_Native.cpp), vx and vy in slots.
    World(int32_t n, bool shuffled, bool ownRoom = false, const char* step = nullptr, bool ball = false) {
        Begin();
        if (ownRoom) { // Run_EndRoom deletes the room it ends
            heapRoom = new CRoom;
            Run_Room = heapRoom;
        }
        if (ball) {
            B2_UseNativeGame(); // b2_ball_step is its function 0
        } else {
            Code_SetNativeFunctions(kNatives, 1);
        }
        object = AddObject();
        Handle(object, EVENT_STEP, STEP_NORMAL, step);
        ObjectLists_Build();
        std::mt19937 random(7);
        made.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            auto* inst = new CInstance(float(random() % 4000), float(random() % 4000), Instance_NewId(),
                                       object, false);
            inst->visible = 0;
            if (ball)
                for (int32_t slot : {0, 1}) { // vx, vy
                    ScriptValue v{};
                    v.real = double(random() % 400) / 100 - 2;
                    *inst->Slot(slot) = v;
                }
            if (step)
                for (const char* name : {"vx", "vy"}) {
                    ScriptValue v{};
                    v.real = double(random() % 400) / 100 - 2;
                    Variable_SetValue(inst, Code_Variable_Id(name), -1, &v);
                }
            made.push_back(inst);
        }
        std::vector<CInstance*> order = made;
        if (shuffled) std::shuffle(order.begin(), order.end(), random);
        for (CInstance* inst : order) {
            VM_FindObject(object)->AddInstance(inst);
            Run_Room->m_active.InsertByDepth(inst);
            InstancesById.Insert(inst);
        }
        made = order;
    }
    ~World() {
        if (Run_Room == heapRoom && heapRoom) {
            heapRoom->ClearActiveInstances();
            delete heapRoom;
        }
        Run_Room = &room;
        End();
        Instance_SetSlotCount(0);
    }
};

// ms of the peer's update per frame for n entities, or -1.
double PeerUpdateMs(int32_t n) {
    if (std::system("command -v love >/dev/null 2>&1") != 0) return -1;
    const char* dir = std::getenv("WARPLINE_SPRITES_PEER");
    std::string peer = dir ? dir : "/work/shared/peers/sprites";
    std::string command = "cd /tmp && LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 ALSOFT_DRIVERS=null "
                          "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1920x1080x24' love " +
                          peer + " update " + std::to_string(n) + " 600 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char line[1024];
    double ms = -1;
    while (std::fgets(line, sizeof line, p))
        if (const char* at = std::strstr(line, "update_ms=")) ms = std::atof(at + 10);
    pclose(p);
    return ms;
}

void Dispatch() {
    const int32_t copiesFrom = Run_WalkCopiesFrom;
    // Thread CPU time, the best of three runs of each figure.
    // walk: through the copied arrays (copies) or by the links alone (links), side by side.
    std::printf("\n%-8s %-9s %-7s %-6s %16s %16s %16s %10s\n", "n", "memory", "handler", "walk",
                "step_ns/inst", "whole_ns/inst", "peer_ns/entity", "ratio");
    const char* peerDir = std::getenv("WARPLINE_SPRITES_PEER");
    bool peers = !(peerDir && std::strcmp(peerDir, "none") == 0);
    for (int32_t n : {1000, 10000, 50000}) {
        double peer = peers ? PeerUpdateMs(n) : -1;
        double peerNs = peer > 0 ? peer * 1e6 / n : -1;
        for (const char* step : {(const char*)nullptr, kMoverStep})
            for (bool shuffled : {false, true}) {
                // Both walks on the same world, taking turns, so that they meet the same memory.
                World world(n, shuffled, false, step);
                const int32_t steps = std::max(20, (step ? 400000 : 2000000) / n);
                Run_StepEvents(STEP_NORMAL); // warm
                double stepMs[2] = {1e300, 1e300}, wholeMs[2] = {1e300, 1e300};
                for (int32_t run = 0; run < 3; ++run)
                    for (int32_t copies = 0; copies < 2; ++copies) {
                        Run_WalkCopiesFrom = copies ? 0 : INT32_MAX;
                        double t0 = CpuMs();
                        for (int32_t s = 0; s < steps; ++s)
                            Run_StepEvents(STEP_NORMAL);
                        double t1 = CpuMs();
                        for (int32_t s = 0; s < steps; ++s)
                            Run_Step();
                        double t2 = CpuMs();
                        stepMs[copies] = std::min(stepMs[copies], t1 - t0);
                        wholeMs[copies] = std::min(wholeMs[copies], t2 - t1);
                    }
                Run_WalkCopiesFrom = copiesFrom;
                for (int32_t copies = 0; copies < 2; ++copies) {
                    double stepNs = stepMs[copies] * 1e6 / double(steps) / n;
                    double wholeNs = wholeMs[copies] * 1e6 / double(steps) / n;
                    std::printf("%-8d %-9s %-7s %-6s %16.2f %16.2f %16.2f %10.2f\n", n,
                                shuffled ? "shuffled" : "creation", step ? "script" : "native",
                                copies ? "copies" : "links", stepNs, wholeNs, peerNs,
                                peerNs > 0 ? stepNs / peerNs : 0.0);
                }
            }
    }
}

// One bulk operation timed at three sizes: ns per instance and growth against the size. Each
// size runs three times and keeps the fastest, which a busy machine disturbs least.
template <class Op> void Bulk(const char* name, Op op) {
    double previous = 0;
    int32_t previousN = 0;
    std::printf("%-28s", name);
    for (int32_t n : {1000, 10000, 50000}) {
        double ms = op(n);
        for (int32_t again = 0; again < 2; ++again)
            ms = std::min(ms, op(n));
        double perNs = ms * 1e6 / n;
        std::printf(" %9.1f ms %7.1f ns/i", ms, perNs);
        if (previousN) std::printf(" (x%.2f)", perNs / previous);
        previous = perNs;
        previousN = n;
    }
    std::printf("\n");
}

void BulkWork() {
    std::printf("\nbulk work: total ms, ns per instance, (growth of ns per instance from the size before)\n");
    Bulk("room end", [](int32_t n) {
        World world(n, true, true);
        LiveRoomTable.assign(1, world.heapRoom);
        double t0 = NowMs();
        Run_EndRoom(false);
        double ms = NowMs() - t0;
        LiveRoomTable.clear();
        world.heapRoom = nullptr;
        Run_Room = &world.room;
        return ms;
    });
    Bulk("game end", [](int32_t n) {
        World world(n, true, true);
        LiveRoomTable.assign(1, world.heapRoom);
        double t0 = NowMs();
        EndGame();
        double ms = NowMs() - t0;
        world.heapRoom = nullptr;
        Run_Room = &world.room;
        return ms;
    });
    Bulk("destroy all, random order", [](int32_t n) {
        World world(n, false);
        std::vector<CInstance*> order = world.made;
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
        double t0 = NowMs();
        for (CInstance* inst : order)
            Command_DestroyInstance(inst);
        world.room.RemoveMarkedInstances();
        return NowMs() - t0;
    });
    Bulk("every depth changes", [](int32_t n) {
        World world(n, false);
        std::mt19937 random(5);
        double t0 = NowMs();
        for (CInstance* inst : world.made) {
            inst->depth = float(random() % 1000);
            PendingDepthChangeList.AddOnce(inst, inst->queuedDepthChange);
        }
        Run_ApplyDepthChanges();
        return NowMs() - t0;
    });
    Bulk("find by id (x n)", [](int32_t n) {
        World world(n, false);
        std::mt19937 random(9);
        int64_t found = 0;
        double t0 = NowMs();
        for (int32_t i = 0; i < n; ++i)
            found += VM_FindInstance(kFirstInstanceId + int32_t(random() % uint32_t(n))) != nullptr;
        double ms = NowMs() - t0;
        if (found < 0) std::printf("?");
        return ms;
    });
}

// ns per query: nearest and furthest over all instances, and the walk of the room's list that
// answered them before (the same fold over every instance).
void Nearest() {
    std::printf("\n%-8s %14s %14s %14s %14s\n", "n", "nearest_ns", "furthest_ns", "walk_ns", "walk/nearest");
    for (int32_t n : {1000, 10000, 50000}) {
        World world(n, false);
        Run_Room->m_width = Run_Room->m_height = 4000;
        const int32_t queries = 2000;
        std::mt19937 random(11);
        std::vector<float> points;
        for (int32_t i = 0; i < 2 * queries; ++i)
            points.push_back(float(random() % 4000));
        int64_t sum = 0;
        auto time = [&](auto query) {
            double t0 = NowMs();
            for (int32_t q = 0; q < queries; ++q)
                if (CInstance* inst = query(points[size_t(2 * q)], points[size_t(2 * q + 1)])) sum += inst->id;
            return (NowMs() - t0) * 1e6 / queries;
        };
        time([](float x, float y) { return Instance_Nearest(x, y, -3); }); // makes the grid
        double nearest = time([](float x, float y) { return Instance_Nearest(x, y, -3); });
        double furthest = time([](float x, float y) { return Instance_Furthest(x, y, -3); });
        double walk = time([](float x, float y) {
            float best = 100000000.0f;
            CInstance* found = nullptr;
            for (CInstance* inst = Run_Room->m_active.first; inst; inst = inst->next) {
                if (!inst->IsLive()) continue;
                double dx = double(inst->x) - double(x), dy = double(inst->y) - double(y);
                double d = dx * dx + dy * dy;
                if (d < best) best = float(d), found = inst;
            }
            return found;
        });
        std::printf("%-8d %14.1f %14.1f %14.1f %14.1f\n", n, nearest, furthest, walk, walk / nearest);
        if (sum == 0) std::printf("?");
    }
}

// Pages resident in this process now, in bytes.
int64_t ResidentNow() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? int64_t(resident) * sysconf(_SC_PAGESIZE) : -1;
}

// What 50,000 instances cost the process: its resident memory's growth over N, each kind in a
// child of its own so that no heap freed by an earlier kind is taken again. Beside it, a Lua
// table of the same four fields per entity (the peer's entity), from the interpreters' own
// count of their heap.
void ResidentBytes() {
    constexpr int32_t n = 50000;
    std::printf("\nbytes per instance (resident memory growth / N, %d instances):\n", n);
    // The solid colour block as the game makes it: an object with a parent, its Create writing
    // three of the game's slots (active, original, color); and such a piece reaching ten slots
    // that lie in nine of the game's groups of eight.
    const std::vector<int32_t> none, block{IV_active, IV_original, IV_color},
        ten{IV_active, IV_original, IV_color, IV_obj, 100, 140, 180, 220, 250, 280};
    struct Kind {
        const char* name;
        int32_t slots, variables;
        const std::vector<int32_t>& piece; // the slots the piece writes; none: a plain object
    };
    for (Kind kind : {Kind{"plain (no variables)", 0, 0, none}, Kind{"2 user variables", 0, 2, none},
                      Kind{"2 of 287 slots", 287, 0, none}, Kind{"the game's block", 287, 0, block},
                      Kind{"a piece of ten slots", 287, 0, ten}}) {
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            World world(0, false);
            Instance_SetSlotCount(kind.slots);
            int32_t object = world.object;
            if (!kind.piece.empty()) object = world.AddObject(-1, 0, world.AddObject());
            int64_t before = ResidentNow();
            for (int32_t i = 0; i < n; ++i) {
                CInstance* inst = world.Make(float(i % 800), float(i % 600), object);
                for (int32_t slot : kind.piece)
                    inst->Slot(slot)->real = 0;
                for (int32_t v = 0; v < kind.variables; ++v) {
                    ScriptValue value{};
                    value.real = v + 0.5;
                    Variable_SetValue(inst, 100000 + v, -1, &value);
                }
                if (kind.slots && kind.piece.empty())
                    for (int32_t slot : {0, 1})
                        inst->Slot(slot)->real = slot + 0.5;
            }
            std::printf("  %-22s %6.0f\n", kind.name, double(ResidentNow() - before) / n);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
    }
    const char* peer = "local t = {} collectgarbage() collectgarbage('stop') local b = collectgarbage('count') "
                       "for i = 1, 50000 do t[i] = {x = i, y = i, vx = 1.5, vy = -1.5} end "
                       "print(string.format('%.0f', (collectgarbage('count') - b) * 1024 / 50000))";
    for (const char* lua : {"luajit", "lua5.4"}) {
        std::string command = std::string("command -v ") + lua + " >/dev/null 2>&1 && " + lua + " -e \"" + peer +
                              "\" 2>/dev/null";
        std::fflush(stdout);
        FILE* p = popen(command.c_str(), "r");
        char line[64] = "";
        if (p && std::fgets(line, sizeof line, p)) std::printf("  %-22s %6d   (a table {x, y, vx, vy} per entity)\n", lua, std::atoi(line));
        if (p) pclose(p);
    }
}

// What the memory manager counts, and the slot directories' pool, which it does not.
int64_t Held() {
    return MemoryManager_Total() + Instance_SlotPoolBytes();
}

void Bytes() {
    std::printf("\nbytes per instance (memory manager and slot directories, 10,000 instances):\n");
    for (int32_t variables : {0, 16}) {
        World world(0, false);
        int64_t before = Held();
        for (int32_t i = 0; i < 10000; ++i) {
            CInstance* inst = world.Make(0, 0, world.object);
            for (int32_t v = 0; v < variables; ++v) {
                ScriptValue value{};
                value.real = v;
                Variable_SetValue(inst, 100000 + v, -1, &value);
            }
        }
        std::printf("  %2d user variables: %.0f\n", variables,
                    double(Held() - before) / 10000);
    }
    {
        World world(0, false);
        Instance_SetSlotCount(287);
        int64_t before = Held();
        for (int32_t i = 0; i < 10000; ++i)
            world.Make(0, 0, world.object);
        std::printf("  287 slots:          %.0f\n", double(Held() - before) / 10000);
        // The piece of ten slots of the resident table, without its parent.
        int32_t piece = world.AddObject();
        before = Held();
        for (int32_t i = 0; i < 10000; ++i) {
            CInstance* inst = world.Make(0, 0, piece);
            for (int32_t slot : {IV_active, IV_original, IV_color, IV_obj, 100, 140, 180, 220, 250, 280})
                inst->Slot(slot)->real = 0;
        }
        std::printf("  ten of 287 slots:   %.0f\n", double(Held() - before) / 10000);
    }
    std::printf("  sizeof(CInstance):  %zu\n", sizeof(CInstance));
}
} // namespace

// For a profiler: the native Step walk alone, `profile N shuffled|creation STEPS [whole]
// [script|ball] [cold]` (the whole step too with "whole"; the moving sprites' Step as script
// with "script", as native code with "ball"; the caches filled with other memory before each
// step with "cold").
int Profile(int argc, char** argv) {
    int32_t n = argc > 2 ? std::atoi(argv[2]) : 10000;
    bool shuffled = argc > 3 && std::strcmp(argv[3], "shuffled") == 0;
    int32_t steps = argc > 4 ? std::atoi(argv[4]) : 100;
    bool whole = false, script = false, ball = false, cold = false;
    for (int i = 5; i < argc; ++i) {
        whole |= std::strcmp(argv[i], "whole") == 0;
        cold |= std::strcmp(argv[i], "cold") == 0;
        script |= std::strcmp(argv[i], "script") == 0;
        ball |= std::strcmp(argv[i], "ball") == 0;
    }
    World world(n, shuffled, false, script ? kMoverStep : nullptr, ball);
    Run_StepEvents(STEP_NORMAL);
    // "cold": before each step, 32 MB of other memory is written, as a frame of the program has
    // the renderer's buffers pass through the caches between two steps; only the steps are timed.
    std::vector<uint8_t> other(cold ? size_t(32) << 20 : 0);
    double ms = 0;
    for (int32_t s = 0; s < steps; ++s) {
        for (size_t i = 0; i < other.size(); i += 64)
            ++other[i];
        double t0 = CpuMs();
        whole ? Run_Step() : Run_StepEvents(STEP_NORMAL);
        ms += CpuMs() - t0;
    }
    std::printf("%.2f ns per instance\n", ms * 1e6 / steps / n);
    return 0;
}

// Arguments name the parts to run (dispatch, bulk, nearest, bytes); none runs them all.
int main(int argc, char** argv) {
    Variable_Init();
    Variable_BuiltIn_Init();
    Code_Constant_InitBuiltins();
    auto wanted = [&](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], part) == 0) return true;
        return false;
    };
    if (argc > 1 && std::strcmp(argv[1], "profile") == 0) return Profile(argc, argv);
    // First: the resident growth must meet a heap that no earlier part has left free blocks in.
    if (wanted("bytes")) ResidentBytes();
    if (wanted("dispatch")) Dispatch();
    if (wanted("bulk")) BulkWork();
    if (wanted("nearest")) Nearest();
    if (wanted("bytes")) Bytes();
    return 0;
}
