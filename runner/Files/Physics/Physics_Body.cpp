// Physics_Body: an instance's body (see the header), and the body an instance gets from its
// object's physics settings.
#include "Files/Physics/Physics_Body.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Physics/Physics_World.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/Hash.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr float kPi = 3.1415927f;
}

// The previous position starts at the body's current position. Fixtures are kept in a map keyed by
// id.
PhysicsBody::PhysicsBody(CPhysicsWorld* world, b2Body* body, int32_t slot, float xOffset, float yOffset)
    : m_body(body), m_world(world), m_xOffset(xOffset), m_yOffset(yOffset), m_previousX(body->GetPosition().x),
      m_previousY(body->GetPosition().y), m_slot(slot), m_fixtures(new Hash<b2Fixture>(16)) {}

PhysicsBody::~PhysicsBody() {
    // Only the fixture map is freed here; the library body is removed by Destroy, which
    // RebuildPhysicsBody calls before delete.
    delete m_fixtures;
}

int32_t PhysicsBody::AddFixture(b2Fixture* fixture) {
    // Ids count up and are never reused. A fixture of another body still uses up an id but is not
    // stored, so a later FindFixture on that id returns null.
    const int32_t id = m_nextFixtureId++;
    if (!fixture || fixture->GetBody() == m_body) m_fixtures->Insert(id, fixture);
    return id;
}

b2Fixture* PhysicsBody::FindFixture(int32_t id) const {
    return m_body ? m_fixtures->Find(id) : nullptr;
}

bool PhysicsBody::RemoveFixture(int32_t id) {
    b2Fixture* f = FindFixture(id);
    if (!f) return false;
    // The world forgets the fixture while the pointer is still valid, then the library frees it.
    // DISPOSE_NONE only drops the map entry, because the library owned the fixture.
    m_world->ForgetFixture(f);
    m_body->DestroyFixture(f);
    m_fixtures->Delete(id, DISPOSE_NONE);
    return true;
}

void PhysicsBody::Destroy() {
    if (m_body) {
        // Joints go first, then the world forgets each fixture, then the library destroys the body
        // along with its fixtures. Setting m_body to null makes every later FindFixture return
        // null.
        PhysicsJoint_DeleteAllOf(m_body);
        for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext())
            m_world->ForgetFixture(f);
        m_body->GetWorld()->DestroyBody(m_body);
        m_body = nullptr;
    }
    m_fixtures->Clear(DISPOSE_NONE);
}

void PhysicsBody::SetPosition(float x, float y) {
    m_body->SetTransform(b2Vec2(x, y), m_body->GetAngle());
    // The body is woken so that a sleeping body responds to the moved transform.
    m_body->SetAwake(true);
}

void PhysicsBody::SetRotation(float degrees) {
    m_body->SetTransform(m_body->GetPosition(), degrees * kPi / 180.0f);
    m_body->SetAwake(true);
}

void PhysicsBody::SetLinearVelocity(float vx, float vy) {
    // A static body given a non-zero velocity becomes kinematic so the velocity can take effect. A
    // zero velocity leaves it static and unset.
    if (m_body->GetType() == b2_staticBody && vx * vx + vy * vy > 0) m_body->SetType(b2_kinematicBody);
    if (m_body->GetType() != b2_staticBody) m_body->SetLinearVelocity(b2Vec2(vx, vy));
    m_body->SetAwake(true);
}

void PhysicsBody::SetAngularVelocity(float degreesPerSecond) {
    // Degrees become radians; for example, 180 per second gives π rad/s. A static body keeps its
    // angular velocity.
    if (m_body->GetType() != b2_staticBody) m_body->SetAngularVelocity(degreesPerSecond * kPi / 180.0f);
    m_body->SetAwake(true);
}

