// Particle_Effect: the effect systems, the 36 types and the recipe of each kind and size.
#include "Files/Graphics/Particle_Effect.h"
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Graphics/Particle_System.h"

#include <cmath>

namespace {
// Ids of the two effect systems, -1 until made. They are checked with ParticleSystem_Exists on
// every effect and made again when gone.
int32_t g_below = -1, g_above = -1;
// The types are made once and reused. Each effect call sets its type's recipe again before
// creating particles.
bool g_typesMade = false;
// By group: explosion (burst and core per size), then one per size for ring, ellipse,
// firework, smoke, smoke up, star, spark, flare and cloud, then rain and snow.
int32_t g_explosion[6], g_ring[3], g_ellipse[3], g_firework[3], g_smoke[3], g_smokeUp[3], g_star[3], g_spark[3],
    g_flare[3], g_cloud[3], g_rain, g_snow;

enum : int32_t { SHAPE_LINE = 3, SHAPE_STAR = 4, SHAPE_RING = 6, SHAPE_FLARE = 8, SHAPE_SPARK = 9,
                 SHAPE_EXPLOSION = 10, SHAPE_SNOW = 13 };

// The below system is drawn at depth 100000 and the above one at -100000.
void EnsureSystems() {
    if (!ParticleSystem_Exists(g_below)) {
        g_below = ParticleSystem_Create();
        ParticleSystem_SetDepth(g_below, 100000);
    }
    if (!ParticleSystem_Exists(g_above)) {
        g_above = ParticleSystem_Create();
        ParticleSystem_SetDepth(g_above, -100000);
    }
    if (g_typesMade) return;
    g_typesMade = true;
    for (int i = 0; i < 3; ++i) g_explosion[2 * i] = ParticleType_Create(), g_explosion[2 * i + 1] = ParticleType_Create();
    for (int32_t* group : {g_ring, g_ellipse, g_firework, g_smoke, g_smokeUp, g_star, g_spark, g_flare, g_cloud})
        for (int i = 0; i < 3; ++i) group[i] = ParticleType_Create();
    g_rain = ParticleType_Create();
    g_snow = ParticleType_Create();
}

// A life of n steps at the step rate: n / f to the nearest integer, ties to even.
int32_t Life(float n, float f) { return int32_t(std::nearbyint(n / f)); }

void SetLife(int32_t type, float lo, float hi, float f) { ParticleType_SetLife(type, Life(lo, f), Life(hi, f)); }

// Small, medium or large by size.
int Size(int32_t size) { return size == 0 ? 0 : size == 2 ? 2 : 1; }
template <typename T>
T Pick(int s, T small, T medium, T large) { return s == 0 ? small : s == 1 ? medium : large; }

// Twenty burst particles in the given colour go out in all directions and slow down, plus one core
// particle created with colour 0. Per-step rates are multiplied by f and lives divided by it.
void Explosion(int32_t sys, float x, float y, int s, int32_t colour, float f) {
    int32_t burst = g_explosion[2 * s], core = g_explosion[2 * s + 1];
    ParticleType_SetShape(burst, SHAPE_EXPLOSION);
    float size = Pick(s, 0.1f, 0.3f, 0.4f);
    ParticleType_SetSize(burst, size, size, Pick(s, 0.05f, 0.1f, 0.2f) * f, 0);
    ParticleType_SetOrientation(burst, 0, 360, 0, 0, false);
    ParticleType_SetDirection(burst, 0, 360, 0, 0);
    float speed = Pick(s, 2.0f, 4.0f, 7.0f);
    ParticleType_SetSpeed(burst, speed * f, speed * f, Pick(s, -0.1f, -0.18f, -0.2f) * f, 0);
    ParticleType_SetAlpha2(burst, 0.6f, 0);
    SetLife(burst, Pick(s, 10.0f, 12.0f, 15.0f), Pick(s, 15.0f, 17.0f, 20.0f), f);
    ParticleSystem_CreateParticlesColour(sys, x, y, burst, colour, 20);
    ParticleType_SetShape(core, SHAPE_EXPLOSION);
    ParticleType_SetSize(core, size, size, Pick(s, 0.1f, 0.2f, 0.4f) * f, 0);
    ParticleType_SetOrientation(core, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(core, 0.8f, 0);
    float life = Pick(s, 15.0f, 17.0f, 20.0f);
    SetLife(core, life, life, f);
    ParticleSystem_CreateParticlesColour(sys, x, y, core, 0, 1);
}

// Rings and ellipses share this recipe: one particle that grows from size 0 and fades out. An
// ellipse grows faster and is drawn at half height.
void Ring(int32_t type, int32_t sys, float x, float y, int s, int32_t colour, float f, bool ellipse) {
    ParticleType_SetShape(type, SHAPE_RING);
    ParticleType_SetAlpha2(type, 1, 0);
    float grow = ellipse ? Pick(s, 0.2f, 0.35f, 0.6f) : Pick(s, 0.15f, 0.25f, 0.4f);
    ParticleType_SetSize(type, 0, 0, grow * f, 0);
    if (ellipse) ParticleType_SetScale(type, 1, 0.5f);
    SetLife(type, Pick(s, 10.0f, 13.0f, 18.0f), Pick(s, 12.0f, 15.0f, 20.0f), f);
    ParticleSystem_CreateParticlesColour(sys, x, y, type, colour, 1);
}

// Uses g_firework[1] whatever the size. The size picks the speed, the life, the gravity pull
// (direction 270) and a count of 75, 150 or 250.
void Firework(int32_t sys, float x, float y, int s, int32_t colour, float f) {
    int32_t type = g_firework[1];
    ParticleType_SetShape(type, SHAPE_FLARE);
    ParticleType_SetSize(type, 0.1f, 0.2f, 0, 0);
    ParticleType_SetSpeed(type, 0.5f * f, Pick(s, 3.0f, 6.0f, 8.0f) * f, 0, 0);
    ParticleType_SetDirection(type, 0, 360, 0, 0);
    ParticleType_SetAlpha2(type, 1, 0.4f);
    SetLife(type, Pick(s, 15.0f, 20.0f, 30.0f), Pick(s, 25.0f, 30.0f, 40.0f), f);
    ParticleType_SetGravity(type, Pick(s, 0.1f, 0.15f, 0.17f) * f, 270);
    ParticleSystem_CreateParticlesColour(sys, x, y, type, colour, Pick(s, 75, 150, 250));
}

// Smoke rises only in the up variant, which sets the direction to 90 and a speed. Each puff is
// placed from two draws, one for y and one for x, offset by half the spread, so the puffs gather
// around the point.
void Smoke(int32_t type, int32_t sys, float x, float y, int s, int32_t colour, float f, bool up) {
    ParticleType_SetShape(type, SHAPE_EXPLOSION);
    ParticleType_SetSize(type, Pick(s, 0.2f, 0.4f, 0.4f), Pick(s, 0.4f, 0.7f, 1.0f), -0.01f * f, 0);
    ParticleType_SetAlpha2(type, 0.4f, 0);
    float life = Pick(s, 25.0f, 30.0f, 50.0f);
    SetLife(type, life, life, f);
    if (up) {
        ParticleType_SetDirection(type, 90, 90, 0, 0);
        ParticleType_SetSpeed(type, Pick(s, 3.0f, 5.0f, 6.0f) * f, Pick(s, 4.0f, 6.0f, 7.0f) * f, 0, 0);
    }
    int32_t count = Pick(s, 6, 11, 16), spread = Pick(s, 10, 30, 60);
    float half = float(spread / 2);
    for (int32_t i = 0; i < count; ++i) {
        int32_t j = Random_NextInt(spread);
        int32_t k = Random_NextInt(spread);
        ParticleSystem_CreateParticlesColour(sys, x - half + float(k), y - half + float(j), type, colour, 1);
    }
}

// Stars, sparks and flares share this recipe and differ only in shape: one particle that shrinks
// and turns to a random orientation.
void StarLike(int32_t type, int32_t shape, int32_t sys, float x, float y, int s, int32_t colour, float f) {
    ParticleType_SetShape(type, shape);
    float size = Pick(s, 0.4f, 0.75f, 1.2f);
    ParticleType_SetSize(type, size, size, Pick(s, -0.02f, -0.03f, -0.04f) * f, 0);
    ParticleType_SetOrientation(type, 0, 360, 0, 0, false);
    float life = Pick(s, 20.0f, 25.0f, 30.0f);
    SetLife(type, life, life, f);
    ParticleSystem_CreateParticlesColour(sys, x, y, type, colour, 1);
}

// One large particle squashed to half height. It fades in to 0.3 and out again over 100 steps.
void Cloud(int32_t type, int32_t sys, float x, float y, int s, int32_t colour, float f) {
    ParticleType_SetShape(type, SHAPE_EXPLOSION);
    float size = Pick(s, 2.0f, 4.0f, 8.0f);
    ParticleType_SetSize(type, size, size, 0, 0);
    ParticleType_SetScale(type, 1, 0.5f);
    ParticleType_SetAlpha3(type, 0, 0.3f, 0);
    SetLife(type, 100, 100, f);
    ParticleSystem_CreateParticlesColour(sys, x, y, type, colour, 1);
}

// Rain and snow fall over the whole room, whatever the point given.
void Weather(bool snow, int32_t sys, int s, int32_t colour, float f) {
    int32_t type = snow ? g_snow : g_rain;
    float w = World_RoomWidth(), h = World_RoomHeight();
    if (snow) {
        ParticleType_SetShape(type, SHAPE_SNOW);
        ParticleType_SetSize(type, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha1(type, 0.6f);
        ParticleType_SetOrientation(type, 0, 360, 0, 0, false);
        ParticleType_SetSpeed(type, 2.5f * f, 3 * f, 0, 0);
        ParticleType_SetDirection(type, 240, 300, 0, 20);
        SetLife(type, h * 0.5f, h * 0.5f, f);
    } else {
        ParticleType_SetShape(type, SHAPE_LINE);
        ParticleType_SetSize(type, 0.2f, 0.3f, 0, 0);
        ParticleType_SetOrientation(type, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(type, 7 * f, 7 * f, 0, 0);
        ParticleType_SetDirection(type, 260, 260, 0, 0);
        ParticleType_SetAlpha1(type, 0.4f);
        SetLife(type, h * 0.2f, h * 0.2f, f);
    }
    int32_t count = snow ? Pick(s, 1, 3, 7) : Pick(s, 2, 5, 9);
    for (int32_t i = 0; i < count; ++i) {
        float r2 = float(Random_NextReal(20));
        float r1 = float(Random_NextReal(1));
        float px = r1 * 1.2f * w - (snow ? 60.0f : 0.0f);
        ParticleSystem_CreateParticlesColour(sys, px, r2 - 30, type, colour, 1);
    }
}
} // namespace

// Keeps effects at the same speed in time when the game runs faster than 30. Room 60 at 60 fps:
// the ratio is 1 and f is 30/60 = 0.5. Room 60 at 40 fps: the ratio is 1.5, so f is 30/40 = 0.75.
// Otherwise f is 1.
float Effect_SpeedFactor() {
    float room = float(World_RoomSpeed()), fps = float(World_FramesPerSecond());
    if (room > 30 && fps > 30) return room / fps < 1.2f ? 30 / room : 30 / fps;
    return 1;
}

// An unknown kind still makes the systems and types, but creates no particles.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour) {
    EnsureSystems();
    float f = Effect_SpeedFactor();
    int32_t sys = below ? g_below : g_above;
    int s = Size(size);
    switch (kind) {
    case EF_EXPLOSION: Explosion(sys, x, y, s, colour, f); break;
    case EF_RING: Ring(g_ring[s], sys, x, y, s, colour, f, false); break;
    case EF_ELLIPSE: Ring(g_ellipse[s], sys, x, y, s, colour, f, true); break;
    case EF_FIREWORK: Firework(sys, x, y, s, colour, f); break;
    case EF_SMOKE: Smoke(g_smoke[s], sys, x, y, s, colour, f, false); break;
    case EF_SMOKEUP: Smoke(g_smokeUp[s], sys, x, y, s, colour, f, true); break;
    case EF_STAR: StarLike(g_star[s], SHAPE_STAR, sys, x, y, s, colour, f); break;
    case EF_SPARK: StarLike(g_spark[s], SHAPE_SPARK, sys, x, y, s, colour, f); break;
    case EF_FLARE: StarLike(g_flare[s], SHAPE_FLARE, sys, x, y, s, colour, f); break;
    case EF_CLOUD: Cloud(g_cloud[s], sys, x, y, s, colour, f); break;
    case EF_RAIN: Weather(false, sys, s, colour, f); break;
    case EF_SNOW: Weather(true, sys, s, colour, f); break;
    default: break;
    }
}

// Removes the live particles only; the systems and types stay for the next effect.
void Effect_Clear() {
    if (ParticleSystem_Exists(g_below)) ParticleSystem_ClearParticles(g_below);
    if (ParticleSystem_Exists(g_above)) ParticleSystem_ClearParticles(g_above);
}

int32_t Effect_BelowSystem() { return g_below; }
int32_t Effect_AboveSystem() { return g_above; }

// Only forgets the ids. The next Effect_Create makes new systems and new types.
void Effect_Forget() {
    g_below = g_above = -1;
    g_typesMade = false;
}
