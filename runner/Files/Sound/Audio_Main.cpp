// Audio_Main: the audio engine. Samples play on a fixed pool of OpenAL sources, one voice per
// source, with priorities, stealing, a music voice, gain fades and a per-frame tick.
#include "Files/Sound/Audio_Main.h"
#include "Files/Base/LoadSave.h"
#include "Files/Code/Code_Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/Graphics/Graphics_World.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Platform/MemoryManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

AudioEngine g_Audio;

namespace {
void DestroySample(AudioSample* sample) {
    sample->Free();
    delete sample;
}
// Samples by index; the name each sample carries is its own (the file name), so the list's
// names stay empty.
ResourceRegistry<AudioSample, DestroySample> g_samples;

// With no pool size set yet, Audio_Init asks for this many sources: 127 voices plus the music
// source.
constexpr int32_t kDefaultSources = 128;
constexpr float kDefaultMaxDistance = 100000.0f;
// The last pool size the device accepted: where a refused pool falls back to.
int32_t g_acceptedSources = kDefaultSources;

// Ids from kMusicVoiceId up are voice ids and lower ids are sample indices, which is why
// nextVoiceId starts above the music id.
bool IsVoiceId(int32_t id) {
    return id >= kMusicVoiceId;
}

// A sourceIndex of -1, the default, means the voice has no source; SourceOf then yields name 0 and
// SourceState reports it as stopped.
bool HasSource(const AudioVoice* voice) {
    return voice->sourceIndex >= 0 && voice->sourceIndex < g_Audio.sourceCount;
}

ALuint SourceOf(const AudioVoice* voice) {
    return HasSource(voice) ? g_Audio.sources[voice->sourceIndex] : 0;
}

ALint SourceState(const AudioVoice* voice) {
    if (!HasSource(voice)) return AL_STOPPED;
    ALint state = AL_STOPPED;
    alGetSourcei(SourceOf(voice), AL_SOURCE_STATE, &state);
    return state;
}

// Prints text when OpenAL has an error to report; true when it had one.
bool ReportIfError(const char* text) {
    // alGetError also clears OpenAL's error flag, so each check sees only errors raised since the
    // last one.
    if (alGetError() == AL_NO_ERROR) return false;
    TraceConsole->Output("%s", text);
    return true;
}

// The fade rule shared by samples and voices: 0 ms sets the value at once.
void StartFade(float& value, float& step, int32_t& frames, float target, int32_t milliseconds) {
    // A zero or negative duration leaves step untouched, but frames becomes 0, so StepFade ignores
    // it.
    if (milliseconds <= 0) {
        value = target;
        frames = 0;
        return;
    }
    // Example: going from 1.0 to 0.0 over 500 ms at room speed 60 gives 31 frames, so step is
    // about -0.032 per tick.
    int32_t n = Audio_FramesFromMilliseconds(milliseconds);
    step = (target - value) / float(n);
    frames = n;
}

void StepFade(float& value, float step, int32_t& frames) {
    if (frames <= 0) return;
    // The clamp holds gains within 0 to 1, so a fade toward a target above 1 stops at 1.
    value = std::clamp(value + step, 0.0f, 1.0f);
    --frames;
}

void DeleteSources() {
    if (!g_Audio.sources) return;
    // Each source drops its buffer first, because OpenAL will not delete a buffer that is still
    // attached to a source; after this the samples' buffers can be freed on their own.
    for (int32_t i = 0; i < g_Audio.sourceCount; ++i)
        if (g_Audio.sources[i]) alSourcei(g_Audio.sources[i], AL_BUFFER, 0);
    // Only names that were generated are deleted (a failed generation leaves zeros).
    if (g_Audio.sourceCount > 0 && g_Audio.sources[0]) alDeleteSources(g_Audio.sourceCount, g_Audio.sources);
    MemoryManager_Free(g_Audio.sources);
    g_Audio.sources = nullptr;
    g_Audio.sourceCount = 0;
}

void DeleteVoices() {
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i)
        delete g_Audio.voices[i];
    // The music voice is not in the voice list, so it is deleted separately.
    MemoryManager_Free(g_Audio.voices);
    g_Audio.voices = nullptr;
    g_Audio.voiceCount = g_Audio.voiceCapacity = 0;
    delete g_Audio.musicVoice;
    g_Audio.musicVoice = nullptr;
}

