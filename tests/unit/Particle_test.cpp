// Particle types, systems, their elements, the particle built-ins and the effects, without a
// device: counts over life, the update order's effects on motion and looks, the random ranges
// and the same particles from the same seed.
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Particle_Effect.h"
#include "Files/Graphics/Particle_System.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
struct Particles : BuiltinTest {
    void SetUp() override {
        BuiltinTest::SetUp();
        Particles_Init();
        Random_Seed(7);
        int32_t id;
        if (!Code_Function_Find("part_type_create", &id)) Particle_RegisterFunctions();
    }
    void TearDown() override {
        Particles_Init();
        BuiltinTest::TearDown();
    }
    static const Particle& At(int32_t system, size_t i) { return ParticleSystem_Get(system)->particles.at(i); }
    static void Update(int32_t system, int times) {
        for (int i = 0; i < times; ++i) ParticleSystem_Update(system);
    }
};

TEST_F(Particles, LivesAlphaAndColourFollowTheType) {
    int32_t t = ParticleType_Create(), sys = ParticleSystem_Create();
    ParticleType_SetLife(t, 10, 20);
    ParticleSystem_CreateParticles(sys, 0, 0, t, 200);
    int32_t lo = 99, hi = 0;
    for (const Particle& p : ParticleSystem_Get(sys)->particles) lo = std::min(lo, p.life), hi = std::max(hi, p.life);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 19);
    // A minimum above the maximum always gives the minimum.
    ParticleType_SetLife(t, 30, 5);
    ParticleSystem_ClearParticles(sys);
    ParticleSystem_CreateParticles(sys, 0, 0, t, 5);
    for (const Particle& p : ParticleSystem_Get(sys)->particles) EXPECT_EQ(p.life, 30);

    // Alpha at half life, and a three-colour fade that passes the middle colour exactly.
    ParticleSystem_ClearParticles(sys);
    ParticleType_SetLife(t, 10, 10);
    ParticleType_SetAlpha2(t, 1, 0);
    ParticleType_SetColour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleSystem_CreateParticles(sys, 0, 0, t, 1);
    EXPECT_EQ(At(sys, 0).colour, 0x0000FFu);
    Update(sys, 5);
    EXPECT_FLOAT_EQ(At(sys, 0).alpha, 0.5f);
    EXPECT_EQ(At(sys, 0).colour, 0x00FF00u);
    // Dies when its age reaches its life, before the colour step: the last colour is 9/10 of the way.
    Update(sys, 4);
    EXPECT_EQ(At(sys, 0).colour, uint32_t(Colour_Merge(0x00FF00, 0xFF0000, 0.8f)));
    Update(sys, 1);
    EXPECT_EQ(ParticleSystem_CountParticles(sys), 0);

    // Equal rgb bounds fix one colour and draw nothing for it (only the wave offset is drawn).
    ParticleType_SetColourRgb(t, 10, 10, 20, 20, 30, 30);
    Random_Seed(3);
    Particle p{};
    Particle_Init(0, 0, t, p);
    uint32_t after = Random_Next();
    Random_Seed(3);
    Random_NextInt(100000);
    EXPECT_EQ(Random_Next(), after);
    EXPECT_EQ(p.colour, 0x1E140Au);
    // A shrinking size stops at 0.
    ParticleType_SetSize(t, 1, 1, -0.4f, 0);
    ParticleSystem_CreateParticles(sys, 0, 0, t, 1);
    Update(sys, 4);
    EXPECT_EQ(At(sys, 0).size, 0);
}

