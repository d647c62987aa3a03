// Physics_Contact: the contact listener and filter, the contact stack of a step, the
// collision events made from it, the contact queries and the overlap test.
#include "Files/Code/Code_Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Physics/Physics_Body.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Parts.h"
#include "Files/Physics/Physics_World.h"
#include "Platform/Hash.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Sensor contacts are recorded here, when they begin, because the library never solves a sensor
// contact and so never calls PostSolve for it.
void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->AddContact(contact);
}

// Every solved, touching contact is recorded after each solve. The library may call this more than
// once for one pair in a step, and AddContact folds the repeats into that pair's first record as
// extra manifolds.
void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    m_world->AddContact(contact);
}

// A shared non-zero group decides alone: positive always collides, negative never. Otherwise each
// fixture's 32-bit mask must accept the other's category. For example, A of category 2 with every
// mask bit set and B of category 1 with mask 1 do not collide, since 1 & 2 is 0.
bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const int16 ga = a->GetFilterData().groupIndex, gb = b->GetFilterData().groupIndex;
    if (ga == gb && ga != 0) return ga > 0;
    return (Physics_FixtureMask(a) & Physics_FixtureCategory(b)) != 0 &&
           (Physics_FixtureMask(b) & Physics_FixtureCategory(a)) != 0;
}

// Past kMaxManifolds, further manifolds for the pair are dropped with a warning, so the record
// keeps the earliest ones.
void PhysicsContactRecord::AddManifold(const b2Manifold& manifold, const PhysicsWorldManifold& world) {
    if (manifoldCount >= kMaxManifolds) {
        TraceConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    manifolds[manifoldCount] = manifold;
    worldManifolds[manifoldCount] = world;
    ++manifoldCount;
}

// There is one record per unordered fixture pair until the next dispatch. The index key orders the
// two pointers, so (A, B) and (B, A) find the same record, which keeps its fixtures in the order
// first seen.
void CPhysicsWorld::AddContact(b2Contact* contact) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    // Only the normal and the first two world points are kept; the manifold's point count says how
    // many of them are real.
    PhysicsWorldManifold world{wm.normal.x, wm.normal.y, {wm.points[0], wm.points[1]}};
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    const auto key = std::make_pair(std::min<const b2Fixture*>(a, b), std::max<const b2Fixture*>(a, b));
    auto found = m_contactIndex.find(key);
    if (found != m_contactIndex.end()) {
        m_contacts[found->second].AddManifold(*contact->GetManifold(), world);
        return;
    }
    // When full, the capacity goes from 20 to 30, 45, then 67; from 0 it jumps to 10.
    if (m_contactCount == m_contactCapacity) {
        // Grown by half again (not by a fixed step): a pile of bodies pushes thousands.
        const int32_t capacity = m_contactCapacity + std::max(10, m_contactCapacity / 2);
        auto* grown = new PhysicsContactRecord[size_t(capacity)];
        // The records are moved bitwise, so the record type has to stay trivially copyable.
        std::memcpy(static_cast<void*>(grown), m_contacts, sizeof(PhysicsContactRecord) * size_t(m_contactCount));
        delete[] m_contacts;
        m_contacts = grown;
        m_contactCapacity = capacity;
    }
    PhysicsContactRecord& r = m_contacts[m_contactCount];
    r.manifoldCount = 1;
    r.fixtureA = a;
    r.fixtureB = b;
    r.manifolds[0] = *contact->GetManifold();
    r.worldManifolds[0] = world;
    // The index stores the record's position, not a pointer, so it stays right after the array is
    // regrown.
    m_contactIndex.emplace(key, m_contactCount);
    ++m_contactCount;
}

// Records come off newest first. The returned pointer points into m_contacts and is valid only
// while the array is not regrown.
PhysicsContactRecord* CPhysicsWorld::PopContact() {
    if (m_contactCount == 0) return nullptr;
    return &m_contacts[--m_contactCount];
}

void CPhysicsWorld::DispatchCollisions() {
    // The index is cleared first because popping makes its positions stale; any contact added from
    // here on starts a new record.
    m_contactIndex.clear();
    while (PhysicsContactRecord* r = PopContact()) {
        // A record whose fixture was nulled by ForgetFixture is dropped without any event.
        if (!r->fixtureA || !r->fixtureB) continue;
        CInstance* a = Physics_BodyInstance(r->fixtureA->GetBody());
        CInstance* b = Physics_BodyInstance(r->fixtureB->GetBody());
        // Set while the events run so the contact queries can still read this record, although it
        // has left the stack.
        m_currentContact = r;
        // Both fixtures must belong to instances; a pair with a body that has no instance raises
        // nothing. A's event names B's object, then B's event names A's.
        if (a && b) {
            PerformInstanceEvent(a, b, EVENT_COLLISION, b->object_index);
            // The first event may have removed the record's fixtures (or their bodies).
            if (r->fixtureA && r->fixtureB) PerformInstanceEvent(b, a, EVENT_COLLISION, a->object_index);
        }
        // Cleared so that contact queries made outside a collision event find nothing.
        m_currentContact = nullptr;
    }
}

