// Background_Services: stand-ins (see the header).
#include "Files/Background/Background_Services.h"

void Background_Clear() {}
void Background_FreeAll() {}
void Background_InitTextures() {}
int32_t Background_Find(const char*) { return -1; }
bool Background_Exists(int32_t) { return false; }
int32_t Background_GetWidth(int32_t) { return 0; }
int32_t Background_GetHeight(int32_t) { return 0; }
