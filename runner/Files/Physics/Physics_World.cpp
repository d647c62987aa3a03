// Physics_World: the world, its step, categories and binding (see the header). Contacts are
// in Physics_Contact.cpp, debug drawing in Physics_Draw.cpp.
#include "Files/Physics/Physics_World.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Body.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Physics/Physics_Parts.h"
#include "Files/Room/Room_Main.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr float kPi = 3.1415927f;

// The offset (ox, oy) turned by angle a; (0, 0) stays as it is.
b2Vec2 Rotated(float ox, float oy, float a) {
    // A zero offset returns (0, 0) even for an angle that is not finite, where the products with
    // cos and sin would give NaN.
    if (ox == 0 && oy == 0) return b2Vec2(0, 0);
    const float c = std::cos(a), s = std::sin(a);
    // The standard rotation: (1, 0) turned by pi/2 gives (0, 1), and (0, 1) gives (-1, 0).
    return b2Vec2(ox * c - oy * s, ox * s + oy * c);
}
} // namespace

PhysicsBody* Physics_InstanceBody(const CInstance* instance) {
    // A null instance gives null, so Physics_InstanceBody(Physics_BodyInstance(b)) is null for a
    // body with no instance.
    return instance ? instance->Extras().physicsBody : nullptr;
}

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed) : m_updateSpeed(updateSpeed), m_scale(scale) {
    // Gravity starts at (0, 10). Physics_CreateWorld then sets the room's own gravity over it.
    Init(b2Vec2(0, 10));
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& source)
    : m_updateSpeed(source.m_updateSpeed), m_iterations(source.m_iterations), m_scale(source.m_scale) {
    // Only the update speed, iterations, scale and gravity carry over. Init empties the categories
    // and the contact stack, and m_paused starts false, whatever the source held.
    Init(source.m_world->GetGravity());
}

// Must run once per constructor, before anything reads m_world or the contact stack.
void CPhysicsWorld::Init(b2Vec2 gravity) {
    m_contactCapacity = 10;
    m_contacts = new PhysicsContactRecord[size_t(m_contactCapacity)];
    m_world = new b2World(gravity);
    m_world->SetAllowSleeping(true);
    m_listener = new CRunnerContactListener(this);
    m_filter = new CRunnerContactFilter();
    m_debug = new CPhysicsDebugRender(this);
    m_world->SetContactListener(m_listener);
    m_world->SetContactFilter(m_filter);
    m_world->SetDebugDraw(m_debug);
    // Each of the 32 slots is marked free (objectIndex -1, no bits), which AssignCategory's second
    // loop looks for.
    for (Category& c : m_categories)
        c = {-1, 0, 0};
}

CPhysicsWorld::~CPhysicsWorld() {
    // The listener is unhooked first, so nothing in the teardown below is reported to it.
    m_world->SetContactListener(nullptr);
    // Every body leaves its instance, whichever room holds it, with the records of its joints.
    for (b2Body* b = m_world->GetBodyList(); b; b = b->GetNext()) {
        CInstance* inst = Physics_BodyInstance(b);
        // The joint records of every body go, including bodies with no instance.
        PhysicsJoint_DeleteAllOf(b);
        if (!inst) continue;
        // Only the wrapper is deleted here. The library body itself is freed with m_world below.
        delete inst->Extras().physicsBody;
        inst->SetExtra(&InstanceExtras::physicsBody, nullptr);
    }
    // Joints left without a body record are removed while m_world still exists, since
    // DeleteAllJoints walks its joint list.
    DeleteAllJoints();
    delete m_world;
    // The listener, filter and debug renderer go after the world that held pointers to them.
    delete m_listener;
    delete m_filter;
    delete m_debug;
    delete[] m_contacts;
}

void CPhysicsWorld::Step(int32_t roomSpeed, bool anyPath) {
    // A room speed of zero or less does nothing at all, not even the path pass, and keeps the
    // division below away from zero.
    if (roomSpeed <= 0) return;
    // The path pass runs even while paused, so instances on paths still move.
    if (anyPath) PathPass();
    if (m_paused) return;
    for (b2Body* b = m_world->GetBodyList(); b; b = b->GetNext()) {
        if (!Physics_BodyInstance(b)) continue;
        if (PhysicsBody* pb = Physics_InstanceBody(Physics_BodyInstance(b))) {
            // Previous positions are kept in metres, taken before any sub-step, for
            // phy_position_xprevious and _yprevious.
            pb->m_previousX = b->GetPosition().x;
            pb->m_previousY = b->GetPosition().y;
        }
    }
    // c counts sub-steps with a fractional tail. For update speed 60 and room speed 45, c is
    // 1.333: one step of 1/60 s, then one of 0.333/60 s, and then c is -0.667 and the loop ends.
    // For 60 and 30 it is two full steps.
    float c = float(m_updateSpeed) / float(roomSpeed);
    const float dt = 1.0f / float(m_updateSpeed);
    // With an update speed of zero or less there is no library step, but the write-back and
    // collision dispatch below still run.
    if (m_updateSpeed > 0) {
        for (; c > 0; c -= 1.0f)
            m_world->Step(c > 1 ? dt : c * dt, m_iterations, m_iterations);
    }
    m_world->ClearForces();
    // The write-back comes before the dispatch, so collision events see the instance positions of
    // this step.
    WriteBack();
    DispatchCollisions();
}

