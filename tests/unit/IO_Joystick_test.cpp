// The joystick built-ins over SDL's virtual joysticks: their answers without a joystick, with
// one moved by hand, the id rule, a second joystick and a name cut to its field.
#include "Builtin_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/Function_Interaction.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "Virtual_Devices.h"

#include <cmath>
#include <variant>

namespace {
struct Joysticks : BuiltinTest {
    static void SetUpTestSuite() {
        int32_t id;
        if (!Code_Function_Find("joystick_exists", &id)) Interaction_RegisterFunctions();
    }
    void TearDown() override {
        Platform_JoysticksShutdown();
        BuiltinTest::TearDown();
    }
    using Answer = std::variant<double, const char*>;
    struct Case {
        const char* name;
        std::initializer_list<Value> args;
        Answer answer;
    };
    static void Expect(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            Value v = CallNamed(c.name, c.args);
            if (auto* text = std::get_if<const char*>(&c.answer)) EXPECT_EQ(v.Text(), *text) << c.name;
            else EXPECT_NEAR(v.Real(), std::get<double>(c.answer), 1e-9) << c.name;
        }
    }
};
} // namespace

TEST_F(Joysticks, WithoutAJoystickEveryAnswerIsNeutral) {
    Expect({{"joystick_exists", {1}, 0.0},          {"joystick_name", {1}, ""},
            {"joystick_axes", {1}, 0.0},            {"joystick_buttons", {2}, 0.0},
            {"joystick_has_pov", {1}, 0.0},         {"joystick_check_button", {1, 1}, 0.0},
            {"joystick_xpos", {1}, 0.0},            {"joystick_vpos", {2}, 0.0},
            {"joystick_pov", {1}, -1.0},            {"joystick_direction", {1}, 101.0}});
    IOJoystickState state;
    EXPECT_FALSE(IO_JoystickRead(0, &state));
    EXPECT_TRUE(Quiet());
}

TEST_F(Joysticks, AStickMovedByHand) {
    VirtualDevice stick = VirtualDevice::Plug(false, "Test Stick");
    // At rest every axis sits at 32768: just right of centre, and the centre key.
    Expect({{"joystick_exists", {1}, 1.0},
            {"joystick_name", {1}, "Test Stick"},
            {"joystick_axes", {1}, 6.0},
            {"joystick_buttons", {1}, 12.0},
            {"joystick_has_pov", {1}, 1.0},
            {"joystick_xpos", {1}, 32768.0 / 32767.0 - 1.0},
            {"joystick_direction", {1}, 101.0},
            {"joystick_pov", {1}, -1.0}});

    stick.Axis(0, -32768); // left
    stick.Axis(1, 32767);  // down
    stick.Axis(3, 0);
    stick.Button(2, true);
    stick.Hat(SDL_HAT_RIGHT);
    Expect({{"joystick_xpos", {1}, -1.0},
            {"joystick_xpos", {3}, -1.0}, // any id but 2 is the first joystick
            {"joystick_ypos", {1}, double(float(65535)) / 32767.0 - 1.0},
            {"joystick_rpos", {1}, 32768.0 / 32767.0 - 1.0},
            {"joystick_xpos", {2}, 0.0}, // no second joystick
            {"joystick_direction", {1}, 97.0},
            {"joystick_xpos", {2.5}, -1.0},         // not 2: the first joystick
            {"joystick_direction", {2.5}, 101.0}, // truncated to 2 first: the second, absent
            {"joystick_check_button", {1, 3}, 1.0},
            {"joystick_check_button", {1, 2}, 0.0},
            {"joystick_check_button", {1, 33}, 0.0},
            {"joystick_check_button", {1, 0}, 0.0},
            {"joystick_pov", {1}, 90.0}});
    stick.Hat(SDL_HAT_UP);
    stick.Axis(0, 20000 - 32768);  // x 20000: the middle column
    stick.Axis(1, 19999 - 32768);  // y 19999: the top row
    Expect({{"joystick_pov", {1}, 0.0}, {"joystick_direction", {1}, 104.0}});
    stick.Hat(SDL_HAT_LEFTUP);
    stick.Axis(0, 44001 - 32768);
    stick.Axis(1, 44000 - 32768);
    Expect({{"joystick_pov", {1}, 315.0}, {"joystick_direction", {1}, 102.0}});

    IOJoystickState state;
    ASSERT_TRUE(IO_JoystickRead(0, &state));
    EXPECT_EQ(state.x, 44001u);
    EXPECT_EQ(state.buttons, 4u);
    stick.Unplug();
    Expect({{"joystick_exists", {1}, 0.0}, {"joystick_direction", {1}, 101.0}});
}

TEST_F(Joysticks, TheSecondJoystickAndANameCutAtACharacter) {
    VirtualDevice first = VirtualDevice::Plug(false, "First");
    // 16 two-byte characters: 32 bytes, of which 30 fit the 31-byte field whole.
    std::string longName;
    for (int i = 0; i < 16; ++i) longName += "\xC3\x84";
    VirtualDevice second = VirtualDevice::Plug(false, longName.c_str());
    second.Button(11, true);
    Expect({{"joystick_name", {1}, "First"},
            {"joystick_name", {2}, longName.substr(0, 30).c_str()},
            {"joystick_check_button", {2, 12}, 1.0},
            {"joystick_check_button", {1, 12}, 0.0}});
    first.Unplug();
    // The second moves up to be the first.
    Expect({{"joystick_check_button", {1, 12}, 1.0}, {"joystick_exists", {2}, 0.0}});
    second.Unplug();
}
