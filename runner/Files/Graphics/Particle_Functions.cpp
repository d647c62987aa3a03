// Particle_Functions: the particle built-ins, thin wrappers over the types, systems, elements
// and effects. Ids, indices, counts, kinds, shapes, distributions, colours and lives are taken
// to the nearest integer; flags are set from 0.5; every other number is a single float.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Particle_Effect.h"
#include "Files/Graphics/Particle_System.h"

namespace {
// Reads only the real field of argument k. Each wrapper reads no more arguments than the N it
// gives Code_ArgsGiven, so k always stays below that count. The int32_t result goes straight into
// the particle calls as an id, index, count, kind, shape, colour or life. The system and element
// calls below turn a negative or out-of-range id or index into doing nothing, or into returning -1
// or 0.
int32_t I(const ScriptValue* a, int k) { return Code_RoundDouble(a[k].real); }
// Narrows the double to a float, so values beyond about seven significant digits lose precision:
// 16777217 arrives as 16777216. Positions, sizes, scales, speeds, directions, gravity, alphas,
// depths, attractor forces and distances, and deflector friction all pass through here.
float F(const ScriptValue* a, int k) { return float(a[k].real); }
// The flag test lives in Code_ArgFlag; with the 0.5 threshold, part_system_automatic_draw(s, 0.4)
// switches drawing off and part_system_automatic_draw(s, 0.5) switches it on.
bool B(const ScriptValue* a, int k) { return Code_ArgFlag(a[k]); }

// A built-in of n arguments whose body reads them through I, F and B and may set r.
#define PART_FN(NAME, N, BODY)                                                                                   \
    void NAME(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* a) {                            \
        if (!Code_ArgsGiven(r, argc, a, N)) return;                                                              \
        BODY;                                                                                                    \
    }

// Every wrapper returns at once, running nothing, when Code_ArgsGiven turns the call down for its
// argument count; what r holds then is left to Code_ArgsGiven. The create wrappers write the new
// id, or -1 for an element made in a missing system, into r as a real. The exists wrappers write 1
// or 0, and the count wrapper writes the number of particles. Every other wrapper leaves r as it
// came. The two CInstance pointers are ignored, so each built-in acts the same whichever instance
// calls it.
PART_FN(F_PartTypeCreate, 0, Code_SetReal(r, ParticleType_Create()))
PART_FN(F_PartTypeDestroy, 1, ParticleType_Destroy(I(a, 0)))
PART_FN(F_PartTypeExists, 1, Code_SetReal(r, ParticleType_Exists(I(a, 0)) ? 1 : 0))
PART_FN(F_PartTypeClear, 1, ParticleType_Clear(I(a, 0)))
PART_FN(F_PartTypeShape, 2, ParticleType_SetShape(I(a, 0), I(a, 1)))
PART_FN(F_PartTypeSprite, 5, ParticleType_SetSprite(I(a, 0), I(a, 1), B(a, 2), B(a, 3), B(a, 4)))
PART_FN(F_PartTypeSize, 5, ParticleType_SetSize(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)))
PART_FN(F_PartTypeScale, 3, ParticleType_SetScale(I(a, 0), F(a, 1), F(a, 2)))
PART_FN(F_PartTypeLife, 3, ParticleType_SetLife(I(a, 0), I(a, 1), I(a, 2)))
PART_FN(F_PartTypeStep, 3, ParticleType_SetStep(I(a, 0), I(a, 1), I(a, 2)))
PART_FN(F_PartTypeDeath, 3, ParticleType_SetDeath(I(a, 0), I(a, 1), I(a, 2)))
PART_FN(F_PartTypeSpeed, 5, ParticleType_SetSpeed(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)))
PART_FN(F_PartTypeDirection, 5, ParticleType_SetDirection(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)))
PART_FN(F_PartTypeOrientation, 6,
        ParticleType_SetOrientation(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), B(a, 5)))
PART_FN(F_PartTypeGravity, 3, ParticleType_SetGravity(I(a, 0), F(a, 1), F(a, 2)))
PART_FN(F_PartTypeColourMix, 3, ParticleType_SetColourMix(I(a, 0), I(a, 1), I(a, 2)))
PART_FN(F_PartTypeColourRgb, 7,
        ParticleType_SetColourRgb(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6)))
PART_FN(F_PartTypeColourHsv, 7,
        ParticleType_SetColourHsv(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6)))
