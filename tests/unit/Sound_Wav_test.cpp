// The WAV reader: the images it plays and the hostile ones it refuses, each read from a block
// of exactly its size so that a read past the end shows under the address checker.
#include "Files/Sound/Sound_Wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {
// Little-endian: the low byte first.
std::string U16(uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A chunk with its pad byte after an odd-sized body.
std::string Chunk(const char* tag, const std::string& body) {
    // An odd body gets one zero pad byte. For example, "INFOabc" has 7 bytes and is stored in 8,
    // with its size field still 7.
    return tag + U32(uint32_t(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
std::string Fmt(uint32_t format, uint32_t channels, uint32_t rate, uint32_t bits, int32_t align = -1) {
    // When align is not given, the block size is channels × bits / 8, so 2 channels of 16 bits
    // give 4. Passing align lets a case lie about it.
    uint32_t a = align >= 0 ? uint32_t(align) : channels * bits / 8;
    return Chunk("fmt ", U16(format) + U16(channels) + U32(rate) + U32(rate * a) + U16(a) + U16(bits));
}
std::string Riff(const std::string& body, int64_t size = -1) {
    // The default RIFF size is the body plus 4 for "WAVE". The size argument lets a case overstate
    // it.
    return "RIFF" + U32(uint32_t(size >= 0 ? size : int64_t(body.size()) + 4)) + "WAVE" + body;
}
const std::string kTone = [] {
    std::string s;
    // 64 samples of 16 bits make a 128-byte data body.
    for (int i = 0; i < 64; ++i) s += U16(uint32_t(i * 500));
    return s;
}();
const std::string kMono16 = Riff(Fmt(1, 1, 22050, 16) + Chunk("data", kTone));

WavResult Read(const std::string& bytes, WavSamples* out) {
    // The image is copied into a heap block of exactly its size, so any read past the end leaves
    // the allocation.
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    WavResult r = Wav_Read(block.get(), bytes.size(), out);
    // Decoded samples, such as from mu-law, already own their storage.
    if (r == WAV_OK && !out->decoded.empty()) return r;
    // Samples inside the image: copied out before the block goes.
    if (r == WAV_OK) {
        // Otherwise data points into the block, so the samples are copied into decoded before the
        // block is released on return.
        out->decoded.assign(out->data, out->data + out->size);
        out->data = out->decoded.data();
    }
    return r;
}
} // namespace

TEST(SoundWav, PlayableImagesGiveTheirSamples) {
    struct Case {
        const char* name;
        std::string bytes;
        int32_t channels, bits, frequency;
        uint32_t size;
    } cases[] = {
        {"mono 16-bit", kMono16, 1, 16, 22050, 128},
        {"stereo 8-bit", Riff(Fmt(1, 2, 44100, 8) + Chunk("data", std::string(40, '\x80'))), 2, 8, 44100, 40},
        {"mu-law widened to 16 bits", Riff(Fmt(7, 1, 8000, 8) + Chunk("data", std::string(10, '\xFF'))), 1, 16, 8000,
         20},
        {"an odd chunk and its pad byte first", Riff(Chunk("LIST", "INFOabc") + Fmt(1, 1, 22050, 16) + Chunk("data", kTone)),
         1, 16, 22050, 128},
        {"data before fmt", Riff(Chunk("data", kTone) + Fmt(1, 1, 22050, 16)), 1, 16, 22050, 128},
        {"a part frame at the end is left out", Riff(Fmt(1, 2, 22050, 16) + Chunk("data", kTone.substr(0, 10))), 2, 16,
         22050, 8},
        {"bytes after the RIFF size are not read", kMono16 + "junk", 1, 16, 22050, 128},
        {"an odd last chunk without its pad byte", Riff(Fmt(1, 1, 22050, 8) + "data" + U32(3) + "abc"), 1, 8, 22050, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavSamples s;
        ASSERT_EQ(Read(c.bytes, &s), WAV_OK);
        EXPECT_EQ(s.channels, c.channels);
        EXPECT_EQ(s.bitsPerSample, c.bits);
        EXPECT_EQ(s.frequency, c.frequency);
        EXPECT_EQ(s.size, c.size);
    }
    WavSamples s;
    ASSERT_EQ(Read(kMono16, &s), WAV_OK);
    EXPECT_EQ(std::string((const char*)s.data, s.size), kTone);
    // Mu-law byte 0xFF decodes to 0 and 0x00 to -32124.
    ASSERT_EQ(Read(Riff(Fmt(7, 1, 8000, 8) + Chunk("data", std::string("\xFF\x00", 2))), &s), WAV_OK);
    int16_t samples[2];
    std::memcpy(samples, s.data, 4);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], -32124);
}

TEST(SoundWav, HostileImagesAreRefusedWhole) {
    const std::string data = Chunk("data", kTone);
    struct Case {
        const char* name;
        std::string bytes;
        WavResult result;
    } cases[] = {
        {"empty", "", WAV_NOT_WAV},
        {"shorter than the RIFF header", kMono16.substr(0, 11), WAV_NOT_WAV},
        {"not RIFF", "RIFX" + kMono16.substr(4), WAV_NOT_WAV},
        {"not WAVE", kMono16.substr(0, 8) + "AVI " + kMono16.substr(12), WAV_NOT_WAV},
        {"the header alone", Riff(""), WAV_CORRUPT},
        {"truncated in the samples", kMono16.substr(0, 60), WAV_CORRUPT},
        {"truncated in a chunk header", kMono16.substr(0, 40), WAV_CORRUPT},
        {"RIFF size past the end", Riff(Fmt(1, 1, 22050, 16) + data, 0x7FFFFFFF), WAV_CORRUPT},
        {"RIFF size of 2^32 - 1", Riff(Fmt(1, 1, 22050, 16) + data, 0xFFFFFFFF), WAV_CORRUPT},
        {"fmt size past the end", Riff("fmt " + U32(0x7FFFFFF0) + Fmt(1, 1, 22050, 16).substr(8) + data),
         WAV_CORRUPT},
        {"fmt size of 2^32 - 8", Riff("fmt " + U32(0xFFFFFFF8) + Fmt(1, 1, 22050, 16).substr(8) + data), WAV_CORRUPT},
        {"fmt shorter than its fields", Riff(Chunk("fmt ", "\x01\x00\x01\x00") + data), WAV_CORRUPT},
        {"data size past the end", Riff(Fmt(1, 1, 22050, 16) + "data" + U32(0xFFFFFFF0) + kTone), WAV_CORRUPT},
        {"no data", Riff(Fmt(1, 1, 22050, 16)), WAV_CORRUPT},
        {"no fmt", Riff(data), WAV_CORRUPT},
        {"zero channels", Riff(Fmt(1, 0, 22050, 16, 2) + data), WAV_CORRUPT},
        {"zero channels and block size", Riff(Fmt(1, 0, 22050, 16) + data), WAV_CORRUPT},
        {"a rate of 0", Riff(Fmt(1, 1, 0, 16) + data), WAV_CORRUPT},
        {"a block size that lies", Riff(Fmt(1, 2, 22050, 16, 2) + data), WAV_CORRUPT},
        {"a rate of 2^32 - 1", Riff(Fmt(1, 1, 0xFFFFFFFF, 16) + data), WAV_UNSUPPORTED},
        {"a rate just past the highest", Riff(Fmt(1, 1, uint32_t(kWavMaxFrequency) + 1, 16) + data), WAV_UNSUPPORTED},
        {"three channels", Riff(Fmt(1, 3, 22050, 16) + data), WAV_UNSUPPORTED},
        {"65535 channels", Riff(Fmt(1, 0xFFFF, 22050, 8) + data), WAV_UNSUPPORTED},
        {"24-bit samples", Riff(Fmt(1, 1, 22050, 24) + data), WAV_UNSUPPORTED},
        {"0-bit samples", Riff(Fmt(1, 1, 22050, 0) + data), WAV_UNSUPPORTED},
        {"floating-point samples", Riff(Fmt(3, 1, 22050, 32) + data), WAV_UNSUPPORTED},
        {"16-bit mu-law", Riff(Fmt(7, 1, 8000, 16) + data), WAV_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavSamples s;
        EXPECT_EQ(Read(c.bytes, &s), c.result);
        // Every refusal leaves the output empty, with data null and size 0, not partly filled.
        EXPECT_EQ(s.data, nullptr);
        EXPECT_EQ(s.size, 0u);
    }
}
