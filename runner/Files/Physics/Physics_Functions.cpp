// Physics_Functions: the physics built-ins, acting on the current room's world. Positions,
// offsets and lengths given in pixels are turned into metres by the world's scale; angles
// in degrees into radians. A value the library cannot take (not finite, a shape with no
// area, limits the wrong way round) is reported and changes nothing.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Body.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Physics/Physics_World.h"
#include "Files/Room/Room_Main.h"

#include <cstdio>
#include <initializer_list>

namespace {
// A float pi for converting degrees to radians: 90 degrees becomes about 1.5708.
constexpr float kPi = 3.1415927f;

const char* const kNoRoom = "No room is available to create a physics world for";
const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kNoFixture = "The physics fixture does not exist";
const char* const kNoBody = "The instance does not have an associated physics representation";
// A joint creator's, after its name: either of its two instances may be the one.
const char* const kNoJointBody = "An instance does not have an associated physics representation";
const char* const kNoJoint = "A joint does not exist";
const char* const kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
const char* const kNotValid = "  is not valid.";
const char* const kOverlapNotValid = "physics_test_overlap:   is not valid.";
const char* const kPauseNoWorld = "physics_pause_enable() The current room does not have a physics world representation";
const char* const kBadPolygon =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// Every report in this file is non-fatal; the built-in simply returns after it.
void Report(const char* text) {
    Code_Error_ShowRuntime(text, false);
}
void Report(const char* name, const char* what) {
    Physics_Report(name, what);
}

// Integer arguments, such as ids, targets, selectors and rounded flags, go through
// Code_RoundDouble rather than being truncated.
int32_t Nearest(const ScriptValue& v) {
    return Code_RoundDouble(v.real);
}
float F(const ScriptValue& v) {
    return Code_ArgFloat(v);
}
// A rounded flag: rounded to an integer first, set at 1 and above.
bool RoundedFlag(const ScriptValue& v) {
    return Nearest(v) >= 1;
}
// Compared without rounding: 0.5 gives false and 0.51 gives true.
bool Flag(const ScriptValue& v) {
    return v.real > 0.5;
}

// Null when no room is running or the room has no world yet.
CPhysicsWorld* World() {
    return Run_Room ? Run_Room->m_world : nullptr;
}
float Scale() {
    // Assumes a world exists; each caller in this file checks World(), either directly or through
    // JointBodies, before calling it.
    return World()->m_scale;
}

// Every argument from first on is a finite number; else the report with the built-in's name.
bool Finite(const char* name, const ScriptValue* args, int32_t first, int32_t count) {
    // count is the end index, not a length: (args, 1, 2) checks only args[1].
    for (int32_t i = first; i < count; ++i)
        if (!Physics_Finite(F(args[i]))) {
            Report(name, "the values must be finite numbers");
            return false;
        }
    return true;
}
// Used for values already scaled or converted, so a finite argument that overflows when multiplied
// by the scale is caught as well.
bool Finite(const char* name, std::initializer_list<float> values) {
    for (float v : values)
        if (!Physics_Finite(v)) {
            Report(name, "the values must be finite numbers");
            return false;
        }
    return true;
}

// Built-in signature shorthand.
#define PHYSICS_BUILTIN(fn)                                                                                        \
    void fn(ScriptValue* result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other,               \
            [[maybe_unused]] int32_t count, [[maybe_unused]] ScriptValue* args)

// The fixture of the rounded first argument; null with message (c).
PhysicsFixture* FixtureOf(ScriptValue* result, int32_t count, ScriptValue* args, int32_t need) {
    // The id is rounded; if the arguments are missing, the function stops before the lookup.
    if (!Code_ArgsGiven(result, count, args, need)) return nullptr;
    PhysicsFixture* f = PhysicsFixture_Find(Nearest(args[0]));
    if (!f) Report(kNoFixture);
    return f;
}

// The calling instance's body; null with message (d).
PhysicsBody* BodyOf(CInstance* self) {
    // A body record with no library body counts as no body.
    PhysicsBody* b = Physics_InstanceBody(self);
    if (!b || !b->m_body) {
        Report(kNoBody);
        return nullptr;
    }
    return b;
}

// The instances a target names (-1 the caller, -3 every live instance of the room, an id of
// 100000 or more that instance, else every live instance of that object and its
// descendants). False when an id names no instance.
template <class Each> bool ForTargets(int32_t target, CInstance* self, Each each) {
    // With no caller, -1 stays -1 and goes on to the object lookup.
    if (target == -1) target = self ? self->id : -1;
    if (target >= kFirstInstanceId) {
        CInstance* inst = VM_FindInstance(target);
        // This is the only way to return false: an instance id that names no instance.
        if (!inst) return false;
        each(inst);
        return true;
    }
    if (target == -3) {
        if (!Run_Room) return true;
        // next is read before each callback, so the walk does not rely on the current instance's
        // link after the callback runs. Only live instances are passed.
        for (CInstance* inst = Run_Room->m_active.first; inst;) {
            CInstance* next = inst->next;
            if (inst->IsLive()) each(inst);
            inst = next;
        }
        return true;
    }
    // An unknown object id touches nothing and still returns true, so it goes unreported.
    CObject* object = VM_FindObject(target);
    if (!object) return true;
    for (auto* n = object->m_recursiveInstances.head; n;) {
        auto* next = n->next;
        if (n->data->IsLive()) each(n->data);
        n = next;
    }
    return true;
}

// World settings.

PHYSICS_BUILTIN(F_PhysicsWorldCreate) {
    // A second call keeps the existing world and its bodies, changing only its scale and taking
    // the room's speed again. The scale is metres per pixel: at 0.1, 32 pixels become 3.2 metres.
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (!Run_Room) return Report(kNoRoom);
    const float scale = F(args[0]);
    // NaN fails the finite test, so only finite positive scales get through.
    if (!Physics_Finite(scale) || scale <= 0) return Report("physics_world_create", "the scale must be above 0");
    if (CPhysicsWorld* w = Run_Room->m_world) {
        w->m_scale = scale;
        w->m_updateSpeed = Run_Room->m_speed;
    } else {
        Run_Room->m_world = new CPhysicsWorld(scale, Run_Room->m_speed);
    }
}

PHYSICS_BUILTIN(F_PhysicsWorldGravity) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    if (!Run_Room) return Report(kNoRoom);
    if (!World()) return Report(kNoWorld);
    // Gravity is passed as given; it is not multiplied by the scale.
    if (Finite("physics_world_gravity", args, 0, 2)) World()->SetGravity(F(args[0]), F(args[1]));
}

