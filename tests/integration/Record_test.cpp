// The program's input recording: a run driven by real X input (xdotool) is recorded with
// "-record" and played back with "-playback" to the same world, step by step. The game writes
// its world each step to the -output file. Input is sent only once the game has shown the
// step that saw the previous input, so nothing here waits on the clock: a key or a button
// stays down until the game has seen it, since one that goes down and up between two steps
// shows only as released.
#include "Process.h"
#include "Shell.h"

#include <cstdlib>
#include <string>

using namespace itest;

namespace {
constexpr size_t kFrame = 2939;

// The program itself: a test game's resource file says that its code is script text.
const char* const kProgram = WARPLINE_BINARY;

// The game's window once it shows; empty when it does not. The guard ends a search that would
// otherwise wait for ever; it measures nothing.
std::string WindowOf(pid_t pid) {
    return Shell("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                 " --class KXDrellwickKX | head -n 1");
}

bool Xdo(const std::string& command) { return Shell("xdotool " + command + " && echo ok") == "ok"; }

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Recorded {
    Sandbox box{"record"};
    fs::path world = box.dir / "world.txt";
    pid_t pid = -1;

    // A game left running by a failed assertion would take the focus from the tests after.
    ~Recorded() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    }
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), {"-game", (kGames / "input_replay.kxr").string()});
        pid = Spawn(kProgram, box.dir, args);
    }
    int Finish() {
        int code = Wait(pid);
        pid = -1;
        return code;
    }
    // Sends one piece of input and waits for the game to show what it did.
    ::testing::AssertionResult Send(const std::string& command, const std::string& shows) {
        if (!Xdo(command)) return ::testing::AssertionFailure() << "xdotool " << command;
        if (!WaitForText(world, shows)) return ::testing::AssertionFailure() << command << " never showed " << shows;
        return ::testing::AssertionSuccess();
    }
};
} // namespace

// Keys held, a key pressed, typed text, the pointer, button presses and the wheel, recorded in
// a real window: one frame per step, written as the steps go, and played back to the same
// positions and variables at every step; "-playback" given after "-record" plays back and
// records nothing.
TEST(RecordedRun, ARunPlaysBackToTheSameWorld) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Recorded r;
    r.Start({"-record", "run.rec", "-output", "world.txt"});
    ASSERT_GT(r.pid, 0);
    std::string id = WindowOf(r.pid);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(r.Send("windowfocus --sync " + id + " mousemove --sync --window " + id + " 40 30", " mouse 40 30 "));
    ASSERT_TRUE(r.Send("keydown Right", " x 120 "));
    ASSERT_TRUE(r.Send("keyup Right keydown Down", " y 110 "));
    ASSERT_TRUE(r.Send("keyup Down type hi", " typed hi ."));
    // Every finished step is on disk while the game runs.
    std::string soFar = ReadFile(r.world);
    EXPECT_GE(fs::file_size(r.box.dir / "run.rec"), Count(soFar, "step ") * kFrame);
    ASSERT_TRUE(r.Send("keydown j", " jumps 1 "));
    ASSERT_TRUE(r.Send("keyup j mousemove --sync --window " + id + " 200 150", " mouse 200 150 "));
    ASSERT_TRUE(r.Send("mousedown 1", " clicks 1 "));
    ASSERT_TRUE(r.Send("mouseup 1 click 4", " wheel 1 "));
    ASSERT_TRUE(r.Send("click 5 click 5", " wheel -1 "));
    ASSERT_TRUE(r.Send("mousemove --sync --window " + id + " 250 60", " mouse 250 60 "));
    ASSERT_TRUE(r.Send("mousedown 1", " markers 2 "));
    ASSERT_TRUE(Xdo("mouseup 1 keydown Escape"));
    EXPECT_EQ(r.Finish(), 0) << ReadFile(r.box.dir / "stderr.txt");
    Xdo("keyup Escape");

    std::string recorded = ReadFile(r.world);
    size_t steps = Count(recorded, "step ");
    ASSERT_GT(steps, 0u);
    EXPECT_EQ(fs::file_size(r.box.dir / "run.rec"), steps * kFrame);
    EXPECT_NE(recorded.find("  marker 200 150 age "), std::string::npos);
    EXPECT_NE(recorded.find("  marker 250 60 age "), std::string::npos);

    // The live pointer elsewhere changes nothing in a playback.
    ASSERT_TRUE(Xdo("mousemove --sync 5 5"));
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{"-playback", "run.rec"},
          std::vector<std::string>{"-record", "again.rec", "-playback", "run.rec"}}) {
        std::vector<std::string> args = switches;
        args.insert(args.end(), {"-output", "replayed.txt"});
        fs::remove(r.box.dir / "replayed.txt");
        r.Start(args);
        ASSERT_GT(r.pid, 0);
        // The recorded Escape ends the playback at the same step.
        EXPECT_EQ(r.Finish(), 0) << ReadFile(r.box.dir / "stderr.txt");
        EXPECT_EQ(ReadFile(r.box.dir / "replayed.txt"), recorded) << switches[0];
        EXPECT_EQ(fs::file_size(r.box.dir / "run.rec"), steps * kFrame);
        EXPECT_FALSE(fs::exists(r.box.dir / "again.rec"));
    }
}

// "-record" after "-playback": the file named last is to be played back; it does not exist,
// so it is not made and the game gets no input at all, the real keys and pointer included.
TEST(RecordedRun, PlaybackFromAFileThatDoesNotOpenTakesNoInput) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Recorded r;
    const std::string frames(3 * kFrame, '\0');
    { std::ofstream(r.box.dir / "kept.rec", std::ios::binary) << frames; }
    r.Start({"-playback", "kept.rec", "-record", "absent.rec", "-output", "world.txt"});
    ASSERT_GT(r.pid, 0);
    std::string id = WindowOf(r.pid);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(WaitForText(r.world, "step 10 "));
    ASSERT_TRUE(Xdo("windowfocus --sync " + id + " mousemove --sync --window " + id + " 40 30 keydown Right "
                    "keydown j mousedown 1 click 4 type hi"));
    size_t sent = Count(ReadFile(r.world), "step ");
    ASSERT_TRUE(WaitForText(r.world, "step " + std::to_string(sent + 30) + " "));
    Xdo("mouseup 1 keyup j keyup Right");
    ::kill(r.pid, SIGTERM);
    EXPECT_EQ(r.Finish(), 0) << ReadFile(r.box.dir / "stderr.txt");

    std::string world = ReadFile(r.world);
    size_t steps = Count(world, "step ");
    EXPECT_EQ(Count(world, " x 100 y 100 mouse 0 0 jumps 0 clicks 0 wheel 0 markers 0 typed  ."), steps) << world;
    EXPECT_FALSE(fs::exists(r.box.dir / "absent.rec"));
    EXPECT_EQ(ReadFile(r.box.dir / "kept.rec"), frames);
}
