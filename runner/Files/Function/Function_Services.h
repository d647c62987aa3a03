// Function_Services: the built-in families start-up registers as wholes: the action library
// (Function_Action.cpp) and the resource table (Function_Resource.cpp).
#pragma once

void Action_RegisterFunctions();
void Resource_RegisterFunctions();