TEST_F(Particles, EmittersStreamAndDestroyersKill) {
    int32_t t = ParticleType_Create(), sys = ParticleSystem_Create();
    ParticleType_SetLife(t, 4, 4);
    int32_t e = ParticleEmitter_Create(sys);
    ParticleEmitter_SetRegion(sys, e, 0, 10, 0, 10, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
    ParticleEmitter_SetStream(sys, e, t, 3);
    Update(sys, 10);
    // Three born in each of the last four updates.
    EXPECT_EQ(ParticleSystem_CountParticles(sys), 12);
    for (const Particle& p : ParticleSystem_Get(sys)->particles) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 10);
    }
    int32_t d = ParticleDestroyer_Create(sys);
    ParticleDestroyer_SetRegion(sys, d, -1, 11, -1, 11, PS_SHAPE_RECTANGLE);
    Update(sys, 1);
    EXPECT_EQ(ParticleSystem_CountParticles(sys), 3);
    // A degenerate region does nothing; an ellipse keeps its rectangle's corners.
    ParticleDestroyer_SetRegion(sys, d, 0, 0, -1, 11, PS_SHAPE_RECTANGLE);
    Update(sys, 3);
    EXPECT_EQ(ParticleSystem_CountParticles(sys), 12);
    ParticleEmitter_Destroy(sys, e);
    EXPECT_FALSE(ParticleEmitter_Exists(sys, e));
    ParticleSystem_ClearParticles(sys);
    ParticleSystem_CreateParticles(sys, 0.5f, 0.5f, t, 1);
    ParticleSystem_CreateParticles(sys, 5, 5, t, 1);
    ParticleDestroyer_SetRegion(sys, d, 0, 10, 0, 10, PS_SHAPE_ELLIPSE);
    Update(sys, 1);
    ASSERT_EQ(ParticleSystem_CountParticles(sys), 1);
    EXPECT_FLOAT_EQ(At(sys, 0).x, 0.5f);
    // Negative numbers: a burst of -1 always makes one.
    ParticleEmitter_Burst(sys, ParticleEmitter_Create(sys), t, -1);
    EXPECT_EQ(ParticleSystem_CountParticles(sys), 2);
    // Elements of a system that does not exist.
    EXPECT_EQ(ParticleEmitter_Create(99), -1);
}

TEST_F(Particles, StepAndDeathParticlesAreAgedInTheSamePass) {
    int32_t a = ParticleType_Create(), b = ParticleType_Create(), sys = ParticleSystem_Create();
    ParticleType_SetLife(a, 2, 2);
    ParticleType_SetStep(a, 2, b);
    ParticleType_SetDeath(a, -1, b);
    ParticleSystem_CreateParticles(sys, 3, 4, a, 1);
    Update(sys, 1);
    ASSERT_EQ(ParticleSystem_CountParticles(sys), 3);
    EXPECT_EQ(At(sys, 1).type, b);
    EXPECT_EQ(At(sys, 1).age, 1);
    // The second update kills the first and makes its death particle (chance 1 in 1) instead of steps.
    Update(sys, 1);
    EXPECT_EQ(ParticleSystem_CountParticles(sys), 3);
    // A type that steps into itself makes one generation per update, not an endless pass.
    int32_t self = ParticleType_Create(), other = ParticleSystem_Create();
    ParticleType_SetStep(self, 1, self);
    ParticleSystem_CreateParticles(other, 0, 0, self, 1);
    Update(other, 3);
    EXPECT_EQ(ParticleSystem_CountParticles(other), 8);
}

// Step and death particles made in an update make their own in it, down a chain of types; a
// chain that comes round to a type it passed through stops there until the next update.
TEST_F(Particles, MadeParticlesMakeTheirOwnInTheSameUpdateUntilAChainComesRound) {
    auto type = [](int32_t life) {
        int32_t t = ParticleType_Create();
        ParticleType_SetLife(t, life, life);
        return t;
    };
    const int32_t a = type(10), b = type(10), c = type(10);
    ParticleType_SetStep(a, 1, b);
    ParticleType_SetStep(b, 1, c);
    const int32_t d = type(1), e = type(1), f = type(10);
    ParticleType_SetDeath(d, 1, e);
    ParticleType_SetDeath(e, 1, f);
    const int32_t g = type(10), h = type(10);
    ParticleType_SetStep(g, 1, h);
    ParticleType_SetStep(h, 1, g);
    const int32_t k = type(1);
    ParticleType_SetDeath(k, 2, k);
    struct Case {
        const char* what;
        int32_t first;
        std::vector<int32_t> after;
    } cases[] = {
        {"a steps b, b steps c", a, {a, b, c}},
        {"d dies into e, e dies into f, both in their first update", d, {f}},
        {"g and h step into each other", g, {g, h, g}},
        {"k dies into two of itself", k, {}},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.what);
        int32_t sys = ParticleSystem_Create();
        ParticleSystem_CreateParticles(sys, 0, 0, x.first, 1);
        Update(sys, 1);
        std::vector<int32_t> types;
        for (const Particle& p : ParticleSystem_Get(sys)->particles) {
            types.push_back(p.type);
            EXPECT_EQ(p.age, 1);
        }
        EXPECT_EQ(types, x.after);
    }
}

