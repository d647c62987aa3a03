// Physics_Joint: the joint registry and joint values (see the header).
#include "Files/Physics/Physics_Joint.h"
#include "Files/Code/Code_Error.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Platform/Hash.h"
#include "Platform/StaticTables.h"

namespace {
// Used only to convert revolute limits between the radians the library keeps and the degrees codes
// 19 and 20 use.
constexpr float kPi = 3.1415927f;
// A distance joint with a spring has no length limits of its own.
constexpr float kUnlimited = 1e30f;

// Holds every record keyed by its id. It stays null until the first Create, so Find and
// FindByJoint check it rather than creating it.
Hash<PhysicsJoint>* g_joints = nullptr;
// Pre-incremented in Create, so the first id is 1. The teardown below does not reset it, so ids
// keep climbing.
int32_t g_lastId = 0;

Hash<PhysicsJoint>& Joints() {
    if (!g_joints) g_joints = new Hash<PhysicsJoint>(512);
    return *g_joints;
}
// The teardown deletes the records and the table, but only records: the library joints are not
// destroyed here.
StaticTableRegistrar g_registry(StaticTable::PhysicsJoints, nullptr, [] {
    if (!g_joints) return;
    g_joints->Clear(DISPOSE_DELETE); // the library joints went with their worlds
    delete g_joints;
    g_joints = nullptr;
});

void WakeBoth(b2Joint* j) {
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
}

// The max is raised first because the library clamps the min to the current max. With min and max
// both 2 and a new length of 5, setting the min first would leave it at 2; setting the max to
// kUnlimited first lets min, max and length all reach 5.
void SetRigidLength(b2DistanceJoint* d, float length) {
    d->SetMaxLength(kUnlimited);
    d->SetMinLength(length);
    d->SetMaxLength(length);
    d->SetLength(length);
}

// Takes the record out and destroys the joint in its own world, gear joints that lean on it
// first (the library would leave them pointing at the destroyed joint).
void Destroy(PhysicsJoint* record) {
    b2Joint* joint = record->m_joint;
    b2World* world = joint->GetBodyA()->GetWorld();
    // Only revolute and prismatic joints can be the targets of a gear, so other kinds skip the
    // scan.
    if (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint) {
        for (b2Joint* j = world->GetJointList(); j;) {
            // The next pointer is read before j may be destroyed, since a destroyed joint's link
            // cannot be followed.
            b2Joint* next = j->GetNext();
            if (j->GetType() == e_gearJoint) {
                auto* gear = static_cast<b2GearJoint*>(j);
                if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) {
                    // A gear may have no record; it is destroyed either way. DISPOSE_NONE leaves
                    // the deleting to this code.
                    if (PhysicsJoint* g = PhysicsJoint_FindByJoint(j)) {
                        Joints().Delete(g->m_id, DISPOSE_NONE);
                        delete g;
                    }
                    world->DestroyJoint(j);
                }
            }
            j = next;
        }
    }
    // The record leaves the registry before the joint is destroyed, and is deleted last because
    // its id and joint are read until then.
    Joints().Delete(record->m_id, DISPOSE_NONE);
    world->DestroyJoint(joint);
    delete record;
}
} // namespace

PhysicsJoint* PhysicsJoint_Create(b2World* world, const b2JointDef* definition) {
    b2Joint* joint = world->CreateJoint(definition);
    auto* record = new PhysicsJoint(joint, ++g_lastId);
    Joints().Insert(record->m_id, record);
    return record;
}

PhysicsJoint* PhysicsJoint_Find(int32_t id) {
    return g_joints ? g_joints->Find(id) : nullptr;
}

bool PhysicsJoint_Delete(b2World*, int32_t id) {
    PhysicsJoint* record = PhysicsJoint_Find(id);
    if (!record) return false;
    Destroy(record);
    return true;
}

// This is a linear scan over every record in every world, so each call costs the size of the
// registry.
PhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint) {
    if (!g_joints) return nullptr;
    HashIterator<PhysicsJoint> it(g_joints);
    for (PhysicsJoint* p = it.First(); p; p = it.Next())
        if (p->m_joint == joint) return p;
    return nullptr;
}

void PhysicsJoint_DeleteAllOf(b2Body* body) {
    // Each deletion may take gear joints off the list too: start again from its head.
    for (b2JointEdge* e = body->GetJointList(); e; e = body->GetJointList()) {
        if (PhysicsJoint* record = PhysicsJoint_FindByJoint(e->joint)) {
            Destroy(record);
        } else {
            // A joint with no record is still destroyed, so the body's joint list shrinks and the
            // loop ends.
            body->GetWorld()->DestroyJoint(e->joint);
        }
    }
}

void PhysicsJoint::EnableMotor(bool on) {
    if (m_joint->GetType() == e_revoluteJoint) {
        WakeBoth(m_joint);
        static_cast<b2RevoluteJoint*>(m_joint)->EnableMotor(on);
    } else if (m_joint->GetType() == e_prismaticJoint) {
        WakeBoth(m_joint);
        static_cast<b2PrismaticJoint*>(m_joint)->EnableMotor(on);
    }
}

