// The sound family of built-ins: its registration, the game's road (pitch, gain, play) heard
// on the loopback device, the one built-in that checks its arguments, the older built-ins
// while the audio engine plays, and the sound resource built-ins on the older registry.
#include "Audio_Test.h"
#include "Builtin_Call.h"
#include "Files/Base/LoadSave.h"

using namespace audiotest;

namespace {
struct SoundBuiltinTest : AudioFixture {
    std::string errors;
    void SetUp() override {
        AudioFixture::SetUp();
        // The hook's lambda captures nothing, so it reaches this test's errors through a static
        // pointer that each SetUp points at the current fixture.
        static std::string* sink = nullptr;
        sink = &errors;
        DebugForm_AddMessageHook = [](const char* text) {
            *sink += text;
            return 0;
        };
        // Errors still reach the hook while showErrors is off, and Reported and NoError depend on
        // that.
        Runner_Switches.showErrors = false;
        Sound_RegisterFunctions();
        // The resource family is registered second, so its ten entries follow the 79 sound entries
        // at offsets 79 to 88 from sound_play.
        Sound_RegisterResourceFunctions();
    }
    void TearDown() override {
        // The hook is cleared before the fixture goes away, so later messages cannot write into a
        // destroyed string.
        DebugForm_AddMessageHook = nullptr;
        AudioFixture::TearDown();
    }
    // A failed lookup fails the test and gives a null function instead of indexing the table with
    // -1.
    static BuiltinFunction F(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? BuiltinFunctions[id].function : nullptr;
    }
    Value Run(const char* name, std::initializer_list<Value> args) { return Call(F(name), args); }
    // True when an error line holding text was printed since the last look; forgets it.
    bool Reported(const std::string& text) {
        // Needs both the error marker and the text. Clearing means each check sees only what was
        // printed since the previous check.
        bool found = errors.find("ERROR!!! :: ") != std::string::npos && errors.find(text) != std::string::npos;
        errors.clear();
        return found;
    }
    bool NoError() {
        // Also clears the collected text, like Reported.
        bool none = errors.find("ERROR!!! :: ") == std::string::npos;
        errors.clear();
        return none;
    }
};
} // namespace

TEST_F(SoundBuiltinTest, TheFamilyRegistersInItsOrderWithItsCounts) {
    struct Entry {
        const char* name;
        // offset is the distance from sound_play's index; count is the argument count stored for
        // the built-in.
        int32_t offset, count;
    } entries[] = {
        {"sound_play", 0, 1},         {"sound_3d_set_sound_cone", 22, 7}, {"cd_init", 23, 0},
        {"cd_close_door", 40, 0},     {"MCI_command", 41, 1},             {"audio_listener_position", 42, 3},
        {"audio_play_sound", 50, 3},  {"audio_play_sound_at", 52, 9},     {"audio_sound_gain", 75, 3},
        {"audio_sound_pitch", 76, 2}, {"audio_sound_length", 78, 1},
    };
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("sound_play", &first));
    // The 79 sound built-ins plus the 10 resource built-ins end the table from sound_play onward.
    EXPECT_EQ(BuiltinFunctionCount - first, 79 + 10);
    for (const Entry& e : entries) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(e.name, &id));
        EXPECT_EQ(id - first, e.offset) << e.name;
        EXPECT_EQ(BuiltinFunctions[id].argumentCount, e.count) << e.name;
    }
    // The resource family's ten, in their order; sound_name is sound_get_name.
    const Entry resources[] = {{"sound_name", 79, 1},       {"sound_exists", 80, 1}, {"sound_get_name", 81, 1},
                               {"sound_get_preload", 83, 1}, {"sound_add", 86, 3},    {"sound_replace", 87, 4},
                               {"sound_delete", 88, 1}};
    for (const Entry& e : resources) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(e.name, &id));
        EXPECT_EQ(id - first, e.offset) << e.name;
        EXPECT_EQ(BuiltinFunctions[id].argumentCount, e.count) << e.name;
    }
    // Both names resolve to the same function pointer.
    EXPECT_EQ(F("sound_name"), F("sound_get_name"));
}

