// Physics_Services: what start-up and the step call of the physics world, not written yet.
#pragma once

class CRoom;

void Physics_RegisterFunctions();
// Steps the room's physics world; true when it stepped (here always).
bool Physics_StepWorld(CRoom* room, bool hasPath);
