// The engine's vertex batcher against bare GL: 10,000 textured, blended 16x16 quads a frame, each
// asked of the batcher on its own (Graphics_AllocVertices, six vertices written), flushed and
// drawn into the game picture, against a bare GL program that fills its own array, streams it
// and draws it with one glDrawArrays. Each frame waits for GL to finish; frames alternate between
// the two so that both see the same load; the overhead is the median of the paired ratios.
// Then the start-up: `warpline -game` on a one-room game that presents one frame and quits in
// the next step, from the spawn to the exit (an upper bound of start to first present), beside
// the floor of any program on these libraries: this program started again to open a window,
// make a device, present one clear and quit; and beside the least any program on them does (a
// hidden window and context, one clear, one swap, no device). The machine's load is printed with
// them.
// Each pool buffer holds at least 16,384 vertices, so the 60,000 vertices of a frame fill four
// buffers: four draws a frame.
// Runs on the display in DISPLAY (scripts/bench starts Xvfb when there is none).
#include "Bench_Paired.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/TextureM.h"
#include "Linux/IO_WindowM.h"
#include "d3d9/testing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dt = host::d3d9::testing;

namespace {
constexpr int Width = 640, Height = 480, Quads = 10000, Pairs = 300;

// Milliseconds from spawning the program (binary with one or two arguments) to its exit;
// negative when it failed.
double RunOnce(const char* binary, const char* arg1, const char* arg2) {
    std::fflush(stdout);
    double t = bench::NowMs();
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
        execl(binary, binary, arg1, arg2, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return bench::NowMs() - t;
}
// The floor under any program of these libraries: a shown window, a device on it, one clear
// presented, and out (this program started again with "--one-present").
int OnePresent() {
    using namespace host::d3d9;
    WindowHandle win = dt::MakeWindow(Width, Height, true);
    Direct3D9* d3d = win ? Direct3D9::Create(false) : nullptr;
    PresentParameters pp = bench::WindowedPresent(Width, Height);
    Device9* dev = nullptr;
    if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, win, 0x42, &pp, &dev) != D3D_OK) return 1;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    bool ok = dev->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
    dev->Release();
    d3d->Release();
    dt::DestroyWindow(win);
    return ok ? 0 : 1;
}

// The median of 11 runs; negative when a run failed.
double MedianRun(const char* binary, const char* arg1, const char* arg2) {
    std::vector<double> runs;
    for (int i = 0; i < 11; ++i) {
        double ms = RunOnce(binary, arg1, arg2);
        if (ms < 0) return -1;
        runs.push_back(ms);
    }
    return bench::Median(runs);
}

