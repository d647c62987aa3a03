// The media-control interpreter: command strings and their answers, MP3 music decoded and
// heard on the loopback device, and the drive with no disc.
#include "Audio_Test.h"
#include "Mp3_Test.h"
#include "Test_Helpers.h"
#include "mci/Mci.h"

using namespace audiotest;
namespace mci = host::mci;

namespace {
// The fixture makes a fresh folder for each test with three files: a 40-frame MP3 under a folder
// whose name has a space, an 8-frame MP3 written with the false flag, and a text file with no
// frames. It then opens the audio device.
struct MciTest : ::testing::Test {
    TestFolder folder{"warpline-mci"};
    fs::path dir = folder.path;
    void SetUp() override {
        // The blank in this folder name forces every open of the song to quote its path. Without
        // the quotes the path would split into two words.
        fs::create_directories(dir / "with blanks");
        ASSERT_TRUE(mp3test::WriteMp3((dir / "with blanks" / "song.mp3").string(), 40));
        ASSERT_TRUE(mp3test::WriteMp3((dir / "quiet.mp3").string(), 8, false));
        WriteBytes(dir / "not.mp3", "no frames here");
        // Loopback is switched on before AudioDevice_Open, so the device that opens is the one the
        // tests' Render calls read.
        AudioDevice_UseLoopback(true);
        ASSERT_TRUE(AudioDevice_Open());
    }
    void TearDown() override {
        // Every alias is closed before the device goes, so no open media outlives the output it
        // plays through. Loopback is then turned off.
        mci::CloseAll();
        AudioDevice_Close();
        AudioDevice_UseLoopback(false);
    }
    // The path is wrapped in double quotes so the command parser takes it, blank and all, as one
    // word.
    std::string Song() const { return "\"" + (dir / "with blanks" / "song.mp3").string() + "\""; }
    // The answer, or "error N".
    static std::string Send(const std::string& command) {
        std::string answer;
        // A nonzero return code is folded into the same string as an answer. A table row can then
        // expect either kind of result in one column, and a command that succeeds with no answer
        // compares equal to "".
        int code = mci::SendString(command, &answer);
        return code ? "error " + std::to_string(code) : answer;
    }
};
} // namespace

TEST_F(MciTest, CommandStringsGetTheirAnswers) {
    // Every row below depends on this alias being open.
    ASSERT_EQ(Send("open " + Song() + " type mpegvideo alias MediaFile1"), "");
    const std::string e = "error ";
    // Rows run in order against the one alias, so each row's answer depends on those before it.
    // The length row works out as 40 frames × 1152 samples = 46080 samples; times 1000 over 44100
    // with integer division gives 1044 ms.
    struct Case {
        std::string command, answer;
    } cases[] = {
        {"set MediaFile1 time format milliseconds", ""},
        {"set mediafile1 time format ms wait", ""}, // aliases and words in any case; "wait" changes nothing
        {"set MediaFile1 seek exactly on", ""},
        {"status MediaFile1 mode", "stopped"},
        {"status MediaFile1 length", std::to_string(40 * 1152 * 1000 / 44100)},
        {"status MediaFile1 position", "0"},
        {"play MediaFile1", ""},
        {"status MediaFile1 mode", "playing"},
        {"pause MediaFile1", ""},
        {"status MediaFile1 mode", "paused"},
        {"resume MediaFile1", ""},
        {"status MediaFile1 mode", "playing"},
        {"setaudio MediaFile1 volume to 500", ""},
        {"setaudio MediaFile1 volume to 1001", e + std::to_string(mci::kOutOfRange)},
        {"seek MediaFile1 to start", ""},
        {"status MediaFile1 mode", "stopped"},
        {"play MediaFile1 repeat", ""},
        {"stop MediaFile1", ""},
        {"status MediaFile1 mode", "stopped"},
        {"set MediaFile1 time format tmsf", e + std::to_string(mci::kBadParameter)},
        {"open " + Song() + " type mpegvideo alias MediaFile1", e + std::to_string(mci::kAliasInUse)},
        {"close MediaFile1", ""},
        {"status MediaFile1 mode", e + std::to_string(mci::kNotOpen)},
        // Only the commands and devices the runner speaks.
        {"record MediaFile1", e + std::to_string(mci::kUnknownCommand)},
        {"save MediaFile1 \"x.wav\"", e + std::to_string(mci::kUnknownCommand)},
        {"open " + Song() + " type waveaudio alias A", e + std::to_string(mci::kBadDeviceType)},
        {"open " + Song() + " alias A", e + std::to_string(mci::kBadDeviceType)},
        {"open \"" + (dir / "not.mp3").string() + "\" type mpegvideo alias A", e + std::to_string(mci::kCannotOpenFile)},
        {"open \"" + (dir / "missing.mp3").string() + "\" type mpegvideo alias A",
         e + std::to_string(mci::kCannotOpenFile)},
        // A quote inside the path ends the word: what follows is not a word of its own.
        {"open \"" + dir.string() + "/a\" b.mp3\" type mpegvideo alias A", e + std::to_string(mci::kBadParameter)},
        {"open \"unclosed type mpegvideo alias A", e + std::to_string(mci::kBadParameter)},
        {"", e + std::to_string(mci::kUnknownCommand)},
        // The drive with no disc.
        {"open cdaudio", ""},
        {"status cdaudio media present", "false"},
        {"status cdaudio number of tracks", e + std::to_string(mci::kNotReady)},
        {"play cdaudio from 1", e + std::to_string(mci::kNotReady)},
    };
    // Each failing row is labelled with its command.
    for (const Case& c : cases) EXPECT_EQ(Send(c.command), c.answer) << c.command;
    EXPECT_EQ(mci::OpenCount(), 0);
    // Every error code is expected to have readable text.
    EXPECT_FALSE(mci::ErrorString(mci::kNotOpen).empty());
}

