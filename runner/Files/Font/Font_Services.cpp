// Font_Services: stand-ins (see the header).
#include "Files/Font/Font_Services.h"

void Font_Clear() {}
void Font_FreeAll() {}
void Font_InitTextures() {}
int32_t Font_Find(const char*) { return -1; }
