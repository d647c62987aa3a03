// Sound_Wav: the one reader of WAV file images, for sound_add and the resource file's sounds
// alike. Every RIFF chunk is checked against the bytes present before anything is read from
// it, so a truncated file or one whose sizes lie is refused whole and no library ever sees
// its bytes; the samples then go to OpenAL as plain PCM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum WavResult {
    WAV_OK,
    WAV_NOT_WAV,      // no RIFF WAVE header
    WAV_CORRUPT,      // a chunk runs past the bytes, a size lies, or fmt or data is missing
    WAV_UNSUPPORTED,  // a format, channel count, sample size or rate the reader does not play
};

// The samples of a WAV image: whole frames of 8-bit unsigned or 16-bit signed PCM.
struct WavSamples {
    int32_t channels = 0;      // 1 or 2
    int32_t bitsPerSample = 0; // 8 or 16
    int32_t frequency = 0;     // 1 to kWavMaxFrequency
    const uint8_t* data = nullptr; // inside the image, or in decoded
    uint32_t size = 0;             // bytes
    std::vector<uint8_t> decoded;  // mu-law images are widened to 16 bits here
};

// The highest sample rate taken (frames per second).
constexpr int32_t kWavMaxFrequency = 384000;

// Reads a WAV image: PCM of 8 or 16 bits, or 8-bit mu-law, in one or two channels.
WavResult Wav_Read(const uint8_t* bytes, size_t size, WavSamples* out);

// An OpenAL buffer of a WAV image; 0 when the image is refused or OpenAL fails. *alutError
// gets the freealut error code that tells why an image was refused (ALUT_ERROR_NO_ERROR when
// it was read), so the callers report it as they report every sound error.
uint32_t Wav_CreateBuffer(const uint8_t* bytes, size_t size, int32_t* alutError);
