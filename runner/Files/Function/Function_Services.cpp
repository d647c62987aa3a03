// Function_Services: stand-ins (see the header).
#include "Files/Function/Function_Services.h"
#include "Files/Font/Font_Services.h"
#include "Files/Sprite/Sprite_Services.h"

void Action_RegisterFunctions() {}
void Resource_RegisterFunctions() {
    Sprite_RegisterFunctions();
    Font_RegisterFunctions();
}