// The library's force operations leave static and kinematic bodies alone, waking included.
void PhysicsBody::ApplyForce(float px, float py, float fx, float fy) {
    m_body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void PhysicsBody::ApplyImpulse(float px, float py, float ix, float iy) {
    m_body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void PhysicsBody::ApplyLocalForce(float lx, float ly, float fx, float fy) {
    // The local point and force are turned into world coordinates with the body's current
    // transform, then applied as a world force.
    ApplyForce(m_body->GetWorldPoint(b2Vec2(lx, ly)).x, m_body->GetWorldPoint(b2Vec2(lx, ly)).y,
               m_body->GetWorldVector(b2Vec2(fx, fy)).x, m_body->GetWorldVector(b2Vec2(fx, fy)).y);
}

void PhysicsBody::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
    const b2Vec2 p = m_body->GetWorldPoint(b2Vec2(lx, ly));
    const b2Vec2 i = m_body->GetWorldVector(b2Vec2(ix, iy));
    ApplyImpulse(p.x, p.y, i.x, i.y);
}

void PhysicsBody::ApplyTorque(float torque) {
    m_body->ApplyTorque(torque, true);
}

bool PhysicsBody::SetMassProperties(float mass, float centreX, float centreY, float inertia) {
    // The library takes the mass as 1 when it is not positive, and refuses an inertia about
    // the centre of mass that is not positive.
    const float m = mass > 0 ? mass : 1.0f;
    // The inertia given is about the body origin, and the check requires it to stay positive once
    // moved to the centre of mass (I − m·d²). For example, mass 2 and centre (3, 4) give m·d² =
    // 50, so an inertia of 40 returns false and leaves the body unchanged. The check runs only for
    // a positive inertia on a dynamic body with free rotation.
    if (inertia > 0 && !m_body->IsFixedRotation() && m_body->GetType() == b2_dynamicBody &&
        !(inertia - m * (centreX * centreX + centreY * centreY) > 0))
        return false;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    m_body->SetMassData(&data);
    return true;
}

float PhysicsBody::GetFriction(int32_t id) const {
    b2Fixture* f = FindFixture(id);
    // An unknown id, or a body already destroyed, reads as 0.
    return f ? f->GetFriction() : 0;
}

float PhysicsBody::GetDensity(int32_t id) const {
    b2Fixture* f = FindFixture(id);
    return f ? f->GetDensity() : 0;
}

float PhysicsBody::GetRestitution(int32_t id) const {
    b2Fixture* f = FindFixture(id);
    return f ? f->GetRestitution() : 0;
}

void PhysicsBody::SetFriction(int32_t id, float value) {
    if (b2Fixture* f = FindFixture(id)) f->SetFriction(value);
}

void PhysicsBody::SetDensity(int32_t id, float value) {
    b2Fixture* f = FindFixture(id);
    if (!f) return;
    f->SetDensity(value);
    // Density feeds the body's mass, so the mass is recomputed from the fixtures; friction and
    // restitution need no recompute.
    m_body->ResetMassData();
}

void PhysicsBody::SetRestitution(int32_t id, float value) {
    if (b2Fixture* f = FindFixture(id)) f->SetRestitution(value);
}

void CInstance::CreatePhysicsBody(CRoom* room) {
    // A body is built only when the object has physics, the sprite exists and the room has a
    // world; otherwise nothing happens.
    if (!object || !object->m_physics || !Sprite_Exists(sprite_index) || !room || !room->m_world) return;
    CPhysicsWorld* world = room->m_world;
    // Shape points are multiplied by the world's scale before they reach the fixture.
    const float k = world->m_scale;
    const CObject* o = object;
    const char* name = o->m_name ? o->m_name : "";
    char text[300];
    PhysicsFixture* fixture = PhysicsFixture_Create();
    // For shape 0 the radius is the third stored value. With fewer than 2 points an error is
    // reported and the radius stays 0.
    if (o->m_shape == 0) {
        float r = 0;
        if (o->m_pointCount < 2) {
            std::snprintf(text, sizeof text, "Corrupt shape data for %s\n", name);
            Code_Error_Report(text, false);
        } else {
            r = o->m_points[2] * k;
        }
        // The radius is scaled only when both scales match; for example, -2 and -2 double it.
        // Differing scales report an error and leave it unscaled.
        if (std::fabs(image_xscale - image_yscale) < 0.0001f) {
            r = std::fabs(image_xscale) * r;
        } else {
            std::snprintf(text, sizeof text,
                          "Image scale for physics object using circle collision should not vary across axes: %s\n",
                          name);
            Code_Error_Report(text, false);
        }
        fixture->SetCircleShape(Physics_Finite(r) ? r : 0); // a broken shape record gives 0
    } else {
        fixture->SetPolygonShape();
        // With exactly one scale negative, the product is negative and the scaled points come out
        // in flipped winding, so the loop reads them in reverse order to keep the original
        // winding.
        const bool mirrored = image_xscale * image_yscale < 0;
        for (int32_t i = 0; i < o->m_pointCount; ++i) {
            const int32_t p = mirrored ? o->m_pointCount - 1 - i : i;
            fixture->AddPoint(o->m_points[2 * p] * k * image_xscale, o->m_points[2 * p + 1] * k * image_yscale);
        }
    }
    // Non-finite or non-positive damping becomes 0, as does density below.
    fixture->m_linearDamping = Physics_Finite(o->m_linearDamping) && o->m_linearDamping > 0 ? o->m_linearDamping : 0;
    fixture->m_angularDamping =
        Physics_Finite(o->m_angularDamping) && o->m_angularDamping > 0 ? o->m_angularDamping : 0;
    b2FixtureDef& def = fixture->Definition();
    def.isSensor = o->m_sensor;
    // The group is narrowed to int16 as the filter takes it.
    def.filter.groupIndex = int16(o->m_group);
    def.density = Physics_Finite(o->m_density) && o->m_density > 0 ? o->m_density : 0;
    def.restitution = o->m_restitution;
    def.friction = o->m_friction;
    fixture->m_awake = o->m_awake;
    // The kinematic flag is only ever set here, never cleared.
    if (o->m_kinematic) fixture->m_kinematic = true;
    world->CreateFixtureBody(fixture, this, 0, 0);
}

void CInstance::RebuildPhysicsBody(CRoom* room) {
    // An existing body is destroyed and freed and the extra nulled before a new one is built, so
    // the instance never points at a freed body.
    if (PhysicsBody* body = Extras().physicsBody) {
        body->Destroy();
        delete body;
        SetExtra(&InstanceExtras::physicsBody, nullptr);
    }
    if (object && object->m_physics) CreatePhysicsBody(room);
}