TEST_F(MciTest, MusicIsHeardAtItsVolumeLoopsWithRepeatAndStopsAtItsEnd) {
    ASSERT_EQ(Send("open " + Song() + " type mpegvideo alias M"), "");
    ASSERT_EQ(Send("play M"), "");
    // Discarding the first 2048 samples means the RMS is measured on output already under way.
    Render(2048);
    double full = Render(8192).Rms();
    // The bounds check the song is audible but well below full scale.
    EXPECT_GT(full, 0.01);
    EXPECT_LT(full, 0.7);
    ASSERT_EQ(Send("setaudio M volume to 500"), "");
    Render(2048);
    // Volume 500 on a scale that rejects 1001 should roughly halve the amplitude, so the RMS ratio
    // is checked as 0.5 ± 0.05.
    EXPECT_NEAR(Render(8192).Rms() / full, 0.5, 0.05);
    // 40 frames last 46080 samples: played once, it ends and says so.
    Render(40 * 1152);
    // By now 2048 + 8192 + 2048 + 8192 samples have played, so these 46080 more pass the song's
    // end.
    EXPECT_EQ(Send("status M mode"), "stopped");
    EXPECT_NEAR(Render(4096).Rms(), 0.0, 1e-4);
    // With repeat it goes on past its end.
    ASSERT_EQ(Send("play M repeat"), "");
    Render(3 * 40 * 1152);
    EXPECT_EQ(Send("status M mode"), "playing");
    EXPECT_GT(Render(4096).Rms(), 0.005);

    // A file of quiet frames decodes and plays, and is quiet.
    ASSERT_EQ(Send("open \"" + (dir / "quiet.mp3").string() + "\" type mpegvideo alias Q"), "");
    // M is stopped first so its output cannot hide Q's silence in the RMS check below.
    ASSERT_EQ(Send("stop M"), "");
    ASSERT_EQ(Send("play Q"), "");
    EXPECT_EQ(Send("status Q mode"), "playing");
    Render(1024);
    EXPECT_NEAR(Render(4096).Rms(), 0.0, 1e-4);
}

TEST_F(MciTest, WithoutAnAudioOutputNothingOpens) {
    // With the device closed before any open, the open fails with kNoAudioOutput and leaves
    // nothing counted as open.
    AudioDevice_Close();
    EXPECT_EQ(Send("open " + Song() + " type mpegvideo alias M"), "error " + std::to_string(mci::kNoAudioOutput));
    EXPECT_EQ(mci::OpenCount(), 0);
}