// Everything playing stops, the streaming threads end, and sources and voices go; emitters
// keep their settings but lose their voices.
void TakePoolDown() {
    // The order matters. Voices are stopped before the streaming side shuts down. The queued music
    // is cleared so that Audio_Tick cannot restart it. Emitters drop their voice pointers before
    // DeleteVoices frees those voices.
    Audio_StopAll();
    g_Audio.musicQueuedSample = -1;
    g_Audio.musicPending = false;
    Audio_StopVoice(g_Audio.musicVoice);
    g_OggAudio.Shutdown();
    Audio_ClearEmitterVoices();
    DeleteSources();
    DeleteVoices();
}

// The voice operation on a voice id, or on every voice of the list playing that sample.
template <typename Op> void ForVoices(int32_t id, Op op) {
    // A sample index reaches every pool voice holding that sample, in use or not; each operation
    // checks inUse itself. The music voice is not in the list.
    if (!g_Audio.enabled) return;
    if (IsVoiceId(id)) {
        if (AudioVoice* v = Audio_FindVoice(id)) op(v);
        return;
    }
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i)
        if (g_Audio.voices[i]->sampleIndex == id) op(g_Audio.voices[i]);
}

// Steps 1 to 5 shared by the three plays: the sample check, the allocation and the filling
// of the voice. Null with *result set when the play ends early.
AudioVoice* BeginPlay(int32_t sampleIndex, double priority, int32_t loop, bool checkBefore, int32_t* result) {
    // The result is 0 when the sample does not exist and -1 when no voice could be found or
    // stolen. Ids count up from kFirstVoiceId, and a loop value of 0 or below means play once.
    AudioSample* sample = Audio_GetSample(sampleIndex);
    if (!sample) {
        TraceConsole->Output("Error: no sound exists for soundid %d\n", sampleIndex);
        *result = 0;
        return nullptr;
    }
    AudioVoice* voice = Audio_AllocateVoice(float(priority), sample);
    if (!voice) {
        *result = -1;
        return nullptr;
    }
    if (checkBefore) ReportIfError("Error before playing sample\n");
    voice->voiceId = g_Audio.nextVoiceId++;
    voice->priority = float(priority);
    voice->sampleIndex = sampleIndex;
    voice->loop = loop > 0;
    voice->gain = 1.0f;
    voice->gainFadeFrames = 0;
    return voice;
}
} // namespace

// The frame length in milliseconds is floored at 1. Example: speed 60 gives 1000/60 = 16 ms, so
// 500 ms lasts 31 frames. Speed 0 is read as 1, giving 1000 ms frames; a speed above 1000 gives 1
// ms frames.
int32_t Audio_FramesFromMilliseconds(int32_t milliseconds) {
    int32_t speed = World_RoomSpeed();
    int32_t perFrame = std::max(1, 1000 / std::max(1, speed));
    return std::max(1, milliseconds / perFrame);
}

// The place only tells a reader of the code which check it is; the line carries the error.
void OpenAL_CheckError(const char*) {
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return;
    const ALchar* text = alGetString(error);
    if (text)
        TraceConsole->Output("OpenAL error: %d (%s)\n", error, text);
    else
        TraceConsole->Output("OpenAL error: %d\n", error);
}