PART_FN(F_PartTypeColour1, 2, ParticleType_SetColour1(I(a, 0), I(a, 1)))
PART_FN(F_PartTypeColour2, 3, ParticleType_SetColour2(I(a, 0), I(a, 1), I(a, 2)))
PART_FN(F_PartTypeColour3, 4, ParticleType_SetColour3(I(a, 0), I(a, 1), I(a, 2), I(a, 3)))
PART_FN(F_PartTypeAlpha1, 2, ParticleType_SetAlpha1(I(a, 0), F(a, 1)))
PART_FN(F_PartTypeAlpha2, 3, ParticleType_SetAlpha2(I(a, 0), F(a, 1), F(a, 2)))
PART_FN(F_PartTypeAlpha3, 4, ParticleType_SetAlpha3(I(a, 0), F(a, 1), F(a, 2), F(a, 3)))
PART_FN(F_PartTypeBlend, 2, ParticleType_SetBlend(I(a, 0), B(a, 1)))

PART_FN(F_PartSystemCreate, 0, Code_SetReal(r, ParticleSystem_Create()))
PART_FN(F_PartSystemDestroy, 1, ParticleSystem_Destroy(I(a, 0)))
PART_FN(F_PartSystemExists, 1, Code_SetReal(r, ParticleSystem_Exists(I(a, 0)) ? 1 : 0))
PART_FN(F_PartSystemClear, 1, ParticleSystem_Clear(I(a, 0)))
PART_FN(F_PartSystemDrawOrder, 2, ParticleSystem_SetDrawOrder(I(a, 0), B(a, 1)))
PART_FN(F_PartSystemDepth, 2, ParticleSystem_SetDepth(I(a, 0), F(a, 1)))
PART_FN(F_PartSystemPosition, 3, ParticleSystem_SetPosition(I(a, 0), F(a, 1), F(a, 2)))
PART_FN(F_PartSystemAutomaticUpdate, 2, ParticleSystem_SetAutoUpdate(I(a, 0), B(a, 1)))
PART_FN(F_PartSystemAutomaticDraw, 2, ParticleSystem_SetAutoDraw(I(a, 0), B(a, 1)))
PART_FN(F_PartSystemUpdate, 1, ParticleSystem_Update(I(a, 0)))
PART_FN(F_PartSystemDrawit, 1, ParticleSystem_Draw(I(a, 0)))
PART_FN(F_PartParticlesCreate, 5, ParticleSystem_CreateParticles(I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4)))
PART_FN(F_PartParticlesCreateColour, 6,
        ParticleSystem_CreateParticlesColour(I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4), I(a, 5)))
PART_FN(F_PartParticlesClear, 1, ParticleSystem_ClearParticles(I(a, 0)))
PART_FN(F_PartParticlesCount, 1, Code_SetReal(r, ParticleSystem_CountParticles(I(a, 0))))

PART_FN(F_PartEmitterCreate, 1, Code_SetReal(r, ParticleEmitter_Create(I(a, 0))))
PART_FN(F_PartEmitterDestroy, 2, ParticleEmitter_Destroy(I(a, 0), I(a, 1)))
PART_FN(F_PartEmitterDestroyAll, 1, ParticleEmitter_DestroyAll(I(a, 0)))
PART_FN(F_PartEmitterExists, 2, Code_SetReal(r, ParticleEmitter_Exists(I(a, 0), I(a, 1)) ? 1 : 0))
PART_FN(F_PartEmitterClear, 2, ParticleEmitter_Clear(I(a, 0), I(a, 1)))
PART_FN(F_PartEmitterRegion, 8,
        ParticleEmitter_SetRegion(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6), I(a, 7)))
PART_FN(F_PartEmitterBurst, 4, ParticleEmitter_Burst(I(a, 0), I(a, 1), I(a, 2), I(a, 3)))
PART_FN(F_PartEmitterStream, 4, ParticleEmitter_SetStream(I(a, 0), I(a, 1), I(a, 2), I(a, 3)))

PART_FN(F_PartAttractorCreate, 1, Code_SetReal(r, ParticleAttractor_Create(I(a, 0))))
PART_FN(F_PartAttractorDestroy, 2, ParticleAttractor_Destroy(I(a, 0), I(a, 1)))
PART_FN(F_PartAttractorDestroyAll, 1, ParticleAttractor_DestroyAll(I(a, 0)))
PART_FN(F_PartAttractorExists, 2, Code_SetReal(r, ParticleAttractor_Exists(I(a, 0), I(a, 1)) ? 1 : 0))
PART_FN(F_PartAttractorClear, 2, ParticleAttractor_Clear(I(a, 0), I(a, 1)))
PART_FN(F_PartAttractorPosition, 4, ParticleAttractor_SetPosition(I(a, 0), I(a, 1), F(a, 2), F(a, 3)))
PART_FN(F_PartAttractorForce, 6,
        ParticleAttractor_SetForce(I(a, 0), I(a, 1), F(a, 2), F(a, 3), I(a, 4), B(a, 5)))

