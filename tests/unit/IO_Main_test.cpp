// The input state: what the window procedure writes between steps and what each step sees,
// fed with window messages through the game window's procedure.
#include "Files/Code/Code_Console.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Load.h"
#include "Linux/DrellwickM.h"
#include "Linux/IO_WindowM.h"

#include <gtest/gtest.h>

#include <string>

using namespace host;

namespace {
// Fresh states; the first update of a run only seeds the pending state.
struct Input : ::testing::Test {
    // Each test starts from zeroed input and window state. IO_Init runs before one IO_Update
    // spends the run's seeding step, so the first IO_Update a test makes reports the messages sent
    // before it.
    void SetUp() override {
        IO_State = InputState{};
        IO_Pending = PendingInputState{};
        Window_State = WindowState{};
        IO_Init();
        IO_Update();
    }
    // A null window handle is passed and no queue is involved, so each message reaches Window_Proc
    // synchronously.
    static void Send(uint32_t message, WPARAM w = 0, LPARAM l = 0) { Window_Proc(nullptr, message, w, l); }
    // lParam 1 is a repeat count of one. 0x40000001 also sets bit 30, the previous-key-state bit
    // of a Windows key message, which is how an auto-repeat arrives.
    static void Down(int vk, bool repeat = false) { Send(WM_KEYDOWN, WPARAM(vk), repeat ? 0x40000001 : 1); }
    // 0xC0000001 sets bits 30 and 31 (key was down, key is going up) with a repeat count of one.
    static void Up(int vk) { Send(WM_KEYUP, WPARAM(vk), LPARAM(0xC0000001u)); }
    // Each UTF-16 unit goes as its own WM_CHAR, so a character above U+FFFF arrives as two
    // surrogate messages.
    static void Type(const std::u16string& s) {
        for (char16_t c : s) Send(WM_CHAR, c);
    }
};
} // namespace

TEST_F(Input, TypedTextBackspaceAndControlCharacters) {
    // The backspace removes 'b', leaving "ac", and 'c' is the last character.
    Type(u"ab\bc");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ac");
    EXPECT_EQ(IO_GetLastChar(), u'c');
    // Tab, carriage return and Escape add nothing to the text. U+0410 is stored as the two UTF-8
    // bytes D0 90, while the last character reports the UTF-16 value 0x410.
    Type(u"\t\r\x1b\x0410");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ac\xd0\x90");
    EXPECT_EQ(IO_GetLastChar(), 0x410);
    // A pair of surrogates is one character: one UTF-8 sequence, one Backspace.
    Type(u"\U0001D11E");
    // U+1D11E arrives as two surrogate units but is stored as the single four-byte sequence F0 9D
    // 84 9E.
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ac\xd0\x90\xf0\x9d\x84\x9e");
    Type(u"\b");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ac\xd0\x90");
    // Four backspaces against three characters: the extra one on an empty string leaves it empty.
    Type(u"\b\b\b\b");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(Input, AFullStringStartsAgainFromItsLastCharacter) {
    // 1023 characters plus one typed makes the string full. The test expects it to restart holding
    // only the old last character and the new one, a length of 2.
    IO_SetKeyboardString(std::string(1023, 'x').c_str());
    Type(u"y");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "xy");
    EXPECT_EQ(IO_State.keyboardStringLength, 2);
}

TEST_F(Input, SetKeyboardStringCountsCharactersAndNeverSplitsAPair) {
    // The limit is 1024 UTF-16 units: 2000 ASCII characters are cut to 1024, and the return is the
    // unit count kept.
    EXPECT_EQ(IO_SetKeyboardString(std::string(2000, 'a').c_str()), 1024);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'a'));
    std::string threes;
    for (int i = 0; i < 1100; ++i) threes += "\xe2\x82\xac"; // €
    // Each euro sign is three UTF-8 bytes but one unit, so 1024 of them keep 3072 bytes: the cap
    // counts units, not bytes.
    EXPECT_EQ(IO_SetKeyboardString(threes.c_str()), 1024);
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u * 3);
    std::string pairs = "x";
    for (int i = 0; i < 600; ++i) pairs += "\xf0\x9f\x98\x80";
    // A four-byte character takes two units. 'x' plus 511 pairs is 1023 units, and a 512th pair
    // would need 1025, so the whole pair is dropped rather than split.
    EXPECT_EQ(IO_SetKeyboardString(pairs.c_str()), 1023); // 1 + 511 pairs; the 512th would not fit
    EXPECT_EQ(IO_SetKeyboardString(nullptr), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    // The pending text follows, so typing goes on from it.
    IO_SetKeyboardString("ab");
    Type(u"c");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "abc");
}