TEST_F(Particles, MotionDeflectorsAndAttractors) {
    int32_t t = ParticleType_Create(), sys = ParticleSystem_Create();
    struct Case {
        int32_t kind;
        float direction, turned;
    } cases[] = {{PS_DEFLECT_HORIZONTAL, 30, 150}, {PS_DEFLECT_HORIZONTAL, 170, 10}, {PS_DEFLECT_VERTICAL, 30, 330}};
    int32_t d = ParticleDeflector_Create(sys);
    ParticleDeflector_SetRegion(sys, d, -100, 100, -100, 100);
    for (const Case& c : cases) {
        ParticleType_SetDirection(t, c.direction, c.direction, 0, 0);
        ParticleType_SetSpeed(t, 1, 1, 0, 0);
        ParticleSystem_ClearParticles(sys);
        ParticleDeflector_SetKind(sys, d, c.kind);
        ParticleSystem_CreateParticles(sys, 0, 0, t, 1);
        Update(sys, 1);
        EXPECT_NEAR(At(sys, 0).direction, c.turned, 1e-3) << c.direction;
    }
    ParticleDeflector_DestroyAll(sys);
    // An additive constant attractor accelerates a resting particle; a plain one moves it.
    ParticleType_SetSpeed(t, 0, 0, 0, 0);
    ParticleType_SetDirection(t, 45, 45, 0, 0);
    int32_t at = ParticleAttractor_Create(sys);
    ParticleAttractor_SetPosition(sys, at, 10, 0);
    ParticleAttractor_SetForce(sys, at, 1, 50, PS_FORCE_CONSTANT, true);
    ParticleSystem_ClearParticles(sys);
    ParticleSystem_CreateParticles(sys, 0, 0, t, 1);
    Update(sys, 2);
    EXPECT_NEAR(At(sys, 0).x, 3, 1e-4);
    EXPECT_NEAR(At(sys, 0).speed, 2, 1e-4);
    ParticleAttractor_SetForce(sys, at, 1, 50, PS_FORCE_CONSTANT, false);
    ParticleSystem_ClearParticles(sys);
    ParticleSystem_CreateParticles(sys, 0, 0, t, 1);
    Update(sys, 2);
    EXPECT_NEAR(At(sys, 0).x, 2, 1e-4);
    EXPECT_EQ(At(sys, 0).speed, 0);
    // Out of reach: the direction is kept.
    ParticleAttractor_SetForce(sys, at, 1, 5, PS_FORCE_LINEAR, true);
    ParticleSystem_ClearParticles(sys);
    ParticleSystem_CreateParticles(sys, 0, 0, t, 1);
    Update(sys, 1);
    EXPECT_FLOAT_EQ(At(sys, 0).direction, 45);
    // Gravity straight down makes a falling particle point down.
    ParticleAttractor_DestroyAll(sys);
    ParticleType_SetGravity(t, 0.5f, 270);
    ParticleSystem_ClearParticles(sys);
    ParticleSystem_CreateParticles(sys, 0, 0, t, 1);
    Update(sys, 2);
    EXPECT_FLOAT_EQ(At(sys, 0).direction, 270);
    EXPECT_FLOAT_EQ(At(sys, 0).y, 1.5f);
}

TEST_F(Particles, ChangersTurnParticlesIntoAnotherType) {
    int32_t a = ParticleType_Create(), b = ParticleType_Create(), sys = ParticleSystem_Create();
    ParticleType_SetColour1(b, 0x123456);
    ParticleType_SetSpeed(b, 3, 3, 0, 0);
    int32_t c = ParticleChanger_Create(sys);
    ParticleChanger_SetRegion(sys, c, -5, 5, -5, 5, PS_SHAPE_RECTANGLE);
    ParticleChanger_SetTypes(sys, c, a, b);
    ParticleChanger_SetKind(sys, c, PS_CHANGE_SHAPE);
    ParticleSystem_CreateParticles(sys, 0, 0, a, 1);
    ParticleSystem_CreateParticles(sys, 20, 0, a, 1);
    Update(sys, 1);
    EXPECT_EQ(At(sys, 0).type, b);
    EXPECT_EQ(At(sys, 0).colour, 0x123456u);
    EXPECT_EQ(At(sys, 0).speed, 0); // the shape kind leaves the motion
    EXPECT_EQ(At(sys, 1).type, a);
}

