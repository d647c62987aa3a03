// The window layer without a display: the virtual-key table, the messages each input event
// becomes, and the queue (key state as of retrieval, characters, default handling) over the
// headless twin.
#include "win32/Win32.h"
#include "win32/Win32Translate.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {
// Builds a key event from its usage (the key's position), the layout's character as keycode, the
// modifier bits and the repeat flag; every other field keeps its default.
InputEvent Key(InputEvent::Kind kind, uint32_t usage, uint32_t keycode = 0, uint32_t mods = 0, bool repeat = false) {
    InputEvent e;
    e.kind = kind;
    e.usage = usage;
    e.keycode = keycode;
    e.mods = mods;
    e.repeat = repeat;
    return e;
}

// Runs one event through Translate_Event with no window and returns the messages in the order
// made; a fresh TranslateState is used unless one is passed, so state such as ownWindowQuery
// carries over only through the caller's object.
std::vector<Message> Messages(const InputEvent& e, TranslateState* state = nullptr) {
    TranslateState local;
    std::vector<Message> out;
    Translate_Event(e, nullptr, state ? *state : local, out);
    return out;
}
} // namespace

// A letter's virtual key follows the character when the keycode is a Latin letter, otherwise the
// position, while the scan code always follows the position: usage 0x14 with 'a' gives vk 'A' but
// scan 0x10. Keypad 7 (0x5F) keeps scan 0x47 and gives 103 only with Num Lock and no Shift; Num
// Lock plus Shift gives Home (36) as no Num Lock does.
TEST(Win32Keys, UsagesBecomeWindowsCodes) {
    struct Case {
        uint32_t usage, keycode, mods;
        int vk;
        uint32_t scan;
        bool extended;
    } cases[] = {
        {0x04, 'a', 0, 'A', 0x1E, false},          // A on a US layout
        {0x14, 'a', 0, 'A', 0x10, false},          // a layout with A where US has Q: by character
        {0x04, 0x444, 0, 'A', 0x1E, false},        // a Cyrillic letter: by position
        {0x27, '0', 0, '0', 0x0B, false},
        {0x33, ';', 0, 186, 0x27, false},          // US punctuation by character
        {0x33, 0xF6, 0, 186, 0x27, false},         // another character there: by position
        {0x38, '-', 0, 189, 0x35, false},          // a layout with minus on the US slash key
        {0x3A, 0, 0, 112, 0x3B, false},            // F1
        {0x45, 0, 0, 123, 0x58, false},            // F12
        {0x28, 0, 0, 13, 0x1C, false},             // Enter
        {0x58, 0, 0, 13, 0x1C, true},              // keypad Enter is extended
        {0x5F, 0, KMOD_NUM, 103, 0x47, false},     // keypad 7 with Num Lock
        {0x5F, 0, 0, 36, 0x47, false},             // ... without: Home, not extended
        {0x5F, 0, KMOD_NUM | KMOD_LSHIFT, 36, 0x47, false},
        {0x63, 0, KMOD_NUM, 110, 0x53, false},     // keypad decimal point
        {0x54, 0, 0, 111, 0x35, true},             // keypad divide
        {0x50, 0, 0, 37, 0x4B, true},              // Left arrow
        {0xE1, 0, 0, 16, 0x2A, false},             // left Shift
        {0xE5, 0, 0, 16, 0x36, false},             // right Shift: the scan code tells it apart
        {0xE4, 0, 0, 17, 0x1D, true},              // right Ctrl
        {0xE6, 0, 0, 18, 0x38, true},              // right Alt
        {0x53, 0, 0, 144, 0x45, true},             // Num Lock
        {0x81, 0, 0, 0, 0, false},                 // a key without a code makes no message
    };
    // Scan code and extended flag are checked only when a key is expected, since a vk of 0 makes
    // no message to carry them.
    for (const Case& c : cases) {
        KeyCode k = Translate_Key(c.usage, c.keycode, c.mods);
        EXPECT_EQ(k.vk, c.vk) << std::hex << c.usage;
        if (c.vk) {
            EXPECT_EQ(k.scan, c.scan) << std::hex << c.usage;
            EXPECT_EQ(k.extended, c.extended) << std::hex << c.usage;
        }
    }
}

