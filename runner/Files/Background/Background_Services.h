// Background_Services: the background registry as the rest of the runner reads it, until the
// backgrounds land: there are none (no index exists, sizes read 0, no name is found).
#pragma once
#include <cstdint>

// Before the resource file is read, and at exit.
void Background_Clear();
void Background_FreeAll();
void Background_InitTextures();
// The first index of that name, -1 when none (the constants resolve a name as a resource
// index first).
int32_t Background_Find(const char* name);
// What background_width and background_height read.
bool Background_Exists(int32_t index);
int32_t Background_GetWidth(int32_t index);
int32_t Background_GetHeight(int32_t index);
