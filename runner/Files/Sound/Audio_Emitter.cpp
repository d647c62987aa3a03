// Audio_Emitter: the listener, the emitters and the falloff models.
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Code/Code_Console.h"
#include "Files/Sound/Audio_Main.h"
#include "Platform/MemoryManager.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace {
// Made by Audio_CreateListener and deleted by Audio_FreeEmitters; the listener setters do nothing
// while it is null.
AudioListener* g_listener = nullptr;
// Emitters are reused, not deleted, when freed; only Audio_FreeEmitters deletes them.
AudioEmitter** g_emitters = nullptr;
int32_t g_emitterCount = 0; // slots, grown by 8

AudioEmitter* Usable(int32_t index) {
    // While audio is disabled every emitter call that goes through Usable does nothing.
    if (!g_Audio.enabled) return nullptr;
    return Audio_GetEmitter(index);
}

ALuint SourceOf(const AudioVoice* v) {
    // A voice without a source, or with an index past the source table, maps to source name 0.
    return v->sourceIndex >= 0 && v->sourceIndex < g_Audio.sourceCount ? g_Audio.sources[v->sourceIndex] : 0;
}
} // namespace

void AudioListener::Push() {
    // Nothing is pushed while no context is current; the error is checked after each call so each
    // trace names the property that failed.
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, x, y, z);
    if (ALenum e = alGetError(); e != AL_NO_ERROR) TraceConsole->Output("Error setting listener position %d\n", e);
    alListener3f(AL_VELOCITY, vx, vy, vz);
    if (ALenum e = alGetError(); e != AL_NO_ERROR) TraceConsole->Output("Error setting listener velocity %d\n", e);
    alListenerfv(AL_ORIENTATION, orientation);
    if (ALenum e = alGetError(); e != AL_NO_ERROR) TraceConsole->Output("Error setting listener orientation %d\n", e);
}

void AudioListener::SetGain(float gain) {
    alListenerf(AL_GAIN, gain);
}

AudioEmitter::~AudioEmitter() {
    MemoryManager_Free(voices);
}

// A slot that is empty or whose voice is no longer in use is reused; only when none is free does
// the array grow by one, so three busy voices grow it to four.
void AudioEmitter::AddVoice(AudioVoice* voice) {
    voice->emitter = this;
    for (int32_t i = 0; i < voiceCount; ++i)
        if (!voices[i] || !voices[i]->inUse) {
            voices[i] = voice;
            return;
        }
    voices = (AudioVoice**)MM_REALLOC(voices, size_t(voiceCount + 1) * sizeof(AudioVoice*));
    voices[voiceCount++] = voice;
}

// Only the pointer is cleared; voiceCount never shrinks, so AddVoice refills the freed slot.
void AudioEmitter::RemoveVoice(AudioVoice* voice) {
    for (int32_t i = 0; i < voiceCount; ++i)
        if (voices[i] == voice) {
            voices[i] = nullptr;
            voice->emitter = nullptr;
            return;
        }
}

void AudioEmitter::ClearVoices() {
    for (int32_t i = 0; i < voiceCount; ++i) {
        // The back link is cleared only while it still names this emitter, so a voice now held by
        // another emitter keeps its link.
        if (voices[i] && voices[i]->emitter == this) voices[i]->emitter = nullptr;
        voices[i] = nullptr;
    }
}

AudioListener* Audio_Listener() {
    return g_listener;
}

void Audio_CreateListener() {
    if (!g_listener) g_listener = new AudioListener;
}

void Audio_ListenerPosition(float x, float y, float z) {
    if (!g_listener) return;
    g_listener->x = x, g_listener->y = y, g_listener->z = z;
}

void Audio_ListenerVelocity(float x, float y, float z) {
    if (!g_listener) return;
    g_listener->vx = x, g_listener->vy = y, g_listener->vz = z;
}

void Audio_ListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
    if (!g_listener) return;
    const float o[6] = {atX, atY, atZ, upX, upY, upZ};
    for (int i = 0; i < 6; ++i)
        g_listener->orientation[i] = o[i];
}

void Audio_MasterGain(float gain) {
    if (!g_Audio.enabled) return;
    // A negative gain becomes 0; any other gain passes unchanged.
    AudioListener::SetGain(gain < 0 ? 0 : gain);
}

