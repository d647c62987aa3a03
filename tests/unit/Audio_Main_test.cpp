// The audio engine on the loopback device: what is played is heard at its gain, voices are
// allocated, reused and stolen by the exact rules, fades count frames, the music voice and
// its queue, and the engine's start and end with and without audio.
#include "Audio_Test.h"
#include "Files/Room/Room_Main.h"

#include <AL/al.h>

using namespace audiotest;

namespace {
struct AudioEngineTest : AudioFixture {};

// Level of a sample played alone, after the start ramp.
double LevelOfPlay(int32_t sample) {
    int32_t id = Audio_PlaySound(sample, 1, 1);
    EXPECT_GE(id, kFirstVoiceId);
    Render(1024);
    double level = Render(4410).Rms();
    Audio_StopSound(id);
    return level;
}
} // namespace

TEST_F(AudioEngineTest, APlayedSampleIsHeardAtTheSampleAndVoiceGain) {
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_EQ(Audio_IsEnabled(), 1);
    EXPECT_NEAR(Render(4410).Rms(), 0.0, 1e-4); // nothing plays yet (the mixer dithers)
    double full = LevelOfPlay(kTone);
    EXPECT_GT(full, 0.1);

    // The sample's gain enters the next play's start gain.
    Audio_SoundGain(kTone, 0.5f, 0);
    EXPECT_NEAR(LevelOfPlay(kTone) / full, 0.5, 0.02);

    // A voice's own gain reaches its source at the next tick.
    Audio_SoundGain(kTone, 1.0f, 0);
    int32_t id = Audio_PlaySound(kTone, 1, 1);
    Audio_SoundGain(id, 0.25f, 0);
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / full, 1.0, 0.02);
    Sound_Tick();
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / full, 0.25, 0.02);

    // The sample's volume in the resource file is its gain (blip: 0.5).
    EXPECT_FLOAT_EQ(Audio_GetSampleGain(kBlip), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetSamplePitch(99), 1.0f);
}

TEST_F(AudioEngineTest, VoiceIdsCountFromTheFirstAndStopPauseAndResumeReachTheSource) {
    ASSERT_TRUE(Start()) << Trace();
    int32_t a = Audio_PlaySound(kTone, 1, 1);
    int32_t b = Audio_PlaySound(kTone, 1, 1);
    EXPECT_EQ(a, kFirstVoiceId);
    EXPECT_EQ(b, kFirstVoiceId + 1);
    EXPECT_TRUE(Audio_IsPlaying(a));
    EXPECT_TRUE(Audio_IsPlaying(kTone));
    EXPECT_TRUE(Audio_Exists(a));

    Audio_PauseSound(kTone); // by sample: every voice of it
    EXPECT_TRUE(Audio_IsPaused(a));
    EXPECT_TRUE(Audio_IsPaused(b));
    EXPECT_TRUE(Audio_IsPlaying(a)); // paused still counts as playing
    EXPECT_NEAR(Render(2048).Rms(), 0.0, 1e-4);
    Audio_ResumeSound(a);
    EXPECT_FALSE(Audio_IsPaused(a));
    Render(1024);
    EXPECT_GT(Render(2048).Rms(), 0.1);

    Audio_StopAll();
    EXPECT_FALSE(Audio_IsPlaying(a));
    EXPECT_FALSE(Audio_Exists(a));
    EXPECT_TRUE(Audio_Exists(kTone)); // a sample index
    EXPECT_FALSE(Audio_Exists(kEmpty)); // an empty slot
    Render(1024);
    EXPECT_NEAR(Render(2048).Rms(), 0.0, 1e-4);
    // The stopped voices are reused; ids go on.
    EXPECT_EQ(Audio_PlaySound(kTone, 1, 0), kFirstVoiceId + 2);
    EXPECT_EQ(g_Audio.voiceCount, 2);
}

