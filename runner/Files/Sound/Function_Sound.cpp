// Function_Sound: the sound family of built-ins: the older system's sound_ built-ins, the CD
// drive's cd_ built-ins and MCI_command, the audio engine's audio_ built-ins, and their
// registration (Sound_RegisterFunctions, 79 built-ins in their fixed order); also the ten
// sound resource built-ins that the resource family registers in its own place.
#include "Files/Option/Option_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sound/Sound_Services.h"

namespace {
// The signature shared by every built-in here; the two instance arguments are never used.
#define SOUND_BUILTIN(name) \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments)

// Reads .real without a type check and rounds it with Code_RoundDouble.
int32_t Int(const ScriptValue& v) {
    return Code_RoundDouble(v.real);
}

// ---- The older system -----------------------------------------------------------------------

// The sound an older built-in names; null (with the runtime error) when there is none.
CSound* LegacySound(const ScriptValue& index) {
    CSound* sound = Sound_Get(Int(index));
    if (!sound) Code_Error_ShowRuntime("Sound does not exist.", false);
    return sound;
}

// The older built-ins act only while the older system plays.
bool LegacyActive() {
    // True when the engine is off and the audio-disabled switch is not set.
    return !Audio_IsEnabled() && !Runner_Switches.audioDisabled;
}

// The arguments are there and the older system plays.
bool Legacy(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, int32_t need) {
    // The arguments are checked first, so a count error is reported even while the engine plays.
    return Code_ArgsGiven(result, argumentCount, arguments, need) && LegacyActive();
}

void PlayLegacy(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, bool loop) {
    if (!Legacy(result, argumentCount, arguments, 1)) return;
    CSound* sound = LegacySound(arguments[0]);
    if (!sound) return;
    // The id is fetched once and used both to play and to apply the stored volume, so every play
    // resets the volume with a time of 1.
    int32_t id = sound->GetSoundId();
    Sound_PlayFile(sound->fileName, id, loop);
    Sound_SetHardwareVolume(id, sound->volume, 1);
}

SOUND_BUILTIN(F_SoundPlay) {
    PlayLegacy(result, argumentCount, arguments, false);
}

SOUND_BUILTIN(F_SoundLoop) {
    PlayLegacy(result, argumentCount, arguments, true);
}

SOUND_BUILTIN(F_SoundStop) {
    if (!Legacy(result, argumentCount, arguments, 1)) return;
    if (CSound* sound = LegacySound(arguments[0])) Sound_StopFile(sound->fileName, sound->GetSoundId());
}

SOUND_BUILTIN(F_SoundStopAll) {
    if (Legacy(result, argumentCount, arguments, 0)) Sound_StopAll();
}

SOUND_BUILTIN(F_SoundIsPlaying) {
    if (!Legacy(result, argumentCount, arguments, 1)) return;
    // Sound_Get is used instead of LegacySound, so a missing sound raises no error and leaves the
    // result as it was.
    CSound* sound = Sound_Get(Int(arguments[0]));
    if (sound) Code_SetReal(result, Sound_IsPlayingFile(sound->fileName, sound->GetSoundId()) ? 1 : 0);
}

SOUND_BUILTIN(F_SoundVolume) {
    if (!Legacy(result, argumentCount, arguments, 2)) return;
    CSound* sound = LegacySound(arguments[0]);
    if (!sound) return;
    // Stored on the sound, so later plays through PlayLegacy apply it again.
    sound->volume = arguments[1].real;
    Sound_SetHardwareVolume(sound->GetSoundId(), arguments[1].real, 1);
}

SOUND_BUILTIN(F_SoundFade) {
    if (!Legacy(result, argumentCount, arguments, 3)) return;
    // The target volume is passed as a real, and the time as a rounded whole number.
    if (CSound* sound = LegacySound(arguments[0]))
        Sound_SetHardwareVolume(sound->GetSoundId(), arguments[1].real, Int(arguments[2]));
}

// sound_pan, the effects and the 3-D placement: the sound is only made ready to play.
template <int32_t N>
SOUND_BUILTIN(F_SoundPrepareOnly) {
    // N is the argument count the built-in needs; the sound is the first argument.
    if (!Legacy(result, argumentCount, arguments, N)) return;
    if (CSound* sound = LegacySound(arguments[0])) sound->GetSoundId();
}

// The same with either system (the older registry is empty while the engine plays).
template <int32_t N>
SOUND_BUILTIN(F_SoundPrepareAlways) {
    // Differs from F_SoundPrepareOnly only in that it skips the check for which system is active.
    if (!Code_ArgsGiven(result, argumentCount, arguments, N)) return;
    if (CSound* sound = LegacySound(arguments[0])) sound->GetSoundId();
}

// Does nothing beyond the argument check.
SOUND_BUILTIN(F_SoundNothing) {
    Code_ArgsGiven(result, argumentCount, arguments, 0);
}

SOUND_BUILTIN(F_SoundGlobalVolume) {
    if (Legacy(result, argumentCount, arguments, 1)) Sound_SetGlobalVolume(Code_ArgFloat(arguments[0]));
}

// ---- The CD drive ---------------------------------------------------------------------------

template <void (*Operation)()>
SOUND_BUILTIN(F_CdDo) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 0)) Operation();
}

