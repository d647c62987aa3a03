// Gamepads read through SDL's virtual controllers: plugged in and out while polled, buttons,
// triggers, sticks with dead zones and thresholds, vibration reaching the device, the
// header's feature bit, a missing library and the built-ins' argument rules.
#include "Builtin_Call.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_Gamepad.h"
#include "Files/IO/IO_Services.h"
#include "Virtual_Devices.h"

namespace {
constexpr double kFace1 = 32769, kShoulderLB = 32775, kAxisLH = 32785, kAxisLV = 32786;

struct Gamepads : BuiltinTest {
    uint64_t savedBits = 0;
    static void SetUpTestSuite() {
        int32_t id;
        if (!Code_Function_Find("gamepad_is_supported", &id)) Gamepad_RegisterFunctions();
    }
    void SetUp() override {
        BuiltinTest::SetUp();
        savedBits = Runner_Header.optionBits;
        Runner_Header.optionBits = 4;
        Gamepad_Init();
        Output().clear(); // the pads' trace lines
    }
    void TearDown() override {
        Runner_Header.optionBits = savedBits;
        Gamepad_Shutdown();
        BuiltinTest::TearDown();
    }
    static double Real(const char* name, std::initializer_list<Value> args) { return CallNamed(name, args).Real(); }
    // Steps until pad 0 connects; the number taken (0 when it never does within eight).
    static int StepsUntilConnected(int pad) {
        for (int n = 1; n <= 8; ++n) {
            Gamepad_Update();
            if (Real("gamepad_is_connected", {pad}) == 1) return n;
        }
        return 0;
    }
};
} // namespace

TEST_F(Gamepads, PlugAndUnplugWhileRunningWithButtonEdges) {
    EXPECT_EQ(Real("gamepad_is_supported", {}), 1);
    EXPECT_EQ(Real("gamepad_get_device_count", {}), 4);
    EXPECT_EQ(Real("gamepad_is_connected", {0}), 0);

    VirtualDevice pad = VirtualDevice::Plug(true, "Test Pad");
    int steps = StepsUntilConnected(0);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 4);
    EXPECT_EQ(CallNamed("gamepad_get_description", {0}).Text(), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
    EXPECT_EQ(Real("gamepad_button_count", {0}), 16);
    EXPECT_EQ(Real("gamepad_axis_count", {0}), 4);

    // A held for two steps, then let go.
    std::string seen;
    for (bool down : {true, true, false, false}) {
        pad.Button(SDL_CONTROLLER_BUTTON_A, down);
        Gamepad_Update();
        seen += Real("gamepad_button_check_pressed", {0, kFace1}) ? 'P' : '-';
        seen += Real("gamepad_button_check", {0, kFace1}) ? 'D' : '-';
        seen += Real("gamepad_button_check_released", {0, kFace1}) ? 'R' : '-';
        seen += ' ';
    }
    EXPECT_EQ(seen, "PD- -D- --R --- ");
    // The D-pad and the other face buttons land in their slots; 10 and 11 carry only the triggers.
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
    Gamepad_Update();
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_EQ(Real("gamepad_button_check", {0, slot}), slot == 2 || slot == 15 ? 1 : 0) << slot;

    // Unplugged: noticed at the next step, the values gone.
    pad.Unplug();
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_is_connected", {0}), 0);
    EXPECT_EQ(Real("gamepad_button_count", {0}), 0);
    EXPECT_EQ(Real("gamepad_button_check", {0, 2}), 0);
    EXPECT_EQ(CallNamed("gamepad_get_description", {0}).Text(), "");

    // A second pad while a first is in: each takes the lowest free slot.
    VirtualDevice first = VirtualDevice::Plug(true, "First");
    EXPECT_GT(StepsUntilConnected(0), 0);
    VirtualDevice second = VirtualDevice::Plug(true, "Second");
    EXPECT_GT(StepsUntilConnected(1), 0);
    second.Button(SDL_CONTROLLER_BUTTON_B, true);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check", {1, 32770}), 1);
    EXPECT_EQ(Real("gamepad_button_check", {0, 32770}), 0);
    first.Unplug();
    second.Unplug();
}

