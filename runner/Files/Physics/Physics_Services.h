// Physics_Services: what the rest of the runner calls of the physics area: the built-ins'
// registration, a room's world made, copied, stepped and destroyed, and an instance's body
// let go. The world, bodies, fixtures and joints themselves are in Physics_World.h,
// Physics_Body.h, Physics_Fixture.h and Physics_Joint.h.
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