template <auto Query>
SOUND_BUILTIN(F_CdAsk) {
    // Query may return any type that converts to double; that value becomes the result.
    if (Code_ArgsGiven(result, argumentCount, arguments, 0)) Code_SetReal(result, double(Query()));
}

SOUND_BUILTIN(F_CdTrackLength) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, CD_TrackLength(Int(arguments[0])));
}

SOUND_BUILTIN(F_CdPlay) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) CD_Play(Int(arguments[0]), Int(arguments[1]));
}

SOUND_BUILTIN(F_CdSetPosition) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) CD_SetPosition(Int(arguments[0]));
}

SOUND_BUILTIN(F_CdSetTrackPosition) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) CD_SetTrackPosition(Int(arguments[0]));
}

// The script's text is sent as it is; errors are not reported.
SOUND_BUILTIN(F_MCICommand) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    // The reply is returned as the result string.
    Code_SetString(result, MCI_Command(Code_ArgText(arguments[0])));
}

// ---- The audio engine -----------------------------------------------------------------------

float Float(const ScriptValue& v) {
    // Converted through Code_ArgFloat, unlike the .real reads passed straight to some engine
    // calls.
    return Code_ArgFloat(v);
}

SOUND_BUILTIN(F_AudioListenerPosition) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 3))
        Audio_ListenerPosition(Float(arguments[0]), Float(arguments[1]), Float(arguments[2]));
}

SOUND_BUILTIN(F_AudioListenerVelocity) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 3))
        Audio_ListenerVelocity(Float(arguments[0]), Float(arguments[1]), Float(arguments[2]));
}

SOUND_BUILTIN(F_AudioListenerOrientation) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 6)) return;
    Audio_ListenerOrientation(Float(arguments[0]), Float(arguments[1]), Float(arguments[2]), Float(arguments[3]),
                              Float(arguments[4]), Float(arguments[5]));
}

SOUND_BUILTIN(F_AudioEmitterPosition) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 4))
        Audio_EmitterPosition(Int(arguments[0]), Float(arguments[1]), Float(arguments[2]), Float(arguments[3]));
}

SOUND_BUILTIN(F_AudioEmitterVelocity) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 4))
        Audio_EmitterVelocity(Int(arguments[0]), Float(arguments[1]), Float(arguments[2]), Float(arguments[3]));
}

SOUND_BUILTIN(F_AudioSystem) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 0)) Code_SetReal(result, Audio_IsEnabled());
}

SOUND_BUILTIN(F_AudioEmitterCreate) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 0)) Code_SetReal(result, Audio_CreateEmitter());
}

// The game plays every sound through this one, so it alone checks what it is given.
SOUND_BUILTIN(F_AudioPlaySound) {
    // The result is set to -1 first, so every refusal returns -1.
    Code_SetReal(result, -1);
    if (argumentCount != 3 || !arguments) {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return;
    }
    // All three arguments have to be reals, and they are checked before anything is rounded.
    for (int32_t i = 0; i < 3; ++i) {
        if (!Code_ArgIsReal(arguments[i])) {
            Code_Error_ShowRuntime("Illegal argument type", false);
            return;
        }
    }
    // The first and third arguments are rounded; the second is passed as a real.
    Code_SetReal(result, Audio_PlaySound(Int(arguments[0]), arguments[1].real, Int(arguments[2])));
}