TEST_F(AudioEngineTest, AFullPoolStealsOnlyBelowTheNewPriorityFirstInListOrder) {
    ASSERT_TRUE(Start()) << Trace();
    ASSERT_EQ(g_Audio.maxVoices, 127);
    std::vector<int32_t> ids;
    for (int i = 0; i < 127; ++i)
        ids.push_back(Audio_PlaySound(kTone, i == 3 ? 4 : 5, 1));
    ASSERT_EQ(ids.back(), kFirstVoiceId + 126);
    ASSERT_EQ(g_Audio.voiceCount, 127);

    // Equal priority is never stolen.
    EXPECT_EQ(Audio_PlaySound(kTone, 4, 1), -1);
    // The lowest priority below the new one goes first: voice 3 (priority 4).
    int32_t six = Audio_PlaySound(kTone, 6, 1);
    EXPECT_EQ(six, kFirstVoiceId + 127);
    EXPECT_EQ(Audio_FindVoice(ids[3]), nullptr);
    EXPECT_EQ(Audio_FindVoice(six)->sourceIndex, 3);
    // Then the first of the voices of priority 5 in list order.
    int32_t again = Audio_PlaySound(kTone, 6, 1);
    EXPECT_EQ(Audio_FindVoice(again)->sourceIndex, 0);
    EXPECT_EQ(Audio_FindVoice(ids[0]), nullptr);
    EXPECT_TRUE(Audio_IsPlaying(ids[1]));
}

TEST_F(AudioEngineTest, AFinishedPlainSoundsVoiceIsTakenBackWithoutAStop) {
    ASSERT_TRUE(Start()) << Trace();
    int32_t first = Audio_PlaySound(kBlip, 1, 0); // 1000 frames
    EXPECT_TRUE(Audio_IsPlaying(first));
    Render(2048);
    EXPECT_FALSE(Audio_IsPlaying(first));
    int32_t second = Audio_PlaySound(kBlip, 1, 0);
    EXPECT_EQ(g_Audio.voiceCount, 1);
    EXPECT_EQ(Audio_FindVoice(second)->sourceIndex, 0);
    EXPECT_EQ(Audio_FindVoice(first), nullptr);
}

TEST_F(AudioEngineTest, FadesLastTheFramesTheirMillisecondsMakeAtTheRoomSpeed) {
    struct Case {
        int32_t speed; // 0: no room
        int32_t ms;
        int32_t frames;
    } cases[] = {{0, 1000, 30}, {60, 1000, 62}, {60, 10, 1}, {1000, 5, 5}, {2000, 5, 5}, {-5, 1000, 1}};
    for (const Case& c : cases) {
        CRoom room;
        room.m_speed = c.speed;
        Run_Room = c.speed ? &room : nullptr;
        EXPECT_EQ(Audio_FramesFromMilliseconds(c.ms), c.frames) << c.speed << " " << c.ms;
        Run_Room = nullptr;
    }

    ASSERT_TRUE(Start()) << Trace();
    int32_t id = Audio_PlaySound(kTone, 1, 1);
    Audio_SoundGain(id, 0.0f, 1000); // 30 frames without a room
    for (int i = 0; i < 29; ++i)
        Sound_Tick();
    EXPECT_GT(Audio_FindVoice(id)->gain, 0.0f);
    Sound_Tick();
    EXPECT_EQ(Audio_FindVoice(id)->gain, 0.0f);
    Render(1024);
    EXPECT_NEAR(Render(2048).Rms(), 0.0, 1e-4);

    // A sample's fade moves the voices already playing it at the ticks.
    Audio_SoundGain(id, 1.0f, 0);
    Audio_SoundGain(kTone, 2.0f, 100); // clamped at 1 while it steps
    for (int i = 0; i < 3; ++i)
        Sound_Tick();
    EXPECT_FLOAT_EQ(Audio_GetSampleGain(kTone), 1.0f);
}

