// Sound_Services: no audio device yet; ticks are counted.
#include "Files/Sound/Sound_Services.h"

int Sound_TickCount = 0;

void Sound_InitHook() {}
bool Sound_InitSystem() { return true; }
bool Sound_Prepare() { return true; }
void Audio_Prepare() {}
void Sound_Tick() { ++Sound_TickCount; }
bool Sound_End() { return true; }
void Sound_FreeAll() {}
void Sound_RegisterFunctions() {}
