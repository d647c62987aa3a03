// Audio_Sample: the audio engine's sound resources, read from the "SOND" and "AUDO" chunks,
// made playable at preparation, and found by resource name.
#include "Files/Code/Code_Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sound/Sound_Services.h"
#include "Files/Sound/Sound_Wav.h"
#include "Platform/MemoryManager.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstring>

// Clears every field, then derives the flags from the kind code. 0 sets no flag, and 1 to 99 set
// streamed and compressed. 100 also sets streamed and compressed, 102 sets only compressed, and
// 103 sets only decodeWhole. Any other code sets no flag, so Prepare makes a WAV buffer for it.
// The first argument is not read.
void AudioSample::Load(const uint8_t*, const char* fileName, uint32_t kind, float volume, int32_t audioIndex) {
    name = fileName ? MM_STRDUP(fileName) : nullptr;
    gain = volume;
    pitch = 1.0f;
    audioData = nullptr;
    audioDataSize = 0;
    audioDataIndex = audioIndex;
    buffer = 0;
    gainStep = 0.0f;
    gainFadeFrames = 0;
    data = nullptr;
    dataSize = 0;
    filePath = nullptr;
    length = -1.0f;
    const int32_t code = int32_t(kind);
    streamed = compressed = decodeWhole = false;
    if (code < 100) {
        streamed = compressed = code > 0;
    } else if (code == 100) {
        streamed = compressed = true;
    } else if (code == 102) {
        compressed = true;
    } else if (code == 103) {
        decodeWhole = true;
    }
}

// Does nothing when no audio bytes are set. Otherwise the flags pick one of four routes, in the
// order streamed, decodeWhole, compressed, WAV.
void AudioSample::Prepare() {
    if (!audioData) return;
    if (streamed) {
        MemoryManager_Free(filePath);
        filePath = nullptr;
    } else if (decodeWhole) {
        // data points into the chunk's bytes, which DecompressOgg reads; buffer stays 0 when
        // decoding fails.
        data = audioData;
        dataSize = int32_t(audioDataSize);
        buffer = DecompressOgg(this);
    } else if (compressed) {
        // The bytes are kept for the streaming channel's memory callbacks to decode while the
        // sound plays.
        data = audioData;
        dataSize = int32_t(audioDataSize);
    } else {
        // Any older AL error is cleared, so the check below reflects only the WAV upload.
        alGetError();
        ALenum alut = ALUT_ERROR_NO_ERROR;
        ALuint made = Wav_CreateBuffer(audioData, audioDataSize, &alut);
        bool failed = alut != ALUT_ERROR_NO_ERROR;
        failed = (alGetError() != AL_NO_ERROR) || failed;
        // A buffer that was only partly made is deleted, and the sample keeps buffer 0.
        if (failed) {
            if (made && alIsBuffer(made)) alDeleteBuffers(1, &made);
            made = 0;
        }
        buffer = made;
    }
}

void AudioSample::Free() {
    MemoryManager_Free(name);
    MemoryManager_Free(filePath);
    name = filePath = nullptr;
    // The buffer is deleted only while AL still knows it as a buffer.
    if (buffer && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    buffer = 0;
}

namespace {
// Load reads up to the 4-byte index at offset 32, so 36 bytes have to lie inside the block.
constexpr uint32_t kEntrySize = 36;

// The entry offsets of a counted list whose place the chunk loop has checked.
uint32_t EntryAt(const uint8_t* payload, uint32_t i) {
    // A 4-byte count comes first, and then one 4-byte offset per entry.
    return ReadU32(payload + 4 + 4 * i);
}
} // namespace

// Checks the entry's span and the name, extension and file-name offsets; any failure refuses the
// chunk.
bool Sound_CheckSoundEntry(const ResourceBlock& block, uint32_t entry, uint32_t index) {
    if (!block.Holds(entry, kEntrySize)) return Resource_Refuse("sound %u runs past the end", index);
    const uint8_t* e = block.base + entry;
    return FixupOffset(ReadU32(e), block, "sound name") && FixupOffset(ReadU32(e + 8), block, "sound extension") &&
           FixupOffset(ReadU32(e + 12), block, "sound file name");
}

bool Sound_AudioEntry(const uint8_t* payload, const ResourceBlock& block, int32_t index, const uint8_t** bytes,
                      uint32_t* length) {
    *bytes = nullptr;
    *length = 0;
    // A missing payload or an index outside the count gives no data.
    if (!payload || index < 0 || uint32_t(index) >= ReadU32(payload)) return false;
    uint32_t entry = EntryAt(payload, uint32_t(index));
    // An offset of 0 marks an entry with no audio.
    if (entry == 0) return false;
    *length = ReadU32(block.base + entry);
    *bytes = block.base + entry + 4;
    return true;
}

// Each nonzero entry needs its 4-byte length and then that many bytes inside the block.
bool Sound_CheckAudioChunk(const uint8_t* payload, const ResourceBlock& block) {
    uint32_t count = ReadU32(payload);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = EntryAt(payload, i);
        if (entry == 0) continue;
        if (!block.Holds(entry, 4) || !block.Holds(entry + 4, ReadU32(block.base + entry)))
            return Resource_Refuse("audio data %u runs past the end", i);
    }
    return true;
}

// Every entry is checked before any sample is made, so a refused chunk leaves the table untouched.
// Entries with offset 0 leave empty slots.
bool Audio_Load(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    TraceConsole->Output("Audio_Load()\n");
    uint32_t count = ReadU32(payload);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = EntryAt(payload, i);
        if (entry != 0 && !Sound_CheckSoundEntry(block, entry, i)) return false;
    }
    Audio_ResizeSamples(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = EntryAt(payload, i);
        if (entry == 0) continue;
        const uint8_t* e = block.base + entry;
        AudioSample* s = new AudioSample;
        // The name is the text at offset 12, the kind is at 4, the volume at 20 and the audio
        // index at 32.
        s->Load(e, block.Text(ReadU32(e + 12)), ReadU32(e + 4), ReadF32(e + 20), ReadS32(e + 32));
        Audio_SetSample(int32_t(i), s);
    }
    return true;
}

// Points each sample's audioData into this chunk. An index with no entry leaves null and 0,
// because Sound_AudioEntry clears both first.
bool Audio_WAVs(uint8_t* payload, uint32_t, const ResourceBlock& block) {
    TraceConsole->Output("Audio_WAVs()\n");
    if (!Sound_CheckAudioChunk(payload, block)) return false;
    for (int32_t i = 0; i < Audio_SampleCount(); ++i)
        if (AudioSample* s = Audio_GetSample(i))
            Sound_AudioEntry(payload, block, s->audioDataIndex, &s->audioData, &s->audioDataSize);
    return true;
}

// Nothing is prepared while the engine is off.
void Audio_Prepare() {
    if (!g_Audio.enabled) return;
    for (int32_t i = 0; i < Audio_SampleCount(); ++i)
        if (AudioSample* s = Audio_GetSample(i)) s->Prepare();
}

int32_t Audio_FindByName(const char* name) {
    if (!name) return -1;
    size_t n = std::strlen(name);
    for (int32_t i = 0; i < Audio_SampleCount(); ++i) {
        AudioSample* s = Audio_GetSample(i);
        // A name matches as a prefix followed by a dot, so "shot" finds "shot.wav" but not
        // "shotgun.wav".
        if (s && s->name && std::strncmp(s->name, name, n) == 0 && s->name[n] == '.') return i;
    }
    return -1;
}