TEST_F(AudioEngineTest, SoundLengthReadsTheBufferAndNeverDividesByZero) {
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_FLOAT_EQ(Audio_SoundLength(kTone), 1.0f);       // 44100 frames at 44100 Hz
    EXPECT_FLOAT_EQ(Audio_SoundLength(kMono), 1.0f);       // 22050 frames at 22050 Hz, decoded whole
    EXPECT_FLOAT_EQ(Audio_SoundLength(kStereo), 0.0f);     // stream-like
    EXPECT_FLOAT_EQ(Audio_SoundLength(kLost), -1.0f);      // no buffer
    EXPECT_FLOAT_EQ(Audio_SoundLength(kEmpty), -1.0f);     // no sample
    EXPECT_FLOAT_EQ(Audio_SoundLength(kFirstVoiceId), -1.0f); // no such voice
    // A buffer without data reports a frequency of 0.
    AudioSample* blip = Audio_GetSample(kBlip);
    ALuint empty = 0;
    alGenBuffers(1, &empty);
    alDeleteBuffers(1, &blip->buffer);
    blip->buffer = empty;
    EXPECT_FLOAT_EQ(Audio_SoundLength(kBlip), -1.0f);
}

TEST_F(AudioEngineTest, TheChannelCountRebuildsThePoolAndARefusedPoolFallsBack) {
    ASSERT_TRUE(Start()) << Trace();
    Audio_PlaySound(kTone, 1, 1);
    Audio_SetChannelCount(1);
    EXPECT_EQ(g_Audio.sourceCount, 2);
    EXPECT_EQ(g_Audio.maxVoices, 1);
    EXPECT_NE(Trace().find("Audio setting channel count to 2\n"), std::string::npos);
    int32_t id = Audio_PlaySound(kTone, 1, 1);
    EXPECT_EQ(id, kFirstVoiceId + 1); // ids survive the rebuild
    EXPECT_EQ(Audio_PlaySound(kTone, 1, 1), -1);

    // More sources than the device allows: the pool goes back to the last size it took.
    Audio_SetChannelCount(100000);
    EXPECT_NE(Trace().find("Error creating audio sources"), std::string::npos);
    EXPECT_EQ(g_Audio.sourceCount, 2);
    EXPECT_TRUE(g_Audio.enabled);
    EXPECT_GE(Audio_PlaySound(kTone, 1, 1), kFirstVoiceId);
    Render(1024);
    EXPECT_GT(Render(2048).Rms(), 0.1);
}

TEST_F(AudioEngineTest, MusicPlaysOnItsOwnVoiceAndWaitsForAStreamThatIsStillStopping) {
    ASSERT_TRUE(Start()) << Trace();
    Audio_PlayMusic(kTone, true);
    EXPECT_TRUE(Audio_MusicIsPlaying());
    EXPECT_TRUE(Audio_IsPlaying(kTone)); // through the music voice
    EXPECT_EQ(g_Audio.voiceCount, 0);
    Audio_StopSound(kTone); // the music voice is not reached by id
    EXPECT_TRUE(Audio_MusicIsPlaying());
    Audio_MusicGain(0.5f, 0);
    Audio_PauseMusic();
    EXPECT_TRUE(Audio_IsPaused(kTone));
    Audio_ResumeMusic();
    Audio_StopMusic();
    EXPECT_FALSE(Audio_MusicIsPlaying());

    // A stream-like music stops through its channel: a plain music waits for the next tick.
    Audio_PlayMusic(kStereo, false);
    Frame();
    Audio_PlayMusic(kTone, false);
    EXPECT_TRUE(g_Audio.musicPending);
    EXPECT_EQ(g_Audio.musicVoice->sampleIndex, kStereo);
    OggAudio_Pump(); // the channel stops
    Sound_Tick();    // the voice is let go, and the queued music starts
    EXPECT_FALSE(g_Audio.musicPending);
    EXPECT_EQ(g_Audio.musicVoice->sampleIndex, kTone);
    EXPECT_TRUE(Audio_MusicIsPlaying());

    Audio_PlayMusic(99, false);
    EXPECT_NE(Trace().find("Error: no sound exists for soundid 99\n"), std::string::npos);
}