void CPhysicsWorld::PathPass() {
    if (!Run_Room) return;
    // next is read first because the path step and the end-of-path event run script code on the
    // instance.
    for (CInstance* inst = Run_Room->m_active.first; inst;) {
        CInstance* next = inst->next;
        if (inst->Extras().path_index >= 0) {
            if (inst->FollowPath()) PerformInstanceEvent(inst, inst, EVENT_OTHER, OTHER_END_OF_PATH);
            PhysicsBody* pb = Physics_InstanceBody(inst);
            // Only non-dynamic bodies follow the path: each is moved to the instance's new
            // position in metres and woken. A position that is not valid keeps the old transform
            // but still wakes the body.
            if (pb && pb->m_body->GetType() != b2_dynamicBody) {
                const b2Vec2 p(inst->x * m_scale, inst->y * m_scale);
                if (p.IsValid()) pb->m_body->SetTransform(p, pb->m_body->GetAngle());
                pb->m_body->SetAwake(true);
            }
        }
        inst = next;
    }
}

// Inverse of the placement in CreateFixtureBody. With scale 0.1, the body at (5, 2) m, offset (10,
// 0) and angle 0, the instance lands at (60, 20). An angle of pi/2 gives an image angle of -90.
void CPhysicsWorld::WriteBack() {
    for (b2Body* b = m_world->GetBodyList(); b; b = b->GetNext()) {
        CInstance* inst = Physics_BodyInstance(b);
        PhysicsBody* pb = Physics_InstanceBody(inst);
        // Bodies with no instance, or whose instance has no wrapper, are skipped through the null
        // chain.
        if (!pb) continue;
        const float a = b->GetAngle();
        const b2Vec2 o = Rotated(pb->m_xOffset, pb->m_yOffset, a);
        const b2Vec2& p = b->GetPosition();
        inst->SetPosition(p.x / m_scale + o.x, p.y / m_scale + o.y);
        inst->SetImageAngle(-a * 180.0f / kPi);
        inst->MarkBoxDirty();
    }
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
    m_world->SetGravity(b2Vec2(gx, gy));
    // Zero gravity wakes nothing. Any other value wakes each sleeping dynamic body so it starts to
    // fall.
    if (gx == 0 && gy == 0) return;
    for (b2Body* b = m_world->GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

void CPhysicsWorld::DestroyBody(PhysicsBody* body) {
    // Null is ignored.
    if (body) body->Destroy();
}

// Bodies and fixtures.

int32_t CPhysicsWorld::CreateFixtureBody(PhysicsFixture* fixture, CInstance* instance, float xOffset,
                                         float yOffset) {
    // Only a fixture with neither a shape nor a polygon gets a message here. Any other failure of
    // FinalisePolygon returns -1 silently.
    if (!fixture->FinalisePolygon(instance)) {
        if (!fixture->Definition().shape && !fixture->m_polygon)
            Code_Error_ShowRuntime("The physics fixture has no shape", false);
        return -1;
    }
    // Slot -1 (no object, or an object with no collision partners) leaves the fixture's filter
    // data at 0.
    const int32_t slot = instance->object ? CategoryForObject(instance->object_index) : -1;
    b2FixtureDef& def = fixture->Definition();
    def.userData.pointer =
        slot >= 0 ? Physics_PackFilter(m_categories[slot].categoryBits, m_categories[slot].maskBits) : 0;
    // An instance that already has a body gets the fixture added to it. The offsets and angle are
    // then not used, and no new body is made.
    if (PhysicsBody* pb = Physics_InstanceBody(instance)) return pb->AddFixture(pb->m_body->CreateFixture(&def));

    // The body angle is -image_angle in radians. The body origin goes at the instance point less
    // the turned offset, so WriteBack adding it back returns the instance point.
    const float angle = -instance->image_angle * kPi / 180.0f;
    const b2Vec2 r = Rotated(xOffset, yOffset, angle);
    b2BodyDef bd;
    // Positive density makes a dynamic body; otherwise it is kinematic when the fixture is
    // flagged, else static.
    bd.type = def.density > 0 ? b2_dynamicBody : fixture->m_kinematic ? b2_kinematicBody : b2_staticBody;
    bd.angle = angle;
    bd.position.Set((instance->x - r.x) * m_scale, (instance->y - r.y) * m_scale);
    bd.linearDamping = fixture->m_linearDamping;
    bd.angularDamping = fixture->m_angularDamping;
    bd.allowSleep = true;
    bd.awake = fixture->m_awake;
    // The instance pointer is what Physics_BodyInstance reads back.
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    // Checked before CreateBody, so a non-finite position or angle leaves nothing made.
    if (!bd.position.IsValid() || !Physics_Finite(bd.angle)) {
        Code_Error_ShowRuntime("Cannot bind a fixture to an instance whose position or angle is not a finite number",
                               false);
        return -1;
    }
    b2Body* body = m_world->CreateBody(&bd);
    b2Fixture* made = body->CreateFixture(&def);
    auto* pb = new PhysicsBody(this, body, slot, xOffset, yOffset);
    instance->SetExtra(&InstanceExtras::physicsBody, pb);
    const int32_t id = pb->AddFixture(made);
    // CategoryForObject may have widened other slots' masks, so fixtures already in the world are
    // filtered again.
    ApplyCategories();
    return id;
}

namespace {
// The partners of an object in the collision pair list (-1 skipped), or only their number.
int32_t Partners(int32_t object, int32_t* out) {
    // Called twice per object: once with null to count, once to fill an array of that size. A pair
    // of the object with itself yields the object.
    int32_t count = 0, n = 0;
    const CollisionPair* pairs = ObjectLists_CollisionPairs(&count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t partner = pairs[i].first == object ? pairs[i].second : pairs[i].second == object ? pairs[i].first : -1;
        if (pairs[i].first != object && pairs[i].second != object) continue;
        if (partner == -1) continue;
        if (out) out[n] = partner;
        ++n;
    }
    return n;
}
// Unlike Partners, this counts pairs whose other side is -1 too.
int32_t PairsNaming(int32_t object) {
    int32_t count = 0, n = 0;
    const CollisionPair* pairs = ObjectLists_CollisionPairs(&count);
    for (int32_t i = 0; i < count; ++i)
        if (pairs[i].first == object || pairs[i].second == object) ++n;
    return n;
}
} // namespace

int32_t CPhysicsWorld::CategoryForObject(int32_t objectIndex) {
    // An object named in no pair with a partner gets no category, and so collides by no category
    // bits.
    const int32_t n = Partners(objectIndex, nullptr);
    if (n == 0) return -1;
    auto* partners = new int32_t[size_t(n)];
    Partners(objectIndex, partners);
    // The slot belongs to the representative, so related objects can share one.
    const int32_t slot = AssignCategory(CategoryRepresentative(objectIndex, n));
    if (slot >= 0) {
        // Masks are made mutual with each partner that already has a slot. For example, object 3
        // pairs with 5, and 5 holds slot 0 (bit 1). Object 3 gets slot 1 (bit 2), and then mask[1]
        // |= 1 and mask[0] |= 2. A partner bound later links back through its own call.
        for (int32_t p = 0; p < n; ++p)
            for (int32_t k = 0; k < 32; ++k)
                if (m_categories[k].objectIndex == partners[p]) {
                    m_categories[slot].maskBits |= m_categories[k].categoryBits;
                    m_categories[k].maskBits |= m_categories[slot].categoryBits;
                }
    }
    delete[] partners;
    return slot;
}

int32_t CPhysicsWorld::CategoryRepresentative(int32_t objectIndex, int32_t partnerCount) {
    // Walks up the parent chain while each parent is named in as many pairs as the object has
    // partners, keeping the highest such ancestor. For example, object 7 with 2 partners and
    // parent 4 named in 2 pairs gives representative 4.
    int32_t r = objectIndex;
    CObject* current = VM_FindObject(objectIndex);
    if (!current || current->m_parentIndex < 0) return objectIndex;
    for (CObject* parent = VM_FindObject(current->m_parentIndex); parent;
         parent = VM_FindObject(parent->m_parentIndex)) {
        // The first parent with another count stops the walk, even if a parent further up would
        // match.
        if (PairsNaming(parent->m_index) != partnerCount) break;
        r = parent->m_index;
        if (parent->m_parentIndex < 0) break;
    }
    return r;
}

int32_t CPhysicsWorld::AssignCategory(int32_t objectIndex) {
    // A representative that already has a slot reuses it, so repeated binds do not use up slots.
    for (int32_t i = 0; i < 32; ++i)
        if (m_categories[i].objectIndex == objectIndex) return i;
    for (int32_t i = 0; i < 32; ++i)
        if (m_categories[i].objectIndex == -1) {
            // Slot i takes bit 1 << i (slot 5 gives 32) and starts with an empty mask.
            m_categories[i] = {objectIndex, 1u << i, 0};
            return i;
        }
    // All 32 slots are taken: the error is shown and -1 leaves the fixture unfiltered by category.
    CObject* o = VM_FindObject(objectIndex);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                  "collision overheads where possible.",
                  o && o->m_name ? o->m_name : "");
    Code_Error_ShowRuntime(text, false);
    return -1;
}

void CPhysicsWorld::ApplyCategories() {
    for (b2Body* b = m_world->GetBodyList(); b; b = b->GetNext()) {
        PhysicsBody* pb = Physics_InstanceBody(Physics_BodyInstance(b));
        // Bodies with no category slot keep their fixtures' filter data as it is.
        if (!pb || pb->m_slot < 0) continue;
        const Category& c = m_categories[pb->m_slot];
        const uintptr_t packed = Physics_PackFilter(c.categoryBits, c.maskBits);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            // Fixtures already holding the packed value are skipped, which avoids a Refilter for
            // them.
            if (f->GetUserData().pointer == packed) continue;
            f->GetUserData().pointer = packed;
            f->Refilter(); // contacts that exist are looked at again
        }
    }
}

