// Particle_System: the system table, the element lists, the update phases and the drawing.
#include "Files/Graphics/Particle_System.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Particle_Effect.h"
#include "Files/Graphics/Graphics_RenderState.h"

#include <cmath>
#include <memory>

namespace {
// Each system id is an index into this table. A destroyed system keeps its slot with exists false,
// and the next ParticleSystem_Create reuses that slot. The table holds unique_ptr, so a
// ParticleSystem pointer from ParticleSystem_Get stays valid when the table grows; it becomes
// invalid only when the table is cleared.
std::vector<std::unique_ptr<ParticleSystem>> g_systems;

// Directions and angles are kept in degrees and turned to radians only at the moment they reach
// cos and sin.
constexpr float kDegToRad = 3.1415927f / 180;

// An element of a list, when the system exists and the element is in use.
template <typename T>
T* Element(std::vector<T> ParticleSystem::*list, int32_t system, int32_t index) {
    // Looking the system up through ParticleSystem_Get means a destroyed system's elements are
    // never reached, even though its slot still exists.
    ParticleSystem* s = ParticleSystem_Get(system);
    // A negative index is rejected before the size_t cast, which would otherwise turn -1 into a
    // huge index that merely happened to fail the size test.
    if (!s || index < 0 || size_t(index) >= (s->*list).size()) return nullptr;
    T& e = (s->*list)[size_t(index)];
    // A destroyed element keeps its slot with inUse false, so ids for it read as missing. The
    // pointer returned lives only until this list next grows, because a push_back in CreateElement
    // can move the whole vector.
    return e.inUse ? &e : nullptr;
}

// The id handed out is the first free slot, so ids of destroyed elements come back. With emitters
// 0, 1 and 2 and emitter 1 destroyed, the next create returns 1. Returns -1 when the system does
// not exist.
template <typename T>
int32_t CreateElement(std::vector<T> ParticleSystem::*list, int32_t system, const T& defaults) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return -1;
    std::vector<T>& v = s->*list;
    size_t i = 0;
    while (i < v.size() && v[i].inUse) ++i;
    // The vector grows only when every slot is in use; a reused slot keeps its place, so the ids
    // of the other elements never shift.
    if (i == v.size()) v.push_back(defaults);
    // Needed for a reused slot, which still holds the old element's settings; for a fresh slot it
    // just repeats the copy push_back made.
    v[i] = defaults;
    // Set after the copy because the defaults themselves are not marked in use.
    v[i].inUse = true;
    return int32_t(i);
}

template <typename T>
void DestroyElement(std::vector<T> ParticleSystem::*list, int32_t system, int32_t index) {
    // Only marks the slot free. The vector is not shrunk, so the remaining elements keep their
    // indices and a later create can reuse this one.
    if (T* e = Element(list, system, index)) e->inUse = false;
}

template <typename T>
void DestroyAllElements(std::vector<T> ParticleSystem::*list, int32_t system) {
    // Swapping with an empty vector frees the list's storage. Every index of this kind becomes
    // invalid, and the next create starts again at 0.
    if (ParticleSystem* s = ParticleSystem_Get(system)) std::vector<T>().swap(s->*list);
}

template <typename T>
void ClearElement(std::vector<T> ParticleSystem::*list, int32_t system, int32_t index, const T& defaults) {
    // Resets a live element to its defaults but keeps it in use under the same id; a missing
    // element is left alone.
    if (T* e = Element(list, system, index)) *e = defaults, e->inUse = true;
}

// The starting values for new and cleared elements; those written as {} take each struct's default
// member values.
const ParticleEmitter kEmitter{};
const ParticleAttractor kAttractor{false, 0, 0, 0, 0, 0, true};
const ParticleDestroyer kDestroyer{};
const ParticleDeflector kDeflector{};
const ParticleChanger kChanger{false, 0, 0, 0, 0, 0, -1, -1, 0};

// One in |n| when n is negative: a draw of [0, 1) times |n| truncated is 0.
bool ChanceOne(int32_t n) { return int64_t(Random_NextReal(1.0) * -double(n)) == 0; }

// A stable, single-pass compaction that keeps the survivors in their original order.
// ParticleSystem_Draw depends on that order, since index 0 is always the oldest particle. Alive
// flags [1, 0, 1, 1] become the first, third and fourth particles at indices 0 to 2, and the
// vector is resized to 3.
void RemoveDead(std::vector<Particle>& v) {
    size_t out = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].alive) {
            if (out != i) v[out] = v[i];
            ++out;
        }
    v.resize(out);
}

