// Audio_Main: the audio engine. Samples play on a fixed pool of OpenAL sources, one voice per
// source, with priorities, stealing, a music voice, gain fades and a per-frame tick.
// Everything here runs on the main thread; stream-like samples reach their streaming
// channels only through COggAudio (Audio_Ogg).
#pragma once
#include <cstdint>

class SoundHardware;
struct AudioEmitter;

// A sound resource of the engine (made by Audio_Load).
struct AudioSample {
    char* name = nullptr; // the file name as stored: resource name, '.', extension
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* audioData = nullptr; // the sample's "AUDO" file image (inside the resource file)
    uint32_t audioDataSize = 0;
    int32_t audioDataIndex = -1;
    uint32_t buffer = 0; // OpenAL buffer, 0 when none
    float gainStep = 0.0f;
    int32_t gainFadeFrames = 0;
    bool streamed = false, compressed = false, decodeWhole = false;
    const uint8_t* data = nullptr; // compressed bytes (borrowed)
    int32_t dataSize = 0;
    char* filePath = nullptr; // a streamed sample's file, found on its first play
    float length = -1.0f;     // seconds, -1 until first asked for

    bool StreamLike() const { return streamed || compressed; }
    // The kind code decides the three flags.
    void Load(const uint8_t* entry, const char* fileName, uint32_t kind, float volume, int32_t audioIndex);
    void Prepare();
    void Free();
};

struct AudioVoice {
    bool loop = false;
    bool inUse = false;
    bool streaming = false;
    bool stopping = false;
    int32_t sourceIndex = -1;
    int32_t voiceId = 0;
    int32_t sampleIndex = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    int32_t gainFadeFrames = 0;
    AudioEmitter* emitter = nullptr;
};

constexpr int32_t kMusicVoiceId = 200000;
constexpr int32_t kFirstVoiceId = 200001;

// Start, stop and tick.
void Audio_Init(SoundHardware* hardware);
void Audio_CreateSources(int32_t n);
void Audio_SetChannelCount(int32_t n);
void Audio_Tick();
void Audio_Shutdown();

// Voices.
AudioVoice* Audio_AllocateVoice(float priority, AudioSample* sample);
bool Audio_StartVoice(AudioSample* sample, AudioVoice* voice);
void Audio_StopVoice(AudioVoice* voice);
void Audio_PauseVoice(AudioVoice* voice);
void Audio_ResumeVoice(AudioVoice* voice);
void Audio_ReleaseVoice(AudioVoice* voice);
void Audio_FadeVoiceGain(AudioVoice* voice, float gain, int32_t milliseconds);
AudioVoice* Audio_FindVoice(int32_t voiceId);
bool Audio_VoiceIsPlaying(const AudioVoice* voice);
bool Audio_VoiceIsPaused(const AudioVoice* voice);

// Play and control.
int32_t Audio_PlaySound(int32_t sample, double priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t sample, double x, double y, double z, double falloffReference,
                          double falloffMaximum, double falloffFactor, int32_t loop, double priority);
int32_t Audio_PlaySoundOn(int32_t emitter, int32_t sample, int32_t loop, double priority);
void Audio_StopSound(int32_t id);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_StopAll();
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t sample);
int32_t Audio_IsEnabled();
float Audio_SoundLength(int32_t id);
void Audio_SoundGain(int32_t id, float gain, int32_t milliseconds);
void Audio_SoundPitch(int32_t id, float pitch);

// Music on its own voice (id 200000) and source.
void Audio_PlayMusic(int32_t sample, bool loop);
void Audio_StopMusic();
void Audio_PauseMusic();
void Audio_ResumeMusic();
bool Audio_MusicIsPlaying();
void Audio_MusicGain(float gain, int32_t milliseconds);

// Samples.
AudioSample* Audio_GetSample(int32_t index);
float Audio_GetSampleGain(int32_t index);
float Audio_GetSamplePitch(int32_t index);

// Prints "OpenAL error: ..." when OpenAL has an error to report.
void OpenAL_CheckError(const char* where);

// Frames a fade of milliseconds lasts at the current room's speed (at least 1).
int32_t Audio_FramesFromMilliseconds(int32_t milliseconds);

// What the emitters, the streaming channels and the sample readers share with the engine.
struct AudioEngine {
    bool enabled = false;
    int32_t sourceCount = 0;
    int32_t maxVoices = 0;
    uint32_t* sources = nullptr; // sourceCount names; the last is the music source
    AudioVoice** voices = nullptr; // voiceCount used of voiceCapacity
    int32_t voiceCount = 0;
    int32_t voiceCapacity = 0;
    AudioVoice* musicVoice = nullptr;
    int32_t nextVoiceId = kFirstVoiceId;
    bool musicPending = false;
    int32_t musicQueuedSample = -1;
    bool musicQueuedLoop = false;
    SoundHardware* hardware = nullptr;
};
extern AudioEngine g_Audio;

// The sample list, by sample index (Audio_Load sizes and fills it; Audio_Shutdown frees it).
void Audio_ResizeSamples(int32_t count);
// Slot index (inside the list) takes sample, freeing what it held.
void Audio_SetSample(int32_t index, AudioSample* sample);
int32_t Audio_SampleCount();
void Audio_FreeSamples();
