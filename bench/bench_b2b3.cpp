// B2 and B3 side by side, whole programs in one run.
// B2: N moving 32x32 sprites (N = 1,000, 5,000, 20,000), a Step event each that moves the
// instance and bounces it inside 800x600, drawn by the default drawing, unpaced frames: ms per
// frame of our runner on the game in b2/b2.manifest, of `love sprites draw N F` and of two bare
// GL programs drawing the same N textured quads each frame (the ceilings: no per-entity work).
// "bare GL" draws them into an off-screen target and waits; "screen GL" does what a frame shown
// in a window needs: it clears the window's framebuffer, draws them there and swaps. The empty
// room's frame is printed beside screen GL's frame with no quads (a clear and a swap).
// B3: the same instances invisible (Step dispatch only) at 10,000 and 50,000: ns per instance
// per step, ours from the frame time over an empty room's, against the peer's update time
// (`love sprites update N F`).
// Our side runs twice: "ours" is the game with its events as script text (b2/b2.manifest),
// "native" the same game with its events as native functions (b2/b2native.manifest and
// b2/B2_Native.cpp), as a game built for this runner carries them. Each is this program run
// again as the runner ("run" or "run-native" and the runner's command line); the two must
// print the same checksum, and a difference is reported under the table.
// Runs on the display in DISPLAY (scripts/bench starts Xvfb when there is none), with the
// software renderer on two threads for every side. Usage: bench_b2b3 [frames] (default 600);
// bench_b2b3 check N FRAMES runs both games and fails when their checksums differ;
// bench_b2b3 bare screen|offscreen N FRAMES times one ceiling alone (for a profiler).
#include "Bench_Paired.h"
#include "b2/B2_Native.h"
#include "Drellwick/Drellwick.h"
#include "d3d9/testing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace dt = host::d3d9::testing;

namespace {
constexpr int Width = 800, Height = 600, Size = 32;

struct Figures {
    bool ok = false;
    double msPerFrame = 0, updateMs = 0; // updateMs: the peer's update share (B3)
    std::string checksum;                // ours: the balls' x + y summed, as printed
};

// Where the value of "key=" starts in a line of space-separated fields; npos when absent.
size_t ValueAt(const std::string& line, const char* key) {
    std::string k = key;
    k += '=';
    for (size_t at = line.find(k); at != std::string::npos; at = line.find(k, at + 1))
        if (at == 0 || line[at - 1] == ' ') return at + k.size();
    return std::string::npos;
}

double Field(const std::string& line, const char* key) {
    size_t at = ValueAt(line, key);
    return at == std::string::npos ? -1 : std::atof(line.c_str() + at);
}

Figures Parse(const std::string& line) {
    Figures f;
    f.msPerFrame = Field(line, "ms_per_frame");
    f.updateMs = Field(line, "update_ms");
    size_t at = ValueAt(line, "checksum");
    if (at != std::string::npos) f.checksum = line.substr(at, line.find(' ', at) - at);
    f.ok = f.msPerFrame > 0;
    return f;
}

// Runs a command and returns the last line of its output that starts with "sprites ".
std::string RunForLine(const std::string& command) {
    std::fflush(stdout);
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return "";
    std::string last;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p))
        if (std::strncmp(buffer, "sprites ", 8) == 0) last = buffer;
    pclose(p);
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
    return last;
}

std::string Self() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = 0;
    return path;
}

// The game in script text, or with native events.
enum Game { SCRIPT, NATIVE };

Figures Ours(Game game, const char* mode, int n, int frames) {
    char out[] = "/tmp/warpline_b2b3_XXXXXX";
    int fd = mkstemp(out);
    if (fd < 0) return {};
    close(fd);
    std::string command = "WARPLINE_SPRITES_MODE=" + std::string(mode) + " WARPLINE_SPRITES_N=" + std::to_string(n) +
                          " WARPLINE_SPRITES_FRAMES=" + std::to_string(frames) + " '" + Self() + "' " +
                          (game == NATIVE ? "run-native" : "run") + " -game '" +
                          (game == NATIVE ? WARPLINE_SPRITES_NATIVE_GAME : WARPLINE_SPRITES_GAME) + "' -output '" +
                          out + "' >/dev/null";
    RunForLine(command);
    std::ifstream in(out);
    std::string text, last;
    while (std::getline(in, text))
        if (text.rfind("sprites ", 0) == 0) last = text;
    std::remove(out);
    return Parse(last);
}