TEST_F(SoundBuiltinTest, TheGamesRoadPlaysASoundAtItsGainAndPitch) {
    ASSERT_TRUE(Start()) << Trace();
    EXPECT_EQ(Run("audio_system", {}).Real(), 1);
    Value id = Run("audio_play_sound", {kTone, 1, 0});
    // The first voice started after Start gets kFirstVoiceId, not the sound's own index.
    EXPECT_EQ(id.Real(), kFirstVoiceId);
    Render(1024);
    // The first 1024 frames are rendered and dropped; the next 4410 frames give the reference
    // loudness at full gain and pitch 1.
    double full = Render(4410).Rms();
    // The first voice is stopped so that only the second voice is heard in the next measurement.
    Run("audio_stop_sound", {Value(id)});

    // Pitch and gain are set on the sound kTone, not on a voice, so the next voice started from it
    // has both.
    Run("audio_sound_pitch", {kTone, 1.5});
    Run("audio_sound_gain", {kTone, 0.5, 0});
    EXPECT_FLOAT_EQ(Audio_GetSamplePitch(kTone), 1.5f);
    Value second = Run("audio_play_sound", {kTone, 1, 0});
    EXPECT_EQ(Run("audio_is_playing", {Value(second)}).Real(), 1);
    Render(1024);
    // Gain 0.5 halves the RMS compared with the first voice, and pitch 1.5 leaves it alone, within
    // a margin of 0.03.
    EXPECT_NEAR(Render(4410).Rms() / full, 0.5, 0.03);
    EXPECT_TRUE(NoError());

    // Only audio_play_sound checks what it is given.
    EXPECT_EQ(Run("audio_play_sound", {kTone, 1}).Real(), -1);
    EXPECT_TRUE(Reported("Illegal argument count"));
    // A string where a sound index belongs answers -1 and reports a type error.
    EXPECT_EQ(Run("audio_play_sound", {"tone", 1, 0}).Real(), -1);
    EXPECT_TRUE(Reported("Illegal argument type"));
    EXPECT_EQ(Run("audio_play_sound", {99, 1, 0}).Real(), 0); // no such sound
}

TEST_F(SoundBuiltinTest, OlderBuiltinsDoNothingWhileTheEnginePlays) {
    ASSERT_TRUE(Start()) << Trace();
    // Under the default game the audio engine is playing, so the older sound_play answers 0 and
    // prints no error.
    EXPECT_EQ(Run("sound_play", {kTone}).Real(), 0);
    EXPECT_TRUE(NoError());
    EXPECT_EQ(Run("sound_isplaying", {kTone}).Real(), 0);
    // The three that always look: the older registry is empty.
    Run("sound_3d_set_sound_cone", {0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(Reported("Sound does not exist."));
    EXPECT_EQ(Run("cd_present", {}).Real(), 0);
    // The MCI status query answers the text "false", and the record command answers an empty text.
    EXPECT_EQ(Run("MCI_command", {"status cdaudio media present"}).Text(), "false");
    EXPECT_EQ(Run("MCI_command", {"record cdaudio"}).Text(), "");
}

TEST_F(SoundBuiltinTest, OlderBuiltinsPlayTheOlderSystemsSounds) {
    ASSERT_TRUE(Start(kGames / "oldaudio.kxr")) << Trace();
    // This game uses the older system, so audio_system answers 0 and the older built-ins are the
    // ones that act.
    EXPECT_EQ(Run("audio_system", {}).Real(), 0);
    Run("sound_loop", {0});
    EXPECT_EQ(Run("sound_isplaying", {0}).Real(), 1);
    Run("sound_volume", {0, 0.5});
    EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 0.5);
    Run("sound_fade", {0, 0.25, 1000});
    EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 0.5); // a fade leaves the sound's own volume
    // A 1000 ms fade is stored as 30 fade frames, that is, counted at 30 frames a second here.
    EXPECT_EQ(Sound_HardwareRecord(0)->fadeFrames, 30);
    Run("sound_stop", {0});
    EXPECT_EQ(Run("sound_isplaying", {0}).Real(), 0);
    EXPECT_TRUE(NoError());
    // Index 42 is not in the older registry, so the call reports an error and nothing plays; the
    // Reported call clears it before the next check.
    Run("sound_play", {42});
    EXPECT_TRUE(Reported("Sound does not exist."));
    EXPECT_EQ(Run("sound_isplaying", {42}).Real(), 0);
    EXPECT_TRUE(NoError());
}

