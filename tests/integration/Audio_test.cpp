// The program with sounds: it starts and ends cleanly with a sound device, with "-noaudio"
// and with no device at all.
#include "Process.h"

using namespace itest;

// Runs the program up to its main loop in three setups (a working device, -noaudio, and an audio
// driver that opens no device) and checks its trace for lines each case must and must not print.
TEST(Audio, TheProgramStartsAndEndsWithAndWithoutSound) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        // Lines in present must each be found in the trace; lines in absent must not appear, so
        // -noaudio must skip decoding without reporting that sounds are off.
        std::vector<const char*> present, absent;
    } cases[] = {
        {"a device", {}, {}, {"Audio_Load()\n", "Audio_WAVs()\n", "Decoding ogg mono.ogg ...\n"}, {"sounds are off"}},
        {"-noaudio", {"-noaudio"}, {}, {"Audio_Load()\n"}, {"Decoding ogg", "sounds are off"}},
        {"no device",
         {},
         {"ALSOFT_DRIVERS=nosuchdriver"},
         {"ALUT Error : There was an error opening the ALC device\n", "Audio_Init: no audio device, sounds are off\n"},
         {"Decoding ogg"}},
    };
    for (const Case& c : cases) {
        Sandbox box("audio");
        std::vector<std::string> args{"-game", (kGames / "audio.kxr").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A run that does not reach the main loop cleanly fails the whole test, showing its
        // stderr.
        ASSERT_EQ(RunToMainLoop(box.dir, args, c.env), 0) << c.what << "\n" << ReadFile(box.dir / "stderr.txt");
        std::string trace = ReadFile(box.dir / "trace.txt");
        for (const char* line : c.present)
            EXPECT_NE(trace.find(line), std::string::npos) << c.what << ": " << line << "\n" << trace;
        for (const char* line : c.absent)
            EXPECT_EQ(trace.find(line), std::string::npos) << c.what << ": " << line;
    }
}