SOUND_BUILTIN(F_AudioPlaySoundOn) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 4))
        Code_SetReal(result,
                     Audio_PlaySoundOn(Int(arguments[0]), Int(arguments[1]), Int(arguments[2]), arguments[3].real));
}

SOUND_BUILTIN(F_AudioPlaySoundAt) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 9)) return;
    ScriptValue* a = arguments;
    // Arguments 0 and 7 are rounded, and the other seven are passed as reals.
    Code_SetReal(result, Audio_PlaySoundAt(Int(a[0]), a[1].real, a[2].real, a[3].real, a[4].real, a[5].real,
                                           a[6].real, Int(a[7]), a[8].real));
}

// The built-ins that hand one whole-number argument to the engine.
template <void (*Operation)(int32_t)>
SOUND_BUILTIN(F_AudioById) {
    // Operation receives the rounded first argument.
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Operation(Int(arguments[0]));
}

// ... and those that answer 1 or 0 about it.
template <bool (*Query)(int32_t)>
SOUND_BUILTIN(F_AudioAsk) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, Query(Int(arguments[0])) ? 1 : 0);
}

template <void (*Operation)()>
SOUND_BUILTIN(F_AudioDo) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 0)) Operation();
}

SOUND_BUILTIN(F_AudioMasterGain) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Audio_MasterGain(Float(arguments[0]));
}

SOUND_BUILTIN(F_AudioGetType) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, Audio_GetType(Int(arguments[0])));
}

SOUND_BUILTIN(F_AudioEmitterGain) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) Audio_EmitterGain(Int(arguments[0]), Float(arguments[1]));
}

SOUND_BUILTIN(F_AudioEmitterPitch) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) Audio_EmitterPitch(Int(arguments[0]), Float(arguments[1]));
}

SOUND_BUILTIN(F_AudioEmitterFalloff) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 4))
        Audio_EmitterFalloff(Int(arguments[0]), Float(arguments[1]), Float(arguments[2]), Float(arguments[3]));
}

SOUND_BUILTIN(F_AudioPlayMusic) {
    // Any rounded value above 0 counts as true.
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) Audio_PlayMusic(Int(arguments[0]), Int(arguments[1]) > 0);
}

SOUND_BUILTIN(F_AudioMusicIsPlaying) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 0)) Code_SetReal(result, Audio_MusicIsPlaying() ? 1 : 0);
}

SOUND_BUILTIN(F_AudioMusicGain) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) Audio_MusicGain(Float(arguments[0]), Int(arguments[1]));
}

SOUND_BUILTIN(F_AudioSoundGain) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 3))
        Audio_SoundGain(Int(arguments[0]), Float(arguments[1]), Int(arguments[2]));
}

SOUND_BUILTIN(F_AudioSoundPitch) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) Audio_SoundPitch(Int(arguments[0]), Float(arguments[1]));
}

SOUND_BUILTIN(F_AudioSoundLength) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, Audio_SoundLength(Int(arguments[0])));
}

// F_AudioAsk takes a bool(*)(int32_t), and this wrapper has exactly that type.
bool EmitterExists(int32_t index) {
    return Audio_EmitterExists(index);
}

// ---- The sound resources ----------------------------------------------------------------------

SOUND_BUILTIN(F_SoundExists) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    int32_t index = Int(arguments[0]);
    // Asks the engine while it is enabled, and otherwise the older registry.
    Code_SetReal(result, (Audio_IsEnabled() ? Audio_Exists(index) : Sound_Exists(index)) ? 1 : 0);
}

// The older registry's name with either system.
SOUND_BUILTIN(F_SoundGetName) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetString(result, Sound_GetName(Int(arguments[0])));
}

SOUND_BUILTIN(F_SoundGetKind) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    CSound* sound = Sound_Get(Int(arguments[0]));
    // -1 when there is no such sound.
    Code_SetReal(result, sound ? sound->kind : -1);
}

SOUND_BUILTIN(F_SoundGetPreload) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    CSound* sound = Sound_Get(Int(arguments[0]));
    // 1 or 0 for a sound, -1 when there is none.
    Code_SetReal(result, sound ? (sound->preload ? 1 : 0) : -1);
}

