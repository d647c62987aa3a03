// Sound_Main: the older sound system's registry of sounds and its hardware sound table, and
// the start, tick and end of the sound device that both systems play on.
#include "Files/Sound/Sound_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Code/Code_Console.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Sound/Audio_Device.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_MCI.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Sound/Sound_Wav.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Base/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Sound_Tick raises this counter by one on each call, and nothing in this file ever lowers it.
int Sound_TickCount = 0;

namespace {
SoundHardware* g_hardware = nullptr;

// The older system's sounds by index, with their resource names.
ResourceRegistry<CSound> g_sounds;

// Each slot of the hardware table belongs to one prepared sound, and a sound's soundId is the
// index of its slot. A slot with kind 1 controls the music volume instead of a record.
struct HardwareSound {
    bool inUse;
    int32_t kind; // 3 is kept as 1
    SoundRecord* record; // null for kinds 1 and 3, ".mp3" sounds and failed loads
    int32_t unused[2];
};
HardwareSound* g_table = nullptr;
// The table has this many slots. It grows one slot at a time, and a new sound is given the first
// slot whose inUse is false.
int32_t g_tableCount = 0;

// The file name of the sound last started as music (a copy: the sound may go meanwhile).
std::string g_currentMusic;
// Only Sound_StopFile and Sound_IsPlayingFile read the name below, and only while this flag is
// set.
bool g_haveCurrentMusic = false;

char* CopyText(const char* text) {
    return text ? MM_STRDUP(text) : nullptr;
}
} // namespace

bool SoundHardware::Init() {
    if (Runner_Switches.audioDisabled) return false;
    // The music name is cleared even when the device fails to open, and the failure is returned to
    // the caller.
    initialised = AudioDevice_Open();
    musicName[0] = '\0';
    ReportErrors();
    return initialised;
}

namespace {
void ReleaseRecord(SoundRecord* record) {
    if (!record) return;
    // The sources are stopped and their buffer detached before anything is deleted, because OpenAL
    // refuses to delete a buffer that is still attached to a source.
    alSourceStopv(4, record->sources);
    for (ALuint source : record->sources)
        if (source && alIsSource(source)) alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(4, record->sources);
    if (record->buffer && alIsBuffer(record->buffer)) alDeleteBuffers(1, &record->buffer);
    delete record;
}
} // namespace

void SoundHardware::Quit() {
    if (Runner_Switches.audioDisabled || !initialised) return;
    // The other audio system and the music are shut down first, then the records. All of them
    // still make AL calls, so they must run before the device and its context are closed.
    Audio_Shutdown();
    MCI_StopMusic();
    // Whatever the device still holds goes with it: the sounds' sources and buffers, and music
    // left open (by a script's own commands).
    for (int32_t i = 0; i < g_tableCount; ++i) {
        ReleaseRecord(g_table[i].record);
        g_table[i].record = nullptr;
    }
    Sound_MciCloseAll();
    // Once Sound_MciCloseAll has closed every alias, the counter is simply set to 0, and no close
    // command is sent for it.
    MCI_Reset();
    AudioDevice_Close();
    initialised = false;
}

void SoundHardware::ReportErrors() {
    // AL error queries need a current context, so without one nothing is reported. Each query also
    // clears the error it reports.
    if (!alcGetCurrentContext()) return;
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) TraceConsole->Output("AL Error : %08x(%d)\n", unsigned(error), int(error));
    ALenum alut = alutGetError();
    if (alut != ALUT_ERROR_NO_ERROR) TraceConsole->Output("ALUT Error : %s\n", alutGetErrorString(alut));
}