// lParam packs a repeat count of 1 in bits 0 to 15 and the scan code in bits 16 to 23; a held key
// adds bit 30 (0x401E0001), a release adds bits 30 and 31 (0xC01E0001), and Alt adds bit 29
// (0x201E0001).
TEST(Win32Translate, KeysAltAndRepeatBits) {
    // Expects exactly one message and returns an empty Message when there is none, so the checks
    // that follow still run.
    auto one = [](const InputEvent& e) {
        std::vector<Message> m = Messages(e);
        EXPECT_EQ(m.size(), 1u);
        return m.empty() ? Message{} : m[0];
    };
    Message a = one(Key(InputEvent::KeyDown, 0x04, 'a'));
    EXPECT_EQ(a.message, WM_KEYDOWN);
    EXPECT_EQ(a.wParam, 'A');
    EXPECT_EQ(a.lParam, 0x001E0001);
    Message held = one(Key(InputEvent::KeyDown, 0x04, 'a', 0, true));
    EXPECT_EQ(held.lParam, 0x401E0001);
    Message up = one(Key(InputEvent::KeyUp, 0x04, 'a'));
    EXPECT_EQ(up.message, WM_KEYUP);
    EXPECT_EQ(uint64_t(up.lParam), 0xC01E0001u);
    Message altA = one(Key(InputEvent::KeyDown, 0x04, 'a', KMOD_LALT));
    EXPECT_EQ(altA.message, WM_SYSKEYDOWN);
    EXPECT_EQ(altA.lParam, 0x201E0001);
    // AltGr is Ctrl+Alt: an ordinary key.
    EXPECT_EQ(one(Key(InputEvent::KeyDown, 0x04, 'a', KMOD_RALT | KMOD_LCTRL)).message, WM_KEYDOWN);
    // Left Alt itself, pressed with the Alt modifier, is a system key, and so is its release.
    EXPECT_EQ(one(Key(InputEvent::KeyDown, 0xE2, 0, KMOD_LALT)).message, WM_SYSKEYDOWN);
    EXPECT_EQ(one(Key(InputEvent::KeyUp, 0xE2)).message, WM_SYSKEYUP);
    EXPECT_EQ(one(Key(InputEvent::KeyDown, 0x43)).message, WM_SYSKEYDOWN); // F10
    // Usage 0x81 has no Windows code, so the event makes no message at all.
    EXPECT_TRUE(Messages(Key(InputEvent::KeyDown, 0x81)).empty());
}

TEST(Win32Translate, TextBecomesUtf16UnitsAndControlCharactersComeFromKeys) {
    InputEvent t;
    t.kind = InputEvent::Text;
    // The two-byte sequence gives the single unit 0xE9, the four-byte sequence the surrogate pair
    // 0xD834, 0xDD1E, and the trailing tab gives no message, since control characters come from
    // keys.
    t.text = "\xc3\xa9\xf0\x9d\x84\x9e\t";
    std::vector<Message> m = Messages(t);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].wParam, 0xE9u);
    EXPECT_EQ(m[1].wParam, 0xD834u);
    EXPECT_EQ(m[2].wParam, 0xDD1Eu);
    for (const Message& x : m) EXPECT_EQ(x.message, WM_CHAR);
    t.text = "a";
    // With Alt held, text becomes WM_SYSCHAR instead of WM_CHAR.
    t.mods = KMOD_LALT;
    EXPECT_EQ(Messages(t).at(0).message, WM_SYSCHAR);

    // Backspace, Tab, Enter and Escape make their control characters from the key alone; C makes 3
    // only with Ctrl, and plain C makes nothing here because its character arrives as text.
    struct Case {
        int vk;
        bool ctrl;
        uint32_t message;
        WPARAM c;
    } cases[] = {{VK_BACK, false, WM_CHAR, 8}, {VK_TAB, false, WM_CHAR, 9},   {VK_RETURN, false, WM_CHAR, 13},
                 {VK_ESCAPE, false, WM_CHAR, 27}, {'C', true, WM_CHAR, 3},    {'C', false, 0, 0}};
    for (const Case& c : cases) {
        Message out;
        // lParam 1 is a repeat count of 1; Ctrl is passed as its own flag, not read from the
        // message.
        bool made = Translate_KeyChar(Message{nullptr, WM_KEYDOWN, WPARAM(c.vk), 1}, c.ctrl, out);
        EXPECT_EQ(made, c.message != 0) << c.vk;
        if (made) {
            EXPECT_EQ(out.wParam, c.c);
        }
    }
    Message altEnter;
    // lParam 0x201C0001 is Enter's scan code 0x1C with the Alt bit 29, so the character comes out
    // as WM_SYSCHAR 13.
    ASSERT_TRUE(Translate_KeyChar(Message{nullptr, WM_SYSKEYDOWN, VK_RETURN, 0x201C0001}, false, altEnter));
    EXPECT_EQ(altEnter.message, WM_SYSCHAR);
    EXPECT_EQ(altEnter.wParam, 13u);
}

