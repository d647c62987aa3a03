// Physics_World: a room's rigid-body simulation. The world works in metres, scripts and
// instances in pixels: a position in pixels times the scale (metres per pixel) is one in
// metres. A body angle is -image_angle in radians. One game step runs the library in
// sub-steps, writes every body back into its instance and then raises the collision events
// of the contacts the sub-steps recorded (never from inside the library's step, where the
// world may not change).
#pragma once
#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>

class CInstance;
class PhysicsBody;
class PhysicsFixture;
class PhysicsJoint;
class CPhysicsDebugRender;
class CRunnerContactListener;
class CRunnerContactFilter;

// One contact between two fixtures over a game step: the library's manifolds of every
// sub-step that reported the pair, and the world points and normals worked out from each.
struct PhysicsWorldManifold {
    float normalX, normalY;
    b2Vec2 points[2];
};
struct PhysicsContactRecord {
    static constexpr int32_t kMaxManifolds = 8;
    int32_t manifoldCount;
    b2Fixture* fixtureA; // null once the fixture was removed
    b2Fixture* fixtureB;
    b2Manifold manifolds[kMaxManifolds];
    PhysicsWorldManifold worldManifolds[kMaxManifolds];

    void AddManifold(const b2Manifold& manifold, const PhysicsWorldManifold& world);
};

class CPhysicsWorld {
  public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // The source's settings (iterations, update speed, scale, gravity), none of its bodies.
    explicit CPhysicsWorld(const CPhysicsWorld& source);
    // Takes every body out of its instance (with the records of its joints) first.
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // One game step at the room speed; the path pass runs when anyPath is set.
    void Step(int32_t roomSpeed, bool anyPath);
    // Metres per second squared; a non-zero gravity wakes every sleeping dynamic body.
    void SetGravity(float gx, float gy);
    // Draws the world with the debug-render flags (phy_debug_render_*).
    void DrawDebug(int32_t flags);

    // Bodies and fixtures.
    int32_t CreateFixtureBody(PhysicsFixture* fixture, CInstance* instance, float xOffset, float yOffset);
    void DestroyBody(PhysicsBody* body);
    int32_t CategoryForObject(int32_t objectIndex);
    int32_t CategoryRepresentative(int32_t objectIndex, int32_t partnerCount);
    int32_t AssignCategory(int32_t objectIndex);
    void ApplyCategories();

    // Joints (ids of the joint registry; -1 when nothing was made).
    int32_t CreateDistanceJoint(PhysicsBody* b1, PhysicsBody* b2, float ax, float ay, float bx, float by,
                                bool collide);
    int32_t CreateRevoluteJoint(PhysicsBody* b1, PhysicsBody* b2, float x, float y, float lower, float upper,
                                bool enableLimit, float maxMotorTorque, float motorSpeed, bool enableMotor,
                                bool collide);
    int32_t CreatePrismaticJoint(PhysicsBody* b1, PhysicsBody* b2, float x, float y, float axisX, float axisY,
                                 float lower, float upper, bool enableLimit, float maxMotorForce, float motorSpeed,
                                 bool enableMotor, bool collide);
    int32_t CreatePulleyJoint(PhysicsBody* b1, PhysicsBody* b2, float g1x, float g1y, float g2x, float g2y,
                              float l1x, float l1y, float l2x, float l2y, float ratio, float maxLength1,
                              float maxLength2, bool collide);
    int32_t CreateGearJoint(PhysicsBody* b1, PhysicsBody* b2, PhysicsJoint* j1, PhysicsJoint* j2, float ratio);
    bool DeleteJoint(int32_t id);
    void DeleteAllJoints();

    // Contacts.
    void AddContact(b2Contact* contact);
    PhysicsContactRecord* PopContact();
    void DispatchCollisions();
    void ForgetFixture(const b2Fixture* fixture);
    int32_t CountContactPoints(const CInstance* instance) const;
    bool GetContactPoint(const CInstance* instance, int32_t k, float* x, float* y) const;
    bool GetContactNormal(const CInstance* instance, int32_t k, float* x, float* y) const;

    b2World* Library() { return m_world; }

    struct Category {
        int32_t objectIndex;
        uint32_t categoryBits;
        uint32_t maskBits;
    };

    PhysicsContactRecord* m_contacts = nullptr;
    int32_t m_contactCount = 0;
    int32_t m_contactCapacity = 0;
    PhysicsContactRecord* m_currentContact = nullptr;
    int32_t m_updateSpeed;
    int32_t m_iterations = 10;
    float m_scale;
    bool m_paused = false;
    Category m_categories[32];

  private:
    void Init(b2Vec2 gravity);
    void PathPass();
    void WriteBack();
    // The world manifold's point k of the current record, when the instance owns a side.
    const PhysicsWorldManifold* ContactPoint(const CInstance* instance, int32_t k, int32_t* index) const;

    // Where on the stack the record of a fixture pair lies (either order), while a step
    // pushes: reports of a pile of bodies find their record without a search.
    struct PairHash {
        size_t operator()(const std::pair<const b2Fixture*, const b2Fixture*>& p) const {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };
    std::unordered_map<std::pair<const b2Fixture*, const b2Fixture*>, int32_t, PairHash> m_contactIndex;
    b2World* m_world = nullptr;
    CPhysicsDebugRender* m_debug = nullptr;
    CRunnerContactListener* m_listener = nullptr;
    CRunnerContactFilter* m_filter = nullptr;
};

// The instance a library body belongs to, null for none.
inline CInstance* Physics_BodyInstance(const b2Body* body) {
    // The library gives the user data of a body only through a mutable body.
    return body ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}
// The instance's body wrapper, null for none.
PhysicsBody* Physics_InstanceBody(const CInstance* instance);

// True when a fixture of self's body, placed at (x, y) metres and angle radians, overlaps a
// fixture of target's body where that body is.
bool Physics_TestOverlap(CInstance* self, CInstance* target, float x, float y, float angle);