TEST_F(Particles, TheSameSeedMakesTheSameParticles) {
    int32_t t = ParticleType_Create(), sys = ParticleSystem_Create();
    ParticleType_SetSpeed(t, 1, 4, 0, 1);
    ParticleType_SetDirection(t, 0, 360, 0, 5);
    ParticleType_SetColourHsv(t, 0, 255, 100, 255, 200, 255);
    int32_t e = ParticleEmitter_Create(sys);
    ParticleEmitter_SetRegion(sys, e, 0, 100, 0, 50, PS_SHAPE_ELLIPSE, PS_DISTR_GAUSSIAN);
    ParticleEmitter_SetStream(sys, e, t, 5);
    auto run = [&] {
        Random_Seed(42);
        ParticleSystem_ClearParticles(sys);
        Update(sys, 20);
        return ParticleSystem_Get(sys)->particles;
    };
    std::vector<Particle> first = run(), second = run();
    ASSERT_EQ(first.size(), 100u);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Particle)), 0);
}

TEST_F(Particles, RangesCrowdAsTheirDistributionSays) {
    int middle = 0, ends = 0;
    for (int i = 0; i < 2000; ++i) {
        float g = Particle_RandomInRange(0, 1, PS_DISTR_GAUSSIAN), v = Particle_RandomInRange(0, 1, PS_DISTR_INVGAUSSIAN);
        ASSERT_GE(g, 0);
        ASSERT_LT(g, 1);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 1);
        middle += std::fabs(g - 0.5f) < 0.25f;
        ends += std::fabs(v - 0.5f) > 0.25f;
    }
    EXPECT_GT(middle, 1700);
    EXPECT_GT(ends, 1700);
    EXPECT_EQ(Particle_RandomInRange(5, 5, PS_DISTR_GAUSSIAN), 5);
    // The waves: a triangle between -1 and 1, negative phases as integer remainders give them.
    EXPECT_EQ(Particle_Wave(0, 16, 4), -1);
    EXPECT_EQ(Particle_Wave(8, 16, 4), 1);
    EXPECT_EQ(Particle_Wave(12, 16, 4), 0);
    EXPECT_EQ(Particle_Wave(-4, 16, 4), -2);
}

TEST_F(Particles, SystemsByDepthAndTheirClear) {
    int32_t a = ParticleSystem_Create(), b = ParticleSystem_Create(), c = ParticleSystem_Create();
    ParticleSystem_SetDepth(a, 10);
    ParticleSystem_SetDepth(b, 10.005f);
    ParticleSystem_SetDepth(c, 50);
    ParticleSystem_SetAutoDraw(c, false);
    EXPECT_NEAR(Particles_TopDepth(), 10.005, 1e-4);
    EXPECT_NEAR(Particles_NextDepth(Particles_TopDepth()), 10, 1e-6);
    EXPECT_EQ(Particles_NextDepth(10), -1e9);
    ParticleSystem_SetPosition(c, 3, 4);
    ParticleSystem_SetAutoUpdate(c, false);
    ParticleSystem_Clear(c);
    const ParticleSystem* s = ParticleSystem_Get(c);
    EXPECT_TRUE(s->autoDraw && s->autoUpdate && s->drawOldToNew);
    EXPECT_EQ(s->depth, 0);
    EXPECT_EQ(s->x, 0);
    // Released slots are reused; a destroyed system counts nothing.
    ParticleSystem_Destroy(b);
    EXPECT_EQ(ParticleSystem_CountParticles(b), 0);
    EXPECT_EQ(ParticleSystem_Create(), b);
}

