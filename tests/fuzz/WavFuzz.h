// WavFuzz: outside bytes through the WAV reader, as the fuzz target and the corpus replay run
// them.
#pragma once
#include "Files/Sound/Sound_Wav.h"

#include <cstddef>
#include <cstdint>

// Gives a sum of every sample byte read, so the reads cannot be left out.
inline uint32_t Fuzz_ReadWav(const uint8_t* data, size_t size) {
    WavSamples samples;
    if (Wav_Read(data, size, &samples) != WAV_OK) return 0;
    uint32_t sum = uint32_t(samples.channels + samples.bitsPerSample + samples.frequency);
    for (uint32_t i = 0; i < samples.size; ++i) sum += samples.data[i];
    return sum;
}