// The maker of each particle made during the current ageing pass, by its place after the
// particles the pass began with (kept between passes so that a pass allocates only when it
// makes more particles than any before).
std::vector<size_t> g_makers;

// Whether particle i, made during this pass, has a type that one of its makers in this pass
// has: the chain of step and death particles has come round to a type again.
bool ClosesAChain(const std::vector<Particle>& v, size_t i, size_t before) {
    // The walk starts at the particle that made i and climbs from maker to maker, comparing each
    // type with i's own. It stops at the first maker whose index is below before, which is a
    // particle the pass began with; that particle's type is compared too. Suppose before is 5,
    // original particle 0 of type A makes particle 5 of type B, and 5 makes particle 6 of type A.
    // For i = 6 the walk sees 5 (B), then 0 (A), and returns true.
    const int32_t type = v[i].type;
    for (size_t k = g_makers[i - before];; k = g_makers[k - before]) {
        if (v[k].type == type) return true;
        if (k < before) return false;
    }
}

// Particles made during an ageing pass are aged in it and make their own step and death
// particles in it too, down a chain of types, until a chain comes round to a type it has
// already passed through (a type that steps or dies into itself, or A into B into A): that
// particle is aged but makes nothing until the next pass, where it starts a chain of its own.
// So a chain passes through each type once at most in one pass, and every pass ends.
void AgeParticles(int32_t id, ParticleSystem& s) {
    // The loop bound below re-reads size() on every step, so particles born during this pass are
    // visited in the same pass; before separates them from the particles the pass began with.
    const size_t before = s.particles.size();
    g_makers.clear();
    for (size_t i = 0; i < s.particles.size(); ++i) {
        // This reference is not used after the creation calls below, because making particles can
        // reallocate the vector. x, y, n and type are all read into locals before those calls.
        Particle& p = s.particles[i];
        ++p.age;
        const ParticleType* t = ParticleType_Get(p.type);
        // A particle dies on the pass where its age reaches its life, so one with life 1 dies on
        // its first pass. It still makes its death particles below, and RemoveDead drops it at the
        // end of the pass.
        if (p.age >= p.life) p.alive = false;
        // With no type, there are no step or death rules, so the particle only ages.
        if (!t || (i >= before && ClosesAChain(s.particles, i, before))) continue;
        float x = p.x, y = p.y;
        // A living particle uses the step rule and a particle that has just died uses the death
        // rule; each pass applies only one of the two to any particle.
        int32_t n = p.alive ? t->stepNumber : t->deathNumber;
        int32_t type = p.alive ? t->stepType : t->deathType;
        // A positive number makes that many particles every pass; zero makes none.
        // ParticleSystem_CreateParticles logs to the console and makes nothing when the step or
        // death type does not exist.
        if (n > 0) ParticleSystem_CreateParticles(id, x, y, type, n);
        else if (n < 0 && ChanceOne(n)) ParticleSystem_CreateParticles(id, x, y, type, 1);
        // resize fills only the new entries, so each particle just made by i records i as its
        // maker while earlier entries keep theirs. With before 10 and i = 3 making two particles,
        // size becomes 12 and g_makers holds {3, 3}.
        g_makers.resize(s.particles.size() - before, i);
    }
    // Dead particles are removed only after the whole pass, so indices stay stable while the
    // makers are being recorded.
    RemoveDead(s.particles);
}