// A move first sends WM_SETCURSOR with HTCLIENT in the low word, then WM_MOUSEMOVE with x in the
// low and y in the high 16 bits, read as signed so -40 survives.
TEST(Win32Translate, MouseWheelAndFocus) {
    InputEvent move;
    move.kind = InputEvent::MouseMove;
    move.x = -40;
    move.y = 300;
    std::vector<Message> m = Messages(move);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].message, WM_SETCURSOR);
    EXPECT_EQ(m[0].lParam & 0xFFFF, HTCLIENT);
    EXPECT_EQ(m[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(int16_t(m[1].lParam & 0xFFFF), -40);
    EXPECT_EQ(int16_t(m[1].lParam >> 16), 300);

    InputEvent wheel;
    wheel.kind = InputEvent::Wheel;
    // Each wheel step is 120 in the signed high word of wParam (-1 gives -120); zero steps make no
    // message.
    for (int steps : {1, -1, 0}) {
        wheel.wheel = steps;
        m = Messages(wheel);
        if (steps == 0) {
            EXPECT_TRUE(m.empty());
            continue;
        }
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(int16_t(m[0].wParam >> 16), steps * 120);
    }

    InputEvent button;
    button.kind = InputEvent::ButtonDown;
    // Buttons 1 to 4 are left, middle, right and the X button.
    for (auto [b, msg] : {std::pair{1, WM_LBUTTONDOWN}, {2, WM_MBUTTONDOWN}, {3, WM_RBUTTONDOWN}, {4, WM_XBUTTONDOWN}}) {
        button.button = b;
        EXPECT_EQ(Messages(button).at(0).message, msg);
    }

    // Focus to another program: the window being activated is none, and the application is
    // deactivated; to one of our own windows: neither, and its return is no activation.
    TranslateState state;
    // Static so the capture-free lambda can read it; it is set back to false at the end so a
    // repeated run starts from the same state.
    static bool own = false;
    state.ownWindowQuery = [] { return own; };
    InputEvent lost, gained;
    lost.kind = InputEvent::FocusLost;
    gained.kind = InputEvent::FocusGained;
    auto kinds = [](const std::vector<Message>& v) {
        std::vector<uint32_t> k;
        for (const Message& x : v) k.push_back(x.message);
        return k;
    };
    // Losing focus to another program sends WM_ACTIVATE with lParam 0 (no window of ours being
    // activated) before WM_ACTIVATEAPP, and regaining it sends them the other way round.
    m = Messages(lost, &state);
    EXPECT_EQ(kinds(m), (std::vector<uint32_t>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(m[0].lParam, 0);
    EXPECT_EQ(kinds(Messages(gained, &state)), (std::vector<uint32_t>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    own = true;
    // When the focus moves to a window of our own, WM_ACTIVATEAPP is left out and WM_ACTIVATE
    // names that window, so its lParam is not 0.
    m = Messages(lost, &state);
    EXPECT_EQ(kinds(m), (std::vector<uint32_t>{WM_ACTIVATE, WM_KILLFOCUS}));
    EXPECT_NE(m[0].lParam, 0);
    EXPECT_EQ(kinds(Messages(gained, &state)), (std::vector<uint32_t>{WM_ACTIVATE, WM_SETFOCUS}));
    own = false;
}

namespace {
// Every message that reaches Record, in order; the Queue fixture clears it before each test.
std::vector<Message> g_seen;
// Window procedure of the test class: it records each message, marks a Shift key-down with 0x100
// when right Shift reads down (negative) at the moment it is handled, and hands everything to
// DefWindowProc, so default handling such as closing and the key menu is exercised too.
LRESULT Record(HWND w, uint32_t message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back(Message{w, message, wParam, lParam});
    if (message == WM_KEYDOWN && wParam == VK_SHIFT) g_seen.back().wParam |= GetKeyState(VK_RSHIFT) < 0 ? 0x100 : 0;
    return DefWindowProc(w, message, wParam, lParam);
}

// Takes every message off the queue as the program's pump does.
void Pump() {
    Message m;
    while (PeekMessage(m)) {
        // WM_QUIT is recorded and stops the pump without being dispatched.
        if (m.message == WM_QUIT) {
            g_seen.push_back(m);
            return;
        }
        // TranslateMessage runs before dispatch so the WM_CHAR or WM_SYSCHAR it queues follows its
        // key message.
        TranslateMessage(m);
        DispatchMessage(m);
    }
}

// Each test gets a 64 x 48 popup using Record; SetUp flushes anything already queued and clears
// g_seen, so only the test's own messages are seen, and TearDown flushes again after destroying
// the window.
struct Queue : ::testing::Test {
    HWND window = nullptr;
    void SetUp() override {
        ASSERT_TRUE(EventPump_IsHeadless());
        RegisterClassEx("RecordClass", Record);
        window = CreateWindowEx("RecordClass", "title", WS_POPUP, 0, 0, 64, 48);
        ASSERT_NE(window, nullptr);
        EventPump_Flush();
        g_seen.clear();
    }
    void TearDown() override {
        DestroyWindow(window);
        EventPump_Flush();
    }
    std::vector<uint32_t> Kinds() const {
        std::vector<uint32_t> k;
        for (const Message& m : g_seen) k.push_back(m.message);
        return k;
    }
};
} // namespace

TEST_F(Queue, AltEnterReachesTheProcedureAsTheKeyMenuCommand) {
    EventPump_Inject(Key(InputEvent::KeyDown, 0xE2, 0, KMOD_LALT));
    EventPump_Inject(Key(InputEvent::KeyDown, 0x28, 0, KMOD_LALT));
    Pump();
    // The two Alt key-downs are followed by the WM_SYSCHAR that TranslateMessage makes for Enter,
    // which DefWindowProc turns into WM_SYSCOMMAND, itself passed through Record.
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSCOMMAND}));
    EXPECT_EQ(g_seen.back().wParam, SC_KEYMENU);
    // The key menu command carries the character, 13, as its lParam.
    EXPECT_EQ(g_seen.back().lParam, 13);
}

TEST_F(Queue, KeyStateIsThatOfTheMessageBeingHandledAndCtrlMakesControlCharacters) {
    EventPump_Inject(Key(InputEvent::KeyDown, 0xE5));  // right Shift
    EventPump_Inject(Key(InputEvent::KeyUp, 0xE5));
    EventPump_Inject(Key(InputEvent::KeyDown, 0xE1));  // left Shift
    Pump();
    ASSERT_EQ(g_seen.size(), 3u);
    // Key state advances as each message is retrieved, not when it is injected: right Shift is
    // down while its own key-down is handled but already up when the third message, left Shift's
    // key-down, is handled.
    EXPECT_EQ(g_seen[0].wParam, WPARAM(VK_SHIFT | 0x100)); // right Shift down while its message is handled
    EXPECT_EQ(g_seen[2].wParam, WPARAM(VK_SHIFT));         // ... and up again by the next key-down
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_RSHIFT), 0);
    EventPump_Inject(Key(InputEvent::KeyUp, 0xE1));
    EventPump_Inject(Key(InputEvent::KeyDown, 0xE0, 0, KMOD_LCTRL));
    EventPump_Inject(Key(InputEvent::KeyDown, 0x06, 'c', KMOD_LCTRL));
    g_seen.clear();
    Pump();
    // Ctrl then C gives both key-downs, and TranslateMessage adds WM_CHAR 3 for Ctrl+C.
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{WM_KEYUP, WM_KEYDOWN, WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(g_seen.back().wParam, 3u);
    // Ctrl is released and pumped so no modifier stays down into the next test.
    EventPump_Inject(Key(InputEvent::KeyUp, 0xE0));
    Pump();
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

TEST_F(Queue, TheCloseBoxDestroysTheWindowByDefault) {
    InputEvent close;
    close.kind = InputEvent::Close;
    EventPump_Inject(close);
    Pump();
    // DefWindowProc answers WM_CLOSE by destroying the window, which sends WM_DESTROY.
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
    g_seen.clear();
    EventPump_Inject(Key(InputEvent::KeyDown, 0x04, 'a')); // nobody hears it now
    EXPECT_FALSE(QuitPending());
    // Posting the quit only marks it pending; the pump then delivers WM_QUIT alone (the key had no
    // window to go to) and clears the mark.
    PostQuitMessage();
    EXPECT_TRUE(QuitPending());
    Pump();
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{WM_QUIT}));
    EXPECT_FALSE(QuitPending());
}

