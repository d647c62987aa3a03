// On-screen buttons in the game window: the shown ones drawn as white rectangles over the
// picture (in GUI units when a GUI size is set), and the mouse's left button, sent by xdotool,
// pressing a button made by virtual_key_add as the key it stands for.
#include "Device_Window.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_Services.h"
#include "Files/Run/Run_Global.h"
#include "Linux/DrellwickM.h"
#include "Shell.h"
#include "Window_Picture.h"
#include "unit/Builtin_Call.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {
constexpr int W = 160, H = 120;

struct OnScreenButtons : ::testing::Test {
    static inline std::string id;
    static void SetUpTestSuite() {
        if (!Test_OpenDeviceWindow("On-screen buttons test", W, H)) return;
        int32_t f;
        if (!Code_Function_Find("virtual_key_add", &f)) Vexo_RegisterFunctions();
        host::ShowWindow(Window_State.handle, true);
        id = Shell("xdotool search --sync --onlyvisible --pid " + std::to_string(::getpid()) +
                   " --class KXDrellwickKX | head -n 1");
        if (Shell("xdotool windowfocus --sync " + id + " && echo ok") != "ok") id.clear();
    }
    static void TearDownTestSuite() {
        IO_ResetVirtualButtons();
        Test_CloseDeviceWindow();
    }
    void SetUp() override {
        if (id.empty()) GTEST_SKIP() << "no X display";
        IO_ResetVirtualButtons();
        Platform_GuiWidth = Platform_GuiHeight = -1;
        RunGlobal.running = 1;
    }
    void TearDown() override { Platform_GuiWidth = Platform_GuiHeight = -1; }
    static void Step() {
        PumpMessages();
        IO_Update();
    }
    static void Xdo(const std::string& args) { ASSERT_EQ(Shell("xdotool " + args + " && echo ok"), "ok") << args; }
    static double Script(const char* name, std::initializer_list<Value> args) { return CallNamed(name, args).Real(); }
};
} // namespace

TEST_F(OnScreenButtons, ShownButtonsAreWhiteRectanglesInGuiUnits) {
    ASSERT_EQ(Script("virtual_key_add", {10, 20, 30, 40, 'A'}), 1);
    ASSERT_EQ(Script("virtual_key_add", {100, 20, 30, 40, 'B'}), 2);
    Script("virtual_key_show", {1}); // the second stays hidden
    Picture p = DrawFrame(W, H, [] { IO_DrawVirtualButtons(); });
    struct Probe {
        int x, y;
        uint32_t rgb;
    } plain[] = {{11, 21, 0xFFFFFF}, {38, 58, 0xFFFFFF}, {41, 40, 0}, {20, 62, 0}, {8, 30, 0}, {110, 30, 0}};
    for (const Probe& c : plain) EXPECT_EQ(p.At(c.x, c.y), c.rgb) << c.x << "," << c.y;

    // GUI units twice the picture's: the button covers (5, 10) to (20, 30) of the picture. (The
    // probes keep a pixel off each edge: the overlay's projection may move an edge by one.)
    Platform_GuiWidth = 2 * W, Platform_GuiHeight = 2 * H;
    p = DrawFrame(W, H, [] { IO_DrawVirtualButtons(); });
    Probe scaled[] = {{6, 11, 0xFFFFFF}, {18, 28, 0xFFFFFF}, {21, 20, 0}, {10, 32, 0}, {30, 40, 0}};
    for (const Probe& c : scaled) EXPECT_EQ(p.At(c.x, c.y), c.rgb) << c.x << "," << c.y;
}

TEST_F(OnScreenButtons, TheHeldLeftButtonPressesTheKeyUnderThePointer) {
    ASSERT_EQ(Script("virtual_key_add", {20, 30, 40, 20, 'K'}), 1);
    Xdo("mousemove --sync --window " + id + " 25 35");
    Step();
    EXPECT_FALSE(IO_KeyPressed('K') || IO_KeyHeld('K'));
    std::string seen;
    auto note = [&seen] { seen += IO_KeyPressed('K') ? 'P' : IO_KeyReleased('K') ? 'R' : IO_KeyHeld('K') ? 'H' : '-'; };
    Xdo("mousedown 1");
    Step();
    note();
    EXPECT_TRUE(IO_MouseButtonPressed(1, 0)); // the mouse's own button as well
    Step();
    note();
    // Dragged off the button with the button still held, then let go.
    Xdo("mousemove --sync --window " + id + " 70 35");
    Step();
    note();
    Xdo("mouseup 1");
    Step();
    note();
    EXPECT_EQ(seen, "PHR-");
    // Deleted, the button no longer answers.
    Script("virtual_key_delete", {1});
    Xdo("mousemove --sync --window " + id + " 25 35 mousedown 1");
    Step();
    EXPECT_FALSE(IO_KeyPressed('K'));
    Xdo("mouseup 1");
    Step();
}
