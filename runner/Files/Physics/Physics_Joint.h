// Physics_Joint: the joint registry, which gives every joint of every world an id (the first
// is 1, never reused), and joint values read and changed by code (phy_joint_*). Lengths and
// anchors are in metres, angles in radians unless a code says degrees.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class PhysicsJoint {
  public:
    PhysicsJoint(b2Joint* joint, int32_t id) : m_joint(joint), m_id(id) {}

    // Revolute and prismatic joints: wakes both bodies and sets the motor switch.
    void EnableMotor(bool on);
    // A code that does not apply to the joint's kind reads 0 and changes nothing. The
    // reactions are worked out for one sub-step of the given update speed.
    float GetValue(int32_t code, int32_t updateSpeed) const;
    void SetValue(int32_t code, float value);

    b2Joint* m_joint;
    int32_t m_id;
    // A distance joint's spring as scripts see it; the library keeps stiffness and damping,
    // worked out from these whenever either changes (frequency 0: a rigid rod).
    float m_frequency = 0, m_dampingRatio = 0;

  private:
    void ApplySpring();
};

// The library world makes the joint from the definition; its record enters the registry.
PhysicsJoint* PhysicsJoint_Create(b2World* world, const b2JointDef* definition);
PhysicsJoint* PhysicsJoint_Find(int32_t id);
// False when no record has the id; else the world destroys the joint and the record goes.
bool PhysicsJoint_Delete(b2World* world, int32_t id);
PhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// Deletes the record of every joint on the body, and the joints with them (the body is
// about to go, and its joints would go with it unrecorded).
void PhysicsJoint_DeleteAllOf(b2Body* body);