TEST_F(SoundBuiltinTest, ResourceBuiltinsAddReplaceAndDeleteOlderSounds) {
    ASSERT_TRUE(Start(kGames / "oldaudio.kxr")) << Trace();
    // Sounds added by this test take indexes from count upward.
    const int32_t count = Sound_Count(); // the files lie in the game's folder

    // A preload of 0.5 prepares at once, 0.49 at the first use.
    EXPECT_EQ(Run("sound_add", {"sounds/tone.wav", 0, 0.5}).Real(), count);
    // A soundId of 0 or more means the sound is already prepared; -1 means it will be prepared
    // when first used.
    EXPECT_GE(Sound_Get(count)->soundId, 0);
    EXPECT_EQ(Run("sound_add", {"sounds/tone.wav", 0, 0.49}).Real(), count + 1);
    EXPECT_EQ(Sound_Get(count + 1)->soundId, -1);
    // A preload of 0.49 is read back as 0, and 0.5 as 1 further on.
    EXPECT_EQ(Run("sound_get_preload", {count + 1}).Real(), 0);
    // The unprepared sound still plays, because it is prepared when sound_play first uses it.
    Run("sound_play", {count + 1});
    EXPECT_EQ(Run("sound_isplaying", {count + 1}).Real(), 1);
    // sound_get_name gives back the path as it was passed, while fileName keeps only the last part
    // and extension keeps ".wav".
    EXPECT_EQ(Run("sound_get_name", {count}).Text(), "sounds/tone.wav");
    EXPECT_STREQ(Sound_Get(count)->fileName, "tone.wav");
    EXPECT_EQ(Run("sound_get_kind", {count}).Real(), 0);
    EXPECT_EQ(Run("sound_get_preload", {count}).Real(), 1);
    EXPECT_STREQ(Sound_Get(count)->extension, ".wav");

    // A missing file answers -1 and still takes a slot, holding a cleared sound.
    EXPECT_EQ(Run("sound_add", {"missing.wav", 0, 1}).Real(), -1);
    // Three slots were taken: two good sounds and the missing file's slot.
    EXPECT_EQ(Sound_Count(), count + 3);
    // The missing file's slot answers -1, and so does an index past the end of the registry.
    EXPECT_EQ(Run("sound_get_kind", {count + 2}).Real(), -1);
    EXPECT_EQ(Run("sound_get_kind", {count + 3}).Real(), -1); // beyond the registry

    // Discard drops the prepared sound back to -1, and restore prepares it again.
    Run("sound_discard", {count});
    EXPECT_EQ(Sound_Get(count)->soundId, -1);
    Run("sound_restore", {count});
    EXPECT_GE(Sound_Get(count)->soundId, 0);
    EXPECT_TRUE(NoError());

    // Replacing keeps the name; deleting frees the slot for good.
    EXPECT_EQ(Run("sound_replace", {count, "sounds/blip.wav", 0, 0}).Real(), 1);
    EXPECT_EQ(Run("sound_get_name", {count}).Text(), "sounds/tone.wav");
    EXPECT_STREQ(Sound_Get(count)->fileName, "blip.wav");
    // Replacing with a missing file answers 0 and prints no error line, as the NoError below
    // shows.
    EXPECT_EQ(Run("sound_replace", {count, "missing.wav", 0, 0}).Real(), 0);
    EXPECT_EQ(Run("sound_delete", {count}).Real(), 1);
    EXPECT_EQ(Run("sound_exists", {count}).Real(), 0);
    EXPECT_EQ(Run("sound_get_name", {count}).Text(), "<undefined>");
    EXPECT_TRUE(NoError());
    // A second delete of the same index answers 0 and reports an error.
    EXPECT_EQ(Run("sound_delete", {count}).Real(), 0);
    EXPECT_TRUE(Reported("Trying to delete non-existing sound."));
    // After the delete, replacing the slot is refused with its own error message.
    EXPECT_EQ(Run("sound_replace", {count, "sounds/tone.wav", 0, 0}).Real(), 0);
    EXPECT_TRUE(Reported("Trying to replace non-existing sound."));
}

