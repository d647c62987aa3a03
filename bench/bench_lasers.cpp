// Laser beams at scale in the real game (the test harness's game, in its window): 50 emitters in
// a level of 2,000 wall tiles. Half of them shine into the orange portal of a pair from across
// an open hall and continue out of the blue one into a maze of 6 x 6 rooms; the other half
// turn inside the maze's rooms. Every frame each emitter traces its beam (and its continuation)
// in its Draw event, with the hit tests at every 4-pixel point.
// - BM_LaserTrace: the 50 emitters' Draw events, one frame's tracing; counters: the time per
//   emitter, the pixels of beam traced per frame, the time per traced pixel and (where the
//   machine lets a process count its own instructions) the instructions per traced pixel.
// - BM_LaserFrame: a whole frame of the level (steps and drawing).
#include "Bench_Game.h"
#include "Game_Functions.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <linux/perf_event.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
constexpr int kBlocks = 2000, kLasers = 50;
constexpr float kHallRight = 1600, kRoom = 192; // the maze's rooms, wall to wall
const float kPortalBlock[2] = {800, 1600}, kExitBlock[2] = {1600, 1216};

std::vector<CInstance*> g_lasers;

// The instructions this thread runs, while the kernel allows counting them; -1 otherwise.
class InstructionCounter {
  public:
    InstructionCounter() {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    void Start() {
        if (fd_ < 0) return;
        ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
    double Stop() {
        if (fd_ < 0) return -1;
        ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        long long count = 0;
        return read(fd_, &count, sizeof count) == sizeof count ? double(count) : -1;
    }

  private:
    int fd_ = -1;
};

// The wall tiles: the hall's border, the two portal blocks, the maze's walls, then tiles in a
// diagonal pattern inside the maze's rooms up to 2,000, off the emitters' cells.
std::vector<std::pair<float, float>> Blocks(const std::set<std::pair<float, float>>& keepFree) {
    std::vector<std::pair<float, float>> blocks;
    std::set<std::pair<float, float>> used;
    auto add = [&](float x, float y) {
        if (blocks.size() < size_t(kBlocks) && !keepFree.count({x, y}) && used.insert({x, y}).second)
            blocks.push_back({x, y});
    };
    for (float x = 0; x < kHallRight; x += 32) {
        add(x, 0);
        add(x, 2400);
    }
    for (float y = 0; y < 2432; y += 32) add(0, y);
    add(kPortalBlock[0], kPortalBlock[1]);
    add(kExitBlock[0], kExitBlock[1]);
    for (float x = kHallRight; x < 3200; x += kRoom)
        for (float y = 0; y < 2432; y += 32) add(x, y);
    for (float y = 0; y < 2432; y += kRoom)
        for (float x = kHallRight; x < 3200; x += 32) add(x, y);
    for (int every : {5, 3})
        for (float y = 0; y < 2432; y += 32)
            for (float x = kHallRight; x < 3200; x += 32)
                if ((int(x / 32) + int(y / 32)) % every == 0) add(x, y);
    return blocks;
}

bool Begin(Game& game) {
    // The portal lasers stand on an arc above the orange portal, the maze's in its rooms.
    std::vector<std::pair<float, float>> portalLasers, mazeLasers;
    for (int i = 0; i < kLasers / 2; ++i) {
        const double a = (20 + 140.0 * i / (kLasers / 2 - 1)) * 3.14159265358979 / 180;
        portalLasers.push_back({float(std::round((816 + 640 * std::cos(a)) / 32) * 32),
                                float(std::round((1600 - 640 * std::sin(a)) / 32) * 32)});
    }
    for (float x = kHallRight + 64; x < 3200 && mazeLasers.size() < size_t(kLasers / 2); x += kRoom)
        for (float y = 64; y < 2400 && mazeLasers.size() < size_t(kLasers / 2); y += kRoom * 2)
            mazeLasers.push_back({x, y});
    std::set<std::pair<float, float>> emitterCells(portalLasers.begin(), portalLasers.end());
    emitterCells.insert(mazeLasers.begin(), mazeLasers.end());

    std::vector<GamePiece> level;
    for (auto [x, y] : Blocks(emitterCells)) level.push_back({"obj_solid", x, y});
    if (!game.Start(level)) return false;
    game.SetGlobal("play", 1);
    game.SetGlobal("reset", 0);
    // The player stands on the hall's floor, out of every beam: each point still tests the line
    // from its emitter against him.
    game.Create("obj_player", 80, 2384);
    // The orange portal on the top face of its block, the blue one on the right face of the
    // maze's first wall, into its first rooms.
    game.Create("obj_portal_orange", kPortalBlock[0] + 16, kPortalBlock[1]);
    const int32_t blue = game.Create("obj_portal_blue", kExitBlock[0] + 32, kExitBlock[1] + 16);
    game.SetVar(blue, "image_angle", 270);
    for (auto [x, y] : portalLasers) {
        const int32_t id = game.Create("obj_lazer", x, y);
        const double dx = 816 - (x + 16), dy = 1598 - (y + 16);
        game.SetVar(id, "rSpeed", 0);
        game.SetVar(id, "direction", std::atan2(-dy, dx) * 180 / 3.14159265358979);
    }
    for (auto [x, y] : mazeLasers) game.Create("obj_lazer", x, y);
    game.Step(3);
    for (int32_t id : game.Instances("obj_lazer")) g_lasers.push_back(game.Instance(id));
    return true;
}

// The pixels of beam traced in one frame: each emitter's beam to its end, and the continuation
// out of the blue portal of those that touched the orange one.
double TracedPixels(Game& game) {
    double pixels = 0;
    const int32_t blue = game.Instances("obj_portal_blue").at(0);
    const double bx = game.Var(blue, "x").real, by = game.Var(blue, "y").real;
    for (int32_t id : game.Instances("obj_lazer")) {
        CInstance* laser = game.Instance(id);
        dwl_Object_obj_lazer_Draw_0(laser, laser);
        const double ex = game.Var(id, "xx").real, ey = game.Var(id, "yy").real;
        if (game.Var(id, "orange").real >= 0) {
            pixels += game.Var(id, "prev").real + std::hypot(ex - bx, ey - by);
        } else {
            pixels += std::hypot(ex - game.Var(id, "x").real, ey - game.Var(id, "y").real);
        }
    }
    return pixels;
}

void BM_LaserTrace(benchmark::State& state) {
    Game* game = bench::TheGame(state, Begin);
    if (!game) return;
    double pixels = 0, instructions = -1, frames = 0, seconds = 0;
    game->DrawFrame([&] {
        pixels = TracedPixels(*game);
        InstructionCounter counter;
        const auto start = std::chrono::steady_clock::now();
        counter.Start();
        for (auto _ : state) {
            for (CInstance* laser : g_lasers) dwl_Object_obj_lazer_Draw_0(laser, laser);
            frames += 1;
        }
        instructions = counter.Stop();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    state.counters["lasers"] = double(g_lasers.size());
    state.counters["blocks"] = double(game->Instances("obj_solid").size());
    state.counters["pixels_per_frame"] = pixels;
    if (frames > 0) state.counters["us_per_laser"] = seconds * 1e6 / (frames * double(g_lasers.size()));
    if (frames > 0 && pixels > 0) state.counters["ns_per_pixel"] = seconds * 1e9 / (frames * pixels);
    if (instructions >= 0 && frames > 0 && pixels > 0)
        state.counters["instructions_per_pixel"] = instructions / (frames * pixels);
}
BENCHMARK(BM_LaserTrace)->Unit(benchmark::kMillisecond);

void BM_LaserFrame(benchmark::State& state) {
    Game* game = bench::TheGame(state, Begin);
    if (!game) return;
    for (auto _ : state) game->Step();
}
BENCHMARK(BM_LaserFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCH_GAME_MAIN()