PHYSICS_BUILTIN(F_PhysicsWorldUpdateSpeed) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (!Run_Room) return Report(kNoRoom);
    if (!World()) return Report(kNoWorld);
    // The value is rounded; no range check is made here.
    World()->m_updateSpeed = Nearest(args[0]);
}

PHYSICS_BUILTIN(F_PhysicsWorldUpdateIterations) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (!Run_Room) return Report(kNoRoom);
    if (!World()) return Report(kNoWorld);
    // Rounded the same way, with no range check here.
    World()->m_iterations = Nearest(args[0]);
}

PHYSICS_BUILTIN(F_PhysicsWorldDrawDebug) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (!World()) return Report(kNoWorld);
    // Truncated, not rounded: 2.9 gives 2, which draws joints only.
    World()->DrawDebug(Code_TruncToInt(args[0].real));
}

PHYSICS_BUILTIN(F_PhysicsPauseEnable) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (!World()) return Report(kPauseNoWorld);
    // A value above 0.5 pauses; anything else resumes.
    World()->m_paused = Flag(args[0]);
}

// Fixtures.

PHYSICS_BUILTIN(F_PhysicsFixtureCreate) {
    // Needs no arguments and no world. The fixture stays in the global registry until it is
    // deleted or the static tables are cleared.
    Code_SetReal(result, PhysicsFixture_Create()->m_id);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetKinematic) {
    // Only sets the flag; nothing in this file clears it again.
    if (PhysicsFixture* f = FixtureOf(result, count, args, 1)) f->m_kinematic = true;
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetAwake) {
    if (PhysicsFixture* f = FixtureOf(result, count, args, 2)) f->m_awake = Flag(args[1]);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetDensity) {
    // Density is not scaled; a bad value is reported and stored as 0.
    if (PhysicsFixture* f = FixtureOf(result, count, args, 2))
        f->Definition().density = Physics_NotNegative("physics_fixture_set_density", F(args[1]));
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetRestitution) {
    if (PhysicsFixture* f = FixtureOf(result, count, args, 2))
        if (Finite("physics_fixture_set_restitution", args, 1, 2)) f->Definition().restitution = F(args[1]);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetFriction) {
    if (PhysicsFixture* f = FixtureOf(result, count, args, 2))
        if (Finite("physics_fixture_set_friction", args, 1, 2)) f->Definition().friction = F(args[1]);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetCollisionGroup) {
    // The rounded group keeps its low 16 bits, read as signed: -5 stays -5, 65535 becomes -1 and
    // 70000 becomes 4464.
    if (PhysicsFixture* f = FixtureOf(result, count, args, 2))
        f->Definition().filter.groupIndex = int16(uint16_t(uint32_t(Nearest(args[1])) & 0xFFFFu));
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetSensor) {
    if (PhysicsFixture* f = FixtureOf(result, count, args, 2)) f->Definition().isSensor = Flag(args[1]);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetLinearDamping) {
    // Damping is kept beside the definition, not in it.
    if (PhysicsFixture* f = FixtureOf(result, count, args, 2))
        f->m_linearDamping = Physics_NotNegative("physics_fixture_set_linear_damping", F(args[1]));
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetAngularDamping) {
    if (PhysicsFixture* f = FixtureOf(result, count, args, 2))
        f->m_angularDamping = Physics_NotNegative("physics_fixture_set_angular_damping", F(args[1]));
}

