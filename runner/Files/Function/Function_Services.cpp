// Function_Services: stand-ins (see the header).
#include "Files/Function/Function_Services.h"
#include "Files/Sound/Sound_Services.h"

void Action_RegisterFunctions() {}
// The sprite and background families go before the sounds, the fonts and the rest after them.
void Resource_RegisterFunctions() {
    Sound_RegisterResourceFunctions();
}
