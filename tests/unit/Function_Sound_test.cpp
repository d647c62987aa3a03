// The sound family of built-ins: its registration, the game's road (pitch, gain, play) heard
// on the loopback device, the one built-in that checks its arguments, and the older built-ins
// while the audio engine plays.
#include "Audio_Test.h"
#include "Builtin_Call.h"

using namespace audiotest;

namespace {
struct SoundBuiltinTest : AudioFixture {
    std::string errors;
    void SetUp() override {
        AudioFixture::SetUp();
        static std::string* sink = nullptr;
        sink = &errors;
        DebugForm_AddMessageHook = [](const char* text) {
            *sink += text;
            return 0;
        };
        Runner_Switches.showErrors = false;
        Sound_RegisterFunctions();
    }
    void TearDown() override {
        DebugForm_AddMessageHook = nullptr;
        AudioFixture::TearDown();
    }
    static BuiltinFunction F(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? BuiltinFunctions[id].function : nullptr;
    }
    Value Run(const char* name, std::initializer_list<Value> args) { return Call(F(name), args); }
    // True when an error line holding text was printed since the last look; forgets it.
    bool Reported(const std::string& text) {
        bool found = errors.find("ERROR!!! :: ") != std::string::npos && errors.find(text) != std::string::npos;
        errors.clear();
        return found;
    }
    bool NoError() {
        bool none = errors.find("ERROR!!! :: ") == std::string::npos;
        errors.clear();
        return none;
    }
};
} // namespace

TEST_F(SoundBuiltinTest, TheFamilyRegistersInItsOrderWithItsCounts) {
    struct Entry {
        const char* name;
        int32_t offset, count;
    } entries[] = {
        {"sound_play", 0, 1},         {"sound_3d_set_sound_cone", 22, 7}, {"cd_init", 23, 0},
        {"cd_close_door", 40, 0},     {"MCI_command", 41, 1},             {"audio_listener_position", 42, 3},
        {"audio_play_sound", 50, 3},  {"audio_play_sound_at", 52, 9},     {"audio_sound_gain", 75, 3},
        {"audio_sound_pitch", 76, 2}, {"audio_sound_length", 78, 1},
    };
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("sound_play", &first));
    EXPECT_EQ(BuiltinFunctionCount - first, 79);
    for (const Entry& e : entries) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(e.name, &id));
        EXPECT_EQ(id - first, e.offset) << e.name;
        EXPECT_EQ(BuiltinFunctions[id].argumentCount, e.count) << e.name;
    }
}

TEST_F(SoundBuiltinTest, TheGamesRoadPlaysASoundAtItsGainAndPitch) {
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_EQ(Run("audio_system", {}).Real(), 1);
    Value id = Run("audio_play_sound", {kTone, 1, 0});
    EXPECT_EQ(id.Real(), kFirstVoiceId);
    Render(1024);
    double full = Render(4410).Rms();
    Run("audio_stop_sound", {Value(id)});

    Run("audio_sound_pitch", {kTone, 1.5});
    Run("audio_sound_gain", {kTone, 0.5, 0});
    EXPECT_FLOAT_EQ(Audio_GetSamplePitch(kTone), 1.5f);
    Value second = Run("audio_play_sound", {kTone, 1, 0});
    EXPECT_EQ(Run("audio_is_playing", {Value(second)}).Real(), 1);
    Render(1024);
    EXPECT_NEAR(Render(4410).Rms() / full, 0.5, 0.03);
    EXPECT_TRUE(NoError());

    // Only audio_play_sound checks what it is given.
    EXPECT_EQ(Run("audio_play_sound", {kTone, 1}).Real(), -1);
    EXPECT_TRUE(Reported("Illegal argument count"));
    EXPECT_EQ(Run("audio_play_sound", {"tone", 1, 0}).Real(), -1);
    EXPECT_TRUE(Reported("Illegal argument type"));
    EXPECT_EQ(Run("audio_play_sound", {99, 1, 0}).Real(), 0); // no such sound
}

TEST_F(SoundBuiltinTest, OlderBuiltinsDoNothingWhileTheEnginePlays) {
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_EQ(Run("sound_play", {kTone}).Real(), 0);
    EXPECT_TRUE(NoError());
    EXPECT_EQ(Run("sound_isplaying", {kTone}).Real(), 0);
    // The three that always look: the older registry is empty.
    Run("sound_3d_set_sound_cone", {0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(Reported("Sound does not exist."));
    EXPECT_EQ(Run("cd_present", {}).Real(), 0);
    EXPECT_EQ(Run("MCI_command", {"status cdaudio media present"}).Text(), "false");
    EXPECT_EQ(Run("MCI_command", {"record cdaudio"}).Text(), "");
}

TEST_F(SoundBuiltinTest, OlderBuiltinsPlayTheOlderSystemsSounds) {
    ASSERT_TRUE(Start(kGames / "oldaudio.kxr")) << Trace();
    EXPECT_EQ(Run("audio_system", {}).Real(), 0);
    Run("sound_loop", {0});
    EXPECT_EQ(Run("sound_isplaying", {0}).Real(), 1);
    Run("sound_volume", {0, 0.5});
    EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 0.5);
    Run("sound_fade", {0, 0.25, 1000});
    EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 0.5); // a fade leaves the sound's own volume
    EXPECT_EQ(Sound_HardwareRecord(0)->fadeFrames, 30);
    Run("sound_stop", {0});
    EXPECT_EQ(Run("sound_isplaying", {0}).Real(), 0);
    EXPECT_TRUE(NoError());
    Run("sound_play", {42});
    EXPECT_TRUE(Reported("Sound does not exist."));
    EXPECT_EQ(Run("sound_isplaying", {42}).Real(), 0);
    EXPECT_TRUE(NoError());
}
