// Particle_System: particle systems, the live particles they hold and the emitters,
// attractors, destroyers, deflectors and changers that act on them; the fixed update order
// of a step and the drawing. Systems live in an id-indexed table, independent of rooms.
// Positions are in a system's own coordinates; the system's position moves only the drawing.
// Main thread only.
#pragma once
#include "Files/Graphics/Particle_Type.h"

#include <cstdint>
#include <vector>

struct ParticleEmitter {
    bool inUse;
    int32_t streamNumber;
    float xmin, xmax, ymin, ymax;
    int32_t distribution, shape, streamType;
};
struct ParticleAttractor {
    bool inUse;
    float x, y, force, distance;
    int32_t kind;
    bool additive;
};
struct ParticleDestroyer {
    bool inUse;
    float xmin, xmax, ymin, ymax;
    int32_t shape;
};
struct ParticleDeflector {
    bool inUse;
    float xmin, xmax, ymin, ymax;
    int32_t kind;
    float friction;
};
struct ParticleChanger {
    bool inUse;
    float xmin, xmax, ymin, ymax;
    int32_t shape, type1, type2, kind;
};

struct ParticleSystem {
    bool exists = false;
    std::vector<Particle> particles; // live particles, oldest first; capacity grows as described
    std::vector<ParticleEmitter> emitters;
    std::vector<ParticleAttractor> attractors;
    std::vector<ParticleDestroyer> destroyers;
    std::vector<ParticleDeflector> deflectors;
    std::vector<ParticleChanger> changers;
    bool drawOldToNew = true;
    float depth = 0;
    float x = 0, y = 0;
    bool autoUpdate = true, autoDraw = true;
};

enum : int32_t { PS_SHAPE_RECTANGLE = 0, PS_SHAPE_ELLIPSE = 1, PS_SHAPE_DIAMOND = 2, PS_SHAPE_LINE = 3 };
enum : int32_t { PS_FORCE_CONSTANT = 0, PS_FORCE_LINEAR = 1, PS_FORCE_QUADRATIC = 2 };
enum : int32_t { PS_DEFLECT_VERTICAL = 0, PS_DEFLECT_HORIZONTAL = 1 };
enum : int32_t { PS_CHANGE_ALL = 0, PS_CHANGE_SHAPE = 1, PS_CHANGE_MOTION = 2 };

int32_t ParticleSystem_Create();
void ParticleSystem_Destroy(int32_t id);
bool ParticleSystem_Exists(int32_t id);
void ParticleSystem_Clear(int32_t id);
// The record of an existing system, else null.
ParticleSystem* ParticleSystem_Get(int32_t id);
void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew);
void ParticleSystem_SetDepth(int32_t id, float depth);
void ParticleSystem_SetPosition(int32_t id, float x, float y);
void ParticleSystem_SetAutoUpdate(int32_t id, bool on);
void ParticleSystem_SetAutoDraw(int32_t id, bool on);
void ParticleSystem_Update(int32_t id);
void ParticleSystem_Draw(int32_t id);
// Both report a system or type that does not exist on the trace console, whatever the count.
void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t count);
void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, int32_t colour, int32_t count);
void ParticleSystem_ClearParticles(int32_t id);
int32_t ParticleSystem_CountParticles(int32_t id);
// Motion from a vector in screen coordinates (y down): direction and speed.
void Particle_SetMotionFromVector(Particle& p, float vx, float vy);

int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t index);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t index);
void ParticleEmitter_Clear(int32_t system, int32_t index);
void ParticleEmitter_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution);
void ParticleEmitter_Burst(int32_t system, int32_t index, int32_t type, int32_t number);
void ParticleEmitter_SetStream(int32_t system, int32_t index, int32_t type, int32_t number);

int32_t ParticleAttractor_Create(int32_t system);
void ParticleAttractor_Destroy(int32_t system, int32_t index);
void ParticleAttractor_DestroyAll(int32_t system);
bool ParticleAttractor_Exists(int32_t system, int32_t index);
void ParticleAttractor_Clear(int32_t system, int32_t index);
void ParticleAttractor_SetPosition(int32_t system, int32_t index, float x, float y);
void ParticleAttractor_SetForce(int32_t system, int32_t index, float force, float distance, int32_t kind,
                                bool additive);

int32_t ParticleDestroyer_Create(int32_t system);
void ParticleDestroyer_Destroy(int32_t system, int32_t index);
void ParticleDestroyer_DestroyAll(int32_t system);
bool ParticleDestroyer_Exists(int32_t system, int32_t index);
void ParticleDestroyer_Clear(int32_t system, int32_t index);
void ParticleDestroyer_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                                 int32_t shape);

int32_t ParticleDeflector_Create(int32_t system);
void ParticleDeflector_Destroy(int32_t system, int32_t index);
void ParticleDeflector_DestroyAll(int32_t system);
bool ParticleDeflector_Exists(int32_t system, int32_t index);
void ParticleDeflector_Clear(int32_t system, int32_t index);
void ParticleDeflector_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax);
void ParticleDeflector_SetKind(int32_t system, int32_t index, int32_t kind);
void ParticleDeflector_SetFriction(int32_t system, int32_t index, float friction);

int32_t ParticleChanger_Create(int32_t system);
void ParticleChanger_Destroy(int32_t system, int32_t index);
void ParticleChanger_DestroyAll(int32_t system);
bool ParticleChanger_Exists(int32_t system, int32_t index);
void ParticleChanger_Clear(int32_t system, int32_t index);
void ParticleChanger_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape);
void ParticleChanger_SetTypes(int32_t system, int32_t index, int32_t type1, int32_t type2);
void ParticleChanger_SetKind(int32_t system, int32_t index, int32_t kind);

// Module operations: the tables emptied at start-up, everything freed at exit, the automatic
// update of a step and the room drawing's depth walk (-1e9 when no system is left).
void Particles_Init();
void Particles_FreeAll();
void Particles_UpdateAll();
double Particles_TopDepth();
double Particles_NextDepth(double depth);
void Particles_DrawAtDepth(double depth);
