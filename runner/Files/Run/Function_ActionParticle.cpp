// Function_ActionParticle: the particle actions and action_effect. The actions keep one
// particle system of their own, sixteen particle-type slots and sixteen emitter slots; the
// first argument of a type or emitter action names its slot (0 to 15). A slot number outside
// that range has no slot, and the action then does nothing.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Particle_Effect.h"
#include "Files/Graphics/Particle_System.h"
#include "Files/Graphics/Particle_Type.h"
#include "Files/Run/Function_Action.h"

#include <cstdint>

namespace {

constexpr int32_t kSlots = 16;

struct ActionParticleState {
    int32_t system = -1;
    int32_t types[kSlots];
    int32_t emitters[kSlots];
};
ActionParticleState g_state;

int32_t Rounded(const ScriptValue& v) {
    return Code_RoundDouble(v.real);
}
float Single(const ScriptValue& v) {
    return float(v.real);
}

// The slot a slot argument names, else -1.
int32_t Slot(const ScriptValue& v) {
    int32_t slot = -1;
    return Code_ArgIntIn(v, 0, kSlots - 1, &slot) ? slot : -1;
}

// The actions' system, made when there is none.
int32_t System() {
    if (g_state.system < 0) g_state.system = ParticleSystem_Create();
    return g_state.system;
}

// The type of a slot argument, the system and the type made when missing; -1 for no slot.
int32_t TypeOfSlot(const ScriptValue& v) {
    const int32_t slot = Slot(v);
    if (slot < 0) return -1;
    System();
    if (g_state.types[slot] < 0) g_state.types[slot] = ParticleType_Create();
    return g_state.types[slot];
}

// The type a slot already holds (nothing is made): -1 when empty or no slot.
int32_t TypeHeld(const ScriptValue& v) {
    const int32_t slot = Slot(v);
    return slot < 0 ? -1 : g_state.types[slot];
}

// The start of a type action: its type, or false when the slot argument names no slot.
bool TypeAction(ScriptValue* result, int32_t count, const ScriptValue* args, int32_t need, int32_t* type) {
    if (!Code_ArgsGiven(result, count, args, need)) return false;
    *type = TypeOfSlot(args[0]);
    return *type >= 0;
}

// The start of an emitter action: its slot and the system (made when missing), or false when
// the slot argument names no slot.
bool EmitterAction(ScriptValue* result, int32_t count, const ScriptValue* args, int32_t need, int32_t* slot,
                   int32_t* system) {
    if (!Code_ArgsGiven(result, count, args, need)) return false;
    *slot = Slot(args[0]);
    if (*slot < 0) return false;
    *system = System();
    return true;
}

// Burst and stream: the emitter of the slot must exist; the type comes from its own slot.
void EmitterUse(ScriptValue* result, int32_t count, const ScriptValue* args,
                void (*use)(int32_t, int32_t, int32_t, int32_t)) {
    int32_t slot, system;
    if (!EmitterAction(result, count, args, 3, &slot, &system)) return;
    if (g_state.emitters[slot] < 0)
        return Code_Error_ShowRuntime("The particle emitter must first be created.", false);
    use(system, g_state.emitters[slot], TypeHeld(args[1]), Rounded(args[2]));
}

} // namespace

void Action_ResetParticleState() {
    g_state.system = -1;
    for (int32_t i = 0; i < kSlots; ++i)
        g_state.types[i] = g_state.emitters[i] = -1;
}

void F_ActionPartSystemCreate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t system = System();
    ParticleSystem_Clear(system);
    ParticleSystem_SetDepth(system, float(Rounded(args[0])));
    // The types stay in the type table; the actions only forget them.
    for (int32_t i = 0; i < kSlots; ++i)
        g_state.types[i] = g_state.emitters[i] = -1;
}

void F_ActionPartSystemDestroy(ScriptValue* result, CInstance*, CInstance*, int32_t count,
                               ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 0)) return;
    if (g_state.system >= 0) ParticleSystem_Destroy(g_state.system);
    g_state.system = -1;
}

