// Precise collisions: us per sprite-against-sprite test of two 64 x 64 rings whose boxes overlap
// wholly but whose solid pixels never meet (the whole overlap is visited), unturned, scaled and
// turned; and per rectangle test over the ring's box.
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Services.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int32_t kSide = 64;

// A precise sprite whose frame is solid within ring pixels of its edge.
struct Ring {
    CSprite s;
    std::unique_ptr<CBitmap32> frame;
    explicit Ring(int32_t ring) : frame(CBitmap32::InitColour(kSide, kSide, 0xFFFFFF)) {
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                const bool solid = x < ring || y < ring || x >= kSide - ring || y >= kSide - ring;
                frame->Pixels()[y * kSide + x] = solid ? 0xFFFFFFFFu : 0x00FFFFFFu;
            }
        s.width = s.height = kSide;
        s.xorigin = s.yorigin = kSide / 2;
        s.numFrames = 1;
        s.bboxRight = s.bboxBottom = kSide - 1;
        s.precise = s.transparent = true;
        const CBitmap32* frames[] = {frame.get()};
        s.CreateMask(frames);
    }
};

// The outer ring (2 pixels wide) against a thick ring drawn at half size inside its hole.
void SpriteAgainstSprite(benchmark::State& state, float scale, float angle) {
    Ring outer(2), inner(kSide / 2 - 8);
    const int32_t box[4] = {-kSide, -kSide, kSide, kSide};
    for (auto _ : state)
        benchmark::DoNotOptimize(outer.s.CollideSprite(0, box, 0, 0, scale, scale, angle, &inner.s, 0, box, 0, 0,
                                                       0.5f, 0.5f, 0));
}
BENCHMARK_CAPTURE(SpriteAgainstSprite, unturned, 1.0f, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SpriteAgainstSprite, scaled, 1.5f, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SpriteAgainstSprite, turned, 1.0f, 30.0f)->Unit(benchmark::kMicrosecond);

void RectangleInTheHole(benchmark::State& state) {
    Ring outer(2);
    const int32_t box[4] = {-kSide / 2, -kSide / 2, kSide / 2 - 1, kSide / 2 - 1};
    const int32_t rect[4] = {-20, -20, 20, 20};
    for (auto _ : state)
        benchmark::DoNotOptimize(outer.s.CollideRectangle(0, box, 0, 0, 1, 1, 0, rect));
}
BENCHMARK(RectangleInTheHole)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
