// Bench_Levels: what the benchmarks of big levels share. A level of a layout
// (tests/game/Game_Levels.h) is written as a player's level file and loaded by the game's
// loader, in the editor; its frames are timed in the editor and in play by processor time
// (the whole process's, the software renderer's threads included, and the main thread's
// alone), and the process's resident memory is read. Each measure runs once per repetition
// of its benchmark (--benchmark_repetitions=N) and is kept, so that the program can print a
// table of medians after the runs.
#pragma once
#include "Bench_Game.h"
#include "Files/Object/Instance_Grid.h"
#include "Game_Levels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {
inline double ClockMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
inline double ProcessCpuMs() { return ClockMs(CLOCK_PROCESS_CPUTIME_ID); }
inline double ThreadCpuMs() { return ClockMs(CLOCK_THREAD_CPUTIME_ID); }
inline double WallMs() { return ClockMs(CLOCK_MONOTONIC); }

// The process's resident memory now, and the most it has had, in MB (/proc/self/status).
inline double StatusMB(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::string(field).size()) / 1024.0;
    return 0;
}
inline double ResidentMB() { return StatusMB("VmRSS:"); }
inline double PeakResidentMB() { return StatusMB("VmHWM:"); }
// From now on the peak counts from the present resident memory.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Frames timed: the median frame's ms of the process's processor time, the main thread's and
// the wall's (on a shared machine a frame now and then takes far longer).
struct FrameTimes {
    double cpu = 0, main = 0, wall = 0;
    int frames = 0;
};
// Runs frames until the main thread has spent budgetMs on them or `most` have run (at least
// one).
inline FrameTimes TimeFrames(Game& game, double budgetMs, int most) {
    std::vector<double> cpu, main, wall;
    const double start = ThreadCpuMs();
    do {
        const double c = ProcessCpuMs(), m = ThreadCpuMs(), w = WallMs();
        game.Step();
        cpu.push_back(ProcessCpuMs() - c);
        main.push_back(ThreadCpuMs() - m);
        wall.push_back(WallMs() - w);
    } while (int(main.size()) < most && ThreadCpuMs() - start < budgetMs);
    return {Median(cpu), Median(main), Median(wall), int(main.size())};
}

// The play key pressed and let go, as a player switches between the editor and play.
inline void SwitchPlay(Game& game) {
    Level_PlayKey(game);
    game.Step();
}

// A load: seconds of wall time and of the process's processor time.
struct LoadTime {
    double wall = 0, cpu = 0;
};
inline LoadTime LoadLevel(Game& game, const std::string& bytes) {
    const double cpu = ProcessCpuMs(), wall = WallMs();
    Circuit_LoadBytes(game, bytes);
    return {(WallMs() - wall) / 1e3, (ProcessCpuMs() - cpu) / 1e3};
}
// The empty level, its pieces gone from the room's list.
inline void ClearLevel(Game& game) {
    Circuit_LoadBytes(game, Circuit_LevelFile({}));
    game.Step();
}

// How a level is measured.
struct LevelPlan {
    bool follow = false;  // the collision grid made anew over the loaded pieces
    bool play = true;     // play frames too
    bool portals = false; // the portal pair in play
    double budgetMs = 300;
    int most = 20;
};
struct LevelTimes {
    LoadTime load;
    FrameTimes editor, play;
    double residentMB = 0, peakMB = 0; // after the frames, and the most from the load on
    size_t pieces = 0, loaded = 0;
};
// Loads the level, times its frames in the editor (after one that settles the load) and in
// play (after the two of the switch), reads the memory, and leaves the empty level in the
// editor.
inline LevelTimes MeasureLevel(Game& game, const std::vector<StoredPiece>& pieces, const LevelPlan& plan) {
    LevelTimes t;
    t.pieces = pieces.size();
    ResetPeak();
    t.load = LoadLevel(game, Circuit_LevelFile(pieces));
    t.loaded = Level_Loaded(game, pieces);
    if (plan.follow) InstanceGrid_Drop();
    game.Step();
    t.editor = TimeFrames(game, plan.budgetMs, plan.most);
    t.residentMB = ResidentMB();
    if (plan.play) {
        SwitchPlay(game);
        if (plan.portals) Level_AddPortals(game);
        t.play = TimeFrames(game, plan.budgetMs, plan.most);
        t.residentMB = std::max(t.residentMB, ResidentMB());
        SwitchPlay(game);
    }
    t.peakMB = PeakResidentMB();
    ClearLevel(game);
    return t;
}
// Whether the measured level was the level asked for: a level file that did not load leaves the
// empty level, whose frames would pass for the level's. Skips the benchmark when it was not.
inline bool LoadedAll(benchmark::State& state, const LevelTimes& t) {
    if (t.loaded >= t.pieces) return true;
    state.SkipWithError("the level did not load");
    return false;
}

// The game of a program of big levels: started once, as a player starts it, on its start room's
// level for a few frames (the collision grid is made then, over that level), then in the editor
// with the empty level for a second, which the first frames' one-time work has left.
inline bool BeginLevels(Game& game) {
    EnterProgramFolder();
    if (!game.Start()) return false;
    // The mouse rests in the view's corner, above and left of every layout: no piece is hovered.
    game.MouseMove(2, 2);
    game.Step(2);
    ClearLevel(game);
    game.Step(60);
    return true;
}

// Measures kept by row and column over the repetitions, printed as medians.
class Results {
  public:
    void Add(const std::string& row, const std::string& column, double v) {
        if (!cells_.count(row)) rows_.push_back(row);
        cells_[row][column].push_back(v);
    }
    // The median, NaN when nothing was measured.
    double Get(const std::string& row, const std::string& column) const {
        auto r = cells_.find(row);
        if (r == cells_.end()) return NAN;
        auto c = r->second.find(column);
        return c == r->second.end() ? NAN : Median(c->second);
    }
    size_t Rounds(const std::string& row, const std::string& column) const {
        auto r = cells_.find(row);
        if (r == cells_.end()) return 0;
        auto c = r->second.find(column);
        return c == r->second.end() ? 0 : c->second.size();
    }
    const std::vector<std::string>& Rows() const { return rows_; }

  private:
    std::vector<std::string> rows_;
    std::map<std::string, std::map<std::string, std::vector<double>>> cells_;
};
inline Results g_results;

// A cell of a printed table: the value, or "-" when it was not measured.
inline std::string Cell(double v, const char* format = "%.3g") {
    if (std::isnan(v)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A row's name as a benchmark's: words joined by '_', no commas.
inline std::string Name(const std::string& row) {
    std::string name;
    for (char c : row) {
        if (c == ',') continue;
        name += c == ' ' ? '_' : c;
    }
    return name;
}

// The machine's load, for the head of a table (a shared machine's figures swing with it).
inline void PrintLoad() {
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load (1, 5, 15 min) %.1f %.1f %.1f on %ld cores\n", load[0], load[1], load[2],
                    sysconf(_SC_NPROCESSORS_ONLN));
}
} // namespace bench

// A big-level program's main(): its benchmarks registered, run, then its table printed, then
// the game ends.
#define BENCH_LEVELS_MAIN(registerBenchmarks, printTable) \
    int main(int argc, char** argv) {                      \
        registerBenchmarks();                              \
        benchmark::Initialize(&argc, argv);                \
        benchmark::RunSpecifiedBenchmarks();               \
        benchmark::Shutdown();                             \
        printTable();                                      \
        delete bench::g_game;                              \
        return 0;                                          \
    }
