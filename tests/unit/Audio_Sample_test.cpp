// Sound resources: the "SOND" and "AUDO" chunks read into the audio engine's samples and
// into the older registry, kind codes, lookups by name, and files whose entries do not fit.
#include "Audio_Test.h"
#include "Platform/MemoryManager.h"

#include <cstring>

using namespace audiotest;

namespace {
struct SoundResourceTest : AudioFixture {};

// Copies four bytes at offset at into a uint32_t in the host's byte order, with no bounds check,
// so the caller must keep at + 4 within the string.
uint32_t U32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Overwrites four bytes in place in host byte order; the same bounds rule as U32 holds.
void PutU32(std::string& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
// Walks the chunks after the file's first 8 bytes, each a 4-byte tag, a 4-byte length and that
// many payload bytes, and returns where the first matching tag's payload starts; a chunk at 8 with
// length 100 puts the next tag at 116. It returns 0 when no tag matches, and a real payload can
// never start there because the first one is at 16.
size_t PayloadOf(const std::string& b, const char* tag) {
    for (size_t at = 8; at + 8 <= b.size(); at += 8 + U32(b, at + 4))
        if (b.compare(at, 4, tag) == 0) return at + 8;
    return 0;
}
} // namespace

// Gain passes through for every kind, and length starts at -1 whatever the kind: 1, 50 and 100
// stream compressed, 102 is compressed but not streamed, 103 is decoded whole, and 0, 101, 104 and
// a negative code set none of the three flags.
TEST(AudioSample, KindCodesChooseHowASamplePlays) {
    struct Case {
        uint32_t kind;
        bool streamed, compressed, decodeWhole;
    } cases[] = {{0, false, false, false},   {50, true, true, false},   {1, true, true, false},
                 {100, true, true, false},  {101, false, false, false}, {102, false, true, false},
                 {103, false, false, true}, {104, false, false, false}, {uint32_t(-5), false, false, false}};
    for (const Case& c : cases) {
        AudioSample s;
        // With no source data, only the kind, gain and name settle the flags.
        s.Load(nullptr, "a.ogg", c.kind, 0.75f, 3);
        EXPECT_EQ(s.streamed, c.streamed) << c.kind;
        EXPECT_EQ(s.compressed, c.compressed) << c.kind;
        EXPECT_EQ(s.decodeWhole, c.decodeWhole) << c.kind;
        EXPECT_FLOAT_EQ(s.gain, 0.75f);
        EXPECT_FLOAT_EQ(s.length, -1.0f);
        s.Free();
    }
}

TEST_F(SoundResourceTest, TheEnginesSamplesLoadAndAreFoundByResourceName) {
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_NE(Trace().find("Audio_Load()\n"), std::string::npos);
    EXPECT_NE(Trace().find("Audio_WAVs()\n"), std::string::npos);
    // Eleven samples, one per index of the enum in Audio_Test.h.
    ASSERT_EQ(Audio_SampleCount(), 11);
    EXPECT_STREQ(Audio_GetSample(kTone)->name, "tone.wav");
    EXPECT_NE(Audio_GetSample(kTone)->buffer, 0u);
    EXPECT_EQ(Audio_GetSample(kEmpty), nullptr);
    EXPECT_EQ(Audio_GetSample(kLost)->audioData, nullptr);
    EXPECT_EQ(Audio_GetSample(kLost)->buffer, 0u);
    // A streamed compressed sample reads straight from the resource's audio data rather than from
    // a copy of it.
    EXPECT_EQ(Audio_GetSample(kStereo)->data, Audio_GetSample(kStereo)->audioData);

    struct Case {
        const char* name;
        int32_t index;
    } cases[] = {{"tone", kTone}, {"blip", kBlip}, {"ton", -1}, {"tone.wav", -1}, {"", -1}, {"long", kLong}};
    for (const Case& c : cases)
        EXPECT_EQ(Audio_FindByName(c.name), c.index) << c.name;
    EXPECT_EQ(Audio_FindByName(nullptr), -1);
    EXPECT_EQ(Sound_FindByName("tone"), -1); // the older registry is empty
}

TEST_F(SoundResourceTest, WithoutTheNewAudioFlagTheOlderRegistryTakesTheSounds) {
    // The same game with the options' new-audio word cleared.
    std::string bytes = ReadText(kGames / "audio.kxr");
    // The new-audio word sits 8 bytes into the OPTN payload; clearing it sends every sound to the
    // older registry instead.
    PutU32(bytes, PayloadOf(bytes, "OPTN") + 8, 0);
    std::ofstream(dir / "old.kxr", std::ios::binary) << bytes;
    ASSERT_TRUE(Start(dir / "old.kxr")) << Trace();
    EXPECT_FALSE(Options.newAudioEngine);
    EXPECT_EQ(Audio_SampleCount(), 0);
    EXPECT_NE(Trace().find("Sound_Init()\n"), std::string::npos);
    EXPECT_NE(Trace().find("Wave_Init()\n"), std::string::npos);
    EXPECT_EQ(Sound_Count(), 11);
    EXPECT_EQ(Sound_FindByName("blip"), kBlip);
    EXPECT_EQ(Sound_FindByName("Blip"), -1);
    CSound* blip = Sound_Get(kBlip);
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->kind, 101);
    EXPECT_STREQ(blip->extension, ".wav");
    EXPECT_STREQ(blip->fileName, "blip.wav");
    EXPECT_DOUBLE_EQ(blip->volume, 0.5);
    EXPECT_TRUE(blip->preload);
    EXPECT_NE(blip->audioData, nullptr);
    // A preloaded sound already has a table entry once start-up has prepared it.
    EXPECT_GE(blip->soundId, 0); // prepared at start: it has its table entry

