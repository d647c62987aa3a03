// The real program on its embedded game: it loads the game's own resource file, opens the
// window on the room drawn with its art (compared with tests/reference/game_room.png) and ends
// cleanly when the window is closed.
#include "Process.h"
#include "Reference_Picture.h"
#include "Shell.h"
#include "Window_Grab.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace itest;

namespace {
// What a window manager sends when the user closes a window: WM_PROTOCOLS / WM_DELETE_WINDOW.
bool CloseWindow(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(display, window, False, NoEventMask, &e) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

// The window's picture once the room shows (its colour in the corner) and two looks in a row
// agree. The guard ends a wait that would otherwise go on for ever; it measures nothing.
Picture SettledPicture(unsigned long window, uint32_t roomColour) {
    Picture last;
    for (int i = 0; i < 3000; ++i) {
        Picture now = Grab(window);
        if (now.w > 0 && now.At(0, 0) == roomColour && now == last) return now;
        last = std::move(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}
} // namespace

TEST(Game, StartsOnTheEmbeddedFileAndQuitsOnAWindowClose) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Sandbox box("game");
    pid_t pid = Spawn(WARPLINE_BINARY, box.dir, {"-debugoutput", "trace.txt"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForText(box.dir / "trace.txt", "Entering main loop.\n")) << ReadFile(box.dir / "trace.txt");
    // The guard ends a search that would otherwise wait for ever; it measures nothing.
    std::string id = Shell("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                           " --class KXDrellwickKX | head -n 1");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Shell("xdotool getwindowname " + id), "Warpline");
    // The game sizes its window to the display: 600 high, 1920 / 1080 x 600 wide up to 32s.
    EXPECT_NE(Shell("xdotool getwindowgeometry " + id).find("Geometry: 1088x600"), std::string::npos);
    const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
    // The editor's cursor carries its piece under the pointer: the pointer goes to the window's
    // centre, where the harness's games keep theirs, not where an earlier test left it.
    Shell("xdotool mousemove --window " + id + " 544 300");
    // The room's colour 0x2C1C1A is blue-green-red: 0x1A1C2C as red-green-blue. The start pad
    // animates on the real clock, so its cell may show any of its frames, and the frame rate in
    // the corner is the real one.
    ExpectMatchesReference(SettledPicture(window, 0x1A1C2C), WARPLINE_SOURCE_DIR, "game_room", 0, 32 * 32 + 64 * 16);
    ASSERT_TRUE(CloseWindow(window));
    EXPECT_EQ(Wait(pid), 0) << ReadFile(box.dir / "stderr.txt");
    std::string trace = ReadFile(box.dir / "trace.txt");
    for (const char* line : {"Process Chunk: SPRT", "Process Chunk: FONT", "Process Chunk: OBJT",
                             "Process Chunk: ROOM", "Process Chunk: TXTR", "Process Chunk: AUDO"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    EXPECT_EQ(trace.find("Resource file error"), std::string::npos);
    EXPECT_EQ(trace.find("unknown Chunk"), std::string::npos);
    EXPECT_EQ(ReadFile(box.dir / "stderr.txt").find("ERROR"), std::string::npos);
}
