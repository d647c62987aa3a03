// Sound_Wav: the bounds-checked WAV reader and the OpenAL buffers made from what it reads.
#include "Files/Sound/Sound_Wav.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstring>

namespace {
// Little-endian reads of 16 and 32 bits, as RIFF stores them, independent of the host's byte
// order.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr uint16_t kFormatPcm = 1, kFormatMuLaw = 7;
constexpr uint32_t kFmtBytes = 16; // the fields read from "fmt "

// One 8-bit mu-law sample as 16-bit linear PCM.
int16_t MuLaw(uint8_t u) {
    // The byte is complemented, then the low nibble and bias 0x84 are shifted by the exponent in
    // bits 4 to 6, and bit 7 picks the sign; for example 0xFF complements to 0, giving t = 0x84
    // and the sample 0.
    u = uint8_t(~u);
    int32_t t = (int32_t(u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return int16_t(u & 0x80 ? 0x84 - t : t - 0x84);
}
} // namespace

WavResult Wav_Read(const uint8_t* bytes, size_t size, WavSamples* out) {
    *out = WavSamples{};
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return WAV_NOT_WAV;
    // The RIFF size may leave bytes after it unread, never claim bytes that are not there.
    const uint32_t riff = U32(bytes + 4);
    // A RIFF size below 4 cannot hold the "WAVE" tag; size is at least 12 here, so size - 8 cannot
    // wrap.
    if (riff < 4 || riff > size - 8) return WAV_CORRUPT;
    const size_t end = size_t(8) + riff;
    const uint8_t* fmt = nullptr;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    for (size_t at = 12; at < end;) {
        // Each chunk header needs 8 bytes; fewer before end means a truncated file.
        if (end - at < 8) return WAV_CORRUPT;
        const uint8_t* id = bytes + at;
        const uint32_t length = U32(bytes + at + 4);
        at += 8;
        // The length is compared with the bytes left rather than added to at, so a huge length
        // cannot overflow the position.
        if (length > end - at) return WAV_CORRUPT;
        // Only the first "fmt " and "data" chunks are used; later duplicates and unknown chunks
        // are skipped over.
        if (std::memcmp(id, "fmt ", 4) == 0 && !fmt) {
            if (length < kFmtBytes) return WAV_CORRUPT;
            fmt = bytes + at;
        } else if (std::memcmp(id, "data", 4) == 0 && !data) {
            data = bytes + at;
            dataSize = length;
        }
        at += length;
        // The pad byte is skipped only when it lies before end, so a file that ends right after an
        // odd chunk is still accepted.
        if (length & 1 && at < end) ++at; // the pad byte after an odd-sized chunk
    }
    if (!fmt || !data) return WAV_CORRUPT;
    const uint16_t format = U16(fmt), channels = U16(fmt + 2), blockAlign = U16(fmt + 12), bits = U16(fmt + 14);
    const uint32_t frequency = U32(fmt + 4);
    if (channels == 0 || frequency == 0) return WAV_CORRUPT;
    if (format != kFormatPcm && format != kFormatMuLaw) return WAV_UNSUPPORTED;
    if (channels > 2 || frequency > uint32_t(kWavMaxFrequency)) return WAV_UNSUPPORTED;
    if (format == kFormatPcm ? bits != 8 && bits != 16 : bits != 8) return WAV_UNSUPPORTED;
    // For example, 16-bit stereo needs a block alignment of 4; since channels and bits are at
    // least 1 and 8 here, blockAlign is never 0 in the division below.
    if (blockAlign != channels * bits / 8) return WAV_CORRUPT;
    // A trailing partial frame is dropped: 10 data bytes at blockAlign 4 give 2 frames and 8
    // bytes.
    const uint32_t frames = dataSize / blockAlign;
    out->channels = channels;
    out->frequency = int32_t(frequency);
    if (format == kFormatMuLaw) {
        out->bitsPerSample = 16;
        // Mu-law is one byte per sample, so frames * channels input bytes become twice as many
        // output bytes.
        out->decoded.resize(size_t(frames) * channels * 2);
        for (size_t i = 0; i < size_t(frames) * channels; ++i) {
            int16_t s = MuLaw(data[i]);
            std::memcpy(&out->decoded[2 * i], &s, 2);
        }
        out->data = out->decoded.data();
        out->size = uint32_t(out->decoded.size());
        return WAV_OK;
    }
    out->bitsPerSample = bits;
    out->size = frames * blockAlign;
    out->data = data;
    // An odd address is copied into decoded so that the 16-bit samples handed on are aligned.
    if (bits == 16 && reinterpret_cast<uintptr_t>(data) % 2 != 0) { // samples are read as 16-bit words
        out->decoded.assign(data, data + out->size);
        out->data = out->decoded.data();
    }
    return WAV_OK;
}

uint32_t Wav_CreateBuffer(const uint8_t* bytes, size_t size, int32_t* alutError) {
    WavSamples samples;
    switch (Wav_Read(bytes, size, &samples)) {
    case WAV_OK: *alutError = ALUT_ERROR_NO_ERROR; break;
    case WAV_NOT_WAV: *alutError = ALUT_ERROR_UNSUPPORTED_FILE_TYPE; return 0;
    case WAV_CORRUPT: *alutError = ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA; return 0;
    case WAV_UNSUPPORTED: *alutError = ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE; return 0;
    }
    const ALenum format = samples.channels == 1 ? (samples.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                                : (samples.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    // OpenAL's own errors stay for the caller, who asks alGetError as after any AL call.
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // When alGenBuffers yields no buffer, 0 is returned with the AL error left pending.
    if (buffer) alBufferData(buffer, format, samples.data, ALsizei(samples.size), ALsizei(samples.frequency));
    return buffer;
}
