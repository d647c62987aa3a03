// Physics_Services: the physics area's door (see the header).
#include "Files/Physics/Physics_Services.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/Physics_Body.h"
#include "Files/Physics/Physics_World.h"
#include "Files/Room/Room_Main.h"

// Passes the room speed to the world's step, which divides the world's update speed by it to get
// the sub-steps. The result is true in every case, even when Step returns at once for a room speed
// of zero or less.
bool Physics_StepWorld(CRoom* room, bool hasPath) {
    room->m_world->Step(room->m_speed, hasPath);
    return true;
}

CPhysicsWorld* Physics_CreateWorld(float scale, int32_t updateSpeed, int32_t gravityX, int32_t gravityY) {
    auto* world = new CPhysicsWorld(scale, updateSpeed);
    world->SetGravity(float(gravityX), float(gravityY));
    return world;
}

CPhysicsWorld* Physics_CopyWorld(const CPhysicsWorld* source) {
    return new CPhysicsWorld(*source);
}

void Physics_DestroyWorld(CPhysicsWorld* world) {
    delete world;
}

void Physics_ReleaseBody(CInstance* instance) {
    PhysicsBody* body = instance->Extras().physicsBody;
    if (!body) return;
    // Destroy runs before the wrapper is freed, and the instance's pointer is cleared last. An
    // instance with no body is left as it is.
    body->Destroy();
    delete body;
    instance->SetExtra(&InstanceExtras::physicsBody, nullptr);
}