// Must run before a fixture is freed. Nulling its pointers makes DispatchCollisions skip its
// records or its second event. Erasing its index entries keeps a later fixture at the same address
// from being merged into a stale record.
void CPhysicsWorld::ForgetFixture(const b2Fixture* fixture) {
    for (int32_t i = 0; i < m_contactCount; ++i) {
        if (m_contacts[i].fixtureA == fixture) m_contacts[i].fixtureA = nullptr;
        if (m_contacts[i].fixtureB == fixture) m_contacts[i].fixtureB = nullptr;
    }
    // The record being dispatched has left the stack already.
    if (m_currentContact) {
        if (m_currentContact->fixtureA == fixture) m_currentContact->fixtureA = nullptr;
        if (m_currentContact->fixtureB == fixture) m_currentContact->fixtureB = nullptr;
    }
    for (auto it = m_contactIndex.begin(); it != m_contactIndex.end();)
        it = it->first.first == fixture || it->first.second == fixture ? m_contactIndex.erase(it) : std::next(it);
}

namespace {
// A forgotten (null) fixture belongs to no instance.
bool Owns(const b2Fixture* f, const CInstance* instance) {
    return f && Physics_BodyInstance(f->GetBody()) == instance;
}
} // namespace

// k counts points across the record's manifolds in order. With manifolds of 2 and 1 points, k 0
// and 1 give manifold 0 with index 0 and 1, k 2 gives manifold 1 with index 0, and k 3 gives null.
// The result is also null outside a collision event or when neither fixture is the instance's.
const PhysicsWorldManifold* CPhysicsWorld::ContactPoint(const CInstance* instance, int32_t k, int32_t* index) const {
    const PhysicsContactRecord* r = m_currentContact;
    if (!r || k < 0 || !(Owns(r->fixtureA, instance) || Owns(r->fixtureB, instance))) return nullptr;
    int32_t before = 0;
    for (int32_t m = 0; m < r->manifoldCount; ++m) {
        const int32_t n = r->manifolds[m].pointCount;
        if (k < before + n) {
            *index = k - before;
            return &r->worldManifolds[m];
        }
        before += n;
    }
    return nullptr;
}

// The k values that ContactPoint accepts run from 0 to this total minus 1.
int32_t CPhysicsWorld::CountContactPoints(const CInstance* instance) const {
    const PhysicsContactRecord* r = m_currentContact;
    if (!r || !(Owns(r->fixtureA, instance) || Owns(r->fixtureB, instance))) return 0;
    int32_t total = 0;
    for (int32_t m = 0; m < r->manifoldCount; ++m)
        total += r->manifolds[m].pointCount;
    return total;
}

// Dividing by the scale turns metres back into pixels, undoing the built-ins' multiplication.
bool CPhysicsWorld::GetContactPoint(const CInstance* instance, int32_t k, float* x, float* y) const {
    int32_t i = 0;
    const PhysicsWorldManifold* w = ContactPoint(instance, k, &i);
    if (!w) return false;
    *x = w->points[i].x / m_scale;
    *y = w->points[i].y / m_scale;
    return true;
}

// The normal is the record's own, pointing from its fixture A towards fixture B whichever of them
// the instance owns. It is a direction, so it is left unscaled.
bool CPhysicsWorld::GetContactNormal(const CInstance* instance, int32_t k, float* x, float* y) const {
    int32_t i = 0;
    const PhysicsWorldManifold* w = ContactPoint(instance, k, &i);
    if (!w) return false;
    *x = w->normalX;
    *y = w->normalY;
    return true;
}

// Self's shapes are placed at (x, y) in metres, turned by angle in radians, ignoring self's
// current position. They are tested against the target's shapes where the target now is. Every
// fixture pair and every pair of child shapes is tried, and the first overlap returns true. A
// missing body on either side gives false.
bool Physics_TestOverlap(CInstance* self, CInstance* target, float x, float y, float angle) {
    PhysicsBody* a = Physics_InstanceBody(self);
    PhysicsBody* b = Physics_InstanceBody(target);
    if (!a || !b) return false;
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& there = b->m_body->GetTransform();
    for (b2Fixture* fa = a->m_body->GetFixtureList(); fa; fa = fa->GetNext())
        for (b2Fixture* fb = b->m_body->GetFixtureList(); fb; fb = fb->GetNext())
            for (int32 ca = 0; ca < fa->GetShape()->GetChildCount(); ++ca)
                for (int32 cb = 0; cb < fb->GetShape()->GetChildCount(); ++cb)
                    if (b2TestOverlap(fa->GetShape(), ca, fb->GetShape(), cb, placed, there)) return true;
    return false;
}
