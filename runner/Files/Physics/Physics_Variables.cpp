// Physics_Variables: the phy_ instance variables, read from and written into an instance's
// body. Lengths are in pixels by the scale of the current room's world, angles in degrees
// (the body's own sign, unlike image_angle), per-step values by the room speed; the contact
// variables read the collision being handled.
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/Physics_Body.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Physics/Physics_World.h"
#include "Files/Room/Room_Main.h"

#include <cmath>
#include <iterator>

namespace {
constexpr float kPi = 3.1415927f;

using V = PhysicsVariable;

// The names of the variables that can be written, for their reports.
constexpr const char* kWritable[] = {
    "phy_rotation",          "phy_position_x",        "phy_position_y", "phy_angular_velocity",
    "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x",    "phy_speed_y",
    "phy_angular_damping",   "phy_linear_damping",    "phy_bullet",     "phy_fixed_rotation",
    "phy_active",
};
static_assert(std::size(kWritable) == size_t(V::Active) + 1);

// Which variables are in pixels or read the contact, and so need the current room's world.
bool NeedsWorld(V v) {
    switch (v) {
    case V::PositionX: case V::PositionY: case V::LinearVelocityX: case V::LinearVelocityY: case V::SpeedX:
    case V::SpeedY: case V::ComX: case V::ComY: case V::Speed: case V::PositionXPrevious: case V::PositionYPrevious:
    case V::CollisionPoints: case V::CollisionX: case V::CollisionY: case V::ColNormalX: case V::ColNormalY:
        return true;
    default: return false;
    }
}

// The instance's body, with the current room's world in world (null when there is none);
// null when the instance has no body, or the variable needs a world and there is none.
PhysicsBody* Find(V v, CInstance* instance, CPhysicsWorld** world) {
    PhysicsBody* body = Physics_InstanceBody(instance);
    if (!body || !body->m_body) return nullptr;
    *world = Run_Room ? Run_Room->m_world : nullptr;
    return *world || !NeedsWorld(v) ? body : nullptr;
}

float Degrees(float radians) {
    return radians * 180.0f / kPi;
}
float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}
// Metres per second in pixels per step.
float PerStep(float metresPerSecond, const CPhysicsWorld* world) {
    return metresPerSecond / world->m_scale / float(Run_Room->m_speed);
}

bool Flag(double value) {
    return value > 0.5;
}
// A value in the library's units that it can take; else the report with the name.
bool Usable(const char* name, float value) {
    if (Physics_Finite(value)) return true;
    Physics_Report(name, "the value must be a finite number");
    return false;
}
} // namespace

bool Physics_GetVariable(PhysicsVariable variable, CInstance* instance, int32_t index, double* out) {
    CPhysicsWorld* w;
    const PhysicsBody* body = Find(variable, instance, &w);
    if (!body) return false;
    const b2Body* b = body->m_body;
    const float k = w ? w->m_scale : 1.0f;
    const b2Vec2 velocity = b->GetLinearVelocity();
    float x = 0, y = 0;
    switch (variable) {
    case V::Rotation: *out = Degrees(b->GetAngle()); break;
    case V::PositionX: *out = b->GetPosition().x / k; break;
    case V::PositionY: *out = b->GetPosition().y / k; break;
    case V::AngularVelocity: *out = Degrees(b->GetAngularVelocity()); break;
    case V::LinearVelocityX: *out = velocity.x / k; break;
    case V::LinearVelocityY: *out = velocity.y / k; break;
    case V::SpeedX: *out = PerStep(velocity.x, w); break;
    case V::SpeedY: *out = PerStep(velocity.y, w); break;
    case V::AngularDamping: *out = b->GetAngularDamping(); break;
    case V::LinearDamping: *out = b->GetLinearDamping(); break;
    case V::Bullet: *out = b->IsBullet() ? 1 : 0; break;
    case V::FixedRotation: *out = b->IsFixedRotation() ? 1 : 0; break;
    case V::Active: *out = b->IsEnabled() ? 1 : 0; break;
    case V::Mass: *out = b->GetMass(); break;
    case V::Inertia: *out = b->GetInertia(); break; // about the body's origin
    case V::ComX: *out = b->GetWorldCenter().x / k; break;
    case V::ComY: *out = b->GetWorldCenter().y / k; break;
    case V::Speed: {
        const float sx = PerStep(velocity.x, w), sy = PerStep(velocity.y, w);
        *out = std::sqrt(sx * sx + sy * sy);
        break;
    }
    case V::Dynamic: *out = b->GetType() == b2_dynamicBody ? 1 : 0; break;
    case V::Kinematic: *out = b->GetType() == b2_kinematicBody ? 1 : 0; break;
    case V::Sleeping: *out = b->IsAwake() ? 0 : 1; break;
    case V::PositionXPrevious: *out = body->m_previousX / k; break;
    case V::PositionYPrevious: *out = body->m_previousY / k; break;
    case V::CollisionPoints: *out = w->CountContactPoints(instance); break;
    case V::CollisionX:
    case V::CollisionY:
        if (!w->GetContactPoint(instance, index, &x, &y)) return false;
        *out = variable == V::CollisionX ? x : y;
        break;
    case V::ColNormalX:
    case V::ColNormalY:
        if (!w->GetContactNormal(instance, index, &x, &y)) return false;
        *out = variable == V::ColNormalX ? x : y;
        break;
    }
    return true;
}

bool Physics_SetVariable(PhysicsVariable variable, CInstance* instance, double value) {
    CPhysicsWorld* w;
    PhysicsBody* body = variable <= V::Active ? Find(variable, instance, &w) : nullptr;
    if (!body) return false;
    b2Body* b = body->m_body;
    const char* name = kWritable[size_t(variable)];
    const float f = float(value);
    // The lengths and speeds in metres (per second).
    float m = f;
    if (variable == V::SpeedX || variable == V::SpeedY)
        m = f * w->m_scale * float(Run_Room->m_speed);
    else if (w)
        m = f * w->m_scale;
    const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
    switch (variable) {
    case V::Rotation:
        if (Usable(name, Radians(f))) body->SetRotation(f);
        break;
    case V::AngularVelocity:
        if (Usable(name, Radians(f))) body->SetAngularVelocity(f);
        break;
    case V::PositionX:
        if (Usable(name, m)) body->SetPosition(m, p.y);
        break;
    case V::PositionY:
        if (Usable(name, m)) body->SetPosition(p.x, m);
        break;
    case V::LinearVelocityX:
    case V::SpeedX:
        if (Usable(name, m)) body->SetLinearVelocity(m, v.y);
        break;
    case V::LinearVelocityY:
    case V::SpeedY:
        if (Usable(name, m)) body->SetLinearVelocity(v.x, m);
        break;
    case V::AngularDamping: b->SetAngularDamping(Physics_NotNegative(name, f)); break;
    case V::LinearDamping: b->SetLinearDamping(Physics_NotNegative(name, f)); break;
    case V::Bullet: b->SetBullet(Flag(value)); break;
    case V::FixedRotation:
        b->SetFixedRotation(Flag(value));
        b->ResetMassData(); // also when the flag did not change
        break;
    case V::Active: b->SetEnabled(Flag(value)); break;
    default: return false;
    }
    return true;
}