PART_FN(F_PartDestroyerCreate, 1, Code_SetReal(r, ParticleDestroyer_Create(I(a, 0))))
PART_FN(F_PartDestroyerDestroy, 2, ParticleDestroyer_Destroy(I(a, 0), I(a, 1)))
PART_FN(F_PartDestroyerDestroyAll, 1, ParticleDestroyer_DestroyAll(I(a, 0)))
PART_FN(F_PartDestroyerExists, 2, Code_SetReal(r, ParticleDestroyer_Exists(I(a, 0), I(a, 1)) ? 1 : 0))
PART_FN(F_PartDestroyerClear, 2, ParticleDestroyer_Clear(I(a, 0), I(a, 1)))
PART_FN(F_PartDestroyerRegion, 7,
        ParticleDestroyer_SetRegion(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6)))

PART_FN(F_PartDeflectorCreate, 1, Code_SetReal(r, ParticleDeflector_Create(I(a, 0))))
PART_FN(F_PartDeflectorDestroy, 2, ParticleDeflector_Destroy(I(a, 0), I(a, 1)))
PART_FN(F_PartDeflectorDestroyAll, 1, ParticleDeflector_DestroyAll(I(a, 0)))
PART_FN(F_PartDeflectorExists, 2, Code_SetReal(r, ParticleDeflector_Exists(I(a, 0), I(a, 1)) ? 1 : 0))
PART_FN(F_PartDeflectorClear, 2, ParticleDeflector_Clear(I(a, 0), I(a, 1)))
PART_FN(F_PartDeflectorRegion, 6, ParticleDeflector_SetRegion(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5)))
PART_FN(F_PartDeflectorKind, 3, ParticleDeflector_SetKind(I(a, 0), I(a, 1), I(a, 2)))
PART_FN(F_PartDeflectorFriction, 3, ParticleDeflector_SetFriction(I(a, 0), I(a, 1), F(a, 2)))

PART_FN(F_PartChangerCreate, 1, Code_SetReal(r, ParticleChanger_Create(I(a, 0))))
PART_FN(F_PartChangerDestroy, 2, ParticleChanger_Destroy(I(a, 0), I(a, 1)))
PART_FN(F_PartChangerDestroyAll, 1, ParticleChanger_DestroyAll(I(a, 0)))
PART_FN(F_PartChangerExists, 2, Code_SetReal(r, ParticleChanger_Exists(I(a, 0), I(a, 1)) ? 1 : 0))
PART_FN(F_PartChangerClear, 2, ParticleChanger_Clear(I(a, 0), I(a, 1)))
PART_FN(F_PartChangerRegion, 7,
        ParticleChanger_SetRegion(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6)))
PART_FN(F_PartChangerKind, 3, ParticleChanger_SetKind(I(a, 0), I(a, 1), I(a, 2)))
PART_FN(F_PartChangerTypes, 4, ParticleChanger_SetTypes(I(a, 0), I(a, 1), I(a, 2), I(a, 3)))

PART_FN(F_EffectCreateBelow, 5, Effect_Create(true, I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4)))
PART_FN(F_EffectCreateAbove, 5, Effect_Create(false, I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4)))
PART_FN(F_EffectClear, 0, Effect_Clear())
#undef PART_FN
} // namespace

