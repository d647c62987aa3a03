// Sound_Main: the older sound system's registry of sounds (CSound) and its hardware sound
// table, and the start, tick and end of the sound device that both systems play on.
#pragma once
#include <cstdint>

struct ResourceBlock;

// The device side of the sound systems: opens the device at start and closes it at the end.
class SoundHardware {
  public:
    float masterVolume = 1.0f;
    bool Init();
    void Quit();
    void Tick();
    static void ReportErrors();
    bool initialised = false;
};

class CSound {
  public:
    int32_t kind = -1;
    char* extension = nullptr;
    char* fileName = nullptr;
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t soundId = -1;
    const uint8_t* audioData = nullptr; // the "AUDO" file image, inside the resource file
    uint32_t audioDataSize = 0;
    int32_t audioDataIndex = -1;

    ~CSound();
    bool LoadFromData(const uint8_t* entry, const ResourceBlock& block);
    void Clear();
    void Prepare();
    void PreparePreloaded();
    int32_t GetSoundId();
    void Discard();
};

bool Sound_Exists(int32_t index);
CSound* Sound_Get(int32_t index);
// A new copy of the name (the caller frees it); "<undefined>" for a missing sound.
char* Sound_GetName(int32_t index);
bool Sound_Delete(int32_t index);
int32_t Sound_Count();

// The hardware sound table: entries are made as sounds are prepared and kept for the run.
int32_t Sound_AddHardwareSound(int32_t kind);
int32_t Sound_LoadHardwareSound(const uint8_t* bytes, uint32_t size, int32_t kind);
int32_t Sound_HardwareSoundCount();

SoundHardware* Sound_Hardware();

// The music of the older system; nothing plays it here, so there is nothing to pause.
void MCI_PauseMusic();
void MCI_ResumeMusic();
void MCI_StopMusic();

// Shared by both chunk readers: a "SOND" entry lies inside the file with its three texts;
// the "AUDO" entries lie inside the file; the file image of an "AUDO" index (false, with no
// bytes, for an index outside the list or an empty entry).
bool Sound_CheckSoundEntry(const ResourceBlock& block, uint32_t entry, uint32_t index);
bool Sound_CheckAudioChunk(const uint8_t* payload, const ResourceBlock& block);
bool Sound_AudioEntry(const uint8_t* payload, const ResourceBlock& block, int32_t index, const uint8_t** bytes,
                      uint32_t* length);