void MoveParticles(ParticleSystem& s) {
    // True whenever the list has any slots, even freed ones, which sends every typed particle
    // through the vector path below.
    const bool attractors = !s.attractors.empty();
    // Neighbours mostly share a type: it is looked up again only when it changes.
    int32_t lastType = -1;
    const ParticleType* t = nullptr;
    for (Particle& p : s.particles) {
        // A particle with no type has t null and is skipped, so it neither moves nor gets the
        // previous-position update used by deflectors.
        if (p.type != lastType) t = ParticleType_Get(lastType = p.type);
        if (!t) continue;
        // Saved before any movement so that Deflect can reflect this step's displacement.
        p.xPrevious = p.x;
        p.yPrevious = p.y;
        p.speed += t->speedIncrement;
        // A negative speedIncrement slows a particle to a stop but never reverses it.
        if (p.speed < 0) p.speed = 0;
        p.direction += t->directionIncrement;
        p.angle += t->orientationIncrement;
        float sx = 0, sy = 0;
        if (t->gravityAmount != 0 || attractors) {
            // Screen y grows downwards, so the vertical part is negated: direction 90 points up
            // and direction 0 points right.
            float vx = p.speed * std::cos(p.direction * kDegToRad), vy = -p.speed * std::sin(p.direction * kDegToRad);
            if (float g = t->gravityAmount; g != 0) {
                vx += g * std::cos(t->gravityDirection * kDegToRad);
                vy += -g * std::sin(t->gravityDirection * kDegToRad);
            }
            for (const ParticleAttractor& a : s.attractors) {
                if (!a.inUse) continue;
                float dx = a.x - p.x, dy = a.y - p.y, w = std::sqrt(dx * dx + dy * dy);
                // Skips attractors out of reach, a particle sitting exactly on the attractor
                // (whose direction is undefined) and the zero cases that would divide by zero
                // below.
                if (w > a.distance || w == 0 || a.force == 0 || a.distance == 0) continue;
                float fx = a.force * dx / w, fy = a.force * dy / w;
                // k falls from 1 at the attractor to 0 at the edge of its reach. With distance 100
                // and w 25, k is 0.75: linear scales the force by 0.75 and quadratic by 0.5625.
                // Any other kind keeps the full force.
                float k = (a.distance - w) / a.distance;
                if (a.kind == PS_FORCE_LINEAR) fx *= k, fy *= k;
                else if (a.kind == PS_FORCE_QUADRATIC) fx *= k * k, fy *= k * k;
                // An additive pull joins the velocity and so lasts in the particle's speed and
                // direction; otherwise it only shifts this step's position through sx and sy.
                if (a.additive) vx += fx, vy += fy;
                else sx += fx, sy += fy;
            }
            // Runs even when no attractor was in range. That rewrites direction into [0, 360) and
            // recomputes speed from the vector.
            Particle_SetMotionFromVector(p, vx, vy);
        }
        float a = p.direction, speed = p.speed;
        // The wiggles change only this step's displacement; the stored speed and direction keep
        // their plain values.
        if (t->directionWiggle != 0) a += t->directionWiggle * Particle_DirectionWave(p);
        if (t->speedWiggle != 0) speed += t->speedWiggle * Particle_SpeedWave(p);
        a *= kDegToRad;
        p.x += std::cos(a) * speed + sx;
        p.y += -std::sin(a) * speed + sy;
    }
}

// All four edges count as inside.
bool InRect(const Particle& p, float xmin, float xmax, float ymin, float ymax) {
    return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax;
}

// Inside the region's rectangle and its ellipse or diamond; other shapes are the rectangle.
bool InShape(const Particle& p, float xmin, float xmax, float ymin, float ymax, int32_t shape) {
    if (!InRect(p, xmin, xmax, ymin, ymax)) return false;
    float u = (p.x - (xmin + xmax) / 2) * 2 / (xmax - xmin), v = (p.y - (ymin + ymax) / 2) * 2 / (ymax - ymin);
    if (shape == PS_SHAPE_ELLIPSE) return u * u + v * v <= 1;
    if (shape == PS_SHAPE_DIAMOND) return std::fabs(u) + std::fabs(v) <= 1;
    return true;
}

// Deflectors test only the rectangle. A deflector whose xmin is not below xmax, or whose ymin is
// not below ymax, is skipped.
void Deflect(ParticleSystem& s) {
    for (const ParticleDeflector& d : s.deflectors) {
        if (!d.inUse || !(d.xmin < d.xmax) || !(d.ymin < d.ymax)) continue;
        for (Particle& p : s.particles) {
            if (!InRect(p, d.xmin, d.xmax, d.ymin, d.ymax)) continue;
            if (d.kind == PS_DEFLECT_HORIZONTAL) {
                // Mirrors the direction about the vertical axis, so 30 becomes 150 and 200 becomes
                // -20, then 340. The position is stepped back by this step's x movement: a
                // particle that went from x 10 to 14 is put at 6.
                p.direction = 180 - p.direction;
                if (p.direction < 0) p.direction += 360;
                p.x = p.xPrevious - (p.x - p.xPrevious);
            } else {
                // Mirrors about the horizontal axis, so 30 becomes 330; y is reflected the same
                // way as x above.
                p.direction = 360 - p.direction;
                p.y = p.yPrevious - (p.y - p.yPrevious);
            }
            // Friction comes off on every update the particle spends inside, and the speed is
            // floored at 0.
            p.speed -= d.friction;
            if (p.speed < 0) p.speed = 0;
        }
    }
}

