// Particles on the game window under Xvfb: one particle of each shape where and in the colour
// it was made, additive blending and the blend mode after drawing, and a seeded effect that
// draws the same picture twice.
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Particle_Effect.h"
#include "Files/Graphics/Particle_Shapes.h"
#include "Files/Graphics/Particle_System.h"
#include "window/Device_Window.h"
#include "window/Window_Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
constexpr int W = 256, H = 96;
constexpr int kCell = 36; // each shape at size 0.5 covers 32 x 32 pixels

struct ParticlePictures : ::testing::Test {
    static inline bool ready = false;
    static void SetUpTestSuite() {
        ready = Test_OpenDeviceWindow("Particle test", W, H);
        if (!ready) return;
        Particles_Init();
        Particles_CreateShapeTextures();
    }
    static void TearDownTestSuite() {
        if (!ready) return;
        Particles_FreeAll();
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no X display";
        Test_PlainDrawingState();
        Particles_Init();
    }
    static int Red(uint32_t rgb) { return int(rgb >> 16); }
    static bool OnlyRed(uint32_t rgb) { return (rgb & 0xFFFF) == 0; }
};

TEST_F(ParticlePictures, EachShapeIsDrawnAtItsPlaceInItsColour) {
    int32_t sys = ParticleSystem_Create();
    for (int32_t shape = 0; shape < PT_SHAPE_COUNT; ++shape) {
        int32_t t = ParticleType_Create();
        ParticleType_SetShape(t, shape);
        ParticleType_SetSize(t, 0.5f, 0.5f, 0, 0);
        ParticleType_SetColour1(t, 0x0000FF);
        ParticleSystem_CreateParticles(sys, float(18 + kCell * (shape % 7)), float(18 + kCell * (shape / 7)), t, 1);
    }
    Picture p = DrawFrame(W, H, [&] { ParticleSystem_Draw(sys); });
    if (std::getenv("WARPLINE_KEEP_PICTURES")) Picture_WritePng("particle_shapes.png", p);
    // What each shape shows at its centre and 12 pixels right of it (the picture's texel 24
    // from the middle): solid, empty, or something of the shape but not solid.
    enum Look { SOLID, EMPTY, SOME };
    const Look centre[PT_SHAPE_COUNT] = {SOME, SOLID, SOLID, SOME, SOLID, EMPTY, EMPTY,
                                          SOLID, SOLID, SOLID, SOME, SOME, SOME, SOLID};
    const Look side[PT_SHAPE_COUNT] = {EMPTY, SOLID, SOLID, SOLID, EMPTY, EMPTY, SOME,
                                        SOME, SOME, SOME, SOME, SOME, SOME, SOME};
    for (int32_t shape = 0; shape < PT_SHAPE_COUNT; ++shape) {
        SCOPED_TRACE(shape);
        int cx = 18 + kCell * (shape % 7), cy = 18 + kCell * (shape / 7);
        auto check = [&](Look look, uint32_t rgb) {
            EXPECT_TRUE(OnlyRed(rgb)) << std::hex << rgb;
            if (look == SOLID) {
                EXPECT_GE(Red(rgb), 200) << std::hex << rgb;
            } else if (look == EMPTY) {
                EXPECT_EQ(Red(rgb), 0) << std::hex << rgb;
            }
        };
        check(centre[shape], p.At(cx, cy));
        check(side[shape], p.At(cx + 12, cy));
        // Nothing outside the 32 x 32 square.
        EXPECT_EQ(p.At(cx + 17, cy), 0u);
        EXPECT_EQ(p.At(cx, cy - 17), 0u);
    }
    // The ring is lit between its middle and its edge, the circle only near its edge.
    EXPECT_GE(Red(p.At(18 + kCell * 6 + 11, 18)), 200);
    int lit = 0;
    for (int x = 0; x < kCell / 2; ++x) lit += Red(p.At(18 + kCell * 5 + x, 18)) > 0;
    EXPECT_GE(lit, 1);
    EXPECT_LE(lit, 3);
}

TEST_F(ParticlePictures, PicturesOfTheShapesAreWhiteWithTheShapeInAlpha) {
    std::vector<uint32_t> px(size_t(kShapeSize) * kShapeSize);
    for (int32_t shape = 0; shape < PT_SHAPE_COUNT; ++shape) {
        ParticleShape_Picture(shape, px.data());
        for (uint32_t c : px) ASSERT_EQ(c & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(px[0] >> 24, 0u) << shape; // the corner is clear
    }
}

TEST_F(ParticlePictures, AdditiveParticlesAddAndTheBlendModeEndsNormal) {
    int32_t sys = ParticleSystem_Create();
    int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, 2);
    ParticleType_SetSize(t, 0.25f, 0.25f, 0, 0);
    ParticleType_SetColour1(t, 0x000080);
    ParticleType_SetBlend(t, true);
    ParticleSystem_CreateParticles(sys, 20, 20, t, 2);
    int32_t plain = ParticleType_Create();
    ParticleType_SetShape(plain, 2);
    ParticleType_SetSize(plain, 0.25f, 0.25f, 0, 0);
    ParticleType_SetColour1(plain, 0x008000);
    ParticleSystem_CreateParticles(sys, 60, 20, plain, 2);
    Graphics_SetBlendMode(1);
    Picture p = DrawFrame(W, H, [&] {
        // The system's position moves the drawing.
        ParticleSystem_SetPosition(sys, 10, 5);
        ParticleSystem_Draw(sys);
        int32_t src = 0, dest = 0;
        Graphics_GetBlendFactors(&src, &dest);
        EXPECT_EQ(src, 5);
        EXPECT_EQ(dest, 6);
    });
    EXPECT_NEAR(Red(p.At(30, 25)), 0xFF, 2);
    EXPECT_EQ(p.At(70, 25), 0x008000u);
}

TEST_F(ParticlePictures, ASeededEffectDrawsTheSamePictureTwice) {
    auto picture = [&] {
        Particles_Init();
        Random_Seed(1234);
        Effect_Create(false, EF_FIREWORK, 120, 50, 2, 0x00FFFF);
        Effect_Create(false, EF_EXPLOSION, 60, 50, 1, 0xFF00FF);
        Effect_Create(true, EF_SMOKE, 200, 50, 1, 0xFFFFFF);
        for (int i = 0; i < 5; ++i) Particles_UpdateAll();
        return DrawFrame(W, H, [] {
            for (double d = Particles_TopDepth(); d > -1e8; d = Particles_NextDepth(d)) Particles_DrawAtDepth(d);
        });
    };
    Picture first = picture(), second = picture();
    if (std::getenv("WARPLINE_KEEP_PICTURES")) Picture_WritePng("particle_effects.png", first);
    int lit = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) lit += first.At(x, y) != 0;
    EXPECT_GT(lit, 500);
    EXPECT_TRUE(first == second);
}
} // namespace