// The radius in pixels becomes metres through the world's scale at the time of this call, so a
// later scale change does not resize the fixture. A radius of 0 is accepted.
PHYSICS_BUILTIN(F_PhysicsFixtureSetCircleShape) {
    PhysicsFixture* f = FixtureOf(result, count, args, 2);
    if (!f) return;
    if (!World()) return Report(kNoWorld);
    const float r = F(args[1]) * Scale();
    if (!Physics_Finite(r) || r < 0)
        return Report("physics_fixture_set_circle_shape", "the radius must be a finite number of 0 or more");
    f->SetCircleShape(r);
}

// Arguments 1 and 2 are half-extents: at scale 0.1, 16 by 8 gives a box 3.2 by 1.6 metres. A box
// too small for the library, welded below 3 points or left with no area, is refused through
// Physics_PolygonUsable; NaN fails the size test above 0.
PHYSICS_BUILTIN(F_PhysicsFixtureSetBoxShape) {
    PhysicsFixture* f = FixtureOf(result, count, args, 3);
    if (!f) return;
    if (!World()) return Report(kNoWorld);
    const float w = F(args[1]) * Scale(), h = F(args[2]) * Scale();
    const b2Vec2 corners[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    if (!(w > 0 && h > 0) || !Physics_PolygonUsable(corners, 4))
        return Report("physics_fixture_set_box_shape", "the box must have a finite size above 0");
    f->SetBoxShape(w, h);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetPolygonShape) {
    // Needs no world; drops any earlier shape and points.
    if (PhysicsFixture* f = FixtureOf(result, count, args, 1)) f->SetPolygonShape();
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetEdgeShape) {
    PhysicsFixture* f = FixtureOf(result, count, args, 5);
    if (!f) return;
    if (!World()) return Report(kNoWorld);
    const float k = Scale();
    const b2Vec2 a(F(args[1]) * k, F(args[2]) * k), b(F(args[3]) * k, F(args[4]) * k);
    // Both points must be finite and more than the library's linear slop apart; the squared
    // distances are compared.
    if (!a.IsValid() || !b.IsValid() || b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop)
        return Report("physics_fixture_set_edge_shape", "the edge must join two distinct finite points");
    f->SetEdgeShape(a.x, a.y, b.x, b.y);
}

PHYSICS_BUILTIN(F_PhysicsFixtureAddPoint) {
    PhysicsFixture* f = FixtureOf(result, count, args, 3);
    if (!f) return;
    if (!World()) return Report(kNoWorld);
    // Each point takes the scale current at its own call.
    const float x = F(args[1]) * Scale(), y = F(args[2]) * Scale();
    if (!Finite("physics_fixture_add_point", {x, y})) return;
    // A failed convexity check shows CheckConvex's message and then this one, and the failing
    // point stays in the fixture.
    if (!f->AddPoint(x, y)) Report(kBadPolygon);
}

// Binds the fixture to every instance the target names; the last bound id, -1 for none.
int32_t BindFixture(int32_t fixtureId, int32_t target, CInstance* self, float xOffset, float yOffset) {
    PhysicsFixture* f = PhysicsFixture_Find(fixtureId);
    if (!f) {
        Report(kNoFixture);
        return -1;
    }
    CPhysicsWorld* world = World();
    if (!world) {
        Report(kNoBindWorld);
        return -1;
    }
    int32_t bound = -1;
    // False only for an instance id that names no instance.
    if (!ForTargets(target, self, [&](CInstance* inst) { bound = world->CreateFixtureBody(f, inst, xOffset, yOffset); })) {
        Report(kNotValid);
        return -1;
    }
    return bound;
}

PHYSICS_BUILTIN(F_PhysicsFixtureBind) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // The plain bind places the fixture with no offset.
    Code_SetReal(result, BindFixture(Nearest(args[0]), Nearest(args[1]), self, 0, 0));
}

