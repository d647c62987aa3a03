// Audio_Emitter: the listener, the emitters (movable sound positions with their own falloff,
// gain and pitch, each listing the voices playing on it) and the falloff models.
#pragma once
#include <cstdint>

struct AudioVoice;

struct AudioListener {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float orientation[6] = {0, 0, 1, 0, 1, 0}; // at x, y, z, then up x, y, z
    // Sends position, velocity and orientation to OpenAL (when a context is current).
    void Push();
    static void SetGain(float gain);
};

struct AudioEmitter {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool inUse = false;
    float falloffReference = 100.0f;
    float falloffMaximum = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    AudioVoice** voices = nullptr; // not owned; slots may be empty
    int32_t voiceCount = 0;

    ~AudioEmitter();
    void AddVoice(AudioVoice* voice);
    void RemoveVoice(AudioVoice* voice);
    void ClearVoices();
};

// The listener (made by Audio_Init); null before.
AudioListener* Audio_Listener();
void Audio_CreateListener();

void Audio_ListenerPosition(float x, float y, float z);
void Audio_ListenerVelocity(float x, float y, float z);
void Audio_ListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
void Audio_MasterGain(float gain);
// Models 0 to 6: none, inverse, inverse clamped, linear, linear clamped, exponent, exponent
// clamped.
void Audio_SetFalloffModel(int32_t model);

int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t index);
bool Audio_EmitterExists(int32_t index);
void Audio_EmitterPosition(int32_t index, float x, float y, float z);
void Audio_EmitterVelocity(int32_t index, float x, float y, float z);
void Audio_EmitterGain(int32_t index, float gain);
void Audio_EmitterPitch(int32_t index, float pitch);
void Audio_EmitterFalloff(int32_t index, float reference, float maximum, float factor);

// The emitter table: its length and a record by index (null for an empty slot or an index
// outside the table).
int32_t Audio_EmitterTableLength();
AudioEmitter* Audio_GetEmitter(int32_t index);
// Every emitter's voice list emptied (the emitters stay).
void Audio_ClearEmitterVoices();
// Each frame: every emitter in use moves its playing voices and drops the stopped ones.
void Audio_TickEmitters();
// At exit: every record deleted and the table freed.
void Audio_FreeEmitters();
