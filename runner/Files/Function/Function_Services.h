// Function_Services: the built-in families start-up registers as wholes: the action library
// (not written yet: it registers nothing) and the resource table (Function_Resource.cpp).
#pragma once

void Action_RegisterFunctions();
void Resource_RegisterFunctions();