TEST_F(Queue, SyntheticKeysWithoutADisplayArriveThroughTheQueue) {
    keybd_event('B', 0, 0);
    keybd_event('B', 0, KEYEVENTF_KEYUP);
    // Only the Num Lock toggle bit, bit 0, is compared.
    int16_t before = GetKeyState(VK_NUMLOCK) & 1;
    keybd_event(VK_NUMLOCK, 0, 0);
    keybd_event(VK_NUMLOCK, 0, KEYEVENTF_KEYUP);
    Pump();
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(g_seen[0].wParam, WPARAM('B'));
    EXPECT_NE(GetKeyState(VK_NUMLOCK) & 1, before);
    // Down now or since the last ask: the key went down and up since.
    EXPECT_EQ(GetAsyncKeyState('B'), 1);
    EXPECT_EQ(GetAsyncKeyState('B'), 0);
    // Pressing Num Lock again restores its toggle for the tests that follow.
    keybd_event(VK_NUMLOCK, 0, 0);
    keybd_event(VK_NUMLOCK, 0, KEYEVENTF_KEYUP);
    Pump();
}

TEST_F(Queue, ADisplayModeChangeMustNameAListedModeAndKeepsTheFieldsItLeavesOut) {
    // The twin's display lists one mode, 1920 x 1080, 32 bits, 60 Hz.
    DevMode current;
    // The twin lists a single mode: index 0 exists and index 1 does not.
    ASSERT_TRUE(EnumDisplaySettings(ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(current.width, 1920);
    EXPECT_EQ(current.bitsPerPel, 32);
    DevMode listed;
    EXPECT_TRUE(EnumDisplaySettings(0, &listed));
    EXPECT_FALSE(EnumDisplaySettings(1, &listed));
    struct Case {
        uint32_t fields;
        int32_t width, height, bits, frequency, result;
    } cases[] = {
        {0, 0, 0, 0, 0, DISP_CHANGE_SUCCESSFUL}, // nothing asked: the mode in use
        {DM_PELSWIDTH | DM_PELSHEIGHT, 1920, 1080, 0, 0, DISP_CHANGE_SUCCESSFUL},
        {DM_PELSWIDTH | DM_PELSHEIGHT, 800, 600, 0, 0, DISP_CHANGE_BADMODE},
        {DM_PELSWIDTH, 1920, 600, 0, 0, DISP_CHANGE_SUCCESSFUL}, // the height is not asked for
        {DM_BITSPERPEL, 0, 0, 16, 0, DISP_CHANGE_BADMODE},
        {DM_DISPLAYFREQUENCY, 0, 0, 0, 75, DISP_CHANGE_BADMODE},
        {DM_DISPLAYFREQUENCY | DM_BITSPERPEL, 0, 0, 32, 60, DISP_CHANGE_SUCCESSFUL},
    };
    for (const Case& c : cases) {
        DevMode m;
        m.fields = c.fields, m.width = c.width, m.height = c.height, m.bitsPerPel = c.bits, m.frequency = c.frequency;
        EXPECT_EQ(ChangeDisplaySettings(&m, CDS_TEST), c.result) << c.width << "x" << c.height << " " << c.bits;
        // A real change gives the same result as the CDS_TEST check.
        EXPECT_EQ(ChangeDisplaySettings(&m, 0), c.result) << c.width << "x" << c.height << " " << c.bits;
    }
    // A null mode is accepted.
    EXPECT_EQ(ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(Queue, TheClientAreaIsTheWindowsSize) {
    Rect r;
    ASSERT_TRUE(GetClientRect(window, &r));
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, 48);
    // Moving and resizing to 80 x 60 at (10, 10) leaves the client origin at 0, 0; only the size
    // changes.
    ASSERT_TRUE(SetWindowPos(window, 10, 10, 80, 60));
    ASSERT_TRUE(GetClientRect(window, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 80);
    EXPECT_EQ(r.bottom, 60);
    // A null window has no client rectangle.
    EXPECT_FALSE(GetClientRect(nullptr, &r));
}
