// Physics_Services: what the rest of the runner calls of the physics area: the built-ins'
// registration, a room's world made, copied, stepped and destroyed, and an instance's body
// let go, and the phy_ instance variables read and written. The world, bodies, fixtures and
// joints themselves are in Physics_World.h, Physics_Body.h, Physics_Fixture.h and
// Physics_Joint.h.
#pragma once
#include <cstdint>

class CInstance;
class CPhysicsWorld;
class CRoom;

void Physics_RegisterFunctions();
// Steps the room's physics world; true when it stepped (the room's collision phase is then
// left out).
bool Physics_StepWorld(CRoom* room, bool hasPath);

// A room's world with its scale, the room speed as update speed, and the room's gravity.
CPhysicsWorld* Physics_CreateWorld(float scale, int32_t updateSpeed, int32_t gravityX, int32_t gravityY);
// A new world with the source's settings and nothing in it.
CPhysicsWorld* Physics_CopyWorld(const CPhysicsWorld* source);
// Destroys the world (taking every body out of its instance first); null does nothing.
void Physics_DestroyWorld(CPhysicsWorld* world);
// Destroys and deletes the instance's body, and clears it from the instance.
void Physics_ReleaseBody(CInstance* instance);

// The phy_ instance variables, in the order of the instance variable table; the first 13 can
// be written.
enum class PhysicsVariable : uint8_t {
    Rotation, PositionX, PositionY, AngularVelocity, LinearVelocityX, LinearVelocityY, SpeedX, SpeedY,
    AngularDamping, LinearDamping, Bullet, FixedRotation, Active,
    Mass, Inertia, ComX, ComY, Speed, Dynamic, Kinematic, Sleeping, PositionXPrevious, PositionYPrevious,
    CollisionPoints, CollisionX, CollisionY, ColNormalX, ColNormalY,
};
// Reads the variable from the instance's body: lengths in pixels by the current room's world,
// angles in degrees, per-step values by the room speed; index names the contact point of the
// collision being handled (phy_collision_x and _y, phy_col_normal_x and _y). False, with out
// untouched, when the instance has no body, when a variable in pixels or of the contact has no
// world in the current room, or when the contact has no such point.
bool Physics_GetVariable(PhysicsVariable variable, CInstance* instance, int32_t index, double* out);
// Writes the variable into the instance's body, with the same failures (and false for the
// read-only ones). A value the library cannot take (not finite; a negative damping) is
// reported: the damping becomes 0, anything else stays as it was.
bool Physics_SetVariable(PhysicsVariable variable, CInstance* instance, double value);