TEST_F(Input, PressedAndReleasedLastOneStep) {
    Down('A');
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('A') && IO_KeyHeld('A'));
    // An auto-repeat keydown keeps the key held without counting as a new press.
    Down('A', true); // auto-repeat
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyHeld('A'));
    Up('A');
    IO_Update();
    EXPECT_TRUE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyHeld('A'));
    // A release is reported for one step only.
    IO_Update();
    EXPECT_FALSE(IO_KeyReleased('A'));
    // Down and up between two steps: only released.
    Down('B');
    Up('B');
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed('B') || IO_KeyHeld('B'));
    EXPECT_TRUE(IO_KeyReleased('B'));
    // Codes outside 0..255 read as not held.
    EXPECT_FALSE(IO_KeyHeld(256) || IO_KeyHeld(-1));
}

TEST_F(Input, CurrentAndLastKey) {
    Down('A');
    Down('B');
    Up('B');
    IO_Update();
    // The current key follows the latest key down and drops to 0 when that key goes up, even with
    // A still held; the last key keeps 'B'.
    EXPECT_EQ(IO_GetCurrentKey(), 0); // B replaced A, and B went up
    EXPECT_EQ(IO_GetLastKey(), 'B');
    Down('C');
    IO_Update();
    // A value set directly is overwritten by the next step's copy from pending state.
    IO_SetCurrentKey(7);
    EXPECT_EQ(IO_GetCurrentKey(), 7);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 'C'); // only until the next copy
    IO_SetLastKey(9);
    EXPECT_EQ(IO_GetLastKey(), 9);
    // Two steps after C went down, and with C never released, the current key is expected to read
    // 0.
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 0); // though C is still held
    EXPECT_EQ(IO_GetLastKey(), 9);
    // 300 is outside the key range, so the last key stays 9.
    IO_SetLastKey(300);
    EXPECT_EQ(IO_GetLastKey(), 9);
}

TEST_F(Input, MappedKeysAndKeysMappedAway) {
    // A's events land on B. Mapping to 300 or -1, which are out of range, makes C and D land
    // nowhere.
    IO_SetKeyMap('A', 'B');
    IO_SetKeyMap('C', 300);
    IO_SetKeyMap('D', -1);
    Down('A');
    Down('C');
    Down('D');
    IO_Update();
    EXPECT_TRUE(IO_KeyHeld('B'));
    EXPECT_FALSE(IO_KeyHeld('A') || IO_KeyHeld('C') || IO_KeyHeld('D'));
    EXPECT_EQ(IO_GetCurrentKey(), 'B');
    // A code outside the map returns itself.
    EXPECT_EQ(IO_GetKeyMap(-5), -5);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap('A'), 'A');
}

TEST_F(Input, ModifiersGiveTheGenericThenTheSideCode) {
    struct Case {
        int vk;
        LPARAM l;
        int side;
    } cases[] = {{VK_MENU, 0x01380001, VK_RMENU}, {VK_MENU, 0x00380001, VK_LMENU},
                 {VK_CONTROL, 0x011D0001, VK_RCONTROL}, {VK_CONTROL, 0x001D0001, VK_LCONTROL}};
    for (const Case& c : cases) {
        Send(WM_SYSKEYDOWN, WPARAM(c.vk), c.l);
        IO_Update();
        EXPECT_TRUE(IO_KeyPressed(c.vk) && IO_KeyPressed(c.side)) << c.side;
        EXPECT_EQ(IO_GetCurrentKey(), c.side);
        // Bits 30 and 31 are added to mark the release of the same key.
        Send(WM_SYSKEYUP, WPARAM(c.vk), LPARAM(uint64_t(c.l) | 0xC0000000u));
        IO_Update();
        EXPECT_TRUE(IO_KeyReleased(c.vk) && IO_KeyReleased(c.side)) << c.side;
    }
}

