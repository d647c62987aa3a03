// Physics_Fixture: fixtures and their registry (see the header).
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Platform/Hash.h"
#include "Platform/StaticTables.h"

#include <cmath>
#include <cstdio>

namespace {
// The point capacity of a polygon fixture; Physics_PolygonUsable also refuses more points than
// this.
constexpr int32_t kMaxPoints = 8;

// Made on the first PhysicsFixture_Create. Find and Delete called before then find nothing and do
// not make it.
Hash<PhysicsFixture>* g_fixtures = nullptr;
// Bumped before use, so ids start at 1. The registrar's cleanup does not reset it, so ids keep
// counting up.
int32_t g_lastId = 0;

Hash<PhysicsFixture>& Fixtures() {
    if (!g_fixtures) g_fixtures = new Hash<PhysicsFixture>(1024);
    return *g_fixtures;
}
// The cleanup deletes every fixture in the table, then the table itself; a later Create makes a
// new, empty one.
StaticTableRegistrar g_registry(StaticTable::PhysicsFixtures, nullptr, [] {
    if (!g_fixtures) return;
    g_fixtures->Clear(DISPOSE_DELETE);
    delete g_fixtures;
    g_fixtures = nullptr;
});
} // namespace

// The defaults are category 1 colliding with every category, and no group. The contact filter
// reads the 32-bit pair packed into the user data; the library's 16-bit filter fields get matching
// values.
PhysicsFixture::PhysicsFixture(int32_t id) : m_id(id) {
    m_def.friction = 0.2f;
    m_def.restitution = 0;
    m_def.density = 0;
    m_def.isSensor = false;
    m_def.filter.categoryBits = 1;
    m_def.filter.maskBits = 0xFFFF;
    m_def.filter.groupIndex = 0;
    m_def.userData.pointer = Physics_PackFilter(1, 0xFFFFFFFFu);
}

PhysicsFixture::~PhysicsFixture() {
    FreeShape();
}

// Also clears the definition's shape, so Definition never hands out a freed shape. Each
// Set...Shape starts from here, dropping earlier points and polygon mode.
void PhysicsFixture::FreeShape() {
    delete m_shape;
    m_shape = nullptr;
    m_def.shape = nullptr;
    delete[] m_points;
    m_points = nullptr;
    m_pointCount = 0;
    m_polygon = false;
}

void PhysicsFixture::SetCircleShape(float radius) {
    FreeShape();
    auto* c = new b2CircleShape();
    c->m_radius = radius;
    m_shape = c;
    m_def.shape = c;
}

void PhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    FreeShape();
    auto* p = new b2PolygonShape();
    p->SetAsBox(halfWidth, halfHeight);
    m_shape = p;
    m_def.shape = p;
}

// The shape stays empty until FinalisePolygon gives it the collected points.
void PhysicsFixture::SetPolygonShape() {
    FreeShape();
    m_shape = new b2PolygonShape();
    m_def.shape = m_shape;
    m_points = new b2Vec2[kMaxPoints];
    m_polygon = true;
}

// The two points are kept, but m_polygon stays false, so AddPoint refuses to extend them.
void PhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    FreeShape();
    auto* e = new b2EdgeShape();
    e->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    m_shape = e;
    m_def.shape = e;
    m_points = new b2Vec2[2]{{x1, y1}, {x2, y2}};
    m_pointCount = 2;
}

bool PhysicsFixture::AddPoint(float x, float y) {
    if (!m_polygon || m_pointCount >= kMaxPoints) return false;
    // The point is stored before the check, so a point that fails the check stays in the list.
    m_points[m_pointCount++] = b2Vec2(x, y);
    return CheckConvex();
}

// Every other point must lie strictly on the positive side of each edge from i to j, so a
// collinear point also fails. For example, (0,0), (1,0), (1,1) passes with c = 1 for each edge,
// while the same points in reverse give c = -1. The check runs on each added point, so partial
// lists are checked as they grow.
bool PhysicsFixture::CheckConvex() {
    const int32_t n = m_pointCount;
    if (n <= 2) return true;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        const b2Vec2 e = m_points[j] - m_points[i];
        for (int32_t k = 0; k < n; ++k) {
            if (k == i || k == j) continue;
            const float c = (m_points[k].y - m_points[i].y) * e.x - (m_points[k].x - m_points[i].x) * e.y;
            if (c <= 0) {
                char text[128];
                std::snprintf(text, sizeof text,
                              "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", m_id);
                Code_Error_ShowRuntime(text, false);
                return false;
            }
        }
    }
    return true;
}

