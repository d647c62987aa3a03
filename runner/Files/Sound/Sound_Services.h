// Sound_Services: what start-up, the frame and shut-down call of the audio subsystem.
#pragma once
#include <cstdint>

void Sound_InitHook();
bool Sound_InitSystem();
bool Sound_Prepare();
void Audio_Prepare();
void Sound_Tick();
bool Sound_End();
void Sound_FreeAll();
// Before the resource file is read: every sound of the last game gone.
void Sound_Clear();
void Sound_RegisterFunctions();

// Audio ticks so far (the frame loop's tests read it).
extern int Sound_TickCount;
// Sounds by name, of the old sound system and of the audio engine: none yet (-1).
int32_t Sound_FindByName(const char* name);
int32_t Audio_FindByName(const char* name);