void Audio_SetFalloffModel(int32_t model) {
    // Indexed by the model number: 0 is no falloff, 1 and 2 inverse distance, 3 and 4 linear, 5
    // and 6 exponent, the even ones clamped.
    static const ALenum models[] = {AL_NONE,
                                    AL_INVERSE_DISTANCE,
                                    AL_INVERSE_DISTANCE_CLAMPED,
                                    AL_LINEAR_DISTANCE,
                                    AL_LINEAR_DISTANCE_CLAMPED,
                                    AL_EXPONENT_DISTANCE,
                                    AL_EXPONENT_DISTANCE_CLAMPED};
    if (model < 0 || model > 6) {
        TraceConsole->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    // The model is checked even without a context, but it reaches OpenAL only while one is
    // current.
    if (alcGetCurrentContext()) alDistanceModel(models[model]);
}

int32_t Audio_CreateEmitter() {
    if (!g_Audio.enabled) return -1;
    // The first slot not in use is handed out, an empty slot getting its emitter made on the way;
    // an emitter freed earlier is handed out again as it is, only marked in use.
    for (int32_t i = 0; i < g_emitterCount; ++i) {
        if (!g_emitters[i]) g_emitters[i] = new AudioEmitter;
        if (!g_emitters[i]->inUse) {
            g_emitters[i]->inUse = true;
            return i;
        }
    }
    // With every slot busy the table grows by 8, from 8 to 16 for example, and the first new slot
    // is returned.
    int32_t index = g_emitterCount;
    g_emitters = (AudioEmitter**)MM_REALLOC(g_emitters, size_t(g_emitterCount + 8) * sizeof(AudioEmitter*));
    g_emitterCount += 8;
    g_emitters[index] = new AudioEmitter;
    g_emitters[index]->inUse = true;
    return index;
}

void Audio_FreeEmitter(int32_t index) {
    AudioEmitter* e = Usable(index);
    if (!e) return;
    // Only voices that hold a source are stopped; the emitter keeps its slot and object for reuse.
    for (int32_t i = 0; i < e->voiceCount; ++i) {
        AudioVoice* v = e->voices[i];
        if (v && v->inUse && v->sourceIndex >= 0) Audio_StopSound(v->voiceId);
    }
    e->inUse = false;
}

bool Audio_EmitterExists(int32_t index) {
    // Unlike the setters this reads the table directly, so it answers even while audio is
    // disabled.
    AudioEmitter* e = Audio_GetEmitter(index);
    return e && e->inUse;
}

void Audio_EmitterPosition(int32_t index, float x, float y, float z) {
    if (AudioEmitter* e = Usable(index)) e->x = x, e->y = y, e->z = z;
}

void Audio_EmitterVelocity(int32_t index, float x, float y, float z) {
    if (AudioEmitter* e = Usable(index)) e->vx = x, e->vy = y, e->vz = z;
}

void Audio_EmitterGain(int32_t index, float gain) {
    AudioEmitter* e = Usable(index);
    // A negative or NaN gain is ignored, leaving the old one.
    if (e && gain >= 0) e->gain = gain;
}

void Audio_EmitterPitch(int32_t index, float pitch) {
    AudioEmitter* e = Usable(index);
    // The !(pitch >= 0) form also turns away NaN; each voice holding a source gets its sample's
    // own pitch times the emitter's, so 1.5 with an emitter pitch of 2 gives 3.
    if (!e || !(pitch >= 0)) return;
    e->pitch = pitch;
    for (int32_t i = 0; i < e->voiceCount; ++i) {
        AudioVoice* v = e->voices[i];
        if (v && v->inUse && v->sourceIndex >= 0)
            alSourcef(SourceOf(v), AL_PITCH, Audio_GetSamplePitch(v->sampleIndex) * pitch);
    }
}

void Audio_EmitterFalloff(int32_t index, float reference, float maximum, float factor) {
    AudioEmitter* e = Usable(index);
    if (!e) return;
    e->falloffReference = reference;
    e->falloffMaximum = maximum;
    e->falloffFactor = factor;
    // Only voices still playing are updated; the new values are kept on the emitter either way.
    for (int32_t i = 0; i < e->voiceCount; ++i) {
        AudioVoice* v = e->voices[i];
        if (!v || !Audio_VoiceIsPlaying(v)) continue;
        ALuint source = SourceOf(v);
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        if (alGetError() != AL_NO_ERROR) TraceConsole->Output("Error updating emitter\n");
    }
}

int32_t Audio_EmitterTableLength() {
    return g_emitterCount;
}

AudioEmitter* Audio_GetEmitter(int32_t index) {
    // Any index outside the table, negative ones included, gives null.
    return index >= 0 && index < g_emitterCount ? g_emitters[index] : nullptr;
}

void Audio_ClearEmitterVoices() {
    // Every voice link is cut without stopping any sound; the emitters stay in use.
    for (int32_t i = 0; i < g_emitterCount; ++i)
        if (g_emitters[i]) g_emitters[i]->ClearVoices();
}

// Each tick copies the emitter's position and velocity to every playing voice's source; a voice
// that has stopped is marked unused and dropped from its emitter, which frees its slot for
// AddVoice.
void Audio_TickEmitters() {
    for (int32_t i = 0; i < g_emitterCount; ++i) {
        AudioEmitter* e = g_emitters[i];
        if (!e || !e->inUse) continue;
        for (int32_t j = 0; j < e->voiceCount; ++j) {
            AudioVoice* v = e->voices[j];
            if (!v) continue;
            if (Audio_VoiceIsPlaying(v)) {
                ALuint source = SourceOf(v);
                alSource3f(source, AL_POSITION, e->x, e->y, e->z);
                alSource3f(source, AL_VELOCITY, e->vx, e->vy, e->vz);
                if (alGetError() != AL_NO_ERROR) TraceConsole->Output("Error updating emitter\n");
            } else {
                v->inUse = v->stopping = false;
                v->emitter = nullptr;
                e->voices[j] = nullptr;
            }
        }
    }
}

// Every emitter and the listener are deleted and the table reset, so a later Audio_CreateEmitter
// starts from an empty table.
void Audio_FreeEmitters() {
    for (int32_t i = 0; i < g_emitterCount; ++i)
        delete g_emitters[i];
    MemoryManager_Free(g_emitters);
    g_emitters = nullptr;
    g_emitterCount = 0;
    delete g_listener;
    g_listener = nullptr;
}
