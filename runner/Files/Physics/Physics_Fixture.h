// Physics_Fixture: fixtures, reusable descriptions of one collision shape with its material,
// collision group, sensor flag, damping and body flags, kept in a registry by id. Binding one
// to an instance (CPhysicsWorld::CreateFixtureBody) copies its shape into the instance's body.
// Sizes and positions are in metres.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class CInstance;

// The 32-bit collision category and mask of a library fixture. The library's own filter has
// 16 bits of each, so ours ride in the fixture's user data and the world's contact filter
// reads them there; the group stays in the library's filter.
inline uintptr_t Physics_PackFilter(uint32_t category, uint32_t mask) {
    return (uintptr_t(category) << 32) | mask;
}
inline uint32_t Physics_FixtureCategory(b2Fixture* f) {
    return uint32_t(f->GetUserData().pointer >> 32);
}
inline uint32_t Physics_FixtureMask(b2Fixture* f) {
    return uint32_t(f->GetUserData().pointer & 0xFFFFFFFFu);
}

// A value the library takes without complaint: finite.
inline bool Physics_Finite(float v) {
    return v - v == 0.0f;
}
// Reports "name: what" as a non-fatal runtime error.
void Physics_Report(const char* name, const char* what);
// A density or damping the library takes: v when it is finite and not negative; otherwise the
// report with the name, and 0 in its place.
float Physics_NotNegative(const char* name, float v);

class PhysicsFixture {
  public:
    explicit PhysicsFixture(int32_t id);
    ~PhysicsFixture();
    PhysicsFixture(const PhysicsFixture&) = delete;
    PhysicsFixture& operator=(const PhysicsFixture&) = delete;

    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    // An empty polygon with room for 8 points, filled by AddPoint.
    void SetPolygonShape();
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    // Appends a point to a polygon begun by SetPolygonShape; false when there is none or it
    // holds 8 points already, else the convexity check (the point stays either way).
    bool AddPoint(float x, float y);
    // True for a convex polygon whose points run clockwise on screen (y down); otherwise the
    // non-fatal report naming the fixture.
    bool CheckConvex();
    // Run before each binding: a polygon of 3 or more points becomes the shape. False (and
    // nothing may be bound) for a polygon the library cannot take: fewer than 3 points (fatal
    // below 2, as a game's broken shape is), or points that make no area.
    bool FinalisePolygon(CInstance* instance);
    // The definition to bind, with its shape; null shape when none was set.
    b2FixtureDef& Definition() { return m_def; }

    float m_linearDamping = 0;
    float m_angularDamping = 0;
    bool m_awake = true;
    int32_t m_pointCount = 0;
    b2Vec2* m_points = nullptr; // 8 after SetPolygonShape, 2 after SetEdgeShape
    bool m_kinematic = false;
    int32_t m_id;
    bool m_polygon = false; // the point list is a polygon's (AddPoint may fill it)

  private:
    void FreeShape();
    b2FixtureDef m_def;
    b2Shape* m_shape = nullptr;
};

// A new fixture with the next id (the first is 1; ids are never reused).
PhysicsFixture* PhysicsFixture_Create();
PhysicsFixture* PhysicsFixture_Find(int32_t id);
// False when no fixture has the id; bodies it was bound to keep their copies.
bool PhysicsFixture_Delete(int32_t id);

// How many points of a polygon remain after the library welds points closer than its slop
// and takes their convex hull, and the hull's area: the library refuses (by aborting) a
// polygon of fewer than 3 such points or of no area.
bool Physics_PolygonUsable(const b2Vec2* points, int32_t count);
