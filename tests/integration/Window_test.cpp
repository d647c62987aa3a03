// The real program's game window on the X display: made hidden with its class, caption and
// centred size, shown once the first frame is presented, and ended by SIGTERM as before.
#include "Process.h"
#include "Shell.h"

#include <cstdio>

using namespace itest;

namespace {
} // namespace

TEST(Window, OpensCentredWithItsClassAndCaptionOnTheFirstFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Sandbox box("window");
    pid_t pid = Spawn(WARPLINE_BINARY, box.dir,
                      {"-game", (kGames / "window.kxr").string(), "-debugoutput", "trace.txt"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForText(box.dir / "trace.txt", "Entering main loop.\n"));
    // The guard ends a search that would otherwise wait for ever; it measures nothing.
    std::string id = Shell("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                           " --class KXDrellwickKX | head -n 1");
    EXPECT_FALSE(id.empty());
    if (!id.empty()) {
        EXPECT_EQ(Shell("xdotool getwindowname " + id), "Window Test");
        std::string geometry = Shell("xdotool getwindowgeometry " + id);
        EXPECT_NE(geometry.find("Geometry: 640x400"), std::string::npos) << geometry;
        int screenW = 0, screenH = 0;
        std::sscanf(Shell("xdotool getdisplaygeometry").c_str(), "%d %d", &screenW, &screenH);
        std::string at = "Position: " + std::to_string((screenW - 640) / 2) + "," + std::to_string((screenH - 400) / 2);
        EXPECT_NE(geometry.find(at), std::string::npos) << geometry;
    }
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0) << ReadFile(box.dir / "stderr.txt");
    std::string trace = ReadFile(box.dir / "trace.txt");
    size_t at = 0;
    for (const char* line : {"Create Window\n", "AdjustWindowRectEx\n", "RegisterClassEx\n", "CreateWindowEx\n",
                             "Init Graphics\n"}) {
        size_t found = trace.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << trace;
        at = found;
    }
}