PHYSICS_BUILTIN(F_PhysicsFixtureBindExt) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    // The offsets are checked for finiteness and passed on unscaled; a bad offset returns -1.
    if (!Finite("physics_fixture_bind_ext", args, 2, 4)) return Code_SetReal(result, -1), void();
    Code_SetReal(result, BindFixture(Nearest(args[0]), Nearest(args[1]), self, F(args[2]), F(args[3])));
}

PHYSICS_BUILTIN(F_PhysicsFixtureDelete) {
    // The result is not set; bodies already bound keep their copies.
    if (Code_ArgsGiven(result, count, args, 1)) PhysicsFixture_Delete(Nearest(args[0]));
}

// Forces and material of the caller's body.

template <void (PhysicsBody::*Apply)(float, float, float, float)>
void ApplyAt(const char* name, ScriptValue* result, CInstance* self, int32_t count, ScriptValue* args) {
    // The application point (arguments 0 and 1) is scaled to metres, while the force or impulse
    // (arguments 2 and 3) is passed as given. Reports come in this order: arguments, body, world,
    // then finiteness.
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    PhysicsBody* b = BodyOf(self);
    if (!b) return;
    if (!World()) return Report(kNoWorld);
    const float k = Scale();
    if (!Finite(name, args, 0, 4)) return;
    (b->*Apply)(F(args[0]) * k, F(args[1]) * k, F(args[2]), F(args[3]));
}

