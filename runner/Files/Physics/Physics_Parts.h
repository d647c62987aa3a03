// Physics_Parts: what the world hands the library to call back: the contact listener that
// records contacts, the contact filter of 32-bit categories, and the debug drawer. Only the
// physics area includes this.
#pragma once
#include <box2d/box2d.h>

class CPhysicsWorld;

// Records a contact that begins with a sensor on either side, and every solid contact the
// solver handled in a library step; raises nothing itself (the world may not change here).
class CRunnerContactListener : public b2ContactListener {
  public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override;

  private:
    CPhysicsWorld* m_world;
};

// Two fixtures of the same non-zero group touch when it is positive and never when it is
// negative; otherwise each one's mask must hold the other's category.
class CRunnerContactFilter : public b2ContactFilter {
  public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

// Draws the library's debug picture in pixels with the engine's primitives.
class CPhysicsDebugRender : public b2Draw {
  public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

  private:
    CPhysicsWorld* m_world;
};