// Joints.

namespace {
// The library refuses a joint of a body with itself, or bodies of another world.
bool JointBodiesUsable(const char* name, b2World* world, PhysicsBody* b1, PhysicsBody* b2) {
    // On success both bodies are woken, so the new joint acts at the next step.
    if (b1->m_body == b2->m_body || b1->m_body->GetWorld() != world || b2->m_body->GetWorld() != world) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: the two instances must have different bodies in the current world", name);
        Code_Error_ShowRuntime(text, false);
        return false;
    }
    b1->m_body->SetAwake(true);
    b2->m_body->SetAwake(true);
    return true;
}
bool AllFinite(const char* name, std::initializer_list<float> values) {
    // Stops at the first non-finite value, so only one message is shown.
    for (float v : values)
        if (!Physics_Finite(v)) {
            char text[160];
            std::snprintf(text, sizeof text, "%s: the values must be finite numbers", name);
            Code_Error_ShowRuntime(text, false);
            return false;
        }
    return true;
}
void Refuse(const char* name, const char* why) {
    char text[200];
    std::snprintf(text, sizeof text, "%s: %s", name, why);
    Code_Error_ShowRuntime(text, false);
}
} // namespace

int32_t CPhysicsWorld::CreateDistanceJoint(PhysicsBody* b1, PhysicsBody* b2, float ax, float ay, float bx, float by,
                                           bool collide) {
    const char* name = "physics_joint_distance_create";
    // The finite check comes first, so the bodies are only woken when the values are usable.
    if (!AllFinite(name, {ax, ay, bx, by}) || !JointBodiesUsable(name, m_world, b1, b2)) return -1;
    b2DistanceJointDef def;
    // Initialize takes the rest length from the distance between the two world anchors.
    def.Initialize(b1->m_body, b2->m_body, b2Vec2(ax, ay), b2Vec2(bx, by));
    def.collideConnected = collide;
    return PhysicsJoint_Create(m_world, &def)->m_id;
}