// Changers run in list order, so a particle that one changer turns from A into B can be turned
// from B into C by a later changer in the same update.
void Change(ParticleSystem& s) {
    for (const ParticleChanger& c : s.changers) {
        if (!c.inUse || !(c.xmin < c.xmax) || !(c.ymin < c.ymax)) continue;
        for (Particle& p : s.particles) {
            if (p.type != c.type1 || !InShape(p, c.xmin, c.xmax, c.ymin, c.ymax, c.shape)) continue;
            Particle fresh{};
            // fresh is a new particle of type2 at the current position. The kind chooses how much
            // of it replaces the old one, but the type always changes.
            Particle_Init(p.x, p.y, c.type2, fresh);
            p.type = fresh.type;
            if (c.kind == PS_CHANGE_ALL) {
                // Replaces everything, including age and life, so the particle starts a new life.
                p = fresh;
            } else if (c.kind == PS_CHANGE_SHAPE) {
                p.colour = fresh.colour, p.alpha = fresh.alpha, p.size = fresh.size;
                p.startImage = fresh.startImage, p.angle = fresh.angle;
            } else {
                // Any kind other than all and shape copies only the motion.
                p.speed = fresh.speed, p.direction = fresh.direction;
            }
        }
    }
}

// A destroyer with an empty or inverted region, or with a shape outside rectangle to diamond, does
// nothing. The survivors are compacted once, after all destroyers have run.
void Destroy(ParticleSystem& s) {
    for (const ParticleDestroyer& d : s.destroyers) {
        if (!d.inUse || !(d.xmin < d.xmax) || !(d.ymin < d.ymax)) continue;
        if (d.shape < PS_SHAPE_RECTANGLE || d.shape > PS_SHAPE_DIAMOND) continue;
        for (Particle& p : s.particles)
            if (InShape(p, d.xmin, d.xmax, d.ymin, d.ymax, d.shape)) p.alive = false;
    }
    RemoveDead(s.particles);
}
} // namespace

// Returns the lowest free id, so after destroying system 0 the next create returns 0 again.
int32_t ParticleSystem_Create() {
    size_t slot = 0;
    while (slot < g_systems.size() && g_systems[slot]->exists) ++slot;
    if (slot == g_systems.size()) g_systems.push_back(std::make_unique<ParticleSystem>());
    // Set before the clear, because ParticleSystem_Clear reaches the system through
    // ParticleSystem_Get, which ignores systems that do not exist.
    g_systems[slot]->exists = true;
    ParticleSystem_Clear(int32_t(slot));
    return int32_t(slot);
}

// The clear frees the particles and all elements before the slot is marked free; the object itself
// stays in the table for reuse.
void ParticleSystem_Destroy(int32_t id) {
    if (!ParticleSystem_Get(id)) return;
    ParticleSystem_Clear(id);
    g_systems[size_t(id)]->exists = false;
}

bool ParticleSystem_Exists(int32_t id) { return ParticleSystem_Get(id) != nullptr; }

// The single gate for every system id: negative, past the table or destroyed all give null.
ParticleSystem* ParticleSystem_Get(int32_t id) {
    if (id < 0 || size_t(id) >= g_systems.size() || !g_systems[size_t(id)]->exists) return nullptr;
    return g_systems[size_t(id)].get();
}

// Resets every field, including particles, elements, depth, position and the draw and update
// flags. exists is reset along with them, so it is set again after the assignment.
void ParticleSystem_Clear(int32_t id) {
    ParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    *s = ParticleSystem{};
    s->exists = true;
}

// Each of these setters quietly does nothing for an id that has no system.
void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew) {
    if (ParticleSystem* s = ParticleSystem_Get(id)) s->drawOldToNew = oldToNew;
}
void ParticleSystem_SetDepth(int32_t id, float depth) {
    if (ParticleSystem* s = ParticleSystem_Get(id)) s->depth = depth;
}
void ParticleSystem_SetPosition(int32_t id, float x, float y) {
    if (ParticleSystem* s = ParticleSystem_Get(id)) s->x = x, s->y = y;
}
void ParticleSystem_SetAutoUpdate(int32_t id, bool on) {
    if (ParticleSystem* s = ParticleSystem_Get(id)) s->autoUpdate = on;
}
void ParticleSystem_SetAutoDraw(int32_t id, bool on) {
    if (ParticleSystem* s = ParticleSystem_Get(id)) s->autoDraw = on;
}

