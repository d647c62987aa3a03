// Physics_Draw: the world's and a body's debug pictures, in pixels, in the current drawing
// colour or the library's colours; the colour is left as the last one used.
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitives.h"
#include "Files/Physics/Physics_Body.h"
#include "Files/Physics/Physics_Parts.h"
#include "Files/Physics/Physics_World.h"

#include <cmath>

namespace {
void SetColour(const b2Color& c) {
    auto part = [](float v) { return int32_t(v * 256.0f) & 0xFF; };
    Graphics_SetColour(Graphics_MakeColour(part(c.r), part(c.g), part(c.b)));
}
} // namespace

// k is pixels per metre, since the world scale is metres per pixel. The modulo closes the outline
// by joining the last vertex to the first.
void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    SetColour(colour);
    const float k = 1.0f / m_world->m_scale;
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = v[i];
        const b2Vec2& b = v[(i + 1) % count];
        Graphics_DrawLine(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

// The polygon is filled as a fan from vertex 0: five vertices give triangles (0,1,2), (0,2,3) and
// (0,3,4). This relies on the polygon being convex.
void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    SetColour(colour);
    const float k = 1.0f / m_world->m_scale;
    for (int32 i = 1; i + 1 < count; ++i)
        Graphics_DrawTriangle(v[0].x * k, v[0].y * k, v[i].x * k, v[i].y * k, v[i + 1].x * k, v[i + 1].y * k, false);
}

// The ellipse is given by its bounding box, the centre minus and plus the radius on each axis.
void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour) {
    SetColour(colour);
    const float k = 1.0f / m_world->m_scale;
    Graphics_DrawEllipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, true);
}

// The axis argument is not drawn.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&, const b2Color& colour) {
    SetColour(colour);
    const float k = 1.0f / m_world->m_scale;
    Graphics_DrawEllipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    SetColour(colour);
    const float k = 1.0f / m_world->m_scale;
    Graphics_DrawLine(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

// Each axis is drawn 0.4 metres long from the origin, in two fixed colours rather than the
// library's; the second colour stays set afterwards.
void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    const float k = 1.0f / m_world->m_scale;
    const b2Vec2 p = xf.p;
    const b2Vec2 x = p + 0.4f * xf.q.GetXAxis();
    const b2Vec2 y = p + 0.4f * xf.q.GetYAxis();
    Graphics_SetColour(0x0000FF);
    Graphics_DrawLine(p.x * k, p.y * k, x.x * k, x.y * k);
    Graphics_SetColour(0xFF0000);
    Graphics_DrawLine(p.x * k, p.y * k, y.x * k, y.y * k);
}

// The library draws no points in the flags the engine maps to.
void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}

// Engine bits 1, 2, 4, 8 and 64 map to shapes, joints, centres of mass, bounding boxes and pairs,
// and other bits are ignored; so 5 draws shapes and centres of mass. The flags go back to 0
// afterwards, so the world draws only through this call.
void CPhysicsWorld::DrawDebug(int32_t flags) {
    uint32 bits = 0;
    if (flags & 1) bits |= b2Draw::e_shapeBit;
    if (flags & 2) bits |= b2Draw::e_jointBit;
    if (flags & 4) bits |= b2Draw::e_centerOfMassBit;
    if (flags & 8) bits |= b2Draw::e_aabbBit;
    if (flags & 64) bits |= b2Draw::e_pairBit;
    m_debug->SetFlags(bits);
    m_world->DebugDraw();
    m_debug->SetFlags(0);
}

// pixelsPerMetre is the inverse of the world scale. Everything is drawn in the current colour,
// which is left unchanged. With no library body, nothing is drawn.
void PhysicsBody::DebugDraw(float pixelsPerMetre) {
    if (!m_body) return;
    DrawShapes(pixelsPerMetre);
    DrawJoints(pixelsPerMetre);
}

// Local vertices are moved into world space by hand, from the body's position and angle, then
// scaled to pixels. Chain shapes and other types leave n at 0 and draw nothing. An edge draws its
// single line twice, out and back.
void PhysicsBody::DrawShapes(float k) {
    const b2Vec2 p = m_body->GetPosition();
    const float a = m_body->GetAngle(), c = std::cos(a), s = std::sin(a);
    for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        if (f->GetType() == b2Shape::e_circle) {
            const float r = f->GetShape()->m_radius;
            Graphics_DrawEllipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
            continue;
        }
        b2Vec2 v[b2_maxPolygonVertices];
        int32 n = 0;
        if (f->GetType() == b2Shape::e_polygon) {
            auto* poly = static_cast<b2PolygonShape*>(f->GetShape());
            n = poly->m_count;
            for (int32 i = 0; i < n; ++i)
                v[i] = poly->m_vertices[i];
        } else if (f->GetType() == b2Shape::e_edge) {
            auto* edge = static_cast<b2EdgeShape*>(f->GetShape());
            v[0] = edge->m_vertex1;
            v[1] = edge->m_vertex2;
            n = 2;
        }
        // Rotation comes first, then translation. At 90 degrees (c 0, s 1), local (1, 0) lands at
        // (p.x, p.y + 1), times k.
        auto place = [&](const b2Vec2& q) { return b2Vec2((q.x * c - q.y * s + p.x) * k, (q.x * s + q.y * c + p.y) * k); };
        for (int32 i = 0; i < n; ++i) {
            const b2Vec2 from = place(v[i]);
            const b2Vec2 to = place(v[(i + 1) % n]);
            Graphics_DrawLine(from.x, from.y, to.x, to.y);
        }
    }
}

void PhysicsBody::DrawJoints(float k) {
    // Anchors are world points in metres, scaled to pixels. Each joint type is drawn as follows:
    // revolute, a 4-pixel cross at anchor A; prismatic, a line from anchor A to this body's
    // position; distance, a line from anchor to anchor; pulley, this body's anchor to its own
    // ground anchor, then ground anchor to ground anchor. Other types draw nothing.
    for (b2JointEdge* e = m_body->GetJointList(); e; e = e->next) {
        b2Joint* j = e->joint;
        const b2Vec2 a = k * j->GetAnchorA(), b = k * j->GetAnchorB();
        switch (j->GetType()) {
        case e_revoluteJoint:
            Graphics_DrawLine(a.x - 2, a.y - 2, a.x + 2, a.y + 2);
            Graphics_DrawLine(a.x - 2, a.y + 2, a.x + 2, a.y - 2);
            break;
        case e_prismaticJoint: {
            const b2Vec2 p = k * m_body->GetPosition();
            Graphics_DrawLine(a.x, a.y, p.x, p.y);
            break;
        }
        case e_distanceJoint:
            Graphics_DrawLine(a.x, a.y, b.x, b.y);
            break;
        case e_pulleyJoint: {
            auto* pulley = static_cast<b2PulleyJoint*>(j);
            const b2Vec2 g1 = k * pulley->GetGroundAnchorA(), g2 = k * pulley->GetGroundAnchorB();
            const bool first = j->GetBodyA() == m_body;
            const b2Vec2 mine = first ? a : b, ground = first ? g1 : g2;
            Graphics_DrawLine(mine.x, mine.y, ground.x, ground.y);
            Graphics_DrawLine(g1.x, g1.y, g2.x, g2.y);
            break;
        }
        default:
            break;
        }
    }
}