PHYSICS_BUILTIN(F_PhysicsApplyForce) {
    ApplyAt<&PhysicsBody::ApplyForce>("physics_apply_force", result, self, count, args);
}
PHYSICS_BUILTIN(F_PhysicsApplyImpulse) {
    ApplyAt<&PhysicsBody::ApplyImpulse>("physics_apply_impulse", result, self, count, args);
}
PHYSICS_BUILTIN(F_PhysicsApplyLocalForce) {
    ApplyAt<&PhysicsBody::ApplyLocalForce>("physics_apply_local_force", result, self, count, args);
}
PHYSICS_BUILTIN(F_PhysicsApplyLocalImpulse) {
    ApplyAt<&PhysicsBody::ApplyLocalImpulse>("physics_apply_local_impulse", result, self, count, args);
}

PHYSICS_BUILTIN(F_PhysicsApplyTorque) {
    // Torque has no position to scale, so no world check is made.
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    PhysicsBody* b = BodyOf(self);
    if (b && Finite("physics_apply_torque", args, 0, 1)) b->ApplyTorque(F(args[0]));
}

PHYSICS_BUILTIN(F_PhysicsMassProperties) {
    // Mass and inertia pass unscaled; only the centre is scaled to metres.
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    PhysicsBody* b = BodyOf(self);
    if (!b) return;
    if (!World()) return Report(kNoWorld);
    const float k = Scale();
    if (!Finite("physics_mass_properties", args, 0, 4)) return;
    if (!b->SetMassProperties(F(args[0]), F(args[1]) * k, F(args[2]) * k, F(args[3])))
        Report("physics_mass_properties", "the inertia about the centre of mass must be above 0");
}

PHYSICS_BUILTIN(F_PhysicsDrawDebug) {
    // The argument check's result is ignored, since no arguments are needed. An instance with no
    // body draws nothing and reports nothing.
    Code_ArgsGiven(result, count, args, 0);
    if (!World()) return Report(kNoWorld);
    if (PhysicsBody* b = Physics_InstanceBody(self)) b->DebugDraw(1.0f / Scale());
}

PHYSICS_BUILTIN(F_PhysicsTestOverlap) {
    if (!Code_ArgsGiven(result, count, args, 4)) return;
    // The caller's body is checked before the world, so a caller without a body reports that even
    // when no world exists.
    if (!Physics_InstanceBody(self)) return Report(kNoBody);
    if (!World()) return Report(kNoWorld);
    const float k = Scale();
    // The position is where the caller's shapes are tested, given in pixels and scaled to metres;
    // the angle is given in degrees.
    const float x = F(args[0]) * k, y = F(args[1]) * k, angle = F(args[2]) * kPi / 180.0f;
    if (!Finite("physics_test_overlap", {x, y, angle})) return;
    bool hit = false;
    // Once one target overlaps, the remaining targets are visited but not tested. An instance id
    // that names nothing is reported and leaves the result unset.
    if (!ForTargets(Nearest(args[3]), self, [&](CInstance* inst) {
            if (!hit) hit = Physics_TestOverlap(self, inst, x, y, angle);
        }))
        return Report(kOverlapNotValid);
    Code_SetReal(result, hit ? 1 : 0);
}

// args[0] names the targets and args[1] the bound id. The result stays -1 unless a target has a
// body; with several such targets, the last one decides between 1 and 0.
PHYSICS_BUILTIN(F_PhysicsRemoveFixture) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    Code_SetReal(result, -1);
    if (!World()) return Report(kNoBindWorld);
    const int32_t id = Nearest(args[1]);
    if (!ForTargets(Nearest(args[0]), self, [&](CInstance* inst) {
            if (PhysicsBody* b = Physics_InstanceBody(inst)) Code_SetReal(result, b->RemoveFixture(id) ? 1 : 0);
        }))
        Report(kNotValid);
}

