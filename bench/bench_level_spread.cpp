// The editor's frame on a large level, in the real game (the test harness's game, in its
// window): blocks on distinct cells, 500 to a row (or all on one cell), written as a shared
// level file and loaded through the controller's loader as a player's file would be, after the
// editor has run on its start level. After the load, frames are run in rounds and their
// processor time taken: the main thread's alone (the game's step and the drawing's calls; the
// best round and the mean) and the whole process's (the software renderer's threads too; the
// best round), and the instances the room's walks and the collision queries looked at in a
// frame.
//
//     xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1
//         build/release/bench/bench_level_spread [blocks ...] [--object obj_solid] [--stacked]
//         [--frames 20] [--rounds 5]
//
// The load is timed too, but a level's load is another matter: only the frames after it count.
#include "Bench_Levels.h"
#include "Files/Object/Instance_Class.h"
#include "Game_Circuits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
using bench::ProcessCpuMs, bench::ThreadCpuMs, bench::WallMs;

// count pieces 500 to a row on distinct cells of the editor's grid, or all on one cell.
std::vector<StoredPiece> Spread(const std::string& object, int count, bool stacked) {
    std::vector<StoredPiece> pieces;
    pieces.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        pieces.push_back({object, stacked ? 320 : 32 * (i % 500), stacked ? 320 : 32 * (i / 500)});
    return pieces;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    std::string object = "obj_solid";
    int frames = 20, rounds = 5;
    bool stacked = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--object") == 0 && i + 1 < argc)
            object = argv[++i];
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--stacked") == 0)
            stacked = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {1000, 10000, 50000};
    // The game looks for its levels in the save folder under the path of the program's folder
    // from the current one: from the program's own folder, that is where the level is written.
    bench::EnterProgramFolder();
    Game game;
    if (!game.Start()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    game.Step(2); // the editor on its start level, as a player finds it before loading another
    std::printf("%-10s %8s %8s %8s %12s %12s %15s %8s %14s\n", "object", "blocks", "loaded", "load_s",
                "main_cpu_ms", "(mean)", "process_cpu_ms", "wall_ms", "visits/frame");
    for (int count : sizes) {
        const std::string bytes = Circuit_LevelFile(Spread(object, count, stacked));
        const double loadStart = WallMs();
        Circuit_LoadBytes(game, bytes);
        game.Step(); // the first frame after the load builds what the level needs
        const double load = (WallMs() - loadStart) / 1e3;
        // Rounds of frames: on a shared machine the best round is the steadiest figure.
        double best = 1e300, bestProcess = 1e300, bestWall = 1e300, mean = 0;
        const uint64_t visits = Instance_Visits;
        for (int round = 0; round < rounds; ++round) {
            const double thread = ThreadCpuMs(), process = ProcessCpuMs();
            const double wall = WallMs();
            game.Step(frames);
            const double ms = (ThreadCpuMs() - thread) / frames;
            best = std::min(best, ms);
            mean += ms / rounds;
            bestProcess = std::min(bestProcess, (ProcessCpuMs() - process) / frames);
            bestWall = std::min(bestWall, (WallMs() - wall) / frames);
        }
        std::printf("%-10s %8d %8zu %8.2f %12.2f %12.2f %15.2f %8.2f %14.0f\n", object.c_str(), count,
                    game.Instances(object.c_str()).size(), load, best, mean, bestProcess, bestWall,
                    double(Instance_Visits - visits) / (double(frames) * rounds));
        std::fflush(stdout);
    }
    return 0;
}