void Audio_Init(SoundHardware* hardware) {
    g_Audio.hardware = hardware;
    // The audio-disabled switch also turns the engine option off, which sends the music calls
    // below neither to OpenAL nor to MCI.
    if (Runner_Switches.audioDisabled) {
        g_Audio.enabled = false;
        Options.newAudioEngine = false;
        return;
    }
    g_Audio.enabled = Options.newAudioEngine;
    if (!g_Audio.enabled) return;
    // Without a device there is nothing to play on: the engine stays off.
    if (!alcGetCurrentContext()) {
        TraceConsole->Output("Audio_Init: no audio device, sounds are off\n");
        g_Audio.enabled = false;
        return;
    }
    if (!Audio_Listener()) Audio_CreateListener();
    // A maxVoices set earlier gets one more source for music. Example: 127 voices ask for 128
    // sources.
    Audio_CreateSources(g_Audio.maxVoices > 0 ? g_Audio.maxVoices + 1 : kDefaultSources);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio_ListenerPosition(0, 0, 0);
    Audio_ListenerOrientation(0, 0, 1, 0, 1, 0);
    Audio_Listener()->Push();
    OpenAL_CheckError("Audio_Init");
}

void Audio_CreateSources(int32_t n) {
    // The device may refuse a pool this large (OpenAL Soft allows 256 sources per context):
    // the names array starts zeroed so that no name is ever used that was not generated, and
    // a refused pool falls back to smaller ones until one is made.
    int32_t previous = g_acceptedSources;
    int32_t want = std::max(2, n);
    alGetError();
    for (;;) {
        g_Audio.sources = (uint32_t*)MM_ALLOC(size_t(want) * sizeof(uint32_t), true);
        alGenSources(want, g_Audio.sources);
        ALenum error = alGetError();
        if (error == AL_NO_ERROR) break;
        TraceConsole->Output("Error creating audio sources %d\n", error);
        MemoryManager_Free(g_Audio.sources);
        g_Audio.sources = nullptr;
        if (want <= 2) {
            // Not even two sources: the engine has no pool and stays silent.
            g_Audio.sourceCount = g_Audio.maxVoices = 0;
            g_Audio.enabled = false;
            return;
        }
        // The first refusal drops back to the last accepted size and later refusals halve it.
        // Example: asking for 300 when 128 was last accepted tries 128, then 64, 32 and so on,
        // down to 2.
        want = want > previous ? previous : want / 2;
        if (want < 2) want = 2;
    }
    g_acceptedSources = g_Audio.sourceCount = want;
    // The voices use sources 0 to want-2 and the last name is reserved for music, so a pool of
    // want sources holds want-1 voices.
    g_Audio.maxVoices = want - 1;
    ALuint music = g_Audio.sources[want - 1];
    // The music source is relative to the listener and sits at its origin, so music plays without
    // position or falloff.
    alSourcei(music, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(music, AL_POSITION, 0, 0, 0);
    alSource3f(music, AL_VELOCITY, 0, 0, 0);
    alSourcef(music, AL_GAIN, 1.0f);
    g_Audio.musicVoice = new AudioVoice;
    g_Audio.musicVoice->voiceId = kMusicVoiceId;
    g_Audio.musicVoice->sourceIndex = want - 1;
    g_Audio.musicQueuedSample = -1;
    g_Audio.musicPending = false;
    g_OggAudio.Init(4, want, want - 1);
    OpenAL_CheckError("Audio_CreateSources");
}

void Audio_SetChannelCount(int32_t n) {
    if (!g_Audio.enabled) return;
    // Fewer than two sources would leave no voice beside the music source. Changing the count
    // tears down the whole pool, stopping every sound, and the new pool may end up smaller than n
    // if the device refuses.
    if (n < 2) n = 2;
    if (n == g_Audio.sourceCount) return;
    TraceConsole->Output("Audio setting channel count to %d\n", n);
    TakePoolDown();
    Audio_CreateSources(n);
}

AudioVoice* Audio_AllocateVoice(float priority, AudioSample* sample) {
    if (!g_Audio.enabled || !sample) return nullptr;
    // Three passes, in order. First, reuse a free or finished voice. Second, add a voice while the
    // list is below maxVoices. Third, steal the lowest-priority voice. A streaming voice can be
    // reused or stolen only by a stream-like sample.
    const bool streamLike = sample->StreamLike();
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i) {
        AudioVoice* v = g_Audio.voices[i];
        if (!v->inUse) return v;
        if (!v->streaming) {
            ALint state = SourceState(v);
            if (state == AL_STOPPED || state == AL_INITIAL) {
                v->inUse = v->stopping = false;
                if (v->emitter) v->emitter->RemoveVoice(v);
                return v;
            }
        } else if (v->stopping && streamLike) {
            if (v->emitter) v->emitter->RemoveVoice(v);
            return v;
        }
    }
    if (g_Audio.voiceCount < g_Audio.maxVoices) {
        if (g_Audio.voiceCount == g_Audio.voiceCapacity) {
            // Capacity grows 0, 8, 16, 32 and so on. Voice i is given source i, and because
            // voiceCount stays below maxVoices, a pooled voice never gets the music source.
            int32_t capacity = std::max(8, g_Audio.voiceCapacity * 2);
            g_Audio.voices = (AudioVoice**)MM_REALLOC(g_Audio.voices, size_t(capacity) * sizeof(AudioVoice*));
            g_Audio.voiceCapacity = capacity;
        }
        AudioVoice* v = new AudioVoice;
        v->sourceIndex = g_Audio.voiceCount;
        g_Audio.voices[g_Audio.voiceCount++] = v;
        return v;
    }
    AudioVoice* candidate = nullptr;
    // Only a voice whose priority is strictly below the request can be stolen. Example: a request
    // of 2.5 among voices of priority 3, 1 and 2 takes the one at 1. A voice of equal priority is
    // never taken.
    float threshold = priority;
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i) {
        AudioVoice* v = g_Audio.voices[i];
        if (threshold > v->priority && (!v->streaming || streamLike)) {
            candidate = v;
            threshold = v->priority;
        }
    }
    if (!candidate) return nullptr;
    Audio_StopVoice(candidate);
    if (candidate->emitter) candidate->emitter->RemoveVoice(candidate);
    return candidate;
}