bool PhysicsFixture::FinalisePolygon(CInstance* instance) {
    // Circle, box and edge fixtures need no finishing; they pass once a shape has been set.
    if (!m_polygon) return m_shape != nullptr;
    if (m_pointCount < 2) {
        char text[256];
        const char* name = instance && instance->object && instance->object->m_name ? instance->object->m_name : "";
        std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s", name);
        Code_Error_ShowRuntime(text, true);
        return false;
    }
    // Two points make no polygon the library can hold: nothing is bound.
    if (m_pointCount == 2) return false;
    if (!Physics_PolygonUsable(m_points, m_pointCount)) {
        char text[128];
        std::snprintf(text, sizeof text, "The polygon shape for fixture %d has no area", m_id);
        Code_Error_ShowRuntime(text, false);
        return false;
    }
    // Reached only after the usability check, because the library aborts on a polygon it cannot
    // take. The shape is rebuilt from the current points on every binding.
    static_cast<b2PolygonShape*>(m_shape)->Set(m_points, m_pointCount);
    return true;
}

// Repeats the library's steps in order to predict a refusal. A point within the weld distance of
// one already kept is dropped. The hull starts at the rightmost point (lowest y on a tie) and at
// each step takes the most clockwise point as seen from the current one, the farther one on a
// collinear tie. The area is a fan of triangles from the first hull point; a box of half-sizes w
// and h gives 4wh.
bool Physics_PolygonUsable(const b2Vec2* points, int32_t count) {
    if (count < 3 || count > kMaxPoints) return false;
    // The library's welding: a point closer than half its slop to a kept one is dropped. A
    // little margin keeps a borderline pair on the refused side.
    const float weld = 0.5f * b2_linearSlop * 1.01f;
    b2Vec2 ps[kMaxPoints];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!Physics_Finite(points[i].x) || !Physics_Finite(points[i].y)) return false;
        bool unique = true;
        for (int32_t j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(points[i], ps[j]) >= weld * weld;
        if (unique) ps[n++] = points[i];
    }
    if (n < 3) return false;
    // Gift wrapping from the rightmost point, as the library does, counting the hull.
    int32_t i0 = 0;
    for (int32_t i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int32_t hull[kMaxPoints];
    int32_t m = 0;
    for (int32_t ih = i0; m < n;) {
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return false;
    float area = 0;
    for (int32_t i = 0; i < m; ++i) {
        const b2Vec2& a = ps[hull[i]];
        const b2Vec2& b = ps[hull[(i + 1) % m]];
        area += 0.5f * b2Cross(a - ps[hull[0]], b - ps[hull[0]]);
    }
    return std::fabs(area) > 4.0f * b2_epsilon;
}

// Longer texts are cut to fit the 256-byte buffer.
void Physics_Report(const char* name, const char* what) {
    char text[256];
    std::snprintf(text, sizeof text, "%s: %s", name, what);
    Code_Error_ShowRuntime(text, false);
}

float Physics_NotNegative(const char* name, float v) {
    // NaN and infinities fail the finite test; -1 gives the report and 0, while 2.5 passes
    // unchanged.
    if (Physics_Finite(v) && v >= 0) return v;
    Physics_Report(name, "the value must be a finite number of 0 or more; 0 is used");
    return 0;
}

PhysicsFixture* PhysicsFixture_Create() {
    // Inserted at once, so Find works on the new id straight away.
    auto* f = new PhysicsFixture(++g_lastId);
    Fixtures().Insert(f->m_id, f);
    return f;
}

PhysicsFixture* PhysicsFixture_Find(int32_t id) {
    return g_fixtures ? g_fixtures->Find(id) : nullptr;
}

bool PhysicsFixture_Delete(int32_t id) {
    // Also false when no fixture has ever been made.
    return g_fixtures && g_fixtures->Delete(id, DISPOSE_DELETE);
}