int32_t CPhysicsWorld::CreateRevoluteJoint(PhysicsBody* b1, PhysicsBody* b2, float x, float y, float lower,
                                           float upper, bool enableLimit, float maxMotorTorque, float motorSpeed,
                                           bool enableMotor, bool collide) {
    const char* name = "physics_joint_revolute_create";
    // Values, limits and then bodies are checked in that order. A failure before JointBodiesUsable
    // leaves the bodies asleep.
    if (!AllFinite(name, {x, y, lower, upper, maxMotorTorque, motorSpeed})) return -1;
    if (lower > upper) {
        Refuse(name, "the lower angle limit is above the upper one");
        return -1;
    }
    if (!JointBodiesUsable(name, m_world, b1, b2)) return -1;
    b2RevoluteJointDef def;
    def.Initialize(b1->m_body, b2->m_body, b2Vec2(x, y));
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = enableLimit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    def.collideConnected = collide;
    return PhysicsJoint_Create(m_world, &def)->m_id;
}

int32_t CPhysicsWorld::CreatePrismaticJoint(PhysicsBody* b1, PhysicsBody* b2, float x, float y, float axisX,
                                            float axisY, float lower, float upper, bool enableLimit,
                                            float maxMotorForce, float motorSpeed, bool enableMotor, bool collide) {
    const char* name = "physics_joint_prismatic_create";
    if (!AllFinite(name, {x, y, axisX, axisY, lower, upper, maxMotorForce, motorSpeed})) return -1;
    if (lower > upper) {
        Refuse(name, "the lower translation is above the upper one");
        return -1;
    }
    // An axis whose squared length is at most b2_epsilon has no usable direction, and is refused
    // before any body is touched.
    if (axisX * axisX + axisY * axisY <= b2_epsilon) {
        Refuse(name, "the axis has no direction");
        return -1;
    }
    if (!JointBodiesUsable(name, m_world, b1, b2)) return -1;
    b2PrismaticJointDef def;
    def.Initialize(b1->m_body, b2->m_body, b2Vec2(x, y), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = enableLimit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    def.collideConnected = collide;
    return PhysicsJoint_Create(m_world, &def)->m_id;
}

int32_t CPhysicsWorld::CreatePulleyJoint(PhysicsBody* b1, PhysicsBody* b2, float g1x, float g1y, float g2x,
                                         float g2y, float l1x, float l1y, float l2x, float l2y, float ratio,
                                         float maxLength1, float maxLength2, bool collide) {
    const char* name = "physics_joint_pulley_create";
    if (!AllFinite(name, {g1x, g1y, g2x, g2y, l1x, l1y, l2x, l2y, ratio, maxLength1, maxLength2})) return -1;
    // The library needs a ratio above b2_epsilon. The ratio's sign is checked here as well.
    if (ratio <= b2_epsilon) {
        Refuse(name, "the ratio must be above 0");
        return -1;
    }
    if (!JointBodiesUsable(name, m_world, b1, b2)) return -1;
    // The ropes' maximum lengths have no counterpart in the library: the pulley keeps the
    // total length of its ropes alone.
    b2PulleyJointDef def;
    // Ground anchors are world points, while the body anchors come in body-local coordinates and
    // are turned into world points here.
    def.Initialize(b1->m_body, b2->m_body, b2Vec2(g1x, g1y), b2Vec2(g2x, g2y),
                   b1->m_body->GetWorldPoint(b2Vec2(l1x, l1y)), b2->m_body->GetWorldPoint(b2Vec2(l2x, l2y)), ratio);
    def.collideConnected = collide;
    return PhysicsJoint_Create(m_world, &def)->m_id;
}

int32_t CPhysicsWorld::CreateGearJoint(PhysicsBody* b1, PhysicsBody* b2, PhysicsJoint* j1, PhysicsJoint* j2,
                                       float ratio) {
    auto kind = [](PhysicsJoint* j) { return j->m_joint->GetType(); };
    auto usable = [&](PhysicsJoint* j) { return kind(j) == e_revoluteJoint || kind(j) == e_prismaticJoint; };
    // A joint that is neither revolute nor prismatic gives -1 with no message.
    if (!usable(j1) || !usable(j2)) return -1;
    const char* name = "physics_joint_gear_create";
    if (!AllFinite(name, {ratio})) return -1;
    // Each joint's world is judged by its body A.
    if (j1 == j2 || j1->m_joint->GetBodyA()->GetWorld() != m_world || j2->m_joint->GetBodyA()->GetWorld() != m_world) {
        Refuse(name, "the two joints must be different joints of the current world");
        return -1;
    }
    if (!JointBodiesUsable(name, m_world, b1, b2)) return -1;
    b2GearJointDef def;
    def.bodyA = b1->m_body;
    def.bodyB = b2->m_body;
    def.joint1 = j1->m_joint;
    def.joint2 = j2->m_joint;
    def.ratio = ratio;
    // A gear never lets its two bodies collide.
    def.collideConnected = false;
    return PhysicsJoint_Create(m_world, &def)->m_id;
}

bool CPhysicsWorld::DeleteJoint(int32_t id) {
    return PhysicsJoint_Delete(m_world, id);
}

void CPhysicsWorld::DeleteAllJoints() {
    // Re-reads the head of the list on each pass, so it ends only when each pass removes that
    // head.
    for (b2Joint* j = m_world->GetJointList(); j; j = m_world->GetJointList()) {
        if (PhysicsJoint* record = PhysicsJoint_FindByJoint(j))
            PhysicsJoint_Delete(m_world, record->m_id);
        else
            m_world->DestroyJoint(j);
    }
}
