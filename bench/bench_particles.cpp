// 100,000 live particles in one system, updated and drawn each frame into an 800x600 window:
// ms per frame and the update's share, beside LÖVE's ParticleSystem with the same count in the
// same run (`love bench/particles N FRAMES`, when love is installed). Both sides print the
// particles alive at the end.
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Particle_System.h"
#include "window/Device_Window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr int W = 800, H = 600;

struct Result {
    double msPerFrame = 0, updateMs = 0;
    int live = 0;
};

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The same particles as the peer's: an 8x8 disc tinted orange, 20 to 60 pixels a second in any
// direction at 60 steps a second, spinning, shrinking, living longer than the run.
Result Ours(int n, int frames) {
    Particles_Init();
    Particles_CreateShapeTextures();
    int32_t sys = ParticleSystem_Create();
    int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, 1);
    ParticleType_SetSize(t, 0.125f, 0.125f, -0.0001f, 0);
    ParticleType_SetSpeed(t, 20 / 60.0f, 60 / 60.0f, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    ParticleType_SetOrientation(t, 0, 360, 1, 0, false);
    ParticleType_SetColour1(t, 0x3380FF);
    ParticleType_SetLife(t, 100000, 100000);
    int32_t e = ParticleEmitter_Create(sys);
    ParticleEmitter_SetRegion(sys, e, 100, 700, 100, 500, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
    ParticleEmitter_Burst(sys, e, t, n);
    Result r;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        const auto u = std::chrono::steady_clock::now();
        ParticleSystem_Update(sys);
        r.updateMs += Since(u);
        Graphics_BeginFrame();
        Graphics_SetViewport(0, 0, W, H);
        Graphics_SetViewProjection(0, 0, W, H, 0);
        Graphics_Clear(0xFF000000, 1);
        ParticleSystem_Draw(sys);
        Graphics_EndFrame(true);
    }
    r.msPerFrame = Since(start) / frames;
    r.updateMs /= frames;
    r.live = ParticleSystem_CountParticles(sys);
    Particles_FreeAll();
    return r;
}

double Field(const std::string& line, const char* key) {
    const std::string k = std::string(key) + "=";
    const size_t at = line.find(k);
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + k.size());
}

Result Love(int n, int frames) {
    const std::string command = "LIBGL_ALWAYS_SOFTWARE=1 love '" WARPLINE_PARTICLES_PEER "' " + std::to_string(n) +
                                " " + std::to_string(frames) + " 2>/dev/null";
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        if (std::strncmp(buffer, "particles ", 10) == 0) {
            r.msPerFrame = Field(buffer, "ms_per_frame");
            r.updateMs = Field(buffer, "update_ms");
            r.live = int(Field(buffer, "live"));
        }
    pclose(p);
    return r;
}
} // namespace

int main() {
    const int n = 100000, frames = 60;
    if (!Test_OpenDeviceWindow("bench particles", W, H)) {
        std::printf("no display: run under Xvfb\n");
        return 0;
    }
    const bool love = std::system("command -v love >/dev/null 2>&1") == 0;
    std::printf("%8s %6s %12s %12s %12s %12s %10s %10s %10s %10s\n", "n", "frames", "ours ms", "ours upd", "love ms",
                "love upd", "ours/love", "ns/part", "ours live", "love live");
    for (int round = 0; round < 3; ++round) {
        const Result ours = Ours(n, frames);
        const Result peer = love ? Love(n, frames) : Result{};
        std::printf("%8d %6d %12.3f %12.3f %12.3f %12.3f %10.2f %10.1f %10d %10d\n", n, frames, ours.msPerFrame,
                    ours.updateMs, peer.msPerFrame, peer.updateMs,
                    peer.msPerFrame > 0 ? ours.msPerFrame / peer.msPerFrame : 0.0, ours.msPerFrame * 1e6 / n,
                    ours.live, peer.live);
    }
    if (!love) std::printf("(love is not installed: scripts/bench installs it)\n");
    Test_CloseDeviceWindow();
    return 0;
}