void F_ActionPartSystemClear(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 0) && g_state.system >= 0)
        ParticleSystem_ClearParticles(g_state.system);
}

void F_ActionPartTypeCreateOld(ScriptValue* result, CInstance*, CInstance*, int32_t count,
                               ScriptValue* args) {
    int32_t type;
    if (!TypeAction(result, count, args, 6, &type)) return;
    ParticleType_SetShape(type, Rounded(args[1]));
    ParticleType_SetSize(type, Single(args[2]), Single(args[3]), 0, 0);
    ParticleType_SetColour2(type, Rounded(args[4]), Rounded(args[5]));
}

void F_ActionPartTypeCreate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    int32_t type;
    if (!TypeAction(result, count, args, 6, &type)) return;
    ParticleType_SetShape(type, Rounded(args[1]));
    ParticleType_SetSprite(type, Rounded(args[2]), true, false, false);
    ParticleType_SetSize(type, Single(args[3]), Single(args[4]), Single(args[5]), 0);
}

void F_ActionPartTypeColour(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    int32_t type;
    if (!TypeAction(result, count, args, 6, &type)) return;
    if (Rounded(args[1]) != 0)
        ParticleType_SetColour2(type, Rounded(args[2]), Rounded(args[3]));
    else
        ParticleType_SetColourMix(type, Rounded(args[2]), Rounded(args[3]));
    ParticleType_SetAlpha2(type, Single(args[4]), Single(args[5]));
}

void F_ActionPartTypeLife(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    int32_t type;
    if (TypeAction(result, count, args, 3, &type))
        ParticleType_SetLife(type, Rounded(args[1]), Rounded(args[2]));
}

void F_ActionPartTypeSpeed(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    int32_t type;
    if (!TypeAction(result, count, args, 6, &type)) return;
    ParticleType_SetSpeed(type, Single(args[1]), Single(args[2]), -Single(args[5]), 0);
    ParticleType_SetDirection(type, Single(args[3]), Single(args[4]), 0, 0);
}

void F_ActionPartTypeGravity(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    int32_t type;
    if (TypeAction(result, count, args, 3, &type))
        ParticleType_SetGravity(type, Single(args[1]), Single(args[2]));
}

void F_ActionPartTypeSecondary(ScriptValue* result, CInstance*, CInstance*, int32_t count,
                               ScriptValue* args) {
    int32_t type;
    if (!TypeAction(result, count, args, 5, &type)) return;
    ParticleType_SetStep(type, Rounded(args[2]), TypeHeld(args[1]));
    ParticleType_SetDeath(type, Rounded(args[4]), TypeHeld(args[3]));
}

void F_ActionPartEmitCreate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    int32_t slot, system;
    if (!EmitterAction(result, count, args, 6, &slot, &system)) return;
    // A slot whose emitter was destroyed (or whose system was) gets a new one.
    if (!ParticleEmitter_Exists(system, g_state.emitters[slot]))
        g_state.emitters[slot] = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, g_state.emitters[slot], Single(args[2]), Single(args[3]),
                              Single(args[4]), Single(args[5]), Rounded(args[1]), PS_DISTR_LINEAR);
}

void F_ActionPartEmitDestroy(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    int32_t slot, system;
    if (EmitterAction(result, count, args, 1, &slot, &system) && g_state.emitters[slot] >= 0)
        ParticleEmitter_Destroy(system, g_state.emitters[slot]);
}

void F_ActionPartEmitBurst(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    EmitterUse(result, count, args, ParticleEmitter_Burst);
}

void F_ActionPartEmitStream(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    EmitterUse(result, count, args, ParticleEmitter_SetStream);
}

void F_ActionEffect(ScriptValue* result, CInstance* self, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 6)) return;
    Effect_Create(args[5].real < 0.5, Rounded(args[0]), Action_RelativeX(self, args[1]),
                  Action_RelativeY(self, args[2]), Rounded(args[3]), Rounded(args[4]));
}