bool Audio_StartVoice(AudioSample* sample, AudioVoice* voice) {
    if (!sample || !voice || !HasSource(voice)) return false;
    // A plain sample takes its buffer from the voice's own sampleIndex, not from the sample
    // argument, so sampleIndex must be set before this call.
    if (!sample->StreamLike()) {
        AudioSample* own = Audio_GetSample(voice->sampleIndex);
        if (!own || own->buffer == 0) return false;
        ALuint source = SourceOf(voice);
        alSourcei(source, AL_BUFFER, ALint(own->buffer));
        ReportIfError("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, voice->loop ? AL_TRUE : AL_FALSE);
        alSourcePlay(source);
        voice->stopping = false;
        voice->streaming = false;
        voice->inUse = true;
        return true;
    }
    // On the first play of a streamed sample without a path, its name is mapped into the bundle.
    // The path is kept only if that file exists.
    if (sample->streamed && (!sample->filePath || !sample->filePath[0]) && sample->name) {
        char path[1024];
        LoadSave_MapToBundle(path, sizeof path, sample->name);
        if (LoadSave_BundleFileExists(sample->name)) {
            MemoryManager_Free(sample->filePath);
            sample->filePath = MM_STRDUP(path);
        }
    }
    if (!g_OggAudio.PlaySound(voice->sourceIndex, sample, voice->loop)) return false;
    voice->stopping = false;
    voice->streaming = true;
    voice->inUse = true;
    return true;
}

void Audio_StopVoice(AudioVoice* voice) {
    if (!voice || !voice->inUse) return;
    voice->stopping = true;
    AudioSample* sample = Audio_GetSample(voice->sampleIndex);
    // A stream voice is handed to its channel and stays in use with stopping set; only a plain
    // source is stopped and released here.
    if (sample && sample->StreamLike()) {
        g_OggAudio.StopSound(voice->sourceIndex);
        return;
    }
    alSourceStop(SourceOf(voice));
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) TraceConsole->Output("Error stopping sound %d error code %d\n", voice->sampleIndex, error);
    Audio_ReleaseVoice(voice);
}

void Audio_ReleaseVoice(AudioVoice* voice) {
    if (!voice) return;
    voice->inUse = voice->stopping = false;
    // The voice leaves its emitter's list, so the emitter tick stops moving it.
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
    voice->emitter = nullptr;
}

