// Function_Services: the built-in families not written yet, which start-up registers (the
// action library, resources): each registers nothing until it lands, except the resource
// family's sounds.
#pragma once

void Action_RegisterFunctions();
void Resource_RegisterFunctions();