void PrintLoad() {
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("%-50s %5.1f %5.1f %5.1f (%ld cores)\n", "machine load (1, 5, 15 min)", load[0], load[1], load[2],
                    sysconf(_SC_NPROCESSORS_ONLN));
}
} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--one-present") == 0) return OnePresent();
    if (argc > 1 && std::strcmp(argv[1], "--minimal") == 0) return dt::MinimalPresent(Width, Height) ? 0 : 1;
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::vector<VertexPosColourUV> verts;
    verts.reserve(Quads * 6);
    const float s = 16.0f / 64.0f; // the 16x16 picture in the top-left corner of its 64x64 texture
    for (int i = 0; i < Quads; ++i) {
        float x = float((i * 37) % (Width - 16)), y = float((i * 53) % (Height - 16));
        uint32_t c = 0xC0000000u | ((uint32_t(i) * 2654435761u) & 0xFFFFFF);
        VertexPosColourUV a{x, y, 0, c, 0, 0}, b{x + 16, y, 0, c, s, 0}, d{x + 16, y + 16, 0, c, s, s},
            e{x, y + 16, 0, c, 0, s};
        VertexPosColourUV q[6] = {a, b, d, a, d, e};
        verts.insert(verts.end(), q, q + 6);
    }
    std::vector<uint32_t> texels(16 * 16);
    for (int i = 0; i < 256; ++i) texels[i] = ((i / 16 + i % 16) & 1) ? 0xFFFFFFFFu : 0x80FF8040u;

    dt::BareQuads bare(Width, Height, texels.data(), 16);
    if (!bare.Ok() || !std::getenv("DISPLAY") || !host::EventPump_Start()) {
        std::printf("no GL display: nothing measured\n");
        return 0;
    }
    host::RegisterClassEx("KXDrellwickKX", Window_Proc);
    host::HWND window = host::CreateWindowEx("KXDrellwickKX", "Batch", host::WS_POPUP, 0, 0, Width, Height);
    if (!window || !GR_D3D_Init(window, Width, Height, 0) || !Graphics_HasDevice()) {
        std::printf("no device: nothing measured\n");
        return 1;
    }
    TextureM* texture = TextureM_CreateFromPixels(texels.data(), 16, 16, nullptr);

    int32_t batches = 0;
    auto engineFrame = [&] {
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, Width, Height);
        Graphics_SetViewProjection(0, 0, Width, Height, 0);
        for (int i = 0; i < Quads; ++i)
            std::memcpy(Graphics_AllocVertices(4, texture, 24, 6), &verts[size_t(i) * 6], 6 * sizeof(VertexPosColourUV));
        Graphics_FlushBatch();
        batches = Graphics_FrameStats.batches;
        dt::Finish();
    };
    std::vector<VertexPosColourUV> bareVerts(verts.size());
    auto bareFrame = [&] {
        std::memcpy(bareVerts.data(), verts.data(), verts.size() * sizeof(VertexPosColourUV));
        bare.Frame(bareVerts.data(), bareVerts.size());
    };
    bench::PairedTimes t =
        bench::TimePairs(bare, Pairs, 6, bareFrame, engineFrame, [] {
            Graphics_EndFrame(false); // the composite, finished outside the timed frame
            dt::Finish();
        });
    double b = t.bareMs, e = t.engineMs, overhead = t.overheadPercent;
    std::printf("%-50s %10s %10s\n", "10,000 textured quads, 640x480", "ms/frame", "draws");
    std::printf("%-50s %10.3f %10d\n", "bare GL (ceiling)", b, 1);
    std::printf("%-50s %10.3f %10d\n", "engine batcher (10,000 requests)", e, batches);
    std::printf("%-50s %9.1f%%\n", "engine over bare GL (median of 300 pairs)", overhead);
    std::printf("%-50s %10.3f\n", "bare GL: CPU ms/frame, all threads", t.bareCpuMs);
    std::printf("%-50s %10.3f\n", "engine: CPU ms/frame, all threads", t.engineCpuMs);
    std::printf("%-50s %9.1f%%\n", "engine over bare GL in CPU time (median)", t.cpuOverheadPercent);
    std::printf("%-50s %10s\n", "target: under 10% over bare GL", overhead < 10.0 ? "met" : "NOT met");

    TextureM_Free(texture);
    Graphics_Shutdown();
    host::EventPump_Stop();

#if defined(WARPLINE_BINARY) && defined(WARPLINE_ONE_FRAME_GAME)
    PrintLoad();
    double start = MedianRun(WARPLINE_BINARY, "-game", WARPLINE_ONE_FRAME_GAME);
    double floor = MedianRun("/proc/self/exe", "--one-present", nullptr);
    double minimal = MedianRun("/proc/self/exe", "--minimal", nullptr);
    if (start < 0 || floor < 0 || minimal < 0) {
        std::printf("%s failed\n", start < 0   ? "warpline -game one_frame.kxr"
                                   : floor < 0 ? "the one-present floor"
                                               : "the minimal program");
        return 1;
    }
    std::printf("%-50s %10.1f\n", "warpline -game, one frame then quit: ms (median 11)", start);
    std::printf("%-50s %10.1f\n", "floor: window, device, one present: ms (median 11)", floor);
    std::printf("%-50s %10.1f\n", "minimal SDL+GL: window, clear, swap: ms (median 11)", minimal);
    std::printf("%-50s %10s\n", "target: start to first present under 150 ms", start < 150.0 ? "met" : "NOT met");
#endif
    return 0;
}