namespace {
// Pausing and resuming mirror each other: a stream goes through its channel, a plain source
// changes only from the state the other leaves it in.
void SetVoicePaused(AudioVoice* voice, bool pause) {
    if (!voice || !voice->inUse) return;
    AudioSample* sample = Audio_GetSample(voice->sampleIndex);
    if (!sample) return;
    if (sample->StreamLike()) {
        if (pause)
            g_OggAudio.PauseSound(voice->sourceIndex);
        else
            g_OggAudio.ResumeSound(voice->sourceIndex);
        return;
    }
    // Resuming a stopped or initial source is skipped, so a finished sound is never restarted.
    if (SourceState(voice) != (pause ? AL_PLAYING : AL_PAUSED)) return;
    if (pause)
        alSourcePause(SourceOf(voice));
    else
        alSourcePlay(SourceOf(voice));
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        TraceConsole->Output(pause ? "Error pausing sound %d error code %d\n" : "Error resuming sound %d error code %d\n",
                             voice->sampleIndex, error);
}
} // namespace

void Audio_PauseVoice(AudioVoice* voice) {
    SetVoicePaused(voice, true);
}

void Audio_ResumeVoice(AudioVoice* voice) {
    SetVoicePaused(voice, false);
}

void Audio_FadeVoiceGain(AudioVoice* voice, float gain, int32_t milliseconds) {
    if (!voice) return;
    StartFade(voice->gain, voice->gainStep, voice->gainFadeFrames, gain, milliseconds);
}

AudioVoice* Audio_FindVoice(int32_t voiceId) {
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i) {
        AudioVoice* v = g_Audio.voices[i];
        // Only in-use pool voices match, so a released voice's old id is no longer found. The
        // music voice is not searched.
        if (v->inUse && v->voiceId == voiceId) return v;
    }
    return nullptr;
}

