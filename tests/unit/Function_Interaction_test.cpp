// The keyboard and mouse built-ins over the frame input state, and the ones that pump or ask
// the system, driven through the event pump's headless twin.
#include "Builtin_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/Function_Interaction.h"
#include "Files/IO/IO_Services.h"
#include "Files/Run/Run_Global.h"
#include "Linux/DrellwickM.h"
#include "Linux/IO_WindowM.h"

#include <cstring>

using namespace host;

namespace {
// Each test starts from cleared frame and pending input state, with a small popup window for the
// event pump and the run marked as running, because the waits loop only while it runs.
struct Interaction : BuiltinTest {
    HWND window = nullptr;
    void SetUp() override {
        BuiltinTest::SetUp();
        IO_State = InputState{};
        IO_Pending = PendingInputState{};
        IO_Init();
        // One frame copy so the frame state starts from the cleared pending state.
        IO_Update();
        RegisterClassEx("KXDrellwickKX", Window_Proc);
        window = CreateWindowEx("KXDrellwickKX", "", WS_POPUP, 0, 0, 8, 8);
        // The wait interval is zeroed so the wait tests spend no time between polls.
        Interaction_WaitMicroseconds = 0;
        RunGlobal.running = 1;
    }
    void TearDown() override {
        DestroyWindow(window);
        // Events a test left unpumped are dropped so they cannot reach the next test.
        EventPump_Flush();
        RunGlobal.running = 0;
        BuiltinTest::TearDown();
    }
    // Each event carries both a usage and a keycode; the checks below find lowercase keycode 'a'
    // under 'A'.
    static void Key(InputEvent::Kind kind, uint32_t usage, uint32_t keycode) {
        InputEvent e;
        e.kind = kind;
        e.usage = usage;
        e.keycode = keycode;
        EventPump_Inject(e);
    }
    // One step's worth of input: the pump, then the frame copy.
    static void Step() {
        // Injected events reach the pending state only when pumped, and the checks read the frame
        // state only after IO_Update, so a step needs both, in this order.
        PumpMessages();
        IO_Update();
    }
    static double Check(MathBuiltin* f, double key) { return Call(f, {key}).Real(); }
};
} // namespace

TEST_F(Interaction, RegisteredWithTheirArgumentCounts) {
    int32_t before = BuiltinFunctionCount;
    // Each listed name must then resolve to an entry at or past the count taken before this call.
    Interaction_RegisterFunctions();
    struct Case {
        const char* name;
        int32_t count;
    } cases[] = {{"keyboard_check", 1},       {"keyboard_check_direct", 1}, {"mouse_check_button_released", 1},
                 {"mouse_wheel_up", 0},       {"keyboard_set_map", 2},      {"keyboard_unset_map", 0},
                 {"mouse_clear", 1},          {"io_handle", 0},             {"keyboard_wait", 0},
                 {"keyboard_set_numlock", 1}, {"keyboard_key_release", 1},  {"device_mouse_dbclick_enable", 0}};
    for (const Case& c : cases) {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id)) << c.name;
        EXPECT_GE(id, before);
        EXPECT_EQ(BuiltinFunctions[id].argumentCount, c.count) << c.name;
    }
}

TEST_F(Interaction, NoKeyAnyKeyAndRange) {
    Key(InputEvent::KeyDown, 0x04, 'a');
    Key(InputEvent::KeyUp, 0x04, 'a');
    Step();
    // Key 0 means no key: true when nothing is held, even after a key went down and up in one
    // step.
    EXPECT_EQ(Check(F_KeyboardCheck, 0), 1);         // released this step, held by none
    EXPECT_EQ(Check(F_KeyboardCheckPressed, 0), 1);  // nothing went down
    // Key 1 means any key, here a key released this step.
    EXPECT_EQ(Check(F_KeyboardCheckReleased, 1), 1);
    EXPECT_EQ(Check(F_KeyboardCheckReleased, 'A'), 1);
    // Codes outside 0..255 answer 0.
    EXPECT_EQ(Check(F_KeyboardCheck, 256), 0);
    EXPECT_EQ(Check(F_KeyboardCheck, -1), 0);
    Key(InputEvent::KeyDown, 0x05, 'b');
    Step();
    EXPECT_EQ(Check(F_KeyboardCheck, 1), 1);
    EXPECT_EQ(Check(F_KeyboardCheckPressed, 'B'), 1);
    EXPECT_EQ(Check(F_KeyboardCheck, 0), 0);
    EXPECT_EQ(Check(F_KeyboardCheck, 'B' + 0.4), 1); // nearest integer
    Key(InputEvent::KeyUp, 0x05, 'b');
    // The key is let go so no held key is left behind.
    Step();
}

TEST_F(Interaction, KeyMapAndClearingAKey) {
    // With 65 mapped to 66, a held 'A' is reported under 66 and not 65.
    Call(F_KeyboardSetMap, {65, 66});
    EXPECT_EQ(Call(F_KeyboardGetMap, {65}).Real(), 66);
    // An unmapped code maps to itself, negative codes included.
    EXPECT_EQ(Call(F_KeyboardGetMap, {-3}).Real(), -3);
    Key(InputEvent::KeyDown, 0x04, 'a');
    Step();
    EXPECT_EQ(Check(F_KeyboardCheck, 66), 1);
    EXPECT_EQ(Check(F_KeyboardCheck, 65), 0);
    Call(F_KeyboardClear, {66});
    // keyboard_clear makes the key up at once, and it stays up through the next step while still
    // held.
    EXPECT_EQ(Check(F_KeyboardCheck, 66), 0);
    Step(); // still physically down, yet up until pressed again
    EXPECT_EQ(Check(F_KeyboardCheck, 66), 0);
    Call(F_KeyboardUnsetMap, {});
    // keyboard_unset_map restores the identity mapping.
    EXPECT_EQ(Call(F_KeyboardGetMap, {65}).Real(), 65);
    Key(InputEvent::KeyUp, 0x04, 'a');
    Step();
}