float PhysicsJoint::GetValue(int32_t code, int32_t updateSpeed) const {
    // This is the reciprocal of the update speed; 60 gives about 0.0167. A speed of 0 gives 0, so
    // reactions read 0 rather than dividing by zero.
    const float invDt = updateSpeed != 0 ? 1.0f / float(updateSpeed) : 0.0f;
    const b2JointType type = m_joint->GetType();
    // Each pointer is null unless the joint is that kind, so every case below picks its answer by
    // which pointer is set.
    auto* rev = type == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(m_joint) : nullptr;
    auto* pri = type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(m_joint) : nullptr;
    auto* dis = type == e_distanceJoint ? static_cast<b2DistanceJoint*>(m_joint) : nullptr;
    auto* pul = type == e_pulleyJoint ? static_cast<b2PulleyJoint*>(m_joint) : nullptr;
    switch (code) {
    case 0: return m_joint->GetAnchorA().x;
    case 1: return m_joint->GetAnchorA().y;
    case 2: return m_joint->GetAnchorB().x;
    case 3: return m_joint->GetAnchorB().y;
    case 4: return m_joint->GetReactionForce(invDt).x;
    case 5: return m_joint->GetReactionForce(invDt).y;
    case 6: return m_joint->GetReactionTorque(invDt);
    case 7: return rev ? rev->GetMotorSpeed() : pri ? pri->GetMotorSpeed() : 0;
    case 8: return rev ? rev->GetJointAngle() : 0;
    case 9: return rev ? rev->GetMotorTorque(invDt) : 0;
    case 11: return pri ? pri->GetJointTranslation() : 0;
    case 12: return pri ? pri->GetJointSpeed() : 0;
    case 13: return pri ? pri->GetMotorForce(invDt) : 0;
    // Code 15 reads a distance joint's length, or side A of a pulley; side B is code 16.
    case 15: return dis ? dis->GetLength() : pul ? pul->GetCurrentLengthA() : 0;
    case 16: return pul ? pul->GetCurrentLengthB() : 0;
    case 17: return dis ? m_dampingRatio : 0;
    case 18: return dis ? m_frequency : 0;
    // This converts radians to degrees, so a limit of pi/2 reads 90.
    case 19: return rev ? rev->GetLowerLimit() * 180.0f / kPi : 0;
    case 20: return rev ? rev->GetUpperLimit() * 180.0f / kPi : 0;
    case 21: return rev && rev->IsLimitEnabled() ? 1 : 0;
    default: return 0;
    }
}

void PhysicsJoint::SetValue(int32_t code, float value) {
    const b2JointType type = m_joint->GetType();
    auto* rev = type == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(m_joint) : nullptr;
    auto* pri = type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(m_joint) : nullptr;
    auto* dis = type == e_distanceJoint ? static_cast<b2DistanceJoint*>(m_joint) : nullptr;
    // Joints of other kinds ignore every code before the value is checked, so a non-finite value
    // raises no error for them.
    if (!rev && !pri && !dis) return;
    // The error is reported and nothing is changed.
    if (!Physics_Finite(value)) return Code_Error_ShowRuntime("physics_joint_set_value: the value is not a finite number", false);
    switch (code) {
    case 7:
        if (!rev && !pri) return;
        WakeBoth(m_joint);
        rev ? rev->SetMotorSpeed(value) : pri->SetMotorSpeed(value);
        return;
    case 10:
        if (rev) rev->SetMaxMotorTorque(value);
        return;
    case 14:
        if (pri) pri->SetMaxMotorForce(value);
        return;
    case 15:
        if (!dis) return;
        // A spring keeps its open limits and only moves its rest length. A rigid joint pins min,
        // max and length together.
        if (m_frequency > 0)
            dis->SetLength(value);
        else
            SetRigidLength(dis, value);
        WakeBoth(m_joint);
        return;
    case 17:
        if (!dis) return;
        m_dampingRatio = value;
        ApplySpring();
        return;
    case 18:
        if (!dis) return;
        m_frequency = value;
        ApplySpring();
        return;
    case 19:
    case 20: {
        if (!rev) return;
        float lower = rev->GetLowerLimit(), upper = rev->GetUpperLimit();
        (code == 19 ? lower : upper) = value * kPi / 180.0f;
        if (lower > upper)
            return Code_Error_ShowRuntime("physics_joint_set_value: the lower angle limit is above the upper one", false);
        WakeBoth(m_joint);
        rev->SetLimits(lower, upper);
        return;
    }
    case 21:
        // Any value above 0.5 switches the limit on; 0.5 or less switches it off.
        if (rev) rev->EnableLimit(value > 0.5f);
        return;
    default:
        return;
    }
}

void PhysicsJoint::ApplySpring() {
    // This is reached only from codes 17 and 18, which both return first unless the joint is a
    // distance joint.
    auto* dis = static_cast<b2DistanceJoint*>(m_joint);
    // The length is read before the limits change, so the rigid branch keeps the current rest
    // length.
    const float length = dis->GetLength();
    if (m_frequency > 0) {
        float stiffness = 0, damping = 0;
        // The library turns frequency and damping ratio into stiffness and damping from the two
        // bodies' masses.
        b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, dis->GetBodyA(), dis->GetBodyB());
        // A spring may stretch and compress freely, so both limits are opened.
        dis->SetMinLength(0);
        dis->SetMaxLength(kUnlimited);
        dis->SetStiffness(stiffness);
        dis->SetDamping(damping);
    } else {
        dis->SetStiffness(0);
        dis->SetDamping(0);
        SetRigidLength(dis, length);
    }
    WakeBoth(m_joint);
}