SoundRecord* SoundHardware::Load(const uint8_t* bytes, uint32_t size) {
    if (Runner_Switches.audioDisabled || !initialised || !bytes) return nullptr;
    // This clears any error left over from earlier calls, so the check after the buffer is made
    // reports only this load.
    alGetError();
    ALenum alut = ALUT_ERROR_NO_ERROR;
    ALuint buffer = Wav_CreateBuffer(bytes, size, &alut);
    if (alut != ALUT_ERROR_NO_ERROR) {
        TraceConsole->Output("ALUT error on load %08x(%d) : %s\n", unsigned(alut), int(alut), alutGetErrorString(alut));
        return nullptr;
    }
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        TraceConsole->Output("AL error on load %08x(%d)\n", unsigned(error), int(error));
        if (buffer && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    SoundRecord* record = new SoundRecord;
    record->buffer = buffer;
    alGenSources(4, record->sources);
    if (alGetError() != AL_NO_ERROR) {
        // Never a name that was not made.
        TraceConsole->Output("AL Error : %08x(%d)\n", unsigned(AL_INVALID_VALUE), int(AL_INVALID_VALUE));
        for (ALuint& source : record->sources) source = 0;
        alDeleteBuffers(1, &record->buffer);
        delete record;
        return nullptr;
    }
    // All four sources share the one buffer, so up to four plays of the same sound can overlap.
    for (ALuint source : record->sources) {
        alSourcei(source, AL_BUFFER, ALint(buffer));
        ReportErrors();
    }
    return record;
}

void SoundHardware::Play(SoundRecord* record, bool loop) {
    if (Runner_Switches.audioDisabled || !record) return;
    // A fifth overlapping play restarts the source of the first.
    ALuint source = record->sources[record->nextSource];
    // The sources are used in turn. For example, with nextSource at 3, the play uses source 3 and
    // the next play goes back to source 0.
    record->nextSource = (record->nextSource + 1) % 4;
    // The gain is the record's own volume times the master volume, both read at the moment of the
    // play.
    alSourcef(source, AL_GAIN, record->volume * masterVolume);
    ReportErrors();
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    ReportErrors();
    alSourcePlay(source);
    ReportErrors();
}

void SoundHardware::Stop(SoundRecord* record) {
    if (!record) return;
    // Every source of the record is stopped, so all overlapping plays end together.
    alSourceStopv(4, record->sources);
}

bool SoundHardware::Playing(SoundRecord* record) {
    if (!record) return false;
    for (ALuint source : record->sources) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void SoundHardware::SetMasterVolume(float volume) {
    // A sound that is already playing keeps its gain. A new master volume is applied only at the
    // next Play or during the next fade step in Tick.
    masterVolume = volume;
}

namespace {
int32_t FadeFrames(int32_t milliseconds) {
    return Audio_FramesFromMilliseconds(milliseconds);
}
} // namespace

void SoundHardware::SetVolume(SoundRecord* record, float volume, int32_t milliseconds) {
    if (Runner_Switches.audioDisabled || !record) return;
    int32_t frames = FadeFrames(milliseconds);
    // Nothing changes right away: Tick moves the volume one step per frame. For example, going
    // from 0.2 to 1.0 over 40 frames gives a step of 0.02.
    record->volumeStep = (volume - record->volume) / float(frames);
    record->fadeFrames = frames;
}

void SoundHardware::SetMusicVolume(float volume, int32_t milliseconds) {
    if (Runner_Switches.audioDisabled) return;
    int32_t frames = FadeFrames(milliseconds);
    // Tick applies these steps one frame at a time through MCI_SetMusicVolume.
    musicVolumeStep = (volume - musicVolume) / float(frames);
    musicFadeFrames = frames;
}

void SoundHardware::Tick() {
    if (Runner_Switches.audioDisabled) return;
    ReportErrors();
    for (int32_t i = 0; i < g_tableCount; ++i) {
        // Slots that are not in use, slots without a record, and records that are not fading are
        // skipped.
        SoundRecord* r = g_table[i].inUse ? g_table[i].record : nullptr;
        if (!r || r->fadeFrames <= 0) continue;
        r->volume = std::clamp(r->volume + r->volumeStep, 0.0f, 1.0f);
        --r->fadeFrames;
        for (ALuint source : r->sources) {
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // Only playing sources have their gain updated here. A source that is stopped gets the
            // record's volume at its next Play.
            if (state != AL_PLAYING) continue;
            alSourcef(source, AL_GAIN, r->volume * masterVolume);
            ReportErrors();
        }
    }
    if (musicFadeFrames >= 1) {
        --musicFadeFrames;
        // Held to 0..1: a fade never carries the music past silence or full volume.
        musicVolume = std::clamp(musicVolume + musicVolumeStep, 0.0f, 1.0f);
        MCI_SetMusicVolume(musicVolume);
    }
}

void SoundHardware::PlayMP3(const char* name, bool loop) {
    if (Runner_Switches.audioDisabled || !name) return;
    // Stopping the music that is still named here closes its alias before MCI_PlayMusic opens a
    // new one.
    if (musicName[0]) StopMusic();
    std::snprintf(musicName, sizeof musicName, "%s", name);
    MCI_PlayMusic(name, loop);
}

void SoundHardware::PlayMIDI(const char* name, bool loop) {
    if (!name) return;
    std::string mp3 = name;
    size_t dot = mp3.rfind('.');
    // The last extension is replaced with "mp3", so "title.mid" becomes "title.mp3", and a name
    // without a dot gets ".mp3" added.
    mp3 = (dot == std::string::npos ? mp3 + "." : mp3.substr(0, dot + 1)) + "mp3";
    PlayMP3(mp3.c_str(), loop);
}

void SoundHardware::StopMusic() {
    if (Runner_Switches.audioDisabled) return;
    musicName[0] = '\0';
    MCI_StopMusic();
}

SoundHardware* Sound_Hardware() {
    return g_hardware;
}

void Sound_InitHook() {}

void Sound_OpenDeviceAhead() {
    if (!Runner_Switches.audioDisabled) AudioDevice_OpenAhead();
}

bool Sound_InitSystem() {
    // The hardware object is created once and reused by later calls. The result is true even when
    // Init fails, for example when audio is disabled.
    if (!g_hardware) g_hardware = new SoundHardware;
    g_hardware->Init();
    // Any earlier hardware table is dropped without releasing its records, so every soundId given
    // out before is no longer valid.
    MemoryManager_Free(g_table);
    g_table = nullptr;
    g_tableCount = 0;
    Audio_Init(g_hardware);
    return true;
}

void Sound_Tick() {
    ++Sound_TickCount;
    if (g_hardware) g_hardware->Tick();
    Audio_Tick();
}

bool Sound_End() {
    if (g_hardware) g_hardware->Quit();
    return true;
}

void Sound_FreeAll() {
    g_sounds.Clear();
    Audio_FreeSamples();
    Audio_FreeEmitters();
    for (int32_t i = 0; i < g_tableCount; ++i) ReleaseRecord(g_table[i].record);
    MemoryManager_Free(g_table);
    g_table = nullptr;
    g_tableCount = 0;
    g_haveCurrentMusic = false;
    g_currentMusic.clear();
    delete g_hardware;
    g_hardware = nullptr;
    // The other system's pointer is cleared as well, because it points to the object deleted
    // above.
    g_Audio.hardware = nullptr;
}

CSound::~CSound() {
    Clear();
}

void CSound::Clear() {
    kind = -1;
    MemoryManager_Free(extension);
    MemoryManager_Free(fileName);
    extension = fileName = nullptr;
    volume = 1.0;
    effects = 0;
    pan = 0.0;
    preload = true;
    MemoryStream::Delete(fileData);
    fileData = nullptr;
    soundId = -1;
}

// The entry is read as fields of 4 bytes each starting at offset 4. Offset 0 holds the name's text
// offset, which Sound_Init reads. The text fields are copied, so the sound does not depend on the
// block once loaded.
bool CSound::LoadFromData(const uint8_t* e, const ResourceBlock& block) {
    Clear();
    kind = ReadS32(e + 4);
    extension = CopyText(block.Text(ReadU32(e + 8)));
    fileName = CopyText(block.Text(ReadU32(e + 12)));
    effects = ReadS32(e + 16);
    volume = ReadF32(e + 20);
    pan = ReadF32(e + 24);
    preload = ReadU32(e + 28) != 0;
    audioDataIndex = ReadS32(e + 32);
    return true;
}

namespace {
// The text after the last backslash, or after the last slash when there is none.
const char* FileNamePart(const char* file) {
    // A backslash is preferred over a slash: "a/b\c.wav" gives "c.wav", but "a\b/c.wav" gives
    // "b/c.wav".
    const char* at = std::strrchr(file, '\\');
    if (!at) at = std::strrchr(file, '/');
    return at ? at + 1 : file;
}
} // namespace

bool CSound::LoadFromFile(const char* file, int32_t kind_, bool preload_) {
    Clear();
    if (!file || !(LoadSave_SaveFileExists(file) || LoadSave_BundleFileExists(file))) return false;
    const char* name = FileNamePart(file);
    const char* dot = std::strrchr(name, '.');
    // The extension keeps its dot, for example ".wav", and it is "" when the name has no dot.
    extension = CopyText(dot ? dot : "");
    fileName = CopyText(name);
    fileData = new MemoryStream;
    // The file's bytes are kept in fileData, so Prepare can load the sound later when preload is
    // false.
    fileData->LoadFile(file, 0);
    kind = kind_;
    preload = preload_;
    if (preload) Prepare();
    return true;
}

void CSound::Prepare() {
    // A .mp3 file whose kind is not 0 gets a table slot with no record, because it is played as
    // music by name. A kind-0 .mp3 falls to the branch below and is loaded as data. Because only
    // the first four characters are compared, any extension beginning with ".mp3" matches.
    if (kind != 0 && extension && std::strncmp(extension, ".mp3", 4) == 0) {
        soundId = Sound_AddHardwareSound(kind);
    } else if (kind >= 0 && kind != 3) {
        // The resource's own audio data is used before the file's bytes. With neither, soundId
        // stays -1, and GetSoundId will try again.
        if (audioData) soundId = Sound_LoadHardwareSound(audioData, audioDataSize, kind);
        else if (fileData) soundId = Sound_LoadHardwareSound(fileData->GetData(), uint32_t(fileData->GetSize()), kind);
        else return;
    } else if (kind == 3) {
        soundId = Sound_AddHardwareSound(3);
    }
}

void CSound::PreparePreloaded() {
    if (preload) Prepare();
}

int32_t CSound::GetSoundId() {
    // Preparation happens lazily, at the first time the id is asked for.
    if (soundId < 0) Prepare();
    return soundId;
}

void CSound::Discard() {
    // Only the id is forgotten. The table slot and any record stay in use, so the next GetSoundId
    // prepares the sound again in a new slot.
    soundId = -1;
}

int32_t Sound_AddHardwareSound(int32_t kind) {
    int32_t index = 0;
    while (index < g_tableCount && g_table[index].inUse)
        ++index;
    if (index == g_tableCount) {
        g_table = (HardwareSound*)MM_REALLOC(g_table, size_t(g_tableCount + 1) * sizeof(HardwareSound));
        ++g_tableCount;
    }
    // Kind 3 is stored as kind 1 and gets no record.
    g_table[index] = HardwareSound{true, kind == 3 ? 1 : kind, nullptr, {0, 0}};
    return index;
}

int32_t Sound_LoadHardwareSound(const uint8_t* bytes, uint32_t size, int32_t kind) {
    int32_t index = Sound_AddHardwareSound(kind);
    // Slots of kind 1 get no record. A failed load also leaves the record null while the slot is
    // still used and its index returned.
    if (g_table[index].kind != 1 && bytes && g_hardware) g_table[index].record = g_hardware->Load(bytes, size);
    return index;
}

SoundRecord* Sound_HardwareRecord(int32_t index) {
    return index >= 0 && index < g_tableCount ? g_table[index].record : nullptr;
}

void Sound_SetHardwareVolume(int32_t index, double volume, int32_t milliseconds) {
    if (!g_hardware || index < 0 || index >= g_tableCount) return;
    // Kind-1 slots send a volume change to the music fade instead of to a record.
    if (g_table[index].kind == 1) g_hardware->SetMusicVolume(float(volume), milliseconds);
    else g_hardware->SetVolume(g_table[index].record, float(volume), milliseconds);
}

void Sound_StopAll() {
    if (!g_hardware) return;
    for (int32_t i = 0; i < g_tableCount; ++i) g_hardware->Stop(g_table[i].record);
    g_hardware->StopMusic();
}

void Sound_SetGlobalVolume(float volume) {
    if (g_hardware) g_hardware->SetMasterVolume(volume);
}

namespace {
bool EndsWith(const char* name, const char* ending) {
    size_t n = std::strlen(name), e = std::strlen(ending);
    return n >= e && std::strcmp(name + n - e, ending) == 0;
}
} // namespace

void Sound_PlayFile(const char* fileName, int32_t soundId, bool loop) {
    if (!g_hardware) return;
    // The match is on the end of the name and is case-sensitive. Matching names are played as
    // music and remembered, so that stop and query calls can find them by name.
    if (fileName && EndsWith(fileName, ".mp3")) {
        g_currentMusic = fileName;
        g_haveCurrentMusic = true;
        g_hardware->PlayMP3(fileName, loop);
    } else if (fileName && (EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi"))) {
        g_currentMusic = fileName;
        g_haveCurrentMusic = true;
        g_hardware->PlayMIDI(fileName, loop);
    } else {
        g_hardware->Play(Sound_HardwareRecord(soundId), loop);
    }
}

void Sound_StopFile(const char* fileName, int32_t soundId) {
    if (!g_hardware) return;
    // The music is stopped only when the name equals the last music started. Any other name stops
    // the record of soundId.
    if (g_haveCurrentMusic && fileName && g_currentMusic == fileName) {
        g_hardware->StopMusic();
        g_haveCurrentMusic = false;
    } else {
        g_hardware->Stop(Sound_HardwareRecord(soundId));
    }
}

bool Sound_IsPlayingFile(const char* fileName, int32_t soundId) {
    if (g_haveCurrentMusic && fileName && g_currentMusic == fileName)
        return !Runner_Switches.audioDisabled && MCI_MusicIsPlaying();
    return g_hardware && g_hardware->Playing(Sound_HardwareRecord(soundId));
}

int32_t Sound_HardwareSoundCount() {
    return g_tableCount;
}

void Sound_Clear() {
    g_sounds.Clear();
}

bool Sound_Init(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    TraceConsole->Output("Sound_Init()\n");
    uint32_t count = ReadU32(payload);
    // Every entry is checked before the registry is cleared, so one bad entry returns false and
    // leaves the earlier sounds in place. An entry of 0 marks an empty index.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry != 0 && !Sound_CheckSoundEntry(block, entry, i)) return false;
    }
    g_sounds.Clear();
    g_sounds.Grow(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = ReadU32(payload + 4 + 4 * i);
        if (entry == 0) continue;
        const uint8_t* e = block.base + entry;
        CSound* sound = new CSound;
        sound->LoadFromData(e, block);
        g_sounds.Set(int32_t(i), sound, block.Text(ReadU32(e)));
    }
    return true;
}

bool Wave_Init(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    TraceConsole->Output("Wave_Init()\n");
    if (!Sound_CheckAudioChunk(payload, block)) return false;
    for (int32_t i = 0; i < g_sounds.Count(); ++i)
        if (CSound* s = g_sounds.Data(i)) Sound_AudioEntry(payload, block, s->audioDataIndex, &s->audioData, &s->audioDataSize);
    return true;
}

bool Sound_Prepare() {
    for (int32_t i = 0; i < g_sounds.Count(); ++i)
        if (CSound* s = g_sounds.Data(i)) s->PreparePreloaded();
    return true;
}

bool Sound_Exists(int32_t index) {
    return g_sounds.Exists(index);
}

CSound* Sound_Get(int32_t index) {
    return g_sounds.Data(index);
}

char* Sound_GetName(int32_t index) {
    return MM_STRDUP(g_sounds.Name(index));
}

int32_t Sound_FindByName(const char* name) {
    return g_sounds.Find(name);
}

bool Sound_Delete(int32_t index) {
    return g_sounds.Delete(index);
}

int32_t Sound_Add(const char* file, int32_t kind, bool preload) {
    CSound* sound = new CSound;
    int32_t index = g_sounds.Add(sound, file);
    // The sound is added to the registry under the file's name before the load is tried, and a
    // failed load returns -1.
    return sound->LoadFromFile(file, kind, preload) ? index : -1;
}

bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload) {
    if (index < 0 || index >= g_sounds.Count()) return false;
    CSound* sound = new CSound;
    // The new sound takes the index before the load is tried, so a failed load still replaces the
    // old sound.
    g_sounds.Replace(index, sound);
    return sound->LoadFromFile(file, kind, preload);
}

int32_t Sound_Count() {
    return g_sounds.Count();
}
