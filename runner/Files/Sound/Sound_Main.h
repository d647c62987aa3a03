// Sound_Main: the older sound system's registry of sounds (CSound) and its hardware sound
// table, and the start, tick and end of the sound device that both systems play on.
#pragma once
#include <cstdint>

struct ResourceBlock;
class MemoryStream;

// A prepared sound of the older system: one OpenAL buffer on four sources used in turn, so
// that up to four overlapping plays are heard.
struct SoundRecord {
    uint32_t buffer = 0;
    uint32_t sources[4] = {0, 0, 0, 0};
    int32_t nextSource = 0;
    float volume = 1.0f;
    float volumeStep = 0.0f;
    int32_t fadeFrames = 0;
};

// The device side of the sound systems: opens the device at start and closes it at the end,
// plays the older system's sounds and its music, and fades both.
class SoundHardware {
  public:
    float masterVolume = 1.0f;
    bool initialised = false;
    // The music: its file name (empty when none plays), volume and fade.
    char musicName[256] = "";
    float musicVolume = 1.0f;
    float musicVolumeStep = 0.0f;
    int32_t musicFadeFrames = 0;

    bool Init();
    void Quit();
    void Tick();
    static void ReportErrors();
    SoundRecord* Load(const uint8_t* bytes, uint32_t size);
    void Play(SoundRecord* record, bool loop);
    void Stop(SoundRecord* record);
    bool Playing(SoundRecord* record);
    void SetMasterVolume(float volume);
    // Fades to volume over milliseconds (at least one frame).
    void SetVolume(SoundRecord* record, float volume, int32_t milliseconds);
    void SetMusicVolume(float volume, int32_t milliseconds);
    void PlayMP3(const char* name, bool loop);
    // Plays the MP3 file of the same name.
    void PlayMIDI(const char* name, bool loop);
    void StopMusic();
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
    MemoryStream* fileData = nullptr; // the file of a sound added at run time

    ~CSound();
    bool LoadFromData(const uint8_t* entry, const ResourceBlock& block);
    // Reads the file (the save area's copy, else the program folder's); false, with the record
    // cleared, when there is no such file. A preloaded sound is prepared at once.
    bool LoadFromFile(const char* file, int32_t kind, bool preload);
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
// A new sound at the end, named by the file argument as given: its index, or -1 when the file
// cannot be read (the slot then holds a cleared sound and the count stays raised).
int32_t Sound_Add(const char* file, int32_t kind, bool preload);
// A new sound from the file in slot index (inside the registry), keeping the name; false when
// the index is outside or the file cannot be read.
bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload);
int32_t Sound_Count();

// The hardware sound table: entries are made as sounds are prepared and kept for the run.
int32_t Sound_AddHardwareSound(int32_t kind);
int32_t Sound_LoadHardwareSound(const uint8_t* bytes, uint32_t size, int32_t kind);
int32_t Sound_HardwareSoundCount();
// The entry's record (null for none, an index outside the table or an entry without data).
SoundRecord* Sound_HardwareRecord(int32_t index);
void Sound_SetHardwareVolume(int32_t index, double volume, int32_t milliseconds);
void Sound_StopAll();
void Sound_SetGlobalVolume(float volume);

// Play by file: music for ".mp3", ".mid" and ".midi" names, else the entry's record.
void Sound_PlayFile(const char* fileName, int32_t soundId, bool loop);
void Sound_StopFile(const char* fileName, int32_t soundId);
bool Sound_IsPlayingFile(const char* fileName, int32_t soundId);

SoundHardware* Sound_Hardware();

// Shared by both chunk readers: a "SOND" entry lies inside the file with its three texts;
// the "AUDO" entries lie inside the file; the file image of an "AUDO" index (false, with no
// bytes, for an index outside the list or an empty entry).
bool Sound_CheckSoundEntry(const ResourceBlock& block, uint32_t entry, uint32_t index);
bool Sound_CheckAudioChunk(const uint8_t* payload, const ResourceBlock& block);
bool Sound_AudioEntry(const uint8_t* payload, const ResourceBlock& block, int32_t index, const uint8_t** bytes,
                      uint32_t* length);
