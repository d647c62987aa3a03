// Sound_Services: the door of the audio subsystem: what start-up, the chunk loop, the frame,
// shut-down and the resource lookups call.
#pragma once
#include <cstdint>

struct ResourceBlock;

void Sound_InitHook();
// Starts opening the sound device (unless "-noaudio") while the rest of start-up goes on;
// Sound_InitSystem takes it.
void Sound_OpenDeviceAhead();
// Starts both sound systems: the device (unless "-noaudio"), then the audio engine.
bool Sound_InitSystem();
bool Sound_Prepare();
void Audio_Prepare();
// Once per frame, before the step.
void Sound_Tick();
// After the main loop: the engine and the device end.
bool Sound_End();
// At exit: the registries freed.
void Sound_FreeAll();
// Before the resource file is read: every sound of the last game gone.
void Sound_Clear();
void Sound_RegisterFunctions();
// The sound resource built-ins, which the resource family registers among its own.
void Sound_RegisterResourceFunctions();

// The chunk readers: "SOND" and "AUDO" go to the audio engine (Audio_Load, Audio_WAVs) when
// the options' new-audio flag is set, else to the older registry (Sound_Init, Wave_Init).
// The chunk loop has checked each payload's offset list; every entry is checked here.
bool Audio_Load(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool Audio_WAVs(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool Sound_Init(uint8_t* payload, uint32_t size, const ResourceBlock& block);
bool Wave_Init(uint8_t* payload, uint32_t size, const ResourceBlock& block);

// Audio ticks so far (the frame loop's tests read it).
extern int Sound_TickCount;
// Sounds by name, of the older sound system and of the audio engine (-1 when none).
int32_t Sound_FindByName(const char* name);
int32_t Audio_FindByName(const char* name);

// The media-control interface the older system's music and the CD drive are reached through
// (runner/Linux). Sends one command; the result is 0 or an error code; answer (when not null)
// gets the answer, cut to answerSize - 1 characters.
int32_t Sound_MciSend(const char* command, char* answer, int32_t answerSize);
// The text of an error code, cut to size - 1 characters.
void Sound_MciErrorText(int32_t code, char* text, int32_t size);
// Closes whatever is still open on it (before the sound device closes).
void Sound_MciCloseAll();
// The game's folder, ending in '/'.
const char* Sound_GameDirectory();