// Returns -1 when the caller has no body; the bound id is rounded.
template <float (PhysicsBody::*Get)(int32_t) const>
void GetMaterial(ScriptValue* result, CInstance* self, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    PhysicsBody* b = BodyOf(self);
    Code_SetReal(result, b ? (b->*Get)(Nearest(args[0])) : -1);
}
PHYSICS_BUILTIN(F_PhysicsGetFriction) {
    GetMaterial<&PhysicsBody::GetFriction>(result, self, count, args);
}
PHYSICS_BUILTIN(F_PhysicsGetDensity) {
    GetMaterial<&PhysicsBody::GetDensity>(result, self, count, args);
}
PHYSICS_BUILTIN(F_PhysicsGetRestitution) {
    GetMaterial<&PhysicsBody::GetRestitution>(result, self, count, args);
}

PHYSICS_BUILTIN(F_PhysicsSetFriction) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    PhysicsBody* b = BodyOf(self);
    // Only the value is checked for finiteness; the bound id is rounded.
    if (b && Finite("physics_set_friction", args, 1, 2)) b->SetFriction(Nearest(args[0]), F(args[1]));
}
PHYSICS_BUILTIN(F_PhysicsSetDensity) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // Density goes through Physics_NotNegative, so a bad value is reported and 0 is set.
    if (PhysicsBody* b = BodyOf(self))
        b->SetDensity(Nearest(args[0]), Physics_NotNegative("physics_set_density", F(args[1])));
}
PHYSICS_BUILTIN(F_PhysicsSetRestitution) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    PhysicsBody* b = BodyOf(self);
    if (b && Finite("physics_set_restitution", args, 1, 2)) b->SetRestitution(Nearest(args[0]), F(args[1]));
}

// Joints.

// The instance a joint argument names: -1 the caller, -2 the other instance, an id of
// 100000 or more that instance, else the first instance of that object's recursive list.
CInstance* JointInstance(int32_t which, CInstance* self, CInstance* other) {
    // -2 gives the event's other instance, which may be null. For an object id, the head of its
    // recursive list is taken, without the live check that ForTargets makes.
    if (which == -1) return self;
    if (which == -2) return other;
    if (which >= kFirstInstanceId) return VM_FindInstance(which);
    CObject* object = VM_FindObject(which);
    return object && object->m_recursiveInstances.head ? object->m_recursiveInstances.head->data : nullptr;
}

// Resolves the two instances of a joint creator and their bodies with the reports in order;
// false when the joint cannot be made.
bool JointBodies(const char* name, ScriptValue* args, CInstance* self, CInstance* other, PhysicsBody** b1,
                 PhysicsBody** b2) {
    // Reports come in a fixed order: first instance, second instance, bodies, then world.
    char text[256];
    CInstance* i1 = JointInstance(Nearest(args[0]), self, other);
    if (!i1) {
        std::snprintf(text, sizeof text, "Unable to find instance: %d", Nearest(args[0]));
        Report(text);
        return false;
    }
    CInstance* i2 = JointInstance(Nearest(args[1]), self, other);
    if (!i2) {
        std::snprintf(text, sizeof text, "Unable to find instance: %d", Nearest(args[1]));
        Report(text);
        return false;
    }
    *b1 = Physics_InstanceBody(i1);
    *b2 = Physics_InstanceBody(i2);
    if (!*b1 || !*b2 || !(*b1)->m_body || !(*b2)->m_body) {
        // With a world, the missing body is reported under the built-in's name; without one, the
        // missing world is reported instead.
        if (World())
            Report(name, kNoJointBody);
        else
            Report(kNoWorld);
        return false;
    }
    // Reached when both bodies exist but the room has no world.
    if (!World()) {
        Report(kNoWorld);
        return false;
    }
    return true;
}

PHYSICS_BUILTIN(F_PhysicsJointDistanceCreate) {
    if (!Code_ArgsGiven(result, count, args, 7)) return;
    // Set to -1 first, so every failure below returns -1.
    Code_SetReal(result, -1);
    PhysicsBody *b1, *b2;
    if (!JointBodies("physics_joint_distance_create", args, self, other, &b1, &b2)) return;
    const float k = Scale();
    // Arguments 2 to 5 are the two anchors in pixels, scaled to metres; argument 6 is a rounded
    // flag.
    Code_SetReal(result, World()->CreateDistanceJoint(b1, b2, F(args[2]) * k, F(args[3]) * k, F(args[4]) * k,
                                                      F(args[5]) * k, RoundedFlag(args[6])));
}

