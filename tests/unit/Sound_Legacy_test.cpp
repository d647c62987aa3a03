// The older sound system on the loopback device: sounds on four sources used in turn, fades
// counted in frames, music by file name through the media-control commands, and the CD drive
// as a fake device that logs what it is sent.
#include "Audio_Test.h"
#include "Files/Sound/Sound_MCI.h"
#include "Platform/MemoryManager.h"
#include "Mp3_Test.h"
#include "mci/Mci.h"

#include <AL/al.h>

using namespace audiotest;

namespace {
enum { kOldTone = 0, kOldBlip = 1, kTheme = 2, kTune = 3, kBroken = 4, kLater = 5 };

struct LegacyTest : AudioFixture {
    fs::path game;
    bool StartOld(const char* commandLine = "") {
        // The game in the test's folder, so that its music files lie beside it.
        game = dir / "oldaudio.kxr";
        fs::copy_file(kGames / "oldaudio.kxr", game);
        EXPECT_TRUE(mp3test::WriteMp3((dir / "theme.mp3").string(), 20));
        Runner_ResetFolderCache();
        return Start(game, commandLine);
    }
    void TearDown() override {
        AudioFixture::TearDown();
        Runner_ResetFolderCache();
    }
    static CSound* S(int32_t index) { return Sound_Get(index); }
    static SoundRecord* Record(int32_t index) { return Sound_HardwareRecord(S(index)->GetSoundId()); }
    static int PlayingSources(SoundRecord* r) {
        int n = 0;
        for (uint32_t source : r->sources) {
            ALint state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            n += state == AL_PLAYING;
        }
        return n;
    }
    static std::string Mode(int32_t alias) {
        std::string answer;
        host::mci::SendString("status MediaFile" + std::to_string(alias) + " mode", &answer);
        return answer;
    }
};
} // namespace

TEST_F(LegacyTest, SoundsPlayOnFourSourcesInTurnAndStop) {
    ASSERT_TRUE(StartOld()) << Trace();
    EXPECT_EQ(Audio_IsEnabled(), 0);
    SoundRecord* tone = Record(kOldTone);
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(Record(kTheme), nullptr); // music has no OpenAL data
    EXPECT_EQ(Record(kBroken), nullptr); // an unreadable image neither
    EXPECT_NE(Trace().find("ALUT error on load"), std::string::npos);
    EXPECT_EQ(S(kLater)->soundId, -1); // not preloaded: prepared on first use
    EXPECT_NE(Record(kLater), nullptr);

    Sound_PlayFile(S(kOldTone)->fileName, S(kOldTone)->GetSoundId(), false);
    Render(1024);
    double one = Render(4410).Rms();
    EXPECT_GT(one, 0.1);
    for (int i = 0; i < 4; ++i) Sound_PlayFile("tone.wav", S(kOldTone)->GetSoundId(), false);
    // Five plays in all: the fifth restarted the first source, so four are heard.
    EXPECT_EQ(PlayingSources(tone), 4);
    EXPECT_EQ(tone->nextSource, 1);
    EXPECT_TRUE(Sound_IsPlayingFile("tone.wav", S(kOldTone)->GetSoundId()));

    Sound_StopFile("tone.wav", S(kOldTone)->GetSoundId());
    EXPECT_FALSE(Sound_IsPlayingFile("tone.wav", S(kOldTone)->GetSoundId()));
    // Plays, stops and queries of a sound without data do nothing.
    Sound_PlayFile("broken.wav", S(kBroken)->GetSoundId(), false);
    EXPECT_FALSE(Sound_IsPlayingFile("broken.wav", S(kBroken)->GetSoundId()));
}

TEST_F(LegacyTest, FadesStepOncePerFrameAndAZeroTimeTakesOneFrame) {
    ASSERT_TRUE(StartOld()) << Trace();
    SoundRecord* tone = Record(kOldTone);
    Sound_PlayFile("tone.wav", S(kOldTone)->GetSoundId(), true);
    Render(1024);
    double full = Render(4410).Rms();

    Sound_SetHardwareVolume(S(kOldTone)->GetSoundId(), 0.5, 0);
    EXPECT_EQ(tone->fadeFrames, 1);
    Sound_Tick();
    EXPECT_FLOAT_EQ(tone->volume, 0.5f);
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / full, 0.5, 0.03);

    // 100 ms at the room speed of 30 (33 ms a frame): three frames, held to 0..1.
    Sound_SetHardwareVolume(S(kOldTone)->GetSoundId(), 2.0, 100);
    EXPECT_EQ(tone->fadeFrames, 3);
    Sound_Tick();
    EXPECT_FLOAT_EQ(tone->volume, 1.0f);
    // The master volume enters later plays.
    Sound_StopAll();
    Sound_SetGlobalVolume(0.25f);
    Sound_PlayFile("tone.wav", S(kOldTone)->GetSoundId(), true);
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / full, 0.25, 0.03);
}

