// Physics_Services: stand-ins (see the header).
#include "Files/Physics/Physics_Services.h"

void Physics_RegisterFunctions() {}
bool Physics_StepWorld(CRoom*, bool) { return true; }