PHYSICS_BUILTIN(F_PhysicsJointRevoluteCreate) {
    if (!Code_ArgsGiven(result, count, args, 11)) return;
    Code_SetReal(result, -1);
    PhysicsBody *b1, *b2;
    if (!JointBodies("physics_joint_revolute_create", args, self, other, &b1, &b2)) return;
    const float k = Scale();
    // The anchor is scaled; arguments 4 and 5 go from degrees to radians; 7 and 8 pass as given;
    // 6, 9 and 10 are rounded flags.
    Code_SetReal(result, World()->CreateRevoluteJoint(b1, b2, F(args[2]) * k, F(args[3]) * k,
                                                      F(args[4]) * kPi / 180.0f, F(args[5]) * kPi / 180.0f,
                                                      RoundedFlag(args[6]), F(args[7]), F(args[8]),
                                                      RoundedFlag(args[9]), RoundedFlag(args[10])));
}

PHYSICS_BUILTIN(F_PhysicsJointPrismaticCreate) {
    if (!Code_ArgsGiven(result, count, args, 13)) return;
    Code_SetReal(result, -1);
    PhysicsBody *b1, *b2;
    if (!JointBodies("physics_joint_prismatic_create", args, self, other, &b1, &b2)) return;
    const float k = Scale();
    // Arguments 2, 3, 6 and 7 are scaled to metres; 4, 5, 9 and 10 pass as given; 8, 11 and 12 are
    // rounded flags.
    Code_SetReal(result, World()->CreatePrismaticJoint(b1, b2, F(args[2]) * k, F(args[3]) * k, F(args[4]), F(args[5]),
                                                       F(args[6]) * k, F(args[7]) * k, RoundedFlag(args[8]),
                                                       F(args[9]), F(args[10]), RoundedFlag(args[11]),
                                                       RoundedFlag(args[12])));
}

PHYSICS_BUILTIN(F_PhysicsJointPulleyCreate) {
    if (!Code_ArgsGiven(result, count, args, 14)) return;
    Code_SetReal(result, -1);
    PhysicsBody *b1, *b2;
    if (!JointBodies("physics_joint_pulley_create", args, self, other, &b1, &b2)) return;
    const float k = Scale();
    // Arguments 2 to 9, 11 and 12 are scaled to metres; 10 passes as given; 13 is a rounded flag.
    Code_SetReal(result, World()->CreatePulleyJoint(b1, b2, F(args[2]) * k, F(args[3]) * k, F(args[4]) * k,
                                                    F(args[5]) * k, F(args[6]) * k, F(args[7]) * k, F(args[8]) * k,
                                                    F(args[9]) * k, F(args[10]), F(args[11]) * k, F(args[12]) * k,
                                                    RoundedFlag(args[13])));
}

PHYSICS_BUILTIN(F_PhysicsJointGearCreate) {
    if (!Code_ArgsGiven(result, count, args, 5)) return;
    Code_SetReal(result, -1);
    PhysicsBody *b1, *b2;
    char text[64];
    CInstance* i1 = JointInstance(Nearest(args[0]), self, other);
    // The second instance is looked up only when the first is found, and the message names
    // whichever argument failed.
    CInstance* i2 = i1 ? JointInstance(Nearest(args[1]), self, other) : nullptr;
    if (!i1 || !i2) {
        std::snprintf(text, sizeof text, "Unable to find instance: %d", Nearest(args[i1 ? 1 : 0]));
        return Report(text);
    }
    b1 = Physics_InstanceBody(i1);
    b2 = Physics_InstanceBody(i2);
    if (!b1 || !b2 || !b1->m_body || !b2->m_body)
        return World() ? Report("physics_joint_gear_create", kNoJointBody) : Report(kNoWorld);
    // Both joints are looked up by rounded id before the world is checked; argument 4 passes as
    // given.
    PhysicsJoint* j1 = PhysicsJoint_Find(Nearest(args[2]));
    PhysicsJoint* j2 = PhysicsJoint_Find(Nearest(args[3]));
    if (!j1 || !j2) return Report(kNoJoint);
    if (!World()) return Report(kNoWorld);
    Code_SetReal(result, World()->CreateGearJoint(b1, b2, j1, j2, F(args[4])));
}