namespace {
// The checks and the making shared by both forms; the index of the first new particle, or -1.
int64_t MakeParticles(int32_t id, float x, float y, int32_t type, int32_t count) {
    // Both failures log to the console and return -1, so the colour form knows to skip its
    // colouring step.
    ParticleSystem* s = ParticleSystem_Get(id);
    if (!s) {
        TraceConsole->Output("part_particles_create :: particle system does not exist!");
        return -1;
    }
    if (!ParticleType_Exists(type)) {
        TraceConsole->Output("part_particles_create :: particle type does not exist!");
        return -1;
    }
    std::vector<Particle>& v = s->particles;
    size_t first = v.size();
    for (int32_t i = 0; i < count; ++i) {
        // Capacity grows in fixed steps of 100, and each growth can move every particle, which is
        // why callers must not hold references across this call.
        if (v.size() == v.capacity()) v.reserve(v.capacity() + 100);
        v.push_back(Particle{});
        Particle_Init(x, y, type, v.back());
    }
    // A count of zero or less makes nothing and still returns the current size rather than -1.
    return int64_t(first);
}
} // namespace

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t count) {
    // The index of the first new particle is not needed here.
    MakeParticles(id, x, y, type, count);
}

void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, int32_t colour, int32_t count) {
    // Only the particles made by this call are coloured, because they all lie from first to the
    // end of the list.
    int64_t first = MakeParticles(id, x, y, type, count);
    if (first < 0) return;
    // The id is known to be valid here, because MakeParticles returned a non-negative index only
    // after finding the system.
    std::vector<Particle>& v = g_systems[size_t(id)]->particles;
    for (size_t i = size_t(first); i < v.size(); ++i) v[i].colour = uint32_t(colour);
}

void ParticleSystem_ClearParticles(int32_t id) {
    // Swapping with an empty vector frees the storage too, not just the contents.
    if (ParticleSystem* s = ParticleSystem_Get(id)) std::vector<Particle>().swap(s->particles);
}

// Returns 0 both for a missing system and for an empty one.
int32_t ParticleSystem_CountParticles(int32_t id) {
    ParticleSystem* s = ParticleSystem_Get(id);
    return s ? int32_t(s->particles.size()) : 0;
}

// Turns a screen vector, with y growing downwards, into a direction in degrees counter-clockwise
// from the right and a speed. vx 1, vy -1 (up and right) gives c = -45 and direction 45. vx 1, vy
// 1 gives c = 45 and direction 315. With vx 0, downwards is 270 and upwards is 90; the zero vector
// keeps the old direction and gets speed 0.
void Particle_SetMotionFromVector(Particle& p, float vx, float vy) {
    if (vx != 0) {
        float c = std::atan2(vy, vx) * 180 / 3.1415927f;
        p.direction = c <= 0 ? -c : 360 - c;
    } else if (vy > 0) {
        p.direction = 270;
    } else if (vy < 0) {
        p.direction = 90;
    }
    // Wraps the direction into [0, 360): -20 becomes 340 and 360 becomes 0.
    p.direction -= 360 * std::floor(p.direction / 360);
    p.speed = std::sqrt(vx * vx + vy * vy);
}

// The order matters. Ageing, with its step and death births, comes first. Movement follows, then
// deflectors, which need this step's previous position. Changers and destroyers come next, and the
// looks are stepped last. Emitter streams run after everything else, so streamed particles are
// first moved on the next update.
void ParticleSystem_Update(int32_t id) {
    ParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    AgeParticles(id, *s);
    MoveParticles(*s);
    if (!s->deflectors.empty()) Deflect(*s);
    if (!s->changers.empty()) Change(*s);
    if (!s->destroyers.empty()) Destroy(*s);
    int32_t lastType = -1;
    const ParticleType* t = nullptr;
    for (Particle& p : s->particles) {
        // Particle_StepLooks receives null for a particle whose type is gone.
        if (p.type != lastType) t = ParticleType_Get(lastType = p.type);
        Particle_StepLooks(p, t);
    }
    // Bursts may add emitters' particles; the list itself is not changed by them.
    for (size_t i = 0; i < s->emitters.size(); ++i) {
        const ParticleEmitter e = s->emitters[i];
        // A negative streamNumber is passed through, so Burst emits one particle with a chance of
        // one in its magnitude.
        if (e.inUse && e.streamNumber != 0) ParticleEmitter_Burst(id, int32_t(i), e.streamType, e.streamNumber);
    }
}