TEST_F(LegacyTest, MusicPlaysUnderOneAliasAtATime) {
    ASSERT_TRUE(StartOld()) << Trace();
    Sound_PlayFile("theme.mp3", S(kTheme)->GetSoundId(), false);
    EXPECT_EQ(MCI_AliasCounter(), 1);
    EXPECT_EQ(Mode(1), "playing");
    EXPECT_TRUE(Sound_IsPlayingFile("theme.mp3", S(kTheme)->GetSoundId()));
    Render(1024);
    EXPECT_GT(Render(4410).Rms(), 0.01);

    // A MIDI name plays the MP3 of the same name, in place of the music that played.
    fs::copy_file(dir / "theme.mp3", dir / "tune.mp3");
    Sound_PlayFile("tune.mid", S(kTune)->GetSoundId(), true);
    EXPECT_EQ(MCI_AliasCounter(), 1);
    EXPECT_EQ(host::mci::OpenCount(), 1);
    EXPECT_EQ(Mode(1), "playing");
    Render(3 * 20 * 1152);
    EXPECT_EQ(Mode(1), "playing"); // looping

    // Pause and resume through the engine's music door.
    Audio_PauseMusic();
    EXPECT_EQ(Mode(1), "paused");
    EXPECT_FALSE(Sound_IsPlayingFile("tune.mid", 0));
    Audio_ResumeMusic();
    EXPECT_EQ(Mode(1), "playing");
    Sound_StopFile("tune.mid", S(kTune)->GetSoundId());
    EXPECT_EQ(MCI_AliasCounter(), 0);
    EXPECT_EQ(host::mci::OpenCount(), 0);
}

TEST_F(LegacyTest, MusicThatEndedIsClosedAndTheNextOpensAsTheFirstAlias) {
    ASSERT_TRUE(StartOld()) << Trace();
    Sound_PlayFile("theme.mp3", S(kTheme)->GetSoundId(), false);
    Render(25 * 1152);
    EXPECT_EQ(Mode(1), "stopped");
    Sound_PlayFile("theme.mp3", S(kTheme)->GetSoundId(), false);
    EXPECT_EQ(MCI_AliasCounter(), 1);
    EXPECT_EQ(host::mci::OpenCount(), 1);
    EXPECT_EQ(Mode(1), "playing");
}

TEST_F(LegacyTest, MusicVolumeFadesAndIsHeldWithinRange) {
    ASSERT_TRUE(StartOld()) << Trace();
    Sound_PlayFile("theme.mp3", S(kTheme)->GetSoundId(), true);
    Render(1024);
    double full = Render(8192).Rms();
    SoundHardware* h = Sound_Hardware();
    Sound_SetHardwareVolume(S(kTheme)->GetSoundId(), 0.5, 0);
    Sound_Tick();
    EXPECT_FLOAT_EQ(h->musicVolume, 0.5f);
    Render(1024);
    EXPECT_NEAR(Render(8192).Rms() / full, 0.5, 0.05);
    // A fade past the ends stops at them, and no volume command is refused.
    Sound_SetHardwareVolume(S(kTheme)->GetSoundId(), -3.0, 0);
    Sound_Tick();
    EXPECT_FLOAT_EQ(h->musicVolume, 0.0f);
    Sound_SetHardwareVolume(S(kTheme)->GetSoundId(), 5.0, 0);
    Sound_Tick();
    EXPECT_FLOAT_EQ(h->musicVolume, 1.0f);
    EXPECT_EQ(Trace().find("error setting mp3 volume"), std::string::npos) << Trace();
}

TEST_F(LegacyTest, AMusicNameHoldingAQuoteIsRefusedAndAMissingFileIsTold) {
    ASSERT_TRUE(StartOld()) << Trace();
    Sound_PlayFile("a\" type waveaudio alias X x.mp3", 0, false);
    EXPECT_NE(Trace().find("the name holds a double quote"), std::string::npos);
    EXPECT_EQ(host::mci::OpenCount(), 0);
    EXPECT_EQ(MCI_AliasCounter(), 0);
    // A music file that is not there is told with its path.
    Sound_PlayFile("gone.mp3", 0, false);
    EXPECT_NE(Trace().find("error opening mp3 file " + (dir / "gone.mp3").string() + " - "), std::string::npos);
}

