// On-screen buttons: the options file's section, the hit test merged into the frame's keys and
// mouse buttons, the game-save block, and the virtual_key_* built-ins over the same table.
#include "Builtin_Call.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Services.h"

#include <strings.h>

namespace {
// Resolves names for IO_ConstantLookup from a four-entry table, ignoring case. A match returns one
// static ScriptValue that is overwritten on each match; an unknown name returns null.
ScriptValue* FakeConstants(const char* name) {
    static ScriptValue value{};
    static const struct {
        const char* name;
        double value;
    } table[] = {{"vk_space", 32}, {"mb_left", 1}, {"mb_right", 2}, {"vk_wide", 0x1A5}};
    for (const auto& c : table)
        if (strcasecmp(c.name, name) == 0) {
            value.kind = VALUE_REAL;
            value.real = c.value;
            return &value;
        }
    return nullptr;
}

// A 640 x 480 picture filling a window of the same size.
WindowMetrics PlainWindow() {
    // Base and client sizes are equal and the letterbox fields keep their defaults, so window
    // coordinates equal picture coordinates.
    WindowMetrics m;
    m.baseWidth = m.clientWidth = 640;
    m.baseHeight = m.clientHeight = 480;
    return m;
}

struct VirtualKeys : BuiltinTest {
    static void SetUpTestSuite() {
        // Built-ins are registered only if virtual_key_add is not found yet; otherwise its index
        // lands in s_add.
        if (!Code_Function_Find("virtual_key_add", &s_add)) Vexo_RegisterFunctions();
    }
    static inline int32_t s_add = -1;

    // The lookup and metrics hooks are installed per test and restored in TearDown. A GUI size of
    // -1 leaves touch coordinates in picture units.
    void SetUp() override {
        BuiltinTest::SetUp();
        IO_State = InputState{};
        IO_Pending = PendingInputState{};
        IO_ResetVirtualButtons();
        IO_ConstantLookup = FakeConstants;
        Graphics_WindowMetrics = PlainWindow;
        Platform_GuiWidth = Platform_GuiHeight = -1;
    }
    void TearDown() override {
        IO_ResetVirtualButtons();
        IO_ConstantLookup = nullptr;
        Graphics_WindowMetrics = Graphics_CurrentWindowMetrics;
        Platform_GuiWidth = Platform_GuiHeight = -1;
        BuiltinTest::TearDown();
    }
    // The first field gets the value the code takes as an active touch. The step resets it to 0,
    // so each touch lasts one step.
    static void Touch(int32_t point, int32_t x, int32_t y) {
        IO_TouchPoints[point][0] = int32_t(0x80000000u);
        IO_TouchPoints[point][1] = x;
        IO_TouchPoints[point][2] = y;
    }
    // One live step with the touches placed before it.
    static void Step() { IO_Update(); }
    static int32_t Add(double x, double y, double w, double h, double key) {
        return int32_t(CallNamed("virtual_key_add", {x, y, w, h, key}).Real());
    }
};
} // namespace

TEST_F(VirtualKeys, OptionsFileButtonsTakeTheirKeysAndButtons) {
    IniFile ini;
    ini.OpenFromString("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=7\nTEXTURE=pad.png\n"
                       "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=5\nV=6\nKEY=VK_SPACE\n"
                       "[IO_BUTTON_1]\nKEY=vk_space\n"
                       "[IO_BUTTON_2]\nKEY=MB_LEFT\nBUTTON=MB_LEFT\n"
                       "[IO_BUTTON_3]\nKEY=a\nBUTTON=left\n"
                       "[IO_BUTTON_4]\nKEY=VK_NOSUCH\n"
                       "[IO_BUTTON_5]\nKEY=VK_WIDE\n"
                       "[IO_BUTTON_6]\nX=1\n");
    // X=10, Y=20, W=30, H=40 are stored as an edge pair, right 10 + 30 = 40 and bottom 20 + 40 =
    // 60.
    EXPECT_EQ(IO_LoadVirtualButtons(&ini), 7);
    const VirtualButton* b = IO_VirtualButtons;
    EXPECT_EQ(b[0].flags, VIRTUAL_BUTTON_IN_USE);
    EXPECT_EQ(b[0].x, 10);
    EXPECT_EQ(b[0].bottom, 60);
    EXPECT_EQ(b[0].right, 40);
    EXPECT_EQ(b[0].u, 5);
    EXPECT_EQ(b[0].v, 6);
    struct Case {
        int32_t key, mouseButton;
    } want[] = {{32, 0}, {'v', 0}, {0, 1}, {'a', 0}, {0, 0}, {0xA5, 0}, {0, 0}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(b[i].key, want[i].key) << i;
        EXPECT_EQ(b[i].mouseButton, want[i].mouseButton) << i;
    }
    EXPECT_EQ(b[7].flags, 0);

    // With two free records left only two more are made.
    for (int i = 7; i < IO_VIRTUAL_BUTTON_COUNT - 2; ++i) IO_VirtualButtons[i].flags = VIRTUAL_BUTTON_IN_USE;
    EXPECT_EQ(IO_LoadVirtualButtons(&ini), 2);
    EXPECT_EQ(IO_FindFreeVirtualButton(), nullptr);
}

