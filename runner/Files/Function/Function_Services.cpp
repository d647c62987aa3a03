// Function_Services: stand-ins (see the header).
#include "Files/Function/Function_Services.h"

void Action_RegisterFunctions() {}
