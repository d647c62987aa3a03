// Ogg Vorbis decoding and the streaming channels: whole-file decoding, streams heard through
// their channels, looping without a gap, the end of a stream, the command handover between
// the game and the streaming side, and many streams at once without running dry.
#include "Audio_Test.h"

#include <AL/al.h>


using namespace audiotest;

namespace {
struct AudioOggTest : AudioFixture {
    ALint State(int32_t voiceId) {
        ALint state = 0;
        alGetSourcei(g_Audio.sources[Audio_FindVoice(voiceId)->sourceIndex], AL_SOURCE_STATE, &state);
        return state;
    }
};
} // namespace

TEST_F(AudioOggTest, AWholeMonoStreamDecodesIntoOneBuffer) {
    ASSERT_TRUE(Start()) << Trace();
    AudioSample* mono = Audio_GetSample(kMono);
    ASSERT_NE(mono->buffer, 0u);
    ALint size = 0, channels = 0, bits = 0, frequency = 0;
    alGetBufferi(mono->buffer, AL_SIZE, &size);
    alGetBufferi(mono->buffer, AL_CHANNELS, &channels);
    alGetBufferi(mono->buffer, AL_BITS, &bits);
    alGetBufferi(mono->buffer, AL_FREQUENCY, &frequency);
    EXPECT_EQ(size, 44100);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(frequency, 22050);
    EXPECT_NE(Trace().find("Decoding ogg mono.ogg ...\n"), std::string::npos);
    int32_t id = Audio_PlaySound(kMono, 1, 1);
    Render(1024);
    EXPECT_GT(Render(4410).Rms(), 0.1);
    Audio_StopSound(id);

    // Bytes that are no Ogg stream, and a stream of six channels, give no buffer.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {{{'O', 'g', 'g', 'S', 0, 1, 2, 3}, "Error -132 opening ogg stream for bad.ogg\n"},
                 {{}, nullptr}};
    std::string six = ReadText(kGames / "sounds" / "six.ogg");
    cases[1].bytes.assign(six.begin(), six.end());
    cases[1].line = "opening ogg stream for bad.ogg\n";
    for (Case& c : cases) {
        AudioSample s;
        s.Load(nullptr, "bad.ogg", 103, 1, -1);
        s.data = c.bytes.data();
        s.dataSize = int32_t(c.bytes.size());
        EXPECT_EQ(DecompressOgg(&s), 0u);
        EXPECT_NE(Trace().find(c.line), std::string::npos) << Trace();
        s.Free();
    }
}

TEST_F(AudioOggTest, ACompressedSampleIsHeardThroughItsChannel) {
    ASSERT_TRUE(Start()) << Trace();
    int32_t id = Audio_PlaySound(kStereo, 1, 0);
    ASSERT_EQ(id, kFirstVoiceId);
    EXPECT_TRUE(Audio_FindVoice(id)->streaming);
    EXPECT_TRUE(Audio_IsPlaying(id));
    EXPECT_NEAR(Render(706).Rms(), 0.0, 1e-4); // nothing until the channel's thread runs
    Frame();
    EXPECT_EQ(State(id), AL_PLAYING);
    EXPECT_GT(Frame().Rms(), 0.1);

    // Channel n belongs to thread n mod 4, at slot n / 4; threads start on first use.
    int32_t slot = -1;
    EXPECT_TRUE(g_OggAudio.threads[0].started);
    EXPECT_FALSE(g_OggAudio.threads[1].started);
    EXPECT_EQ(g_OggAudio.GetThread(5, &slot), &g_OggAudio.threads[1]);
    EXPECT_EQ(slot, 1);
    EXPECT_TRUE(g_OggAudio.threads[1].started);

    // Pause and resume act on the playing source itself.
    Audio_PauseSound(id);
    EXPECT_TRUE(Audio_IsPaused(id));
    Frame(); // the mixer fades the source out over its next update
    EXPECT_NEAR(Frame().Rms(), 0.0, 1e-4);
    Audio_ResumeSound(id);
    Frame();
    EXPECT_GT(Frame().Rms(), 0.1);

    // A pause asked for before the stream starts holds it until it is resumed.
    int32_t held = Audio_PlaySound(kStereo, 1, 1);
    Audio_PauseSound(held);
    Frame();
    EXPECT_EQ(State(held), AL_PAUSED);
    Audio_StopSound(held);

    // A stop is taken by the thread; the voice is let go at the next tick.
    Audio_StopSound(id);
    EXPECT_TRUE(Audio_FindVoice(id)->stopping);
    Frame();
    Sound_Tick();
    EXPECT_EQ(Audio_FindVoice(id), nullptr);
    EXPECT_NEAR(Render(2048).Rms(), 0.0, 1e-4);
}