Figures Peer(const char* mode, int n, int frames) {
    return Parse(RunForLine("love '" + std::string(WARPLINE_SPRITES_PEERS) + "' " + mode + " " + std::to_string(n) +
                                  " " + std::to_string(frames)));
}

// The same disc as the game's sprite, BGRA.
std::vector<uint32_t> Disc() {
    std::vector<uint32_t> texels(Size * Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
            texels[size_t(y * Size + x)] = d < 14 ? 0xFFFF9C33u : 0;
        }
    return texels;
}

// The ceiling: n quads at the room's random places, streamed and drawn each frame.
double Bare(dt::BareQuads& bare, int n, int frames) {
    if (!bare.Ok()) return -1;
    struct Vertex { float x, y, z; uint32_t c; float u, v; };
    std::vector<Vertex> verts;
    verts.reserve(size_t(n) * 6);
    uint32_t seed = 1;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * range;
    };
    for (int i = 0; i < n; ++i) {
        float x = next(Width - Size), y = next(Height - Size);
        Vertex a{x, y, 0, 0xFFFFFFFFu, 0, 0}, b{x + Size, y, 0, 0xFFFFFFFFu, 1, 0},
            c{x + Size, y + Size, 0, 0xFFFFFFFFu, 1, 1}, d{x, y + Size, 0, 0xFFFFFFFFu, 0, 1};
        Vertex q[6] = {a, b, c, a, c, d};
        verts.insert(verts.end(), q, q + 6);
    }
    bare.MakeCurrent();
    bare.Frame(verts.data(), verts.size()); // warm-up
    double start = bench::NowMs();
    for (int f = 0; f < frames; ++f) bare.Frame(verts.data(), verts.size());
    return (bench::NowMs() - start) / frames;
}

std::string MsOf(double ms) {
    if (ms <= 0) return "-";
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", ms);
    return s;
}

std::string Ms(const Figures& f) { return f.ok ? MsOf(f.msPerFrame) : "-"; }

std::string Ratio(double ours, double theirs) {
    if (ours <= 0 || theirs <= 0) return "-";
    char s[32];
    std::snprintf(s, sizeof s, "%.2fx", ours / theirs);
    return s;
}

// Under a row: its size when the native game's checksum differs from the script one's.
void CompareChecksums(int n, const Figures& script, const Figures& native) {
    if (script.ok && native.ok && script.checksum != native.checksum)
        std::printf("  n=%d: the checksums differ: script %s, native %s\n", n, script.checksum.c_str(),
                    native.checksum.c_str());
}

// One ceiling alone ("screen" or "offscreen") at n quads, for profiling it: prints its frame time.
int BareOnly(const char* which, int n, int frames) {
    if (!std::getenv("DISPLAY") || n < 0 || frames < 1) return 1;
    std::vector<uint32_t> texels = Disc();
    bool shown = std::strcmp(which, "screen") == 0;
    dt::BareQuads bare(Width, Height, texels.data(), Size,
                       shown ? dt::BareQuads::Target::Window : dt::BareQuads::Target::OffScreen);
    double ms = Bare(bare, n, frames);
    std::printf("bare %s n=%d frames=%d ms_per_frame=%.4f\n", shown ? "screen" : "offscreen", n, frames, ms);
    return ms > 0 ? 0 : 1;
}

// Both games at n balls for a few frames: 0 when they print the same checksum.
int Check(int n, int frames) {
    Figures script = Ours(SCRIPT, "update", n, frames);
    Figures native = Ours(NATIVE, "update", n, frames);
    std::printf("script checksum=%s native checksum=%s\n", script.checksum.c_str(), native.checksum.c_str());
    return script.ok && native.ok && !script.checksum.empty() && script.checksum == native.checksum ? 0 : 1;
}
} // namespace

