// Sound_Main: the older sound system's registry of sounds and its hardware sound table, and
// the start, tick and end of the sound device that both systems play on.
#include "Files/Sound/Sound_Main.h"
#include "Drellwick/Drellwick.h"
#include "Files/Code/Code_Console.h"
#include "Files/Platform/ResourceRegistry.h"
#include "Files/Runner/Runner_Block.h"
#include "Files/Sound/Audio_Device.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Platform/MemoryManager.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <cstring>

int Sound_TickCount = 0;

namespace {
SoundHardware* g_hardware = nullptr;

// The older system's sounds by index, with their resource names.
ResourceRegistry<CSound> g_sounds;

struct HardwareSound {
    bool inUse;
    int32_t kind; // 3 is kept as 1
    void* record; // the sound's OpenAL data; none is made yet
    int32_t unused[2];
};
HardwareSound* g_table = nullptr;
int32_t g_tableCount = 0;

char* CopyText(const char* text) {
    return text ? MM_STRDUP(text) : nullptr;
}
} // namespace

bool SoundHardware::Init() {
    if (Runner_Switches.audioDisabled) return false;
    initialised = AudioDevice_Open();
    ReportErrors();
    return initialised;
}

void SoundHardware::Quit() {
    if (Runner_Switches.audioDisabled || !initialised) return;
    Audio_Shutdown();
    MCI_StopMusic();
    AudioDevice_Close();
    initialised = false;
}

void SoundHardware::Tick() {
    if (Runner_Switches.audioDisabled) return;
    ReportErrors();
}

void SoundHardware::ReportErrors() {
    if (!alcGetCurrentContext()) return;
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) TraceConsole->Output("AL Error : %08x(%d)\n", unsigned(error), int(error));
    ALenum alut = alutGetError();
    if (alut != ALUT_ERROR_NO_ERROR) TraceConsole->Output("ALUT Error : %s\n", alutGetErrorString(alut));
}

SoundHardware* Sound_Hardware() {
    return g_hardware;
}

void MCI_PauseMusic() {}
void MCI_ResumeMusic() {}
void MCI_StopMusic() {}

void Sound_InitHook() {}

bool Sound_InitSystem() {
    if (!g_hardware) g_hardware = new SoundHardware;
    g_hardware->Init();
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
    MemoryManager_Free(g_table);
    g_table = nullptr;
    g_tableCount = 0;
    delete g_hardware;
    g_hardware = nullptr;
    g_Audio.hardware = nullptr;
}

void Sound_RegisterFunctions() {}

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
    soundId = -1;
}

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

void CSound::Prepare() {
    if (kind != 0 && extension && std::strncmp(extension, ".mp3", 4) == 0) {
        soundId = Sound_AddHardwareSound(kind);
    } else if (kind >= 0 && kind != 3) {
        if (!audioData) return;
        soundId = Sound_LoadHardwareSound(audioData, audioDataSize, kind);
    } else if (kind == 3) {
        soundId = Sound_AddHardwareSound(3);
    }
}

void CSound::PreparePreloaded() {
    if (preload) Prepare();
}

int32_t CSound::GetSoundId() {
    if (soundId < 0) Prepare();
    return soundId;
}

void CSound::Discard() {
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
    g_table[index] = HardwareSound{true, kind == 3 ? 1 : kind, nullptr, {0, 0}};
    return index;
}

int32_t Sound_LoadHardwareSound(const uint8_t*, uint32_t, int32_t kind) {
    return Sound_AddHardwareSound(kind);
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

int32_t Sound_Count() {
    return g_sounds.Count();
}