void ParticleSystem_Draw(int32_t id) {
    ParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    // Saved so it can be restored afterwards, whatever Particle_Draw changes on the way.
    bool interpolation = Graphics_GetInterpolation();
    bool additive = false;
    const size_t n = s->particles.size();
    for (size_t k = 0; k < n; ++k) {
        // Particles are appended, so drawing old to new starts at index 0 and ends with the newest
        // particle on top; the other order reverses that.
        const Particle& p = s->particles[s->drawOldToNew ? k : n - 1 - k];
        // The first particle with a life of 0 or less ends the drawing of all that follow it in
        // this order.
        if (p.life <= 0) break;
        const ParticleType* t = ParticleType_Get(p.type);
        bool wantAdditive = t && t->additive;
        // The blend mode is switched only when it differs from the previous particle's, so a run
        // of particles with the same blend costs one switch.
        if (wantAdditive != additive) {
            Graphics_SetBlendMode(wantAdditive ? 1 : 0);
            additive = wantAdditive;
        }
        // A false return from Particle_Draw stops the drawing of the remaining particles.
        if (!Particle_Draw(p, s->x, s->y)) break;
    }
    // Always leaves normal blending on, even if the loop ended on an additive particle.
    Graphics_SetBlendMode(0);
    Graphics_SetInterpolation(interpolation);
}

// ---- Elements ---------------------------------------------------------------------------------

int32_t ParticleEmitter_Create(int32_t system) { return CreateElement(&ParticleSystem::emitters, system, kEmitter); }
// Like the other Destroy calls below, this frees the slot for reuse by the next create; the other
// indices are unchanged.
void ParticleEmitter_Destroy(int32_t system, int32_t index) { DestroyElement(&ParticleSystem::emitters, system, index); }
void ParticleEmitter_DestroyAll(int32_t system) { DestroyAllElements(&ParticleSystem::emitters, system); }
bool ParticleEmitter_Exists(int32_t system, int32_t index) {
    return Element(&ParticleSystem::emitters, system, index) != nullptr;
}
void ParticleEmitter_Clear(int32_t system, int32_t index) {
    ClearElement(&ParticleSystem::emitters, system, index, kEmitter);
}
// The bounds are stored as given, without ordering them; Burst maps u and w linearly, so reversed
// bounds still place particles between the same two values.
void ParticleEmitter_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution) {
    if (ParticleEmitter* e = Element(&ParticleSystem::emitters, system, index))
        e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax, e->shape = shape, e->distribution = distribution;
}
// A number of 0 stops the stream, because ParticleSystem_Update skips emitters with a zero
// streamNumber.
void ParticleEmitter_SetStream(int32_t system, int32_t index, int32_t type, int32_t number) {
    if (ParticleEmitter* e = Element(&ParticleSystem::emitters, system, index)) e->streamType = type, e->streamNumber = number;
}

void ParticleEmitter_Burst(int32_t system, int32_t index, int32_t type, int32_t number) {
    ParticleEmitter* found = Element(&ParticleSystem::emitters, system, index);
    if (!found) return;
    const ParticleEmitter e = *found; // making particles does not move the list, but reads stay simple
    int64_t n = number;
    if (n < 0) {
        // n is 64-bit, so negating INT32_MIN cannot overflow, and the clamp keeps the argument
        // within int32_t. Random_NextInt must return 0 for the burst to go ahead, and then it
        // emits exactly one particle.
        if (Random_NextInt(int32_t(std::min<int64_t>(-n, INT32_MAX))) != 0) return;
        n = 1;
    }
    std::vector<Particle>& v = g_systems[size_t(system)]->particles;
    // Reserves room for the whole burst at once rather than in steps of 100. It is skipped when
    // the type is missing, because then no particle will be made.
    if (ParticleType_Exists(type) && v.size() + size_t(n) >= v.capacity()) v.reserve(v.size() + size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        float u, w;
        // A rejection loop: points drawn in the unit square that fall outside the ellipse or
        // diamond are thrown away and drawn again, so those shapes keep the chosen distribution
        // inside their outline.
        for (;;) {
            u = Particle_RandomInRange(0, 1, e.distribution);
            w = Particle_RandomInRange(0, 1, e.distribution);
            // For areas, one of the two coordinates, chosen by a coin toss, is replaced by a
            // uniform draw, so the inverse-Gaussian bias acts along just one axis.
            if (e.distribution == PS_DISTR_INVGAUSSIAN && e.shape != PS_SHAPE_LINE) {
                if (Random_NextReal(1.0) < 0.5) u = float(Random_NextReal(1.0));
                else w = float(Random_NextReal(1.0));
            }
            // Tests the circle of radius 0.5 centred in the unit square, which the mapping below
            // stretches to the ellipse inscribed in the region.
            if (e.shape == PS_SHAPE_ELLIPSE && (u - 0.5f) * (u - 0.5f) + (w - 0.5f) * (w - 0.5f) > 0.25f) continue;
            if (e.shape == PS_SHAPE_DIAMOND && std::fabs(u - 0.5f) + std::fabs(w - 0.5f) > 0.5f) continue;
            break;
        }
        float x = e.xmin + (e.xmax - e.xmin) * u;
        // A line uses u on both axes, putting points on the diagonal from (xmin, ymin) to (xmax,
        // ymax). With x from 0 to 100, y from 0 to 40 and u 0.25, the point is (25, 10).
        float y = e.ymin + (e.ymax - e.ymin) * (e.shape == PS_SHAPE_LINE ? u : w);
        // Each particle is made separately, so a missing type logs a console message once per
        // particle in the burst.
        ParticleSystem_CreateParticles(system, x, y, type, 1);
    }
}