TEST_F(Gamepads, TriggersSticksDeadZonesAndThresholds) {
    VirtualDevice pad = VirtualDevice::Plug(true, "Test Pad");
    ASSERT_GT(StepsUntilConnected(0), 0);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed fully up
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_value", {0, kShoulderLB}), 255.0 / 256.0);
    EXPECT_EQ(Real("gamepad_button_check", {0, kShoulderLB}), 1);
    EXPECT_EQ(Real("gamepad_axis_value", {0, 1}), 32767.0 / 32768.0); // up is positive; -(-32768) is clamped
    EXPECT_EQ(Real("gamepad_axis_value", {0, kAxisLV}), -32767.0 / 32768.0);
    EXPECT_EQ(Real("gamepad_axis_value", {0, 0x1000 | 10}), 255.0 / 256.0); // a button read as an axis

    // Dead zone 0.2: the remaining range is stretched to 0..1, with the stick's sign.
    Real("gamepad_set_axis_deadzone", {0, 0.2});
    EXPECT_NEAR(Real("gamepad_get_axis_deadzone", {0}), 0.2, 1e-7);
    struct Case {
        double stick, value;
    } cases[] = {{0.6, 0.5}, {0.1, 0}, {-0.6, -0.5}, {0, 0}};
    for (const Case& c : cases) {
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, int32_t(c.stick * 32768));
        Gamepad_Update();
        EXPECT_NEAR(Real("gamepad_axis_value", {0, kAxisLH}), c.value, 1e-4) << c.stick;
    }
    // The stick read as a button: its positive side beyond the dead zone, then its negative side.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, int32_t(0.6 * 32768));
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check", {0, 0x1000}), 1);
    EXPECT_EQ(Real("gamepad_button_check", {0, 0x3000}), 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, int32_t(-0.6 * 32768));
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_button_check_released", {0, 0x1000}), 1);
    EXPECT_EQ(Real("gamepad_button_check_pressed", {0, 0x3000}), 1);
    // A threshold above the value: the button no longer counts as down.
    Real("gamepad_set_button_threshold", {0, 0.7});
    EXPECT_EQ(Real("gamepad_button_check", {0, 0x3000}), 0);
    // A dead zone of the whole range reads 0 even at full deflection.
    Real("gamepad_set_axis_deadzone", {0, 1});
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Gamepad_Update();
    EXPECT_EQ(Real("gamepad_axis_value", {0, 0}), 0);
    EXPECT_TRUE(Quiet());
    pad.Unplug();
}

TEST_F(Gamepads, VibrationIsClampedAndSentAtEachPoll) {
    VirtualDevice pad = VirtualDevice::Plug(true, "Test Pad");
    ASSERT_GT(StepsUntilConnected(0), 0);
    Real("gamepad_set_vibration", {0, 2, -1});
    EXPECT_EQ(Gamepad_Device(0)->vibrationLeft, 1.0f);
    EXPECT_EQ(Gamepad_Device(0)->vibrationRight, 0.0f);
    Gamepad_Update();
    EXPECT_EQ(VirtualDevice::lowMotor, 65535);
    EXPECT_EQ(VirtualDevice::highMotor, 0);
    Real("gamepad_set_vibration", {0, 0.5, 0.25});
    Gamepad_Update();
    EXPECT_EQ(VirtualDevice::lowMotor, 32767);
    EXPECT_EQ(VirtualDevice::highMotor, 16383);
    pad.Unplug();
}

TEST_F(Gamepads, PadsAreNotPolledWithoutTheHeadersFeatureBit) {
    Runner_Header.optionBits = ~uint64_t(4);
    VirtualDevice pad = VirtualDevice::Plug(true, "Test Pad");
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(StepsUntilConnected(0), 0);
    EXPECT_EQ(Real("gamepad_button_check", {0, kFace1}), 0);
    pad.Unplug();
}

TEST_F(Gamepads, AMissingLibraryIsReportedOnceAndArgumentsAreChecked) {
    Gamepad_Start(false);
    Output().clear();
    EXPECT_EQ(Real("gamepad_is_supported", {}), 0);
    EXPECT_EQ(Real("gamepad_button_count", {0}), 0);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(Real("gamepad_button_check", {0, kFace1}), 0);
    EXPECT_TRUE(Reported("xinput1_3.dll not found. Gamepad support disabled"));
    EXPECT_EQ(Real("gamepad_axis_value", {0, 0}), 0);
    EXPECT_TRUE(Quiet());

    struct Case {
        const char* name;
        std::initializer_list<Value> args;
        const char* message; // null: no message
    } cases[] = {
        {"gamepad_button_check", {0}, "Wrong number of arguments to function or script."},
        {"gamepad_set_vibration", {0, 1}, "Wrong number of arguments to function or script."},
        {"gamepad_is_connected", {}, "Wrong number of arguments to function or script."},
        {"gamepad_set_button_threshold", {0, 1.5}, "Button threshold is outside the accepted range"},
        {"gamepad_set_axis_deadzone", {0, -0.1}, "Axis dead zone is outside the accepted range"},
        {"gamepad_is_connected", {4}, nullptr},
        {"gamepad_get_button_threshold", {-1}, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real(c.name, c.args), 0) << c.name;
        if (c.message) EXPECT_TRUE(Reported(c.message)) << c.name;
        else EXPECT_TRUE(Quiet()) << c.name;
    }
    EXPECT_EQ(Real("gamepad_get_button_threshold", {0}), 0.5);
    EXPECT_EQ(Real("gamepad_get_axis_deadzone", {0}), 0);
    EXPECT_EQ(CallNamed("gamepad_get_description", {9}).Text(), "");
}