// Right Shift is told apart by the key state when it goes down and by its remembered scan code
// when it goes up; left Shift pressed while right Shift is held still reads as right.
TEST_F(Input, RightShiftByKeyStateAndRememberedScanCode) {
    // The window is registered on Window_Proc, so injected events that are pumped and dispatched
    // reach the same procedure that Send calls directly.
    RegisterClassEx("KXDrellwickKX", Window_Proc);
    HWND w = CreateWindowEx("KXDrellwickKX", "", WS_POPUP, 0, 0, 8, 8);
    ASSERT_NE(w, nullptr);
    auto pump = [] {
        Message m;
        while (PeekMessage(m)) {
            TranslateMessage(m);
            DispatchMessage(m);
        }
    };
    InputEvent e;
    // 0xE5 is the HID keyboard usage for right Shift. The procedure is expected to keep its scan
    // code, 0x36 in bits 16-23, as rightShiftScan.
    e.usage = 0xE5; // right Shift
    EventPump_Inject(e);
    pump();
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(VK_SHIFT) && IO_KeyPressed(VK_RSHIFT));
    EXPECT_FALSE(IO_KeyHeld(VK_LSHIFT));
    EXPECT_EQ(Window_State.rightShiftScan, 0x360000u);
    e.kind = InputEvent::KeyUp;
    EventPump_Inject(e);
    pump();
    IO_Update();
    EXPECT_TRUE(IO_KeyReleased(VK_SHIFT) && IO_KeyReleased(VK_RSHIFT));
    EXPECT_FALSE(IO_KeyReleased(VK_LSHIFT));
    // Right Shift goes down again, then left Shift is injected in the same pump.
    e.kind = InputEvent::KeyDown;
    EventPump_Inject(e);
    e.usage = 0xE1; // left Shift while right is held
    EventPump_Inject(e);
    pump();
    IO_Update();
    EXPECT_TRUE(IO_KeyHeld(VK_RSHIFT));
    EXPECT_FALSE(IO_KeyHeld(VK_LSHIFT));
    // The window is destroyed and the event queue flushed so no injected event reaches a later
    // test.
    DestroyWindow(w);
    EventPump_Flush();
}

TEST_F(Input, MouseButtonsWheelAndPositions) {
    Send(WM_LBUTTONDOWN);
    Send(WM_RBUTTONDOWN);
    Send(WM_RBUTTONUP);
    // x = -40 is packed as the unsigned low word 0xFFD8 and y = 25 as the high word; reading -40
    // back shows the low word is sign-extended.
    Send(WM_MOUSEMOVE, 0, LPARAM((uint32_t(uint16_t(-40))) | (uint32_t(25) << 16)));
    // The wheel delta sits in the high word of wParam, and a handled wheel message returns 0.
    EXPECT_EQ(Window_Proc(nullptr, WM_MOUSEWHEEL, WPARAM(uint16_t(120)) << 16, 0), 0);
    EXPECT_EQ(Window_Proc(nullptr, WM_MOUSEWHEEL, 0, 0), 1); // no delta: no flag
    IO_Update();
    // The current button follows the latest button event: the right button's release makes it 0
    // while the left stays held, and the last button remains 2.
    EXPECT_EQ(IO_GetMouseButton(0), 0); // released one button while the other is held
    EXPECT_EQ(IO_GetLastMouseButton(0), 2);
    EXPECT_TRUE(IO_MouseButtonDown(1, 0) && IO_MouseButtonPressed(1, 0));
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0));
    // Button 4 and devices 5 and -1 are outside the ranges and read as up.
    EXPECT_FALSE(IO_MouseButtonDown(4, 0) || IO_MouseButtonDown(1, 5) || IO_MouseButtonDown(1, -1));
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
    EXPECT_EQ(IO_GetMouseX(0), -40); // left of the window keeps its sign
    EXPECT_EQ(IO_GetMouseY(0), 25);
    EXPECT_EQ(Graphics_GetMouseX(0), -40);
    // Pressed and wheel flags last one step, while the held button persists.
    IO_Update();
    EXPECT_FALSE(IO_MouseButtonPressed(1, 0) || IO_WheelUp(0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));
}

