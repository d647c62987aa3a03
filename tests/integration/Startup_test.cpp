// The whole start-up and shut-down of the real program, step by step on its trace console.
#include "Process.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

using namespace itest;

namespace {
const char* const kStartTrace[] = {
    "IFF wad found\n", "Get Resolution\n", "Get Header Information\n", "InitDWLFunctions\n",
    "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound..DPlay.."
    "Physics..Gamepad..",
    // The four pads made while the gamepad family registers.
    "GAMEPAD: 4 axis values (last) at 0x", "GAMEPAD: 4 axis values (last) at 0x",
    "GAMEPAD: 4 axis values (last) at 0x", "GAMEPAD: 4 axis values (last) at 0x",
    "Buffers..Networking..Shaders..Vexo..Fini\n",
    "Create Window\n", "Init Graphics\n", "GR_D3D_Init()\n", "Background_InitTextures()\n",
    "Sprite_InitTextures()\n", "Font_InitTextures()\n", "IO Init\n", "Process Messages\n", "Start Frame\n",
    "Part Create Textures\n", "Debug Init Remote Interface\n", "VM Init\n", "Create Score Form\n",
    "Create Load Form\n", "Create Error Form\n", "Do The Work\n", "PrepareGame()\n", "Extension_Prepare() \n",
    "Code_Constant_Prepare() \n", "Script_Prepare() \n", "TimeLine_Prepare() \n", "Object_Prepare() \n",
    "Room_Prepare() \n", "Sound_Prepare() \n", "InitGraphics() \n", "Finished PrepareGame() \n", "Run_Start\n",
    "**********************************.\n", "Entering main loop.\n", "**********************************.\n",
};
} // namespace

TEST(Startup, EveryStepInOrderThenAnOrderlyEndOnQuit) {
    Sandbox box("startup");
    // The debug log is appended to, never truncated.
    std::ofstream(box.dir / "trace.txt") << "earlier run\n";
    ASSERT_EQ(RunToMainLoop(box.dir, {"-game", (kGames / "minimal.kxr").string()}), 0)
        << ReadFile(box.dir / "stderr.txt");
    std::string trace = ReadFile(box.dir / "trace.txt");
    EXPECT_EQ(trace.rfind("earlier run\n", 0), 0u);
    size_t at = 0;
    for (const char* line : kStartTrace) {
        size_t found = trace.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << trace;
        at = found + std::strlen(line);
    }
    EXPECT_EQ(trace.find("Start Server"), std::string::npos); // the header keeps the debugger off
}

// Without a sound device (ALSA asked for a card that does not exist) the program says in one
// line that sound is off and runs on; neither ALSA nor OpenAL adds a line of its own.
TEST(Startup, WithoutASoundDeviceOneLineSaysSoundIsOff) {
    Sandbox box("no-sound");
    ASSERT_EQ(RunToMainLoop(box.dir, {"-game", (kGames / "minimal.kxr").string()},
                            {"ALSOFT_DRIVERS=alsa", "ALSA_CARD=warpline_no_such_card"}),
              0);
    EXPECT_EQ(ReadFile(box.dir / "stderr.txt"), "warpline: sound is off: no sound device could be opened\n");
}

// Log files that cannot be written: the program says so once each on stderr, and runs on.
TEST(Startup, UnwritableLogFilesAreNamedOnceOnStderr) {
    Sandbox box("unwritable-logs");
    pid_t pid = Spawn(WARPLINE_BINARY, box.dir,
                      {"-game", (kGames / "unknown_function.kxr").string(), "-output", "missing/out.txt",
                       "-debugoutput", "missing/trace.txt"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 1); // the game's own fault, reported on both consoles
    std::string err = ReadFile(box.dir / "stderr.txt");
    for (const char* line : {"warpline: cannot write the -output file missing/out.txt: No such file or directory\n",
                             "warpline: cannot write the -debugoutput file missing/trace.txt: No such file or "
                             "directory\n"}) {
        size_t first = err.find(line);
        EXPECT_NE(first, std::string::npos) << err;
        EXPECT_EQ(err.find(line, first + 1), std::string::npos) << err;
    }
}

// A quit request while the error form is open ends the form (with Abort, as for a fatal
// error) and the program, as a quit request ends the main loop.
TEST(Startup, QuitRequestEndsAnOpenErrorForm) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Sandbox box("quit-form-" + std::to_string(sig));
        pid_t pid = Spawn(WARPLINE_BINARY, box.dir,
                          {"-game", (kGames / "unknown_function.kxr").string(), "-debugoutput", "trace.txt"},
                          {"WARPLINE_DIALOGS=shown", "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"});
        ASSERT_GT(pid, 0);
        // The form's window, once it exists, is already listening for the request.
        std::string find = "timeout 120 xdotool search --sync --all --pid " + std::to_string(pid) +
                           " --name '^Code Error' >/dev/null";
        int found = std::system(find.c_str());
        if (found != 0) { // no form: end the program, so that its window stays out of later tests
            ::kill(pid, SIGKILL);
            Wait(pid);
        }
        ASSERT_EQ(found, 0) << ReadFile(box.dir / "trace.txt");
        ::kill(pid, sig);
        EXPECT_EQ(Wait(pid), 1) << ReadFile(box.dir / "stderr.txt");
    }
}

// A frame that never ends never reaches the main loop's next look at the quit request; a second
// request ends the program at once, by the signal's own action. The first request is waited
// for until it has been taken (no longer pending), so that the second is a signal of its own
// and not merged into the first. The wait for the end has no limit of its own: ctest's timeout
// guards a program that never ends.
TEST(Startup, ASecondQuitRequestEndsAFrameThatNeverEnds) {
    const std::pair<int, int> cases[] = {{SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGINT}};
    for (auto [first, second] : cases) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
        Sandbox box("hang-" + std::to_string(first) + "-" + std::to_string(second));
        pid_t pid = Spawn(WARPLINE_BINARY, box.dir, {"-game", (kGames / "hang.kxr").string(), "-output", "out.txt"});
        ASSERT_GT(pid, 0);
        const bool hung = WaitForText(box.dir / "out.txt", "hanging\n");
        ::kill(pid, first);
        const std::string status = "/proc/" + std::to_string(pid) + "/status";
        auto pending = [&](int sig) {
            // ShdPnd: the signals pending for the whole process, a hexadecimal mask.
            std::string text = ReadFile(status);
            size_t at = text.find("ShdPnd:");
            if (at == std::string::npos) return false; // the process has ended
            return ((std::strtoull(text.c_str() + at + 7, nullptr, 16) >> (sig - 1)) & 1) != 0;
        };
        while (pending(first)) std::this_thread::yield();
        ::kill(pid, second);
        int end = 0;
        ASSERT_EQ(::waitpid(pid, &end, 0), pid);
        ASSERT_TRUE(hung) << ReadFile(box.dir / "stderr.txt");
        ASSERT_TRUE(WIFSIGNALED(end)) << "exit code " << WEXITSTATUS(end);
        EXPECT_EQ(WTERMSIG(end), second);
    }
}