TEST_F(VirtualKeys, ATouchPressesHoldsAndReleasesTheButtonsKey) {
    ASSERT_EQ(Add(100, 100, 50, 20, 'K'), 1);
    std::string seen;
    for (int step = 0; step < 5; ++step) {
        // The button covers x 100..149 and y 100..119. Steps 0-2 touch (120, 110) through points 0
        // and 127, and step 3 has no touch, giving P, H, H, R.
        if (step < 3) Touch(step % 2 == 0 ? 0 : 127, 120, 110); // any point; a hidden button still goes down
        // On step 4 only the pending held entry is set, and the key reads as held with neither
        // press nor release.
        IO_Pending.keyHeld['K'] = step == 4;
        Step();
        seen += IO_KeyPressed('K') ? 'P' : IO_KeyReleased('K') ? 'R' : IO_KeyHeld('K') ? 'H' : '-';
        EXPECT_EQ(IO_TouchPoints[0][0], 0); // a touch lasts one step
    }
    EXPECT_EQ(seen, "PHHRH");
}

TEST_F(VirtualKeys, EdgesScalingAndMouseButtons) {
    CallNamed("virtual_key_add", {10, 20, 30, 40, 0});
    IO_VirtualButtons[0].mouseButton = 2;
    struct Case {
        int32_t x, y;
        bool down;
    } cases[] = {{10, 20, true}, {39, 59, true}, {40, 30, false}, {20, 60, false}, {9, 30, false}};
    for (const Case& c : cases) {
        IO_ResetVirtualButtons();
        CallNamed("virtual_key_add", {10, 20, 30, 40, 0});
        IO_VirtualButtons[0].mouseButton = 2;
        Touch(0, c.x, c.y);
        Step();
        EXPECT_EQ(IO_MouseButtonPressed(2, 0), c.down) << c.x << "," << c.y;
        EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    }
    // GUI units twice the picture's: a touch at picture (10, 15) is GUI (20, 30).
    IO_ResetVirtualButtons();
    // GUI units at twice the 640 x 480 picture map picture (10, 15) to GUI (20, 30), inside the 2
    // x 2 button.
    Platform_GuiWidth = 1280, Platform_GuiHeight = 960;
    Add(20, 30, 2, 2, 'G');
    Touch(0, 10, 15);
    Step();
    EXPECT_TRUE(IO_KeyPressed('G'));
    // A GUI width of 0 counts as unset rather than scaling everything to nothing.
    Platform_GuiWidth = 0, Platform_GuiHeight = 0;
    // Unscaled, (10, 15) misses the button at (20, 30), so G goes up.
    Touch(0, 10, 15);
    Step();
    EXPECT_TRUE(IO_KeyReleased('G'));
}

TEST_F(VirtualKeys, TheMouseIsTheTouchWhileItsLeftButtonIsHeld) {
    Add(50, 50, 10, 10, 'M');
    // The mouse over the button without the left button held presses nothing.
    IO_Pending.mouseX = IO_Pending.mouseY = 55;
    Step();
    EXPECT_FALSE(IO_KeyPressed('M'));
    IO_MouseDown(1);
    Step();
    EXPECT_TRUE(IO_KeyPressed('M'));
    IO_MouseMove(70, 55);
    Step();
    EXPECT_TRUE(IO_KeyReleased('M'));
    // A letterboxed window: (110, 55) of a 740 x 480 client with 50-pixel bars is picture (60, 55).
    Graphics_WindowMetrics = [] {
        WindowMetrics m = PlainWindow();
        m.clientWidth = 740;
        m.letterboxX = 50;
        return m;
    };
    IO_MouseMove(109, 55);
    Step();
    EXPECT_TRUE(IO_KeyPressed('M'));
    IO_MouseMove(110, 55);
    Step();
    EXPECT_TRUE(IO_KeyReleased('M'));
}