TEST_F(Input, ClearEmptiesDeviceZeroAndTheKeyboardOnly) {
    Down('A');
    Type(u"hi");
    Send(WM_LBUTTONDOWN);
    Send(WM_MOUSEMOVE, 0, LPARAM(10 | (20 << 16)));
    IO_SetKeyMap('Q', 'W');
    IO_Update();
    // Device 1's button is set after the step. IO_Clear is expected to keep it, along with device
    // 0's position and the key map.
    IO_SetMouseButton(3, 1);
    IO_Clear();
    EXPECT_FALSE(IO_KeyHeld('A'));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_EQ(IO_GetMouseButton(1), 3);
    EXPECT_EQ(IO_GetMouseX(0), 10);
    EXPECT_EQ(IO_GetKeyMap('Q'), 'W');
    // The pending state is emptied too, so the next step brings nothing back.
    IO_Update(); // nothing pending survived
    EXPECT_FALSE(IO_KeyHeld('A') || IO_MouseButtonDown(1, 0));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(Input, WhatArrivesBeforeTheFirstStepIsDropped) {
    // Zeroing IO_State makes the next IO_Update act as a run's first step again, which discards
    // A's keydown.
    IO_State = InputState{};
    Down('A');
    IO_Update();
    EXPECT_FALSE(IO_KeyHeld('A'));
    Down('A');
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('A'));
}

TEST_F(Input, FocusPauseEventAndAltEnter) {
    int32_t pauses = Platform_PauseEvents;
    Send(WM_KILLFOCUS);
    EXPECT_FALSE(Window_IsActive());
    Send(WM_SETFOCUS);
    EXPECT_TRUE(Window_IsActive());
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(Window_IsActive());
    // WM_ACTIVATE with a nonzero lParam, a window gaining activation, adds no pause event; with
    // lParam 0 the count grows by exactly one.
    Send(WM_ACTIVATE, WA_INACTIVE, 1); // to one of our own windows
    EXPECT_EQ(Platform_PauseEvents, pauses);
    Send(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(Platform_PauseEvents, pauses + 1);

    // The option is saved here and restored at the end, so later tests see it unchanged.
    bool was = Options.altEnterTogglesFullScreen;
    Graphics_SetFullScreen(false);
    Options.altEnterTogglesFullScreen = false;
    // With the option off, SC_KEYMENU with Enter's code 13 leaves the full-screen setting alone.
    // With it on, 'a' does nothing and each 13 toggles.
    Send(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_FALSE(Graphics_IsFullScreen());
    Options.altEnterTogglesFullScreen = true;
    Send(WM_SYSCOMMAND, SC_KEYMENU, 'a');
    EXPECT_FALSE(Graphics_IsFullScreen());
    Send(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_TRUE(Graphics_IsFullScreen());
    Send(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_FALSE(Graphics_IsFullScreen());
    Options.altEnterTogglesFullScreen = was;
}

TEST_F(Input, WindowIsCentredHiddenUntilShownAndClosingEndsTheRun) {
    uint32_t flags = Runner_Header.infoFlags;
    // These flags are set only for the Window_Create call and restored straight after.
    Runner_Header.infoFlags = 0x20 | 0x40;
    // The test expects a 1920 x 1080 screen. The 4000-wide window is clamped to 0..1920 while
    // staying vertically centred at (1080 - 600) / 2 = 240, and baseWidth keeps the requested
    // 4000.
    Window_Create(4000, 600); // wider than the screen
    Runner_Header.infoFlags = flags;
    HWND w = HWND(Window_Handle());
    ASSERT_NE(w, nullptr);
    Rect r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.top, (1080 - 600) / 2);
    EXPECT_EQ(Window_State.style, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(Window_State.baseWidth, 4000);
    EXPECT_EQ(Graphics_GetCursor(), 0);
    EXPECT_NE(GetCursor(), nullptr);
    EXPECT_FALSE(IsWindowVisible(w));
    Window_ShowOnce();
    EXPECT_TRUE(IsWindowVisible(w));

    // An injected Close event, once pumped, sets running to 0 and destroys the window.
    RunGlobal.running = 1;
    InputEvent close;
    close.kind = InputEvent::Close;
    EventPump_Inject(close);
    PumpMessages();
    EXPECT_EQ(RunGlobal.running, 0);
    EXPECT_FALSE(IsWindow(w));
}