TEST_F(Interaction, MouseButtonsNoneAnyAndClear) {
    // Button 0 means no button, true when none is held.
    EXPECT_EQ(Check(F_MouseCheckButton, 0), 1);
    InputEvent b;
    b.kind = InputEvent::ButtonDown;
    b.button = 3; // right
    EventPump_Inject(b);
    Step();
    // Injected button 3 is script button 2, and -1 means any button.
    EXPECT_EQ(Check(F_MouseCheckButton, -1), 1);
    EXPECT_EQ(Check(F_MouseCheckButtonPressed, 2), 1);
    EXPECT_EQ(Check(F_MouseCheckButton, 1), 0);
    // Buttons 1 and 4 are not held, so both answer 0.
    EXPECT_EQ(Check(F_MouseCheckButton, 4), 0);
    IO_SetMouseButton(2, 1);
    IO_State.mouseHeld[1 * 3 + 1] = 1; // device 1's right button
    // Clearing with -1 lets go of every button of device 0, yet device 1's right button stays
    // down.
    Call(F_MouseClear, {-1});
    EXPECT_EQ(Check(F_MouseCheckButton, 0), 1);
    EXPECT_TRUE(IO_MouseButtonDown(2, 1));
    InputEvent w;
    w.kind = InputEvent::Wheel;
    w.wheel = -1;
    EventPump_Inject(w);
    Step();
    // A wheel event of -1 counts as wheel down only.
    EXPECT_EQ(Call(F_MouseWheelDown, {}).Real(), 1);
    EXPECT_EQ(Call(F_MouseWheelUp, {}).Real(), 0);
}

TEST_F(Interaction, WaitsEndOnInputAfterTheCallOrWhenTheRunEnds) {
    Key(InputEvent::KeyDown, 0x04, 'a');
    Step();
    // Injected after the step, so it arrives while keyboard_wait is running.
    Key(InputEvent::KeyDown, 0x04, 'a'); // auto-repeat of a held key ends the wait too
    Call(F_KeyboardWait, {});
    EXPECT_EQ(IO_Pending.keyboardLastKey, 'A');
    // The wait writes only the pending state; IO_GetLastKey reads the frame copy.
    EXPECT_EQ(IO_GetLastKey(), 0); // the frame sees it at the next step
    IO_Update();
    EXPECT_EQ(IO_GetLastKey(), 'A');

    InputEvent b;
    b.kind = InputEvent::ButtonDown;
    b.button = 1;
    EventPump_Inject(b);
    Call(F_MouseWait, {});
    EXPECT_EQ(IO_Pending.mouseLastButton, 1);

    // The window closed while waiting: the wait returns instead of hanging.
    InputEvent close;
    close.kind = InputEvent::Close;
    // The close event sets running to 0 and both waits then return.
    EventPump_Inject(close);
    Call(F_KeyboardWait, {});
    EXPECT_EQ(RunGlobal.running, 0);
    Call(F_MouseWait, {});
}

TEST_F(Interaction, SyntheticKeysNumLockAndTheDirectTest) {
    Call(F_KeyboardKeyPress, {'K'});
    Step();
    // A synthetic press is seen at the next step like a real one, in both the pressed and the
    // direct test.
    EXPECT_EQ(Check(F_KeyboardCheckPressed, 'K'), 1);
    EXPECT_EQ(Check(F_KeyboardCheckDirect, 'K'), 1);
    Call(F_KeyboardKeyRelease, {'K'});
    Step();
    EXPECT_EQ(Check(F_KeyboardCheckReleased, 'K'), 1);
    EXPECT_EQ(Check(F_KeyboardCheckDirect, 'K'), 0);
    // The direct test answers 0 for a code outside 0..255.
    EXPECT_EQ(Check(F_KeyboardCheckDirect, 300), 0);

    // The repeated 0 checks that switching num lock off when already off still reads back 0.
    for (double on : {1.0, 0.0, 0.0}) {
        Call(F_KeyboardSetNumlock, {on});
        Step();
        EXPECT_EQ(Call(F_KeyboardGetNumlock, {}).Real(), on);
    }
}

TEST_F(Interaction, DoubleClickSettingTakesOneRealOnly) {
    Interaction_DoubleClick = false;
    Call(F_DeviceMouseDbclickEnable, {1});
    EXPECT_TRUE(Interaction_DoubleClick);
    // A second argument or a string leaves the setting as it was.
    Call(F_DeviceMouseDbclickEnable, {0, 0});
    EXPECT_TRUE(Interaction_DoubleClick);
    Call(F_DeviceMouseDbclickEnable, {"0"});
    EXPECT_TRUE(Interaction_DoubleClick);
    Call(F_DeviceMouseDbclickEnable, {0.25});
    // 0.25 counts as off, so the real is not tested against zero alone.
    EXPECT_FALSE(Interaction_DoubleClick);
}
