// The graphics device in the real program: the trace of its creation, the fallback device, the
// extended interface, and the exit of a program whose device cannot be made.
#include "Process.h"

#include <cstring>

using namespace itest;

namespace {
// Runs the one-frame game (it ends itself after its first presented frame); the exit code.
int RunOneFrame(const fs::path& dir, const std::vector<std::string>& env = {}) {
    pid_t pid = Spawn(WARPLINE_BINARY, dir,
                      {"-game", (kGames / "one_frame.kxr").string(), "-debugoutput", "trace.txt"}, env);
    return pid > 0 ? Wait(pid) : -1;
}

// Whether every line appears in the text, in this order.
::testing::AssertionResult InOrder(const std::string& text, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* line : lines) {
        size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << line << "\nin:\n" << text;
        at = found + std::strlen(line);
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(Graphics, TheDeviceIsMadeOnTheWindowAndAFramePresented) {
    Sandbox box("graphics-start");
    ASSERT_EQ(RunOneFrame(box.dir), 0) << ReadFile(box.dir / "stderr.txt");
    EXPECT_TRUE(InOrder(ReadFile(box.dir / "trace.txt"),
                        {"GR_D3D_Init()\n", "Create D3D9 interface\n", "Enumerate Adapters\n",
                         "Selected Resolution: 640x480\n", "Get Current Desktop Display Mode\n",
                         "Prepare to create device\n",
                         "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n",
                         "Creating screen render target\n", "Get Device Caps\n", "Graphics initialisation end...\n",
                         "Background_InitTextures()\n", "Entering main loop.\n"}));
}

TEST(Graphics, AFailedDeviceFallsBackAndTwoFailuresEndTheProgramWith255) {
    Sandbox box("graphics-fallback");
    ASSERT_EQ(RunOneFrame(box.dir, {"WARPLINE_D3D_FAULTS=failcreate=device:1"}), 0)
        << ReadFile(box.dir / "stderr.txt");
    EXPECT_TRUE(InOrder(ReadFile(box.dir / "trace.txt"),
                        {"Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n",
                         "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n",
                         "Creating screen render target\n"}));

    Sandbox failed("graphics-failed");
    EXPECT_EQ(RunOneFrame(failed.dir, {"WARPLINE_D3D_FAULTS=failcreate=device:2"}), 255);
    EXPECT_EQ(ReadFile(failed.dir / "trace.txt").find("Creating screen render target"), std::string::npos);

    // It ends so while a texture page is being decoded ahead: the worker is joined and the page
    // freed on the way out (the sanitizers' exit code would show otherwise).
    Sandbox paged("graphics-failed-page");
    pid_t pid = Spawn(WARPLINE_BINARY, paged.dir, {"-game", (kGames / "room_picture.kxr").string()},
                      {"WARPLINE_D3D_FAULTS=failcreate=device:2"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 255) << ReadFile(paged.dir / "stderr.txt");
    EXPECT_EQ(ReadFile(paged.dir / "stderr.txt").find("Sanitizer"), std::string::npos);

    Sandbox target("graphics-no-target");
    EXPECT_EQ(RunOneFrame(target.dir, {"WARPLINE_D3D_FAULTS=failcreate=rendertarget:1"}), 255);
    EXPECT_NE(ReadFile(target.dir / "trace.txt").find("CreateTexture failed - "), std::string::npos);
}

TEST(Graphics, TheWindowManagersLibraryChoosesTheExtendedInterface) {
    Sandbox box("graphics-extended");
    ASSERT_EQ(RunOneFrame(box.dir, {"WARPLINE_FAKE_DWMAPI=1"}), 0) << ReadFile(box.dir / "stderr.txt");
    EXPECT_TRUE(InOrder(ReadFile(box.dir / "trace.txt"),
                        {"Enable DwmEnableMMCSS\n", "Create D3D9Ex interface\n", "Graphics initialisation end...\n"}));
}
