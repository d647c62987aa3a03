// Function_Services: stand-ins (see the header).
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_Background.h"

void Action_RegisterFunctions() {}
void Resource_RegisterFunctions() {
    Background_RegisterFunctions();
}