// Hands every particle and effect built-in to Code_Function in a single table, pairing each
// script-visible name with its wrapper from the anonymous namespace above.
void Particle_RegisterFunctions() {
    // Each entry holds the script name, the wrapper and an argument count equal to the N that
    // wrapper passes to PART_FN; keep the two equal when changing either one. part_type_color and
    // part_type_alpha are second names for the three-value forms, so both take four arguments: the
    // type and three colours or three alphas. The table is static and const, so it is built once
    // and lives for the whole run.
    static const BuiltinRegistration kFunctions[] = {
        {"part_type_create", F_PartTypeCreate, 0},
        {"part_type_destroy", F_PartTypeDestroy, 1},
        {"part_type_exists", F_PartTypeExists, 1},
        {"part_type_clear", F_PartTypeClear, 1},
        {"part_type_shape", F_PartTypeShape, 2},
        {"part_type_sprite", F_PartTypeSprite, 5},
        {"part_type_size", F_PartTypeSize, 5},
        {"part_type_scale", F_PartTypeScale, 3},
        {"part_type_life", F_PartTypeLife, 3},
        {"part_type_step", F_PartTypeStep, 3},
        {"part_type_death", F_PartTypeDeath, 3},
        {"part_type_speed", F_PartTypeSpeed, 5},
        {"part_type_direction", F_PartTypeDirection, 5},
        {"part_type_orientation", F_PartTypeOrientation, 6},
        {"part_type_gravity", F_PartTypeGravity, 3},
        {"part_type_color_mix", F_PartTypeColourMix, 3},
        {"part_type_color_rgb", F_PartTypeColourRgb, 7},
        {"part_type_color_hsv", F_PartTypeColourHsv, 7},
        {"part_type_color1", F_PartTypeColour1, 2},
        {"part_type_color2", F_PartTypeColour2, 3},
        {"part_type_color3", F_PartTypeColour3, 4},
        {"part_type_color", F_PartTypeColour3, 4},
        {"part_type_alpha1", F_PartTypeAlpha1, 2},
        {"part_type_alpha2", F_PartTypeAlpha2, 3},
        {"part_type_alpha3", F_PartTypeAlpha3, 4},
        {"part_type_alpha", F_PartTypeAlpha3, 4},
        {"part_type_blend", F_PartTypeBlend, 2},
        {"part_system_create", F_PartSystemCreate, 0},
        {"part_system_destroy", F_PartSystemDestroy, 1},
        {"part_system_exists", F_PartSystemExists, 1},
        {"part_system_clear", F_PartSystemClear, 1},
        {"part_system_draw_order", F_PartSystemDrawOrder, 2},
        {"part_system_depth", F_PartSystemDepth, 2},
        {"part_system_position", F_PartSystemPosition, 3},
        {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
        {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
        {"part_system_update", F_PartSystemUpdate, 1},
        {"part_system_drawit", F_PartSystemDrawit, 1},
        {"part_particles_create", F_PartParticlesCreate, 5},
        {"part_particles_create_color", F_PartParticlesCreateColour, 6},
        {"part_particles_clear", F_PartParticlesClear, 1},
        {"part_particles_count", F_PartParticlesCount, 1},
        {"part_emitter_create", F_PartEmitterCreate, 1},
        {"part_emitter_destroy", F_PartEmitterDestroy, 2},
        {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
        {"part_emitter_exists", F_PartEmitterExists, 2},
        {"part_emitter_clear", F_PartEmitterClear, 2},
        {"part_emitter_region", F_PartEmitterRegion, 8},
        {"part_emitter_burst", F_PartEmitterBurst, 4},
        {"part_emitter_stream", F_PartEmitterStream, 4},
        {"part_attractor_create", F_PartAttractorCreate, 1},
        {"part_attractor_destroy", F_PartAttractorDestroy, 2},
        {"part_attractor_destroy_all", F_PartAttractorDestroyAll, 1},
        {"part_attractor_exists", F_PartAttractorExists, 2},
        {"part_attractor_clear", F_PartAttractorClear, 2},
        {"part_attractor_position", F_PartAttractorPosition, 4},
        {"part_attractor_force", F_PartAttractorForce, 6},
        {"part_destroyer_create", F_PartDestroyerCreate, 1},
        {"part_destroyer_destroy", F_PartDestroyerDestroy, 2},
        {"part_destroyer_destroy_all", F_PartDestroyerDestroyAll, 1},
        {"part_destroyer_exists", F_PartDestroyerExists, 2},
        {"part_destroyer_clear", F_PartDestroyerClear, 2},
        {"part_destroyer_region", F_PartDestroyerRegion, 7},
        {"part_deflector_create", F_PartDeflectorCreate, 1},
        {"part_deflector_destroy", F_PartDeflectorDestroy, 2},
        {"part_deflector_destroy_all", F_PartDeflectorDestroyAll, 1},
        {"part_deflector_exists", F_PartDeflectorExists, 2},
        {"part_deflector_clear", F_PartDeflectorClear, 2},
        {"part_deflector_region", F_PartDeflectorRegion, 6},
        {"part_deflector_kind", F_PartDeflectorKind, 3},
        {"part_deflector_friction", F_PartDeflectorFriction, 3},
        {"part_changer_create", F_PartChangerCreate, 1},
        {"part_changer_destroy", F_PartChangerDestroy, 2},
        {"part_changer_destroy_all", F_PartChangerDestroyAll, 1},
        {"part_changer_exists", F_PartChangerExists, 2},
        {"part_changer_clear", F_PartChangerClear, 2},
        {"part_changer_region", F_PartChangerRegion, 7},
        {"part_changer_kind", F_PartChangerKind, 3},
        {"part_changer_types", F_PartChangerTypes, 4},
        {"effect_create_below", F_EffectCreateBelow, 5},
        {"effect_create_above", F_EffectCreateAbove, 5},
        {"effect_clear", F_EffectClear, 0},
    };
    // Registers the whole table in one call. Adding a built-in needs both a PART_FN line in the
    // namespace above and an entry in this table naming that wrapper.
    Code_Function_AddAll(kFunctions);
}