namespace {
// The runner's thread at its end, on standard error: its time on a CPU and its time waiting
// for one once woken, from the scheduler's account (bench/frame_split.py takes these from two
// runs of different lengths to tell what a frame spends on the CPU, asleep and waiting).
int RunReportingThread(int argc, char** argv) {
    int result = WinMain(argc, argv);
    unsigned long long ran = 0, waited = 0;
    if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(f, "%llu %llu", &ran, &waited) != 2) ran = waited = 0;
        std::fclose(f);
    }
    std::fprintf(stderr, "runner thread: ran_ns=%llu waited_ns=%llu\n", ran, waited);
    return result;
}
} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "run") == 0) return RunReportingThread(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "run-native") == 0) {
        B2_UseNativeGame();
        return RunReportingThread(argc - 1, argv + 1);
    }

    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv("LP_NUM_THREADS", "2", 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("WARPLINE_DIALOGS", "headless", 1);
    if (argc == 4 && std::strcmp(argv[1], "check") == 0) return Check(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "bare") == 0) return BareOnly(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    if (frames < 1) frames = 600;
    if (!std::getenv("DISPLAY")) {
        std::printf("no display: nothing measured\n");
        return 0;
    }
    bool love = std::system("command -v love >/dev/null 2>&1") == 0;

    std::vector<uint32_t> texels = Disc();
    dt::BareQuads bare(Width, Height, texels.data(), Size);
    dt::BareQuads screen(Width, Height, texels.data(), Size, dt::BareQuads::Target::Window);

    std::printf("B2: moving 32x32 sprites, 800x600, %d unpaced frames, ms per frame\n", frames);
    std::printf("%8s %10s %10s %10s %10s %10s %9s %9s %11s %11s %11s\n", "N", "ours", "native", "love", "bare GL",
                "screen GL", "ours/love", "ours/bare", "ours/screen", "native/love", "native/bare");
    for (int n : {1000, 5000, 20000}) {
        Figures ours = Ours(SCRIPT, "draw", n, frames);
        Figures native = Ours(NATIVE, "draw", n, frames);
        Figures peer = love ? Peer("draw", n, frames) : Figures{};
        double ceiling = Bare(bare, n, frames), shown = Bare(screen, n, frames);
        double peerMs = peer.ok ? peer.msPerFrame : -1;
        std::printf("%8d %10s %10s %10s %10s %10s %9s %9s %11s %11s %11s\n", n, Ms(ours).c_str(), Ms(native).c_str(),
                    Ms(peer).c_str(), MsOf(ceiling).c_str(), MsOf(shown).c_str(), Ratio(ours.msPerFrame, peerMs).c_str(),
                    Ratio(ours.msPerFrame, ceiling).c_str(), Ratio(ours.msPerFrame, shown).c_str(),
                    Ratio(native.msPerFrame, peerMs).c_str(), Ratio(native.msPerFrame, ceiling).c_str());
        CompareChecksums(n, ours, native);
    }
    std::printf("targets: ours/love <= 0.90 at every N; ours/bare <= 1.05\n");
    {
        Figures room = Ours(SCRIPT, "update", 0, frames);
        double cleared = Bare(screen, 0, frames);
        std::printf("empty room: ours %s ms per frame, screen GL with no quads %s ms (ours/screen %s)\n\n",
                    Ms(room).c_str(), MsOf(cleared).c_str(), Ratio(room.msPerFrame, cleared).c_str());
    }

    std::printf("B3: invisible instances, a Step event each, nothing drawn; ns per instance per step\n");
    Figures empty = Ours(SCRIPT, "update", 0, frames);
    Figures emptyNative = Ours(NATIVE, "update", 0, frames);
    std::printf("%8s %10s %10s %10s %10s %9s %11s   (each: frame over its empty room's, %s / %s ms)\n", "N", "ours",
                "native", "love", "love ms", "ours/love", "native/love", Ms(empty).c_str(), Ms(emptyNative).c_str());
    for (int n : {10000, 50000}) {
        Figures ours = Ours(SCRIPT, "update", n, frames);
        Figures native = Ours(NATIVE, "update", n, frames);
        Figures peer = love ? Peer("update", n, frames) : Figures{};
        auto perInstance = [n](const Figures& f, const Figures& room) {
            return f.ok && room.ok ? (f.msPerFrame - room.msPerFrame) * 1e6 / n : -1;
        };
        double oursNs = perInstance(ours, empty), nativeNs = perInstance(native, emptyNative);
        double peerNs = peer.ok ? peer.updateMs * 1e6 / n : -1;
        char a[32] = "-", b[32] = "-", d[32] = "-";
        if (oursNs > 0) std::snprintf(a, sizeof a, "%.1f", oursNs);
        if (nativeNs > 0) std::snprintf(d, sizeof d, "%.1f", nativeNs);
        if (peerNs > 0) std::snprintf(b, sizeof b, "%.1f", peerNs);
        std::printf("%8d %10s %10s %10s %10s %9s %11s\n", n, a, d, b, Ms(peer).c_str(), Ratio(oursNs, peerNs).c_str(),
                    Ratio(nativeNs, peerNs).c_str());
        CompareChecksums(n, ours, native);
    }
    std::printf("target: ours/love <= 1.00\n");
    if (!love) std::printf("(love is not installed: scripts/bench installs it)\n");
    return 0;
}