// The registry changes only while the engine is off.
bool RegistryChangeable(ScriptValue* result, int32_t argumentCount, ScriptValue* arguments, int32_t need) {
    // The argument check comes first, so its errors show with either system.
    return Code_ArgsGiven(result, argumentCount, arguments, need) && !Audio_IsEnabled();
}

SOUND_BUILTIN(F_SoundDiscard) {
    if (!RegistryChangeable(result, argumentCount, arguments, 1)) return;
    if (CSound* sound = Sound_Get(Int(arguments[0]))) sound->Discard();
}

SOUND_BUILTIN(F_SoundRestore) {
    if (!RegistryChangeable(result, argumentCount, arguments, 1)) return;
    if (CSound* sound = Sound_Get(Int(arguments[0]))) sound->Prepare();
}

SOUND_BUILTIN(F_SoundAdd) {
    if (!RegistryChangeable(result, argumentCount, arguments, 3)) return;
    Code_SetReal(result, Sound_Add(Code_ArgText(arguments[0]), Int(arguments[1]), Code_ArgFlag(arguments[2])));
}

SOUND_BUILTIN(F_SoundReplace) {
    if (!RegistryChangeable(result, argumentCount, arguments, 4)) return;
    int32_t index = Int(arguments[0]);
    // A missing sound raises a runtime error and leaves the result as it was.
    if (!Sound_Exists(index)) return Code_Error_ShowRuntime("Trying to replace non-existing sound.", false);
    bool replaced = Sound_Replace(index, Code_ArgText(arguments[1]), Int(arguments[2]), Code_ArgFlag(arguments[3]));
    Code_SetReal(result, replaced ? 1 : 0);
}

SOUND_BUILTIN(F_SoundDelete) {
    if (!RegistryChangeable(result, argumentCount, arguments, 1)) return;
    int32_t index = Int(arguments[0]);
    if (!Sound_Exists(index)) return Code_Error_ShowRuntime("Trying to delete non-existing sound.", false);
    Code_SetReal(result, Sound_Delete(index) ? 1 : 0);
}
} // namespace

void Sound_RegisterResourceFunctions() {
    // Ten entries; sound_name and sound_get_name share one built-in.
    static const BuiltinRegistration kSoundResources[] = {
        {"sound_name", F_SoundGetName, 1},
        {"sound_exists", F_SoundExists, 1},
        {"sound_get_name", F_SoundGetName, 1},
        {"sound_get_kind", F_SoundGetKind, 1},
        {"sound_get_preload", F_SoundGetPreload, 1},
        {"sound_discard", F_SoundDiscard, 1},
        {"sound_restore", F_SoundRestore, 1},
        {"sound_add", F_SoundAdd, 3},
        {"sound_replace", F_SoundReplace, 4},
        {"sound_delete", F_SoundDelete, 1},
    };
    Code_Function_AddAll(kSoundResources);
}

