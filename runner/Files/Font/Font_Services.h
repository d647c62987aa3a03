// Font_Services: the font registry as the rest of the runner reads it, until the fonts land:
// there are none.
#pragma once
#include <cstdint>

// Before the resource file is read, and at exit.
void Font_Clear();
void Font_FreeAll();
void Font_InitTextures();
// The first index of that name, -1 when none.
int32_t Font_Find(const char* name);
