// Sound_MCI: the older system's music, one MP3 file at a time under the alias "MediaFile"
// and a counter, and the CD drive; both speak media-control command strings.
#pragma once
#include <cstdint>

// Music.
void MCI_PlayMusic(const char* name, bool loop);
void MCI_SetMusicVolume(float volume);
bool MCI_MusicActive();
bool MCI_MusicIsPlaying();
void MCI_StopMusic();
void MCI_PauseMusic();
void MCI_ResumeMusic();
// The alias counter: 0 when no alias is open.
int32_t MCI_AliasCounter();
void MCI_Reset();

// The CD drive ("cdaudio"). Results are 0 (false) without a disc.
void CD_Init();
bool CD_Present();
int32_t CD_TrackCount();
bool CD_IsPlaying();
bool CD_IsPaused();
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t milliseconds);
void CD_SetTrackPosition(int32_t milliseconds);
void CD_OpenDoor();
void CD_CloseDoor();
// A script's own command: the answer (at most 255 characters) as a new memory-manager text.
char* MCI_Command(const char* command);
