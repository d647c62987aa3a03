// Particle_Type: particle types (the recipe a particle is made from and reads every step),
// the particle record, making one particle from its type, the random ranges, the colour,
// alpha and size over a particle's life, the wiggle waves, the fourteen shape pictures and the
// drawing of one particle. A particle keeps its type's index, so changing a type changes the
// particles already made from it. Main thread only.
#pragma once
#include <cstdint>

struct ParticleType {
    bool exists = false;
    int32_t sprite = -1;
    bool animate = true, stretch = false, randomImage = false;
    int32_t shape = 0;
    float sizeMin = 1, sizeMax = 1, sizeIncrement = 0, sizeWiggle = 0;
    float xScale = 1, yScale = 1;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0, speedMax = 0, speedIncrement = 0, speedWiggle = 0;
    float directionMin = 0, directionMax = 0, directionIncrement = 0, directionWiggle = 0;
    float gravityAmount = 0, gravityDirection = 270;
    float orientationMin = 0, orientationMax = 0, orientationIncrement = 0, orientationWiggle = 0;
    bool orientationRelative = false;
    int32_t colourMode = 0;
    int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alphaStart = 1, alphaMiddle = 1, alphaEnd = 1;
    bool additive = false;
};

struct Particle {
    bool alive;
    int32_t type;
    int32_t age, life;
    float x, y, xPrevious, yPrevious;
    float speed, direction, angle;
    uint32_t colour; // 0xBBGGRR
    float alpha, size;
    int32_t startImage, waveOffset;
};

enum : int32_t { PT_SHAPE_COUNT = 14 };
enum : int32_t { PS_DISTR_LINEAR = 0, PS_DISTR_GAUSSIAN = 1, PS_DISTR_INVGAUSSIAN = 2 };

// The type table: ids are slots; a destroyed slot is reused by the next create.
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t id);
bool ParticleType_Exists(int32_t id);
void ParticleType_Clear(int32_t id);
void ParticleType_FreeAll();
// The record of an existing type, or of a destroyed slot (its defaults); null outside the table.
const ParticleType* ParticleType_Get(int32_t id);

void ParticleType_SetShape(int32_t id, int32_t shape);
void ParticleType_SetSprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool randomImage);
void ParticleType_SetSize(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_SetScale(int32_t id, float x, float y);
void ParticleType_SetLife(int32_t id, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t id, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t id, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_SetDirection(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_SetOrientation(int32_t id, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t id, float amount, float direction);
void ParticleType_SetColour1(int32_t id, int32_t c1);
void ParticleType_SetColour2(int32_t id, int32_t c1, int32_t c2);
void ParticleType_SetColour3(int32_t id, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_SetColourRgb(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax);
void ParticleType_SetColourHsv(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                               int32_t vmax);
void ParticleType_SetColourMix(int32_t id, int32_t c1, int32_t c2);
void ParticleType_SetAlpha1(int32_t id, float a);
void ParticleType_SetAlpha2(int32_t id, float a1, float a2);
void ParticleType_SetAlpha3(int32_t id, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t id, bool additive);

// A value in [min, max) by distribution (linear, gaussian crowding the middle, inverse
// gaussian crowding both ends); min itself, drawing nothing, when max <= min.
float Particle_RandomInRange(float min, float max, int32_t distribution);
void Particle_Init(float x, float y, int32_t type, Particle& p);
void Particle_UpdateColour(Particle& p);
void Particle_StepLooks(Particle& p);
// The same with the particle's type already looked up (null: nothing happens).
void Particle_UpdateColour(Particle& p, const ParticleType* type);
void Particle_StepLooks(Particle& p, const ParticleType* type);
// A triangle wave from -1 to 1 over period steps.
float Particle_Wave(int32_t n, int32_t period, int32_t span);
// The four waves of a particle, shifted by its wave offset.
float Particle_DirectionWave(const Particle& p);
float Particle_SpeedWave(const Particle& p);
// Draws one particle offset by the system's position; false when the drawing loop must stop
// (a sprite without frames, or a shape outside 0 to 13).
bool Particle_Draw(const Particle& p, float systemX, float systemY);

// The fourteen shape textures (made once the device exists) and their release.
void Particles_CreateShapeTextures();
void Particles_FreeShapeTextures();