    // Sound_GetName hands back an allocated copy, also for an undefined index, and it must be
    // released with MemoryManager_Free.
    char* name = Sound_GetName(kTone);
    EXPECT_STREQ(name, "tone");
    MemoryManager_Free(name);
    name = Sound_GetName(99);
    EXPECT_STREQ(name, "<undefined>");
    MemoryManager_Free(name);
    EXPECT_FALSE(Sound_Exists(kEmpty));
    // Deleting empties the slot but keeps it, so the count stays at 11 and the name stops
    // matching.
    EXPECT_TRUE(Sound_Delete(kTone));
    EXPECT_FALSE(Sound_Delete(kTone));
    EXPECT_EQ(Sound_Count(), 11); // the count does not shrink
    EXPECT_EQ(Sound_FindByName("tone"), -1);
}

TEST_F(SoundResourceTest, EntriesOutsideTheFileRefuseIt) {
    const std::string good = ReadText(kGames / "audio.kxr");
    const size_t sond = PayloadOf(good, "SOND"), audo = PayloadOf(good, "AUDO");
    ASSERT_NE(sond, 0u);
    ASSERT_NE(audo, 0u);
    struct Case {
        const char* what;
        void (*corrupt)(std::string&, size_t sond, size_t audo);
        const char* line;
    } cases[] = {
        {"a sound record past the end",
         [](std::string& b, size_t s, size_t) { PutU32(b, s + 4, uint32_t(b.size() - 20)); },
         "Resource file error: sound 0 runs past the end\n"},
        {"a name outside the file",
         [](std::string& b, size_t s, size_t) { PutU32(b, U32(b, s + 4) + 12, 0x7FFFFFF0u); },
         "Resource file error: sound file name"},
        {"an audio length past the end",
         [](std::string& b, size_t, size_t a) { PutU32(b, U32(b, a + 4), 0xFFFFFFF0u); },
         "Resource file error: audio data 0 runs past the end\n"},
        {"an audio entry at the last byte",
         [](std::string& b, size_t, size_t a) { PutU32(b, a + 8, uint32_t(b.size() - 2)); },
         "Resource file error: audio data 1 runs past the end\n"},
    };
    for (const Case& c : cases) {
        // Each case corrupts a fresh copy of the good file, so exactly one fault is present at a
        // time.
        std::string bad = good;
        c.corrupt(bad, sond, audo);
        std::ofstream(dir / "bad.kxr", std::ios::binary) << bad;
        // These are the loading steps of Start without the sound start-up, because the failure has
        // to come from LoadGameData itself.
        Runner_SetGamePath((dir / "bad.kxr").c_str());
        RunnerLoadGame();
        ProcessHeaderChunks();
        EXPECT_FALSE(LoadGameData()) << c.what;
        EXPECT_NE(Trace().find(c.line), std::string::npos) << c.what << "\n" << Trace();
        // Frees what the failed load left before the next case loads again.
        Runner_FreeGameData();
    }
}
