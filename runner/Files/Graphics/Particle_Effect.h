// Particle_Effect: the ready-made effects (explosion, ring, ellipse, firework, smoke, smoke up,
// star, spark, flare, cloud, rain, snow) in three sizes and any colour, on two systems of their
// own far below and far above the instances, from the types made at the first
// effect (six for the explosion, three for each of nine other kinds, one each for rain and snow).
#pragma once
#include <cstdint>

enum : int32_t { EF_EXPLOSION, EF_RING, EF_ELLIPSE, EF_FIREWORK, EF_SMOKE, EF_SMOKEUP, EF_STAR, EF_SPARK,
                 EF_FLARE, EF_CLOUD, EF_RAIN, EF_SNOW };

// Size 0 small, 2 large, anything else medium; a kind outside 0 to 11 only makes sure the
// systems and types exist.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour);
// The particles of both effect systems go; the systems stay.
void Effect_Clear();
// Speeds times it and lives divided by it keep effects the same in real time at any room speed.
float Effect_SpeedFactor();
// The effect systems (-1 before the first effect).
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// The effects forget their systems and types (the tables are being emptied).
void Effect_Forget();
