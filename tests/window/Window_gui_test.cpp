// The game window on a real X display: input sent by xdotool (and by the program's own
// synthetic keys) reaches the input state through the window procedure. Steps are driven
// explicitly: every xdotool call has finished before the step that must see its input, and
// the pump syncs with the X server first, so no test waits on the clock.
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Function_Window.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Profiler.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_Transform.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Function_Interaction.h"
#include "Files/IO/IO_Services.h"
#include "Files/Object/Object_Events.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Global.h"
#include "Linux/DrellwickM.h"
#include "Linux/IO_WindowM.h"
#include "Platform/Platform_Services.h"
#include "Shell.h"
#include "unit/Builtin_Call.h"
#include "unit/World_Test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <string>
#include <unistd.h>

using namespace host;

namespace {

// The game window near the top-left corner of the display (away from the centred windows of
// programs tested meanwhile), shown and focused; its X id, empty without a display.
std::string OpenWindow() {
    if (!std::getenv("DISPLAY")) return "";
    EventPump_Start();
    RegisterClassEx("KXDrellwickKX", Window_Proc);
    HWND w = CreateWindowEx("KXDrellwickKX", "Window test", WS_POPUP, 100, 100, 200, 150);
    if (!w || EventPump_IsHeadless()) return "";
    Window_State.handle = w;
    ShowWindow(w, true);
    std::string id = Shell("xdotool search --sync --onlyvisible --pid " + std::to_string(::getpid()) +
                           " --class KXDrellwickKX | head -n 1");
    if (Shell("xdotool windowfocus --sync " + id + " mousemove --sync --window " + id + " 100 75 && echo ok") != "ok")
        return "";
    return id;
}

// Sets a variable of the environment (null: removes it) and puts back what was there.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> was;
    ScopedEnv(const char* n, const char* value) : name(n) {
        if (const char* v = std::getenv(n)) was = v;
        value ? ::setenv(n, value, 1) : ::unsetenv(n);
    }
    ~ScopedEnv() { was ? ::setenv(name.c_str(), was->c_str(), 1) : ::unsetenv(name.c_str()); }
};

int g_forks = 0;

// Without a session bus and without dbus-launch, starting the events forks no bus launcher, and
// the programs started later see the environment as it was.
TEST(WindowStart, NoBusLauncherIsForkedWhereNoneIsInstalled) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    if (::access("/usr/bin/dbus-launch", X_OK) == 0) GTEST_SKIP() << "dbus-launch is installed";
    ::pthread_atfork([] { ++g_forks; }, nullptr, nullptr);
    EventPump_Stop();
    {
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr), runtime("XDG_RUNTIME_DIR", nullptr),
            path("PATH", "/nonexistent");
        g_forks = 0;
        ASSERT_TRUE(EventPump_Start());
        EXPECT_EQ(g_forks, 0);
        EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
        EventPump_Stop();
    }
}

struct Window : ::testing::Test {
    static inline std::string id;
    static void SetUpTestSuite() { id = OpenWindow(); }
    static void TearDownTestSuite() { EventPump_Stop(); }
    void SetUp() override {
        if (id.empty()) GTEST_SKIP() << "no X display";
        RunGlobal.running = 1;
        Step();
        IO_Clear();
        Step();
    }
    // One step's input: the pump, then the frame copy.
    static void Step() {
        PumpMessages();
        IO_Update();
    }
    static void Xdo(const std::string& args) { ASSERT_EQ(Shell("xdotool " + args + " && echo ok"), "ok") << args; }
};
} // namespace

TEST_F(Window, AKeyPressedAndReleasedBetweenTwoStepsShowsOnlyAsReleased) {
    Xdo("keydown a");
    Step();
    EXPECT_TRUE(IO_KeyPressed('A') && IO_KeyHeld('A'));
    Xdo("keyup a keydown b keyup b");
    Step();
    EXPECT_TRUE(IO_KeyReleased('A'));
    EXPECT_TRUE(IO_KeyReleased('B'));
    EXPECT_FALSE(IO_KeyPressed('B') || IO_KeyHeld('B'));
    EXPECT_EQ(IO_GetLastKey(), 'B');
    Step();
    EXPECT_FALSE(IO_KeyReleased('B'));
}

// Running code pumps without waiting for the server and leaves SDL's own pump out when nothing
// is waiting: a key that reaches the connection meanwhile is still taken by those pumps.
TEST_F(Window, PumpsFromRunningCodeTakeTheInputThatArrives) {
    Xdo("keydown a");
    bool seen = false;
    for (int i = 0; i < 1000000 && !seen; ++i) {
        PumpMessagesFromCode();
        seen = Window_GetKeyState('A') < 0;
    }
    EXPECT_TRUE(seen);
    Xdo("keyup a");
    Step();
    EXPECT_TRUE(IO_KeyReleased('A'));
}