// Hostile WAV files (kept with the WAV fuzzer's seeds) add sounds that play nothing and say why;
// a good one beside them plays.
TEST_F(SoundBuiltinTest, HostileWavFilesAddSoundsThatPlayNothing) {
    ASSERT_TRUE(Start(kGames / "oldaudio.kxr")) << Trace();
    // The cases are files from the WAV fuzzer's corpus, taken from the source tree.
    const fs::path corpus = fs::path(WARPLINE_SOURCE_DIR) / "tests/fuzz/corpus/wav";
    struct Case {
        const char* file;
        const char* why; // freealut's text for the error, or null for a file that plays
    } cases[] = {
        {"truncated.wav", "The sound data was corrupt or truncated"},
        {"fmt_size_lies.wav", "The sound data was corrupt or truncated"},
        {"data_size_lies.wav", "The sound data was corrupt or truncated"},
        {"riff_size_lies.wav", "The sound data was corrupt or truncated"},
        {"zero_channels.wav", "The sound data was corrupt or truncated"},
        {"huge_rate.wav", "Unsupported mode within an otherwise usable file type"},
        {"mono16.wav", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (corpus / c.file).string();
        // Each path is passed to LoadSave_AddPickedOpen before sound_add opens it;
        // LoadSave_ClearPicked after the loop empties that list again.
        LoadSave_AddPickedOpen(path.c_str());
        // The trace length is noted first, so only what this case printed is searched.
        const size_t before = Trace().size();
        const int32_t id = int32_t(Run("sound_add", {path.c_str(), 0, 1}).Real());
        // Unlike a missing file, which answers -1, a broken file still gets an index.
        ASSERT_GE(id, 0);
        Run("sound_play", {id});
        // Broken files do not play; only the good mono file does.
        EXPECT_EQ(Run("sound_isplaying", {id}).Real(), c.why ? 0 : 1);
        const std::string said = Trace().substr(before);
        if (c.why) {
            // The message carries the ALUT load prefix and the library's own error text.
            EXPECT_NE(said.find("ALUT error on load "), std::string::npos) << said;
            EXPECT_NE(said.find(c.why), std::string::npos) << said;
        }
        // Each sound is stopped, so the next case starts with nothing playing.
        Run("sound_stop", {id});
    }
    LoadSave_ClearPicked();
}

TEST_F(SoundBuiltinTest, ResourceBuiltinsLeaveTheRegistryAloneWhileTheEnginePlays) {
    ASSERT_TRUE(Start()) << Trace();
    // While the engine plays, sound_exists answers from the engine's sounds, so 99 answers 0.
    EXPECT_EQ(Run("sound_exists", {kTone}).Real(), 1); // the engine's sounds
    EXPECT_EQ(Run("sound_exists", {99}).Real(), 0);
    // The older registry is empty, so the name is "<undefined>" and the kind is -1.
    EXPECT_EQ(Run("sound_get_name", {kTone}).Text(), "<undefined>");
    EXPECT_EQ(Run("sound_get_kind", {kTone}).Real(), -1);
    // sound_add answers 0 and adds nothing: the count stays 0.
    EXPECT_EQ(Run("sound_add", {"sounds/tone.wav", 0, 1}).Real(), 0);
    EXPECT_EQ(Run("sound_delete", {kTone}).Real(), 0);
    EXPECT_EQ(Sound_Count(), 0);
    EXPECT_TRUE(NoError());
}