TEST_F(AudioEngineTest, MissingSamplesAndAnEmptyBufferGiveTheirNeutralResults) {
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_EQ(Audio_PlaySound(kEmpty, 1, 0), 0);
    EXPECT_EQ(Audio_PlaySound(-1, 1, 0), 0);
    EXPECT_EQ(Audio_PlaySoundAt(1000, 0, 0, 0, 100, 1000, 1, 0, 1), 0);
    EXPECT_NE(Trace().find("Error: no sound exists for soundid 4\n"), std::string::npos);
    // Its "AUDO" index lies outside the list: an id, but nothing sounds and the voice stays free.
    int32_t id = Audio_PlaySound(kLost, 1, 0);
    EXPECT_GE(id, kFirstVoiceId);
    EXPECT_FALSE(Audio_IsPlaying(id));
    EXPECT_EQ(Audio_GetType(kMusic), 1);
    EXPECT_EQ(Audio_GetType(kStereo), 0);
    EXPECT_EQ(Audio_GetType(kEmpty), -1);
}

TEST_F(AudioEngineTest, WithoutAudioEveryOperationIsNeutral) {
    ASSERT_TRUE(Start(kGames / "audio.kxr", "prog -noaudio")) << Trace();
    EXPECT_FALSE(AudioDevice_IsOpen());
    EXPECT_FALSE(Options.newAudioEngine);
    EXPECT_EQ(Audio_IsEnabled(), 0);
    EXPECT_EQ(Audio_PlaySound(kTone, 1, 0), -1);
    EXPECT_EQ(Audio_PlaySoundAt(kTone, 0, 0, 0, 1, 1, 1, 0, 1), -1);
    EXPECT_EQ(Audio_PlaySoundOn(0, kTone, 0, 1), -1);
    EXPECT_FALSE(Audio_IsPlaying(kTone));
    EXPECT_FALSE(Audio_IsPaused(kTone));
    EXPECT_FLOAT_EQ(Audio_SoundLength(kTone), -1.0f);
    EXPECT_EQ(Audio_CreateEmitter(), -1);
    Sound_Tick();
    Audio_StopAll();
    Audio_SetChannelCount(8);
    EXPECT_EQ(g_Audio.sourceCount, 0);
}

// Start-up opens the device ahead: the sound system starts on that device; a loopback device asked
// for meanwhile wins over it; one never taken is closed with the rest.
TEST_F(AudioEngineTest, TheDeviceOpenedAheadIsTheOneTheSoundSystemStartsOn) {
    AudioDevice_UseLoopback(false);
    openAhead = true;
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_TRUE(AudioDevice_IsOpen());
    EXPECT_GE(Audio_PlaySound(kTone, 1, 0), kFirstVoiceId);
    Sound_End();
    EXPECT_FALSE(AudioDevice_IsOpen());

    int16_t frames[2 * 64];
    AudioDevice_OpenAhead();
    AudioDevice_UseLoopback(true);
    ASSERT_TRUE(AudioDevice_Open());
    EXPECT_TRUE(AudioDevice_Render(frames, 64)); // only a loopback device renders by hand
    AudioDevice_Close();

    AudioDevice_OpenAhead();
    AudioDevice_Close();
    EXPECT_FALSE(AudioDevice_IsOpen());
    AudioDevice_UseLoopback(true);
    ASSERT_TRUE(AudioDevice_Open()); // not the device opened ahead and closed above
    EXPECT_TRUE(AudioDevice_Render(frames, 64));
    AudioDevice_Close();
}

TEST_F(AudioEngineTest, TheDefaultDeviceStartsAndEndsCleanly) {
    AudioDevice_UseLoopback(false); // the null back end of the test environment
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_TRUE(AudioDevice_IsOpen());
    EXPECT_EQ(Audio_IsEnabled(), 1);
    EXPECT_GE(Audio_PlaySound(kTone, 1, 0), kFirstVoiceId);
    Sound_Tick();
    Sound_End();
    EXPECT_FALSE(AudioDevice_IsOpen());
    EXPECT_EQ(g_Audio.sourceCount, 0);
    EXPECT_EQ(Audio_SampleCount(), 0);
}