TEST_F(LegacyTest, WithoutAudioMusicIsNeverPlaying) {
    ASSERT_TRUE(StartOld("-noaudio")) << Trace();
    Sound_PlayFile("theme.mp3", S(kTheme)->GetSoundId(), false);
    EXPECT_FALSE(Sound_IsPlayingFile("theme.mp3", S(kTheme)->GetSoundId()));
    EXPECT_EQ(MCI_AliasCounter(), 0);
}

// ---- The CD drive ---------------------------------------------------------------------------

namespace {
// A drive with a disc of 12 tracks, logging what it is sent.
struct FakeDrive {
    std::vector<std::string> sent;
    std::string mode = "stopped", position = "02:03:45:10";
    bool disc = true;
    int Answer(const std::string& command, std::string* answer) {
        sent.push_back(command);
        if (command == "status cdaudio media present") *answer = disc ? "true" : "false";
        else if (command == "status cdaudio number of tracks") *answer = "12";
        else if (command == "status cdaudio mode") *answer = mode;
        else if (command == "status cdaudio position") *answer = position;
        else if (command.rfind("status cdaudio length", 0) == 0) *answer = "180000";
        return 0;
    }
    bool Sent(const std::string& command) const { return std::find(sent.begin(), sent.end(), command) != sent.end(); }
    std::string Last() const { return sent.empty() ? "" : sent.back(); }
};

struct CdTest : ::testing::Test {
    FakeDrive drive;
    void SetUp() override {
        host::mci::SetCdAudioDevice([this](const std::string& c, std::string* a) { return drive.Answer(c, a); });
    }
    void TearDown() override { host::mci::SetCdAudioDevice(nullptr); }
};
} // namespace

TEST_F(CdTest, PlaySendsTheTrackRangeTheDiscHas) {
    CD_Play(3, 2);
    EXPECT_EQ(drive.Last(), "set cdaudio time format tmsf wait");
    CD_Play(0, 99);
    EXPECT_EQ(drive.Last(), "play cdaudio from 1");
    CD_Play(2, 4);
    EXPECT_EQ(drive.Last(), "play cdaudio from 2 to 5");
}

TEST_F(CdTest, PositionsAreReadFromTheAnswersCharacters) {
    EXPECT_EQ(CD_Track(), 2);
    EXPECT_EQ(CD_TrackPosition(), (3 * 60 + 45) * 1000);
    drive.position = "07:1";
    EXPECT_EQ(CD_TrackPosition(), 0); // too short for minutes
    drive.position = "07:12:3";
    EXPECT_EQ(CD_TrackPosition(), 12 * 60 * 1000);
    EXPECT_EQ(CD_TrackCount(), 12);
    EXPECT_EQ(CD_Length(), 180000);
    EXPECT_EQ(drive.Last(), "set cdaudio time format tmsf wait");
    EXPECT_TRUE(CD_IsPaused()); // stopped counts as paused
    EXPECT_FALSE(CD_IsPlaying());

    drive.sent.clear();
    EXPECT_EQ(CD_TrackLength(0), 0);
    EXPECT_EQ(drive.sent, std::vector<std::string>{"open cdaudio"}); // no length asked for
    EXPECT_EQ(CD_TrackLength(3), 180000);
    EXPECT_TRUE(drive.Sent("status cdaudio length track 3"));
}

TEST_F(CdTest, SetTrackPositionSeeksWhilePausedAndPlaysWhilePlaying) {
    drive.position = "02:00:00:00";
    CD_SetTrackPosition(75000);
    EXPECT_TRUE(drive.Sent("seek cdaudio to 2:1:15"));
    EXPECT_EQ(drive.Last(), "set cdaudio time format tmsf");
    drive.mode = "playing";
    CD_SetPosition(5000);
    EXPECT_TRUE(drive.Sent("play cdaudio from 5000"));
}

TEST_F(CdTest, WithoutADiscEveryQueryIsZeroAndNothingPlays) {
    drive.disc = false;
    EXPECT_FALSE(CD_Present());
    EXPECT_EQ(CD_TrackCount() + CD_Track() + CD_Length() + CD_Position() + CD_TrackPosition() + CD_TrackLength(1), 0);
    CD_Play(1, 2);
    CD_Stop();
    CD_Resume();
    for (const std::string& c : drive.sent) EXPECT_EQ(c.rfind("play", 0), std::string::npos) << c;
    // And the drive that is not there at all.
    host::mci::SetCdAudioDevice(nullptr);
    EXPECT_FALSE(CD_Present());
    EXPECT_EQ(CD_TrackCount(), 0);
    char* answer = MCI_Command("status cdaudio media present");
    EXPECT_STREQ(answer, "false");
    MemoryManager_Free(answer);
}