int32_t ParticleAttractor_Create(int32_t system) {
    return CreateElement(&ParticleSystem::attractors, system, kAttractor);
}
void ParticleAttractor_Destroy(int32_t system, int32_t index) {
    DestroyElement(&ParticleSystem::attractors, system, index);
}
void ParticleAttractor_DestroyAll(int32_t system) { DestroyAllElements(&ParticleSystem::attractors, system); }
bool ParticleAttractor_Exists(int32_t system, int32_t index) {
    return Element(&ParticleSystem::attractors, system, index) != nullptr;
}
void ParticleAttractor_Clear(int32_t system, int32_t index) {
    ClearElement(&ParticleSystem::attractors, system, index, kAttractor);
}
void ParticleAttractor_SetPosition(int32_t system, int32_t index, float x, float y) {
    if (ParticleAttractor* a = Element(&ParticleSystem::attractors, system, index)) a->x = x, a->y = y;
}
// A kind other than linear or quadratic applies the full force everywhere within the distance.
void ParticleAttractor_SetForce(int32_t system, int32_t index, float force, float distance, int32_t kind,
                                bool additive) {
    if (ParticleAttractor* a = Element(&ParticleSystem::attractors, system, index))
        a->force = force, a->distance = distance, a->kind = kind, a->additive = additive;
}

int32_t ParticleDestroyer_Create(int32_t system) {
    return CreateElement(&ParticleSystem::destroyers, system, kDestroyer);
}
void ParticleDestroyer_Destroy(int32_t system, int32_t index) {
    DestroyElement(&ParticleSystem::destroyers, system, index);
}
void ParticleDestroyer_DestroyAll(int32_t system) { DestroyAllElements(&ParticleSystem::destroyers, system); }
bool ParticleDestroyer_Exists(int32_t system, int32_t index) {
    return Element(&ParticleSystem::destroyers, system, index) != nullptr;
}
void ParticleDestroyer_Clear(int32_t system, int32_t index) {
    ClearElement(&ParticleSystem::destroyers, system, index, kDestroyer);
}
// A shape outside rectangle to diamond is stored but leaves the destroyer doing nothing in
// Destroy.
void ParticleDestroyer_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                                 int32_t shape) {
    if (ParticleDestroyer* d = Element(&ParticleSystem::destroyers, system, index))
        d->xmin = xmin, d->xmax = xmax, d->ymin = ymin, d->ymax = ymax, d->shape = shape;
}