TEST_F(VirtualKeys, BuiltInsWorkOnHandlesAndReportTheirErrors) {
    // Each argument is cut to an integer before adding, so right is 10 + 30 = 40, not 41.8 cut to
    // 41. The handle is 1 for record 0.
    EXPECT_EQ(Add(10.9, 20.9, 30.9, 40.9, 65), 1);
    const VirtualButton& b = IO_VirtualButtons[0];
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(b.y, 20);
    EXPECT_EQ(b.right, 40);
    EXPECT_EQ(b.bottom, 60);
    EXPECT_EQ(b.key, 65);
    EXPECT_EQ(b.flags, VIRTUAL_BUTTON_IN_USE);
    EXPECT_TRUE(Quiet());

    // Vexo_HideVirtualKey clears the shown flag the same way virtual_key_hide does.
    CallNamed("virtual_key_show", {1});
    EXPECT_EQ(b.flags, VIRTUAL_BUTTON_IN_USE | VIRTUAL_BUTTON_SHOWN);
    CallNamed("Vexo_HideVirtualKey", {1});
    EXPECT_EQ(b.flags, VIRTUAL_BUTTON_IN_USE);
    CallNamed("virtual_key_delete", {1});
    // Deleting frees record 0, so the next add gets handle 1 again.
    EXPECT_EQ(Add(0, 0, 1, 1, 66), 1);
    CallNamed("virtual_key_delete", {1});
    // Hiding a deleted handle leaves its record free; showing it keeps the record until hidden.
    CallNamed("virtual_key_hide", {1});
    EXPECT_EQ(b.flags, 0);
    // The shown flag alone keeps the deleted record from reuse, so the add gets handle 2; hiding
    // it frees record 0 for the next add.
    CallNamed("virtual_key_show", {1});
    EXPECT_EQ(Add(0, 0, 1, 1, 67), 2);
    CallNamed("virtual_key_hide", {1});
    EXPECT_EQ(Add(0, 0, 1, 1, 68), 1);
    EXPECT_TRUE(Quiet());

    struct Case {
        const char* name;
        std::initializer_list<Value> args;
        const char* message;
    } cases[] = {{"virtual_key_show", {0}, "Illegal virtual key handle"},
                 {"virtual_key_show", {129}, "Illegal virtual key handle"},
                 {"virtual_key_delete", {"1"}, "Illegal argument"},
                 {"virtual_key_hide", {1, 2}, "Illegal argument count"},
                 {"virtual_key_add", {1, 2, 3, 4}, "Illegal argument count"},
                 {"virtual_key_add", {1, 2, 3, "4", 5}, "Illegal argument type"}};
    // Each refused call returns 0, reports its message and leaves the table unchanged. Handles 0
    // and 129 fall outside 1..128.
    for (const Case& c : cases) {
        uint16_t before = IO_VirtualButtons[IO_VIRTUAL_BUTTON_COUNT - 1].flags;
        EXPECT_EQ(CallNamed(c.name, c.args).Real(), 0) << c.name;
        EXPECT_TRUE(Reported(c.message)) << c.name << " " << c.message;
        EXPECT_EQ(IO_VirtualButtons[IO_VIRTUAL_BUTTON_COUNT - 1].flags, before);
    }
    EXPECT_EQ(IO_VirtualButtons[2].flags, 0); // the refused add made nothing

    // A full table gives 0 without an error.
    while (IO_FindFreeVirtualButton()) Add(0, 0, 1, 1, 1);
    EXPECT_EQ(Add(0, 0, 1, 1, 1), 0);
    EXPECT_TRUE(Quiet());
}

TEST_F(VirtualKeys, TheSaveBlockRoundTripsAndAnOversizedCountStaysInStep) {
    Add(1, 2, 3, 4, 'Q');
    CallNamed("virtual_key_show", {1});
    int32_t id = Buffer_Create(64, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(id);
    IO_SaveState(buffer);
    IO_ResetVirtualButtons();
    buffer->Seek(0, 0);
    // The buffer is rewound before loading because saving left its position at the end.
    ASSERT_TRUE(IO_LoadState(buffer));
    const VirtualButton& b = IO_VirtualButtons[0];
    EXPECT_EQ(b.flags, VIRTUAL_BUTTON_IN_USE | VIRTUAL_BUTTON_SHOWN);
    EXPECT_EQ(b.right, 4);
    EXPECT_EQ(b.bottom, 6);
    EXPECT_EQ(b.key, 'Q');
    EXPECT_EQ(IO_VirtualButtonCount, 128);

    // A count of 130 keeps 128 records and reads the last two past, so the marker after the
    // block is where the next read looks.
    buffer->Seek(0, 0);
    // A hand-made block: tag 851, a count of 130, and per record two 16-bit fields and ten 32-bit
    // ones, 44 bytes. The marker 4242 thus sits 8 + 130 x 44 = 5728 bytes in.
    Buffer_Put(buffer, BUFFER_S32, 851);
    Buffer_Put(buffer, BUFFER_S32, 130);
    for (int i = 0; i < 130; ++i) {
        Buffer_Put(buffer, BUFFER_S16, i == 129 ? 1 : 0);
        Buffer_Put(buffer, BUFFER_S16, i);
        for (int k = 0; k < 10; ++k) Buffer_Put(buffer, BUFFER_S32, 7);
    }
    Buffer_Put(buffer, BUFFER_S32, 4242);
    buffer->Seek(0, 0);
    ASSERT_TRUE(IO_LoadState(buffer));
    EXPECT_EQ(IO_VirtualButtonCount, 128);
    // Record 129's flag of 1 falls outside the table, while record 0 gets the block's zero flags.
    EXPECT_EQ(IO_VirtualButtons[0].flags, 0);
    EXPECT_EQ(IO_VirtualButtons[127].key, 7);
    IBufferReader r{buffer};
    EXPECT_EQ(r.Int(), 4242);

    // Another tag: refused, the table as it was.
    buffer->Seek(0, 0);
    // Only the leading tag is overwritten; a load with tag 850 returns false and leaves the table
    // as it was.
    Buffer_Put(buffer, BUFFER_S32, 850);
    buffer->Seek(0, 0);
    EXPECT_FALSE(IO_LoadState(buffer));
    EXPECT_EQ(IO_VirtualButtons[127].key, 7);
    Buffer_Delete(id);
}