void Sound_RegisterFunctions() {
    // The order of this table is fixed, and the static_assert below holds its size at 79.
    static const BuiltinRegistration kSound[] = {
        {"sound_play", F_SoundPlay, 1},
        {"sound_loop", F_SoundLoop, 1},
        {"sound_stop", F_SoundStop, 1},
        {"sound_stop_all", F_SoundStopAll, 0},
        {"sound_isplaying", F_SoundIsPlaying, 1},
        {"sound_volume", F_SoundVolume, 2},
        {"sound_fade", F_SoundFade, 3},
        {"sound_pan", F_SoundPrepareOnly<2>, 2},
        {"sound_background_tempo", F_SoundNothing, 1},
        {"sound_global_volume", F_SoundGlobalVolume, 1},
        {"sound_set_search_directory", F_SoundNothing, 1},
        {"sound_effect_set", F_SoundPrepareOnly<2>, 2},
        {"sound_effect_chorus", F_SoundPrepareOnly<8>, 8},
        {"sound_effect_compressor", F_SoundPrepareOnly<7>, 7},
        {"sound_effect_echo", F_SoundPrepareOnly<6>, 6},
        {"sound_effect_flanger", F_SoundPrepareOnly<8>, 8},
        {"sound_effect_gargle", F_SoundPrepareOnly<3>, 3},
        {"sound_effect_equalizer", F_SoundPrepareOnly<4>, 4},
        {"sound_effect_reverb", F_SoundPrepareOnly<5>, 5},
        {"sound_3d_set_sound_position", F_SoundPrepareOnly<4>, 4},
        {"sound_3d_set_sound_velocity", F_SoundPrepareAlways<4>, 4},
        {"sound_3d_set_sound_distance", F_SoundPrepareAlways<3>, 3},
        {"sound_3d_set_sound_cone", F_SoundPrepareAlways<7>, 7},

        {"cd_init", F_CdDo<CD_Init>, 0},
        {"cd_present", F_CdAsk<CD_Present>, 0},
        {"cd_number", F_CdAsk<CD_TrackCount>, 0},
        {"cd_playing", F_CdAsk<CD_IsPlaying>, 0},
        {"cd_paused", F_CdAsk<CD_IsPaused>, 0},
        {"cd_track", F_CdAsk<CD_Track>, 0},
        {"cd_length", F_CdAsk<CD_Length>, 0},
        {"cd_track_length", F_CdTrackLength, 1},
        {"cd_position", F_CdAsk<CD_Position>, 0},
        {"cd_track_position", F_CdAsk<CD_TrackPosition>, 0},
        {"cd_play", F_CdPlay, 2},
        {"cd_stop", F_CdDo<CD_Stop>, 0},
        {"cd_pause", F_CdDo<CD_Pause>, 0},
        {"cd_resume", F_CdDo<CD_Resume>, 0},
        {"cd_set_position", F_CdSetPosition, 1},
        {"cd_set_track_position", F_CdSetTrackPosition, 1},
        {"cd_open_door", F_CdDo<CD_OpenDoor>, 0},
        {"cd_close_door", F_CdDo<CD_CloseDoor>, 0},
        {"MCI_command", F_MCICommand, 1},

        {"audio_listener_position", F_AudioListenerPosition, 3},
        {"audio_listener_velocity", F_AudioListenerVelocity, 3},
        {"audio_listener_orientation", F_AudioListenerOrientation, 6},
        {"audio_emitter_position", F_AudioEmitterPosition, 4},
        {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
        {"audio_system", F_AudioSystem, 0},
        {"audio_emitter_create", F_AudioEmitterCreate, 0},
        {"audio_emitter_free", F_AudioById<Audio_FreeEmitter>, 1},
        {"audio_play_sound", F_AudioPlaySound, 3},
        {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
        {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
        {"audio_falloff_set_model", F_AudioById<Audio_SetFalloffModel>, 1},
        {"audio_stop_sound", F_AudioById<Audio_StopSound>, 1},
        {"audio_pause_sound", F_AudioById<Audio_PauseSound>, 1},
        {"audio_resume_sound", F_AudioById<Audio_ResumeSound>, 1},
        {"audio_pause_all", F_AudioDo<Audio_PauseAll>, 0},
        {"audio_resume_all", F_AudioDo<Audio_ResumeAll>, 0},
        {"audio_is_playing", F_AudioAsk<Audio_IsPlaying>, 1},
        {"audio_is_paused", F_AudioAsk<Audio_IsPaused>, 1},
        {"audio_exists", F_AudioAsk<Audio_Exists>, 1},
        {"audio_master_gain", F_AudioMasterGain, 1},
        {"audio_emitter_exists", F_AudioAsk<EmitterExists>, 1},
        {"audio_get_type", F_AudioGetType, 1},
        {"audio_emitter_gain", F_AudioEmitterGain, 2},
        {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
        {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
        {"audio_channel_num", F_AudioById<Audio_SetChannelCount>, 1},
        {"audio_play_music", F_AudioPlayMusic, 2},
        {"audio_stop_music", F_AudioDo<Audio_StopMusic>, 0},
        {"audio_pause_music", F_AudioDo<Audio_PauseMusic>, 0},
        {"audio_resume_music", F_AudioDo<Audio_ResumeMusic>, 0},
        {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
        {"audio_music_gain", F_AudioMusicGain, 2},
        {"audio_sound_gain", F_AudioSoundGain, 3},
        {"audio_sound_pitch", F_AudioSoundPitch, 2},
        {"audio_stop_all", F_AudioDo<Audio_StopAll>, 0},
        {"audio_sound_length", F_AudioSoundLength, 1},
    };
    // Adding or removing an entry breaks the build until this count is changed to match.
    static_assert(sizeof kSound / sizeof kSound[0] == 79);
    Code_Function_AddAll(kSound);
}