bool Audio_VoiceIsPlaying(const AudioVoice* voice) {
    if (!voice || !voice->inUse) return false;
    AudioSample* sample = Audio_GetSample(voice->sampleIndex);
    // A stream-like sample counts as playing for as long as its voice is in use, whatever its
    // source state.
    if (sample && sample->StreamLike()) return true;
    ALint state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_VoiceIsPaused(const AudioVoice* voice) {
    return voice && voice->inUse && SourceState(voice) == AL_PAUSED;
}

int32_t Audio_PlaySound(int32_t sampleIndex, double priority, int32_t loop) {
    if (!g_Audio.enabled) return -1;
    int32_t result;
    AudioVoice* voice = BeginPlay(sampleIndex, priority, loop, true, &result);
    if (!voice) return result;
    AudioSample* sample = Audio_GetSample(sampleIndex);
    ALuint source = SourceOf(voice);
    alSourcef(source, AL_MAX_DISTANCE, kDefaultMaxDistance);
    alSourcef(source, AL_GAIN, sample->gain);
    alSourcef(source, AL_PITCH, sample->pitch);
    // A plain play is relative to the listener and at its origin, so position and falloff have no
    // effect on it.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    Audio_StartVoice(sample, voice);
    ReportIfError("Error playing simple sound\n");
    return voice->voiceId;
}

int32_t Audio_PlaySoundAt(int32_t sampleIndex, double x, double y, double z, double falloffReference,
                          double falloffMaximum, double falloffFactor, int32_t loop, double priority) {
    if (!g_Audio.enabled) return -1;
    int32_t result;
    AudioVoice* voice = BeginPlay(sampleIndex, priority, loop, false, &result);
    if (!voice) return result;
    AudioSample* sample = Audio_GetSample(sampleIndex);
    ALuint source = SourceOf(voice);
    ReportIfError("Error prior to playing sample\n");
    // A positioned play sits at a fixed world point with the given falloff and does not move
    // afterward.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_GAIN, sample->gain);
    alSourcef(source, AL_PITCH, sample->pitch);
    ReportIfError("Error setting sample buffer\n");
    alSourcef(source, AL_MAX_DISTANCE, float(falloffMaximum));
    ReportIfError("Error playing sample\n");
    alSourcef(source, AL_REFERENCE_DISTANCE, float(falloffReference));
    alSourcef(source, AL_ROLLOFF_FACTOR, float(falloffFactor));
    alSource3f(source, AL_POSITION, float(x), float(y), float(z));
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    ReportIfError("Error updating sample position\n");
    Audio_StartVoice(sample, voice);
    return voice->voiceId;
}

int32_t Audio_PlaySoundOn(int32_t emitterIndex, int32_t sampleIndex, int32_t loop, double priority) {
    if (!g_Audio.enabled) return -1;
    ReportIfError("Error prior to playing sample 2\n");
    // The index is checked against the table first; an empty slot or a record not in use is also
    // refused.
    if (emitterIndex < 0 || emitterIndex >= Audio_EmitterTableLength()) return -1;
    AudioEmitter* emitter = Audio_GetEmitter(emitterIndex);
    if (!emitter || !emitter->inUse) {
        TraceConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    int32_t result;
    AudioVoice* voice = BeginPlay(sampleIndex, priority, loop, false, &result);
    if (!voice) return result;
    // The voice joins the emitter before it starts, so the emitter tick moves it from its first
    // frame. Gain and pitch are the product of emitter and sample values.
    emitter->AddVoice(voice);
    AudioSample* sample = Audio_GetSample(sampleIndex);
    ALuint source = SourceOf(voice);
    ReportIfError("Error prior to playing sample\n");
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMaximum);
    alSourcef(source, AL_GAIN, emitter->gain * sample->gain);
    alSourcef(source, AL_PITCH, sample->pitch * emitter->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffReference);
    alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
    alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
    Audio_StartVoice(sample, voice);
    ReportIfError("Error playing sample\n");
    return voice->voiceId;
}

void Audio_StopSound(int32_t id) {
    ForVoices(id, Audio_StopVoice);
}
void Audio_PauseSound(int32_t id) {
    ForVoices(id, Audio_PauseVoice);
}
void Audio_ResumeSound(int32_t id) {
    ForVoices(id, Audio_ResumeVoice);
}

void Audio_StopAll() {
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i)
        Audio_StopVoice(g_Audio.voices[i]);
}
void Audio_PauseAll() {
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i)
        if (g_Audio.voices[i]->inUse) Audio_PauseVoice(g_Audio.voices[i]);
}
void Audio_ResumeAll() {
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i)
        if (g_Audio.voices[i]->inUse) Audio_ResumeVoice(g_Audio.voices[i]);
}

bool Audio_IsPlaying(int32_t id) {
    if (!g_Audio.enabled) return false;
    if (IsVoiceId(id)) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i)
        if (g_Audio.voices[i]->sampleIndex == id && Audio_VoiceIsPlaying(g_Audio.voices[i])) return true;
    AudioVoice* music = g_Audio.musicVoice;
    // A sample index also matches the music voice, which is not in the pool list.
    return music && music->sampleIndex == id && Audio_VoiceIsPlaying(music);
}

bool Audio_IsPaused(int32_t id) {
    if (!g_Audio.enabled) return false;
    if (IsVoiceId(id)) return Audio_VoiceIsPaused(Audio_FindVoice(id));
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i)
        if (g_Audio.voices[i]->sampleIndex == id && Audio_VoiceIsPaused(g_Audio.voices[i])) return true;
    AudioVoice* music = g_Audio.musicVoice;
    return music && music->sampleIndex == id && music->inUse && SourceState(music) == AL_PAUSED;
}

bool Audio_Exists(int32_t id) {
    if (IsVoiceId(id) && Audio_VoiceIsPlaying(Audio_FindVoice(id))) return true;
    // A voice id counts only while its voice plays. Otherwise the id is looked up as a sample
    // index.
    return Audio_GetSample(id) != nullptr;
}

int32_t Audio_GetType(int32_t index) {
    AudioSample* sample = Audio_GetSample(index);
    if (!sample) return -1;
    // The result is 1 for a streamed sample, 0 for any other, including a compressed one, and -1
    // when there is no sample.
    return sample->streamed ? 1 : 0;
}