TEST_F(Window, CharactersBackspaceAndControlKeys) {
    Xdo("type --delay 1 'hey'");
    Xdo("key BackSpace Tab Return");
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "he");
    EXPECT_EQ(IO_GetLastChar(), 13);
    Xdo("key Escape");
    Step();
    EXPECT_EQ(IO_GetLastChar(), 27);
    Xdo("key ctrl+c");
    Step();
    EXPECT_EQ(IO_GetLastChar(), 3);
    EXPECT_STREQ(IO_GetKeyboardString(), "he");
}

// Keysym names would press the left key as well; the raw keycodes press the right key alone.
TEST_F(Window, RightHandModifiersByRawKeycode) {
    struct Case {
        const char* keycode;
        int generic, side;
    } cases[] = {{"62", VK_SHIFT, VK_RSHIFT}, {"105", VK_CONTROL, VK_RCONTROL}, {"108", VK_MENU, VK_RMENU},
                 {"50", VK_SHIFT, VK_LSHIFT}, {"37", VK_CONTROL, VK_LCONTROL},  {"64", VK_MENU, VK_LMENU}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keycode);
        Xdo(std::string("keydown ") + c.keycode);
        Step();
        EXPECT_TRUE(IO_KeyPressed(c.generic) && IO_KeyPressed(c.side));
        EXPECT_EQ(IO_GetCurrentKey(), c.side);
        Xdo(std::string("keyup ") + c.keycode);
        Step();
        EXPECT_TRUE(IO_KeyReleased(c.generic) && IO_KeyReleased(c.side));
        for (int other : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU})
            if (other != c.side) {
                EXPECT_FALSE(IO_KeyReleased(other)) << other;
            }
    }
}

TEST_F(Window, MouseButtonsWheelAndPosition) {
    Xdo("mousemove --sync --window " + id + " 30 40");
    Xdo("mousedown 3");
    Step();
    EXPECT_EQ(IO_GetMouseX(0), 30);
    EXPECT_EQ(IO_GetMouseY(0), 40);
    EXPECT_TRUE(IO_MouseButtonPressed(2, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    Xdo("mouseup 3 click 1 click 4");
    Step();
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0) && IO_MouseButtonReleased(1, 0));
    EXPECT_FALSE(IO_MouseButtonPressed(1, 0));
    EXPECT_TRUE(IO_WheelUp(0));
    Xdo("click 5");
    Step();
    EXPECT_TRUE(IO_WheelDown(0));
    EXPECT_FALSE(IO_WheelUp(0));
    // Dragging out of the window to the left: the position keeps its sign.
    Xdo("mousemove --sync --window " + id + " 10 40 mousedown 1");
    Step();
    Xdo("mousemove --sync 40 140");
    Step();
    EXPECT_EQ(IO_GetMouseX(0), -60);
    EXPECT_EQ(IO_GetMouseY(0), 40);
    Xdo("mouseup 1");
    Step();
}

// The press that comes with the focus (here right after it, as a click that brings the window
// to the front) is the window's press too.
TEST_F(Window, APressRightAfterTheFocusComesIsTaken) {
    std::string root = Shell("xdotool search --maxdepth 0 --name '' | head -n 1");
    ASSERT_FALSE(root.empty());
    Xdo("mousemove --sync --window " + id + " 30 40 windowfocus --sync " + root + " windowfocus --sync " + id +
        " mousedown 1");
    Step();
    EXPECT_TRUE(IO_MouseButtonPressed(1, 0));
    Xdo("mouseup 1");
    Step();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
}

TEST_F(Window, SyntheticKeysAndTheDirectTest) {
    Window_SendKey('Q', false);
    Step();
    EXPECT_TRUE(IO_KeyPressed('Q'));
    EXPECT_LT(Window_GetAsyncKeyState('Q'), 0);
    Window_SendKey('Q', true);
    Step();
    EXPECT_TRUE(IO_KeyReleased('Q'));
    EXPECT_EQ(Window_GetAsyncKeyState('Q') & 0x8000, 0);

    bool on = Window_GetKeyState(VK_NUMLOCK) > 0;
    Window_SendKey(VK_NUMLOCK, false);
    Window_SendKey(VK_NUMLOCK, true);
    Step();
    EXPECT_NE(Window_GetKeyState(VK_NUMLOCK) > 0, on);
    Window_SendKey(VK_NUMLOCK, false);
    Window_SendKey(VK_NUMLOCK, true);
    Step();
    EXPECT_EQ(Window_GetKeyState(VK_NUMLOCK) > 0, on);
}

namespace {
int g_enter = 0, g_leave = 0;
void on_enter(CInstance*, CInstance*) { ++g_enter; }
void on_leave(CInstance*, CInstance*) { ++g_leave; }
const NativeFunctionEntry kMouseNatives[] = {{"on_enter", (void*)&on_enter}, {"on_leave", (void*)&on_leave}};

struct MouseOnInstance : WorldTest {
    std::string id;
    void SetUp() override {
        WorldTest::SetUp();
        id = OpenWindow();
        if (id.empty()) GTEST_SKIP() << "no X display";
        Code_SetNativeFunctions(kMouseNatives, 2);
    }
    void TearDown() override {
        EventPump_Stop();
        WorldTest::TearDown();
    }
};
} // namespace