int32_t ParticleDeflector_Create(int32_t system) {
    return CreateElement(&ParticleSystem::deflectors, system, kDeflector);
}
void ParticleDeflector_Destroy(int32_t system, int32_t index) {
    DestroyElement(&ParticleSystem::deflectors, system, index);
}
void ParticleDeflector_DestroyAll(int32_t system) { DestroyAllElements(&ParticleSystem::deflectors, system); }
bool ParticleDeflector_Exists(int32_t system, int32_t index) {
    return Element(&ParticleSystem::deflectors, system, index) != nullptr;
}
void ParticleDeflector_Clear(int32_t system, int32_t index) {
    ClearElement(&ParticleSystem::deflectors, system, index, kDeflector);
}
// The deflector acts only while xmin is below xmax and ymin below ymax.
void ParticleDeflector_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax) {
    if (ParticleDeflector* d = Element(&ParticleSystem::deflectors, system, index))
        d->xmin = xmin, d->xmax = xmax, d->ymin = ymin, d->ymax = ymax;
}
// Any kind other than horizontal deflects vertically.
void ParticleDeflector_SetKind(int32_t system, int32_t index, int32_t kind) {
    if (ParticleDeflector* d = Element(&ParticleSystem::deflectors, system, index)) d->kind = kind;
}
void ParticleDeflector_SetFriction(int32_t system, int32_t index, float friction) {
    if (ParticleDeflector* d = Element(&ParticleSystem::deflectors, system, index)) d->friction = friction;
}

int32_t ParticleChanger_Create(int32_t system) { return CreateElement(&ParticleSystem::changers, system, kChanger); }
void ParticleChanger_Destroy(int32_t system, int32_t index) { DestroyElement(&ParticleSystem::changers, system, index); }
void ParticleChanger_DestroyAll(int32_t system) { DestroyAllElements(&ParticleSystem::changers, system); }
bool ParticleChanger_Exists(int32_t system, int32_t index) {
    return Element(&ParticleSystem::changers, system, index) != nullptr;
}
void ParticleChanger_Clear(int32_t system, int32_t index) {
    ClearElement(&ParticleSystem::changers, system, index, kChanger);
}
void ParticleChanger_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape) {
    if (ParticleChanger* c = Element(&ParticleSystem::changers, system, index))
        c->xmin = xmin, c->xmax = xmax, c->ymin = ymin, c->ymax = ymax, c->shape = shape;
}
// Only particles of type1 are changed, and they become type2. No check is made that either type
// exists.
void ParticleChanger_SetTypes(int32_t system, int32_t index, int32_t type1, int32_t type2) {
    if (ParticleChanger* c = Element(&ParticleSystem::changers, system, index)) c->type1 = type1, c->type2 = type2;
}
// Any kind other than all or shape copies only speed and direction.
void ParticleChanger_SetKind(int32_t system, int32_t index, int32_t kind) {
    if (ParticleChanger* c = Element(&ParticleSystem::changers, system, index)) c->kind = kind;
}

// ---- Module -----------------------------------------------------------------------------------

void Particles_Init() {
    // Types are freed and the system table is emptied before the effects forget their ids, so no
    // effect keeps a system or type that has gone.
    ParticleType_FreeAll();
    g_systems.clear();
    Effect_Forget();
}

void Particles_FreeAll() {
    g_systems.clear();
    // Effect_Forget runs once the system table has been emptied, so the effects drop their system
    // and type ids, and later effects start again from fresh systems.
    Effect_Forget();
    ParticleType_FreeAll();
    // Unlike Particles_Init, this also frees the shape textures.
    Particles_FreeShapeTextures();
}

// Systems with automatic update off are stepped only through part_system_update.
void Particles_UpdateAll() {
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (g_systems[i]->exists && g_systems[i]->autoUpdate) ParticleSystem_Update(int32_t(i));
}

// The greatest depth among the systems that draw themselves, or -1e9 when there are none.
double Particles_TopDepth() { return Particles_NextDepth(INFINITY); }

// Returns the greatest depth strictly below the given one among automatically drawn systems, or
// -1e9 when none is left. This lets a caller walk down the depths. With systems at 10, 0 and -5,
// the top depth is 10, then NextDepth(10) gives 0, NextDepth(0) gives -5 and NextDepth(-5) gives
// -1e9.
double Particles_NextDepth(double depth) {
    double best = -1e9;
    bool found = false;
    for (const auto& s : g_systems)
        if (s->exists && s->autoDraw && double(s->depth) < depth && (!found || double(s->depth) > best))
            best = double(s->depth), found = true;
    return found ? best : -1e9;
}

// Draws every existing, automatically drawn system whose depth lies within 0.01 of the one asked
// for, in id order.
void Particles_DrawAtDepth(double depth) {
    for (size_t i = 0; i < g_systems.size(); ++i) {
        const ParticleSystem& s = *g_systems[i];
        if (s.exists && s.autoDraw && std::fabs(double(s.depth) - depth) < 0.01) ParticleSystem_Draw(int32_t(i));
    }
}