int32_t Audio_IsEnabled() {
    return g_Audio.enabled ? 1 : 0;
}

float Audio_SoundLength(int32_t id) {
    if (!g_Audio.enabled) return -1.0f;
    AudioSample* sample = nullptr;
    if (IsVoiceId(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return -1.0f;
        sample = Audio_GetSample(voice->sampleIndex);
    } else {
        sample = Audio_GetSample(id);
    }
    if (!sample) return -1.0f;
    // The length is cached on the sample once it is known.
    if (sample->length >= 0.0f) return sample->length;
    if (sample->StreamLike()) return sample->length = COggAudio::GetLength(sample);
    if (sample->buffer == 0) return -1.0f;
    ALint size = 0, bits = 0, channels = 0, frequency = 0;
    // Old errors are cleared first, so the check below covers only these four queries.
    alGetError();
    alGetBufferi(sample->buffer, AL_SIZE, &size);
    alGetBufferi(sample->buffer, AL_BITS, &bits);
    alGetBufferi(sample->buffer, AL_CHANNELS, &channels);
    alGetBufferi(sample->buffer, AL_FREQUENCY, &frequency);
    if (alGetError() != AL_NO_ERROR) return -1.0f;
    // An empty buffer reports a frequency of 0: any zero divisor has no length.
    if (size < 0 || channels <= 0 || bits / 8 <= 0 || frequency <= 0) return -1.0f;
    // Example: 176400 bytes of 16-bit stereo is 176400 / 2 / 2 = 44100 frames, and at 44100 Hz
    // that is 1.0 second.
    uint32_t frames = uint32_t(size) / uint32_t(channels) / uint32_t(bits / 8);
    sample->length = float(frames) / float(frequency);
    return sample->length;
}

void Audio_SoundGain(int32_t id, float gain, int32_t milliseconds) {
    if (!g_Audio.enabled) return;
    if (IsVoiceId(id)) {
        if (AudioVoice* voice = Audio_FindVoice(id)) Audio_FadeVoiceGain(voice, gain, milliseconds);
        return;
    }
    // A sample's gain fade reaches every voice playing it, because Audio_Tick multiplies it into
    // each voice's gain.
    if (AudioSample* sample = Audio_GetSample(id))
        StartFade(sample->gain, sample->gainStep, sample->gainFadeFrames, gain, milliseconds);
}

void Audio_SoundPitch(int32_t id, float pitch) {
    if (!g_Audio.enabled) return;
    if (IsVoiceId(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return;
        // A voice's pitch takes effect at once. A sample's pitch is only stored, and the plays
        // below read it when they start.
        voice->pitch = pitch;
        if (HasSource(voice)) alSourcef(SourceOf(voice), AL_PITCH, pitch);
        return;
    }
    if (AudioSample* sample = Audio_GetSample(id)) sample->pitch = pitch;
}

void Audio_PlayMusic(int32_t index, bool loop) {
    AudioSample* sample = Audio_GetSample(index);
    if (!sample) {
        TraceConsole->Output("Error: no sound exists for soundid %d\n", index);
        return;
    }
    AudioVoice* music = g_Audio.musicVoice;
    if (!g_Audio.enabled || !music) return;
    // A stopping stream stays in use, so a plain sample has to wait. It is queued, and Audio_Tick
    // plays it once the streaming side frees the voice. A stream-like sample goes straight to its
    // channel.
    Audio_StopVoice(music);
    if (music->inUse && !sample->StreamLike()) {
        g_Audio.musicQueuedSample = index;
        g_Audio.musicQueuedLoop = loop;
        g_Audio.musicPending = true;
        return;
    }
    music->loop = loop;
    // sampleIndex is set before Audio_StartVoice, which reads the plain buffer through it.
    music->sampleIndex = index;
    music->priority = 0;
    ALuint source = SourceOf(music);
    alSourcef(source, AL_GAIN, music->gain * sample->gain);
    alSourcef(source, AL_PITCH, sample->pitch);
    Audio_StartVoice(sample, music);
}

void Audio_StopMusic() {
    if (!g_Audio.enabled) return;
    g_Audio.musicPending = false;
    Audio_StopVoice(g_Audio.musicVoice);
}

void Audio_PauseMusic() {
    // With the engine off but hardware present and audio allowed, music goes through MCI instead.
    if (g_Audio.enabled)
        Audio_PauseVoice(g_Audio.musicVoice);
    else if (g_Audio.hardware && !Runner_Switches.audioDisabled)
        MCI_PauseMusic();
}

void Audio_ResumeMusic() {
    if (g_Audio.enabled)
        Audio_ResumeVoice(g_Audio.musicVoice);
    else if (g_Audio.hardware && !Runner_Switches.audioDisabled)
        MCI_ResumeMusic();
}

bool Audio_MusicIsPlaying() {
    return Audio_VoiceIsPlaying(g_Audio.musicVoice);
}

void Audio_MusicGain(float gain, int32_t milliseconds) {
    if (g_Audio.enabled) Audio_FadeVoiceGain(g_Audio.musicVoice, gain, milliseconds);
}

AudioSample* Audio_GetSample(int32_t index) {
    return g_samples.Data(index);
}
float Audio_GetSampleGain(int32_t index) {
    AudioSample* s = Audio_GetSample(index);
    return s ? s->gain : 1.0f;
}
float Audio_GetSamplePitch(int32_t index) {
    AudioSample* s = Audio_GetSample(index);
    return s ? s->pitch : 1.0f;
}

void Audio_Tick() {
    if (!g_Audio.enabled) return;
    if (AudioListener* listener = Audio_Listener()) listener->Push();
    OpenAL_CheckError("Audio_Tick Start");
    // The streaming update runs before the queued music check, so a stream freed this frame can be
    // replaced in the same tick.
    g_OggAudio.Update(g_Audio.voices, g_Audio.voiceCount, g_Audio.musicVoice);
    if (g_Audio.musicPending && g_Audio.musicVoice && !g_Audio.musicVoice->inUse) {
        Audio_PlayMusic(g_Audio.musicQueuedSample, g_Audio.musicQueuedLoop);
        g_Audio.musicPending = false;
    }
    for (int32_t i = 0; i < g_samples.Count(); ++i)
        if (AudioSample* s = g_samples.Data(i)) StepFade(s->gain, s->gainStep, s->gainFadeFrames);
    // Fades step even on voices not in use. The applied gain is voice × sample × emitter; for
    // example, 0.5 × 0.8 × 0.5 gives 0.2. The gain is rewritten each frame, so fades reach the
    // source without any other call.
    auto tickVoice = [](AudioVoice* v) {
        StepFade(v->gain, v->gainStep, v->gainFadeFrames);
        if (!v->inUse || !HasSource(v)) return;
        float gain = v->gain * Audio_GetSampleGain(v->sampleIndex);
        if (v->emitter) gain *= v->emitter->gain;
        alSourcef(SourceOf(v), AL_GAIN, gain);
    };
    for (int32_t i = 0; i < g_Audio.voiceCount; ++i)
        tickVoice(g_Audio.voices[i]);
    if (g_Audio.musicVoice) tickVoice(g_Audio.musicVoice);
    Audio_TickEmitters();
    OpenAL_CheckError("Audio_Tick End");
}

void Audio_ResizeSamples(int32_t count) {
    // The list is cleared before it grows, so every sample held before is dropped and the new list
    // has count empty slots.
    g_samples.Clear();
    g_samples.Grow(count);
}

void Audio_SetSample(int32_t index, AudioSample* sample) {
    g_samples.Set(index, sample, nullptr);
}

int32_t Audio_SampleCount() {
    return g_samples.Count();
}

void Audio_FreeSamples() {
    g_samples.Clear();
}

void Audio_Shutdown() {
    if (!g_Audio.enabled) {
        Audio_FreeSamples();
        return;
    }
    // The pool comes down before the samples are freed, because stopping voices looks up their
    // samples to tell streams from plain sources.
    TakePoolDown();
    Audio_FreeSamples();
    g_Audio.enabled = false;
    g_Audio.maxVoices = 0;
}
