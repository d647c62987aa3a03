// The real program on its embedded game: it loads the game's own resource file, opens the
// window on the room and ends cleanly when the window is closed.
#include "Process.h"
#include "Shell.h"

#include <X11/Xlib.h>

#include <cstdlib>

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
    EXPECT_NE(Shell("xdotool getwindowgeometry " + id).find("Geometry: 800x608"), std::string::npos);
    ASSERT_TRUE(CloseWindow(std::strtoul(id.c_str(), nullptr, 10)));
    EXPECT_EQ(Wait(pid), 0) << ReadFile(box.dir / "stderr.txt");
    std::string trace = ReadFile(box.dir / "trace.txt");
    for (const char* line : {"Process Chunk: SPRT", "Process Chunk: FONT", "Process Chunk: OBJT",
                             "Process Chunk: ROOM", "Process Chunk: TXTR", "Process Chunk: AUDO"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    EXPECT_EQ(trace.find("Resource file error"), std::string::npos);
    EXPECT_EQ(trace.find("unknown Chunk"), std::string::npos);
    EXPECT_EQ(ReadFile(box.dir / "stderr.txt").find("ERROR"), std::string::npos);
}
