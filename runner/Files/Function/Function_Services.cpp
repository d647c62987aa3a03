// Function_Services: stand-ins (see the header).
#include "Files/Function/Function_Services.h"
#include "Files/Font/Font_Services.h"
#include "Files/Function/Function_Background.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Sprite/Sprite_Services.h"

void Action_RegisterFunctions() {}
// The resource families in their order: sprites, backgrounds, sounds, fonts.
void Resource_RegisterFunctions() {
    Sprite_RegisterFunctions();
    Background_RegisterFunctions();
    Sound_RegisterResourceFunctions();
    Font_RegisterFunctions();
}