TEST_F(AudioOggTest, AShortLoopRepeatsWithoutAGapAndAShortStreamEndsOnce) {
    ASSERT_TRUE(Start()) << Trace();
    const int32_t shortSample = kShort; // 1000 frames, ten whole periods
    int32_t looped = Audio_PlaySound(shortSample, 1, 1);
    Rendered all;
    for (int i = 0; i < 20; ++i) {
        Rendered r = Frame();
        all.s.insert(all.s.end(), r.s.begin(), r.s.end());
    }
    EXPECT_GT(all.Rms(2000), 0.1);
    EXPECT_LT(all.LongestQuiet(2000, 400), 8u); // a sine crosses 0 briefly, a gap lasts
    Audio_StopSound(looped);
    Frame();

    int32_t once = Audio_PlaySound(shortSample, 1, 0);
    Rendered first = Frame(2048);
    EXPECT_GT(first.Rms(0, 900), 0.1);
    Frame(); // the source has played out: the channel ends
    Sound_Tick();
    EXPECT_EQ(Audio_FindVoice(once), nullptr);
}

TEST_F(AudioOggTest, AnEmptyLoopedStreamEndsInsteadOfSpinning) {
    ASSERT_TRUE(Start()) << Trace();
    int32_t id = Audio_PlaySound(kSilent, 1, 1);
    EXPECT_TRUE(Audio_IsPlaying(id));
    Frame(); // returns: the stream yields nothing even after going back to its start
    Sound_Tick();
    EXPECT_EQ(Audio_FindVoice(id), nullptr);

    // Six channels cannot be played as stereo: the channel refuses and reports it.
    id = Audio_PlaySound(kSix, 1, 0);
    Frame();
    Sound_Tick();
    EXPECT_EQ(Audio_FindVoice(id), nullptr);
    EXPECT_NE(Trace().find("(0): Ogg stream with 6 channels cannot be played\n"), std::string::npos) << Trace();
}

TEST_F(AudioOggTest, AStopThenAPlayBeforeTheNextPassPlaysTheNewSample) {
    ASSERT_TRUE(Start()) << Trace();
    int32_t id = Audio_PlaySound(kStereo, 1, 1);
    Frame();
    Audio_StopSound(id);
    int32_t next = Audio_PlaySound(kStereo, 1, 0); // the stopping voice is reused at once
    EXPECT_EQ(Audio_FindVoice(next)->sourceIndex, 0);
    Frame();
    Sound_Tick();
    EXPECT_TRUE(Audio_IsPlaying(next));
    EXPECT_GT(Frame().Rms(), 0.1);
}

namespace {
int32_t g_postedSample = -1;
}

TEST_F(AudioOggTest, AFailedStartKeepsAPlayPostedMeanwhile) {
    ASSERT_TRUE(Start()) << Trace();
    Audio_PlaySound(kSilent, 1, 0);
    // While the pass works on the failing stream, the game plays another sample on the voice.
    g_postedSample = kStereo;
    OggAudio_AfterSnapshot = [] {
        OggAudio_AfterSnapshot = nullptr;
        AudioVoice* v = g_Audio.voices[0];
        v->sampleIndex = g_postedSample;
        g_OggAudio.PlaySound(0, Audio_GetSample(g_postedSample), false);
    };
    OggAudio_Pump();
    Sound_Tick(); // the voice is not let go: its new stream is still to start
    EXPECT_TRUE(g_Audio.voices[0]->inUse);
    Frame();
    EXPECT_GT(Frame().Rms(), 0.1);
}

TEST_F(AudioOggTest, AStreamedSampleWithoutItsFileIsReportedAndNothingIsPosted) {
    ASSERT_TRUE(Start()) << Trace();
    int32_t id = Audio_PlaySound(kMusic, 1, 0);
    EXPECT_GE(id, kFirstVoiceId); // the id is given even though nothing starts
    EXPECT_NE(Trace().find("COggAudio::PlaySound- could not find audio file for sound music.ogg\n"),
              std::string::npos);
    EXPECT_FALSE(Audio_IsPlaying(id));
    EXPECT_FALSE(g_OggAudio.threads[0].started);
}

TEST_F(AudioOggTest, ThirtyTwoStreamsNeverRunDry) {
    ASSERT_TRUE(Start()) << Trace();
    const int32_t longSample = kLong;
    std::vector<int32_t> ids;
    for (int i = 0; i < 32; ++i)
        ids.push_back(Audio_PlaySound(longSample, 1, 1));
    Frame();
    // Four seconds of frames: every source keeps buffers it has not played yet.
    for (int frame = 0; frame < 250; ++frame) {
        Frame();
        for (int32_t id : ids) {
            ALuint source = g_Audio.sources[Audio_FindVoice(id)->sourceIndex];
            ALint state = 0, queued = 0, processed = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            ASSERT_EQ(state, AL_PLAYING) << "frame " << frame;
            ASSERT_LT(processed, queued) << "frame " << frame;
        }
    }
}

TEST_F(AudioOggTest, TheStreamingThreadsEndWithTheEngine) {
    OggAudio_SetManual(false); // real threads
    ASSERT_TRUE(Start()) << Trace();
    for (int i = 0; i < 8; ++i)
        Audio_PlaySound(kStereo, 1, 1);
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(g_OggAudio.threads[t].started);
    Sound_End(); // joins every thread
    EXPECT_EQ(g_OggAudio.threads, nullptr);
    EXPECT_FALSE(AudioDevice_IsOpen());
}