TEST_F(Particles, BuiltinsConvertTheirArguments) {
    int32_t t = int32_t(CallNamed("part_type_create", {}).Real());
    CallNamed("part_type_shape", {t, 2.5});
    EXPECT_EQ(ParticleType_Get(t)->shape, 2);
    CallNamed("part_type_shape", {t, 3.5});
    EXPECT_EQ(ParticleType_Get(t)->shape, 4);
    CallNamed("part_type_sprite", {t, 0, 0, 0, 0});
    CallNamed("part_type_shape", {t, 1});
    EXPECT_EQ(ParticleType_Get(t)->sprite, -1);
    CallNamed("part_type_blend", {t, 0.5});
    EXPECT_TRUE(ParticleType_Get(t)->additive);
    CallNamed("part_type_blend", {t, 0.49});
    EXPECT_FALSE(ParticleType_Get(t)->additive);
    CallNamed("part_type_color", {t, 1, 2, 3});
    EXPECT_EQ(ParticleType_Get(t)->colourMode, 2);
    EXPECT_EQ(ParticleType_Get(t)->colour[2], 3);
    // A cleared reused slot draws normally again.
    CallNamed("part_type_blend", {t, 1});
    CallNamed("part_type_destroy", {t});
    EXPECT_EQ(CallNamed("part_type_exists", {t}).Real(), 0);
    EXPECT_EQ(CallNamed("part_type_create", {}).Real(), t);
    EXPECT_FALSE(ParticleType_Get(t)->additive);

    int32_t s = int32_t(CallNamed("part_system_create", {}).Real());
    CallNamed("part_particles_create", {s, 1, 2, t, 4});
    EXPECT_EQ(CallNamed("part_particles_count", {s}).Real(), 4);
    CallNamed("part_system_destroy", {s});
    EXPECT_EQ(CallNamed("part_particles_count", {s}).Real(), 0);
    EXPECT_EQ(CallNamed("part_emitter_create", {s}).Real(), -1);
    // The two reports, each without a newline, even for no particles.
    TraceCapture trace;
    CallNamed("part_particles_create", {s, 0, 0, t, 0});
    CallNamed("part_particles_create_color", {int32_t(CallNamed("part_system_create", {}).Real()), 0, 0, 77, 0, 1});
    EXPECT_EQ(trace.Take(), "part_particles_create :: particle system does not exist!"
                            "part_particles_create :: particle type does not exist!");
    EXPECT_TRUE(Quiet());
}

TEST_F(Particles, EffectsMakeTheirSystemsTypesAndParticles) {
    CRoom room;
    room.m_speed = 30;
    room.m_width = 200;
    room.m_height = 100;
    CRoom* saved = Run_Room;
    Run_Room = &room;
    // An unknown kind still makes the systems and the effects' types (six for the explosion,
    // three for each of nine kinds, one for rain and one for snow), the lowest ids.
    CallNamed("effect_create_above", {12, 0, 0, 1, 0});
    ASSERT_GE(Effect_BelowSystem(), 0);
    EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->depth, 100000);
    EXPECT_EQ(ParticleSystem_Get(Effect_AboveSystem())->depth, -100000);
    EXPECT_EQ(CallNamed("part_type_create", {}).Real(), 35);
    CallNamed("effect_create_below", {EF_FIREWORK, 50, 50, 5, 0xFF});
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_BelowSystem()), 150);
    CallNamed("effect_create_above", {EF_EXPLOSION, 50, 50, 0, 0xFF});
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_AboveSystem()), 21);
    EXPECT_EQ(At(Effect_AboveSystem(), 20).colour, 0u); // the black core
    EXPECT_EQ(At(Effect_AboveSystem(), 0).colour, 0xFFu);
    CallNamed("effect_create_above", {EF_SNOW, 50, 50, 2, 0xFF});
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_AboveSystem()), 28);
    int32_t below = Effect_BelowSystem();
    CallNamed("effect_clear", {});
    EXPECT_EQ(ParticleSystem_CountParticles(below), 0);
    CallNamed("effect_create_below", {EF_RING, 0, 0, 0, 0});
    EXPECT_EQ(Effect_BelowSystem(), below);

    // The step-rate factor: 1 in the first second; 30 / speed when the game keeps up, else 30 / fps.
    int32_t fps = Run_FramesPerSecond;
    struct Case {
        int32_t speed, fps;
        float f;
    } cases[] = {{60, 0, 1}, {60, 60, 0.5f}, {60, 40, 0.75f}, {30, 30, 1}};
    for (const Case& c : cases) {
        room.m_speed = c.speed;
        Run_FramesPerSecond = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.f) << c.speed << " " << c.fps;
    }
    // At f = 0.5 a small explosion's burst starts at speed 1 and lives 20 to 29 steps.
    room.m_speed = 60, Run_FramesPerSecond = 60;
    ParticleSystem_ClearParticles(Effect_AboveSystem());
    CallNamed("effect_create_above", {EF_EXPLOSION, 0, 0, 0, 0});
    EXPECT_FLOAT_EQ(At(Effect_AboveSystem(), 0).speed, 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_GE(At(Effect_AboveSystem(), size_t(i)).life, 20);
        EXPECT_LE(At(Effect_AboveSystem(), size_t(i)).life, 29);
    }
    Run_FramesPerSecond = fps;
    Run_Room = saved;
}
} // namespace