// A 40 x 40 instance at (50, 50) of the window: the pointer moved onto it raises its mouse-enter
// event in that step, moved off it the mouse-leave event.
TEST_F(MouseOnInstance, EnterAndLeaveFollowThePointer) {
    int32_t o = AddObject(AddSprite(40, 40, 0, 0));
    Handle(o, EVENT_MOUSE, 10, 0);
    Handle(o, EVENT_MOUSE, 11, 1);
    ObjectLists_Build();
    Make(50, 50, o);
    auto step = [&](const char* to) {
        ASSERT_EQ(Shell(std::string("xdotool mousemove --sync --window ") + id + " " + to + " && echo ok"), "ok");
        PumpMessages();
        IO_Update();
        Run_MouseEvents();
    };
    step("10 10");
    EXPECT_EQ(g_enter + g_leave, 0);
    step("60 70");
    EXPECT_EQ(g_enter, 1);
    step("70 80");
    EXPECT_EQ(g_enter, 1);
    EXPECT_EQ(g_leave, 0);
    step("150 20");
    EXPECT_EQ(g_leave, 1);
}

namespace {
// A window built-in by name, called with the given arguments.
Value Builtin(const char* name, std::initializer_list<Value> args = {}) {
    int32_t id = -1;
    if (!Code_Function_Find(name, &id)) {
        Window_RegisterFunctions();
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    }
    return Call(BuiltinFunctions[id].function, args);
}
} // namespace

TEST_F(Window, CaptionPositionAndSize) {
    Builtin("window_set_caption", {"Warp zone"});
    EXPECT_EQ(GetWindowText(Window_State.handle), "Warp zone");
    EXPECT_EQ(Builtin("window_get_caption").Text(), "Warp zone");
    EXPECT_STREQ(Interaction_DialogCaption(), "Warp zone");
    Builtin("window_set_caption", {""});
    EXPECT_EQ(Builtin("window_get_caption").Text(), "");

    Builtin("window_set_position", {150, 120});
    EXPECT_EQ(Builtin("window_get_x").Real(), 150);
    EXPECT_EQ(Builtin("window_get_y").Real(), 120);
    EXPECT_EQ(Builtin("window_get_width").Real(), 200);
    EXPECT_EQ(Builtin("window_get_height").Real(), 150);
    // The size in use asks for nothing; another waits for the display reset of the next frame.
    Graphics_DisplayResetRequest = false;
    Builtin("window_set_size", {200, 150});
    EXPECT_FALSE(Graphics_DisplayResetRequest);
    Builtin("window_set_size", {320, 240});
    EXPECT_TRUE(Graphics_DisplayResetRequest);
    EXPECT_EQ(Graphics_Device.pendingWidth, 320);
    EXPECT_EQ(Graphics_Device.pendingHeight, 240);
    EXPECT_TRUE(Graphics_Device.keepPosition);
    Graphics_Device = GraphicsDevice();
    Graphics_DisplayResetRequest = false;
    Builtin("window_set_position", {100, 100});

    Builtin("window_set_colour", {0x123456});
    EXPECT_EQ(Builtin("window_get_color").Real(), 0x123456);
}

TEST_F(Window, CursorsFromTheirConstants) {
    Window_State.cursors[0] = LoadCursor(IDC_ARROW);
    Window_State.cursors[11] = LoadCursor(IDC_NO);
    Builtin("window_set_cursor", {-14}); // cr_hsplit
    EXPECT_EQ(GetCursor(), LoadCursor(IDC_NO));
    Builtin("window_set_cursor", {5}); // no such constant: remembered only
    EXPECT_EQ(GetCursor(), LoadCursor(IDC_NO));
    EXPECT_EQ(Builtin("window_get_cursor").Real(), 5);
    Builtin("window_set_cursor", {-1}); // cr_none
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_FALSE(Graphics_CursorShown);
    Builtin("window_set_cursor", {0});
    EXPECT_EQ(GetCursor(), LoadCursor(IDC_ARROW));
    EXPECT_TRUE(Graphics_CursorShown);
}

// The pointer moved by the game lands where the window and the display report it.
TEST_F(Window, MousePlacedInTheWindowAndOnTheDisplay) {
    Builtin("window_mouse_set", {30, 40});
    Step();
    EXPECT_EQ(Builtin("window_mouse_get_x").Real(), 30);
    EXPECT_EQ(Builtin("window_mouse_get_y").Real(), 40);
    EXPECT_EQ(Builtin("display_mouse_get_x").Real(), 130);
    EXPECT_EQ(Builtin("display_mouse_get_y").Real(), 140);
    Builtin("display_mouse_set", {170, 160});
    Step();
    EXPECT_EQ(Builtin("window_mouse_get_x").Real(), 70);
    EXPECT_EQ(Builtin("window_mouse_get_y").Real(), 60);
}