PhysicsJoint* JointOf(ScriptValue* result, int32_t count, ScriptValue* args, int32_t need) {
    if (!Code_ArgsGiven(result, count, args, need)) return nullptr;
    // The joint id is rounded; a missing joint is reported.
    PhysicsJoint* j = PhysicsJoint_Find(Nearest(args[0]));
    if (!j) Report(kNoJoint);
    return j;
}

PHYSICS_BUILTIN(F_PhysicsJointEnableMotor) {
    if (PhysicsJoint* j = JointOf(result, count, args, 2)) j->EnableMotor(RoundedFlag(args[1]));
}

PHYSICS_BUILTIN(F_PhysicsJointGetValue) {
    // The world's update speed goes with the query, or 0 when there is no world; the value
    // selector is rounded.
    if (PhysicsJoint* j = JointOf(result, count, args, 2))
        Code_SetReal(result, j->GetValue(Nearest(args[1]), World() ? World()->m_updateSpeed : 0));
}

PHYSICS_BUILTIN(F_PhysicsJointSetValue) {
    // The selector is rounded and the value is passed as given.
    if (PhysicsJoint* j = JointOf(result, count, args, 3)) j->SetValue(Nearest(args[1]), F(args[2]));
}

PHYSICS_BUILTIN(F_PhysicsJointDelete) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    if (!World()) return Report(kNoWorld);
    // The id is rounded; no result is set.
    World()->DeleteJoint(Nearest(args[0]));
}
#undef PHYSICS_BUILTIN
} // namespace

// Each entry gives the script name, the function and its argument count; the counts match the
// arguments each function reads.
void Physics_RegisterFunctions() {
    static const BuiltinRegistration table[] = {
        {"physics_world_create", F_PhysicsWorldCreate, 1},
        {"physics_world_gravity", F_PhysicsWorldGravity, 2},
        {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
        {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
        {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
        {"physics_pause_enable", F_PhysicsPauseEnable, 1},
        {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
        {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
        {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
        {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
        {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
        {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
        {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
        {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
        {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
        {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
        {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
        {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
        {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
        {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
        {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
        {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
        {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
        {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
        {"physics_apply_force", F_PhysicsApplyForce, 4},
        {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
        {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
        {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
        {"physics_apply_torque", F_PhysicsApplyTorque, 1},
        {"physics_mass_properties", F_PhysicsMassProperties, 4},
        {"physics_draw_debug", F_PhysicsDrawDebug, 0},
        {"physics_test_overlap", F_PhysicsTestOverlap, 4},
        {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
        {"physics_get_friction", F_PhysicsGetFriction, 1},
        {"physics_get_density", F_PhysicsGetDensity, 1},
        {"physics_get_restitution", F_PhysicsGetRestitution, 1},
        {"physics_set_friction", F_PhysicsSetFriction, 2},
        {"physics_set_density", F_PhysicsSetDensity, 2},
        {"physics_set_restitution", F_PhysicsSetRestitution, 2},
        {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
        {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
        {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
        {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 14},
        {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
        {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
        {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
        {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
        {"physics_joint_delete", F_PhysicsJointDelete, 1},
    };
    Code_Function_AddAll(table);
}
