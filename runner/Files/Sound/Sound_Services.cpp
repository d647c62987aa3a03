// Sound_Services: no audio device yet; ticks are counted.
#include "Files/Sound/Sound_Services.h"

// Raised only by Sound_Tick here; every other entry point does nothing and reports success, and
// both name lookups return -1.
int Sound_TickCount = 0;

void Sound_InitHook() {}
bool Sound_InitSystem() { return true; }
bool Sound_Prepare() { return true; }
void Audio_Prepare() {}
void Sound_Tick() { ++Sound_TickCount; }
bool Sound_End() { return true; }
void Sound_FreeAll() {}
void Sound_Clear() {}
void Sound_RegisterFunctions() {}

int32_t Sound_FindByName(const char*) { return -1; }
int32_t Audio_FindByName(const char*) { return -1; }
