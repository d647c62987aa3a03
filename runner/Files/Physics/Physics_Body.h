// Physics_Body: the body of an instance in its room's physics world, with the offset between
// body and instance, the body's previous position and the fixtures bound to it by bound id
// (counted from 0 for each body, never reused). Lengths are in metres.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;
template <class T> class Hash;

class PhysicsBody {
  public:
    PhysicsBody(CPhysicsWorld* world, b2Body* body, int32_t slot, float xOffset, float yOffset);
    // The library body stays; Destroy takes it away.
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t id);
    // Deletes the records of the joints on the body, forgets its fixtures' pending contacts
    // and destroys the library body in its own world; empties the fixture table.
    void Destroy();

    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float lx, float ly, float fx, float fy);
    void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
    void ApplyTorque(float torque);
    // False (nothing set) for mass data the library refuses: the inertia about the centre of
    // mass would not be positive.
    bool SetMassProperties(float mass, float centreX, float centreY, float inertia);
    float GetFriction(int32_t id) const;
    float GetDensity(int32_t id) const;
    float GetRestitution(int32_t id) const;
    void SetFriction(int32_t id, float value);
    void SetDensity(int32_t id, float value);
    void SetRestitution(int32_t id, float value);
    void DebugDraw(float pixelsPerMetre);

    b2Fixture* FindFixture(int32_t id) const;

    b2Body* m_body;
    CPhysicsWorld* m_world;
    float m_xOffset, m_yOffset; // pixels
    float m_previousX, m_previousY;
    int32_t m_slot;
    int32_t m_nextFixtureId = 0;
    Hash<b2Fixture>* m_fixtures;

  private:
    void DrawShapes(float k);
    void DrawJoints(float k);
};
