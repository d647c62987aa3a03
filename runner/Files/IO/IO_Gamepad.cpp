// IO_Gamepad: the pad records, the per-step poll and the gamepad_* built-ins.
#include "Files/IO/IO_Gamepad.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {
// There are four pads, each with 16 button slots (bits of the button word, with slots 10 and 11
// replaced by the triggers) and 4 stick axes.
constexpr int32_t kPads = 4, kButtons = 16, kAxes = 4;

// Owned here, so a run that ends without the input's shut-down still frees them.
std::vector<std::unique_ptr<GamepadDevice>> g_devices;
bool g_library = false;
bool g_missingReported = false;
// Disconnected pads are tried one per step in turn. The increment comes before the loop, so the
// first Update after Gamepad_Start tries pad 1.
int32_t g_probe = 0; // the disconnected pad tried in this step

// The value is not rescaled past the dead zone, unlike AxisValue. For example, -0.6 on the
// negative side with a dead zone of 0.2 reads 0.6.
float AxisAsButton(float v, bool negative, float deadZone) {
    if (negative) return v < -deadZone ? std::fabs(v) : 0.0f;
    return v > deadZone ? v : 0.0f;
}

const char* SubTypeText(int32_t subType) {
    switch (subType) {
    case 1: return "Xbox 360 Controller (XInput STANDARD GAMEPAD)";
    case 2: return "Xbox 360 Controller (XInput WHEEL)";
    case 3: return "Xbox 360 Controller (XInput ARCADE STICK)";
    case 4: return "Xbox 360 Controller (XInput FLIGHT STICK)";
    case 5: return "Xbox 360 Controller (XInput DANCE PAD)";
    case 6: return "Xbox 360 Controller (XInput GUITAR)";
    case 8: return "Xbox 360 Controller (XInput DRUM KIT)";
    default: return nullptr;
    }
}

// A trigger byte of 255 becomes 255/256, about 0.996. Thumb values from -32768..32767 become -1 up
// to just under 1.
void ReadPad(int32_t i, GamepadDevice& pad, const IOPadState& s) {
    float buttons[kButtons], axes[kAxes];
    for (int32_t k = 0; k < kButtons; ++k) buttons[k] = (s.buttons >> k & 1) ? 1.0f : 0.0f;
    buttons[10] = float(s.leftTrigger) * (1.0f / 256.0f);
    buttons[11] = float(s.rightTrigger) * (1.0f / 256.0f);
    const int16_t thumbs[kAxes] = {s.thumbLX, s.thumbLY, s.thumbRX, s.thumbRY};
    for (int32_t a = 0; a < kAxes; ++a) axes[a] = float(thumbs[a]) * (1.0f / 32768.0f);
    pad.Update(buttons, axes);
    // Vibration is sent on every poll. SetVibration keeps both levels in 0..1, so the product
    // stays within 0..65535.
    Platform_PadSetState(i, uint16_t(pad.vibrationLeft * 65535.0f), uint16_t(pad.vibrationRight * 65535.0f));
}
} // namespace

GamepadDevice::GamepadDevice(int32_t buttonCount, int32_t axisCount)
    : m_buttonCount(buttonCount), m_axisCount(axisCount), m_buttons(size_t(buttonCount)),
      m_previousButtons(size_t(buttonCount)), m_axes(size_t(axisCount)), m_previousAxes(size_t(axisCount)) {
    // The address is cut to unsigned width before it is printed.
    TraceConsole->Output("GAMEPAD: %d axis values (last) at 0x%x\n", axisCount,
                         unsigned(reinterpret_cast<uintptr_t>(m_previousAxes.data())));
}

// Disconnecting zeroes both the current and the previous values. After reconnection, the first
// Update copies those zeros into the previous set, so a button held at that moment reads as
// pressed on that step.
void GamepadDevice::SetConnected(bool connected) {
    m_connected = connected;
    if (connected) return;
    for (auto* values : {&m_buttons, &m_previousButtons, &m_axes, &m_previousAxes})
        std::fill(values->begin(), values->end(), 0.0f);
}

// A null text keeps the old description, and so does an identical one. A longer text is cut to fit
// the buffer with its NUL.
void GamepadDevice::SetDescription(const char* text) {
    if (!text || std::strcmp(text, m_description) == 0) return;
    std::strncpy(m_description, text, sizeof m_description - 1);
    m_description[sizeof m_description - 1] = 0;
}

// The previous set must be copied before the assign overwrites the current one. Otherwise the
// pressed and released edges are lost.
void GamepadDevice::Update(const float* buttons, const float* axes) {
    m_previousButtons = m_buttons;
    m_buttons.assign(buttons, buttons + m_buttonCount);
    if (m_axisCount > 0) {
        m_previousAxes = m_axes;
        m_axes.assign(axes, axes + m_axisCount);
    }
}

// Both counts read 0 while the pad is disconnected.
int32_t GamepadDevice::ButtonCount() const { return m_connected ? m_buttonCount : 0; }
int32_t GamepadDevice::AxisCount() const { return m_connected ? m_axisCount : 0; }

// With GAMEPAD_AXIS_AS_BUTTON set, the low 12 bits name an axis and GAMEPAD_NEGATIVE_SIDE picks
// which half is read. Without the flag, the index is a button slot. Out-of-range or negative
// indices return false, which the tests below read as not down.
bool GamepadDevice::Sample(int32_t index, float* current, float* previous) const {
    if (index < 0) return false;
    if (index & GAMEPAD_AXIS_AS_BUTTON) {
        const bool negative = index & GAMEPAD_NEGATIVE_SIDE;
        const int32_t axis = index & 0xFFF;
        if (axis >= m_axisCount) return false;
        *current = AxisAsButton(m_axes[size_t(axis)], negative, deadZone);
        *previous = AxisAsButton(m_previousAxes[size_t(axis)], negative, deadZone);
        return true;
    }
    if (index >= m_buttonCount) return false;
    *current = m_buttons[size_t(index)];
    *previous = m_previousButtons[size_t(index)];
    return true;
}

bool GamepadDevice::ButtonDown(int32_t index) const {
    float v, p;
    return Sample(index, &v, &p) && v >= threshold;
}
// A press is a crossing of the threshold on this step. For example, with a threshold of 0.5, a
// previous value of 0.3 and a current value of 0.7 give pressed.
bool GamepadDevice::ButtonPressed(int32_t index) const {
    float v, p;
    return Sample(index, &v, &p) && v >= threshold && p < threshold;
}
bool GamepadDevice::ButtonReleased(int32_t index) const {
    float v, p;
    return Sample(index, &v, &p) && v < threshold && p >= threshold;
}
float GamepadDevice::ButtonValue(int32_t index) const {
    float v, p;
    return Sample(index, &v, &p) ? v : 0.0f;
}

// Here the GAMEPAD_AXIS_AS_BUTTON flag reads a button slot as an axis value, without the dead
// zone. GAMEPAD_NEGATE flips the sign of a stick axis.
float GamepadDevice::AxisValue(int32_t index) const {
    if (index < 0) return 0;
    if (index & GAMEPAD_AXIS_AS_BUTTON) {
        const int32_t slot = index & ~GAMEPAD_AXIS_AS_BUTTON;
        return slot < m_buttonCount ? m_buttons[size_t(slot)] : 0.0f;
    }
    float sign = 1;
    if (index & GAMEPAD_NEGATE) {
        sign = -1;
        index &= ~GAMEPAD_NEGATE;
    }
    if (index >= m_axisCount) return 0;
    float v = m_axes[size_t(index)];
    const float d = deadZone;
    if (d > 0) {
        // A dead zone of the whole range leaves nothing outside it: every position reads 0.
        if (std::fabs(v) < d || d >= 1) return 0;
        // Values past the dead zone are rescaled to fill the range again. For example, with d =
        // 0.2, 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5, while -0.1 becomes 0.
        v = std::copysign((std::fabs(v) - d) / (1 - d), v);
    }
    return v * sign;
}

void GamepadDevice::SetVibration(float left, float right) {
    // fmax with 0 turns NaN into 0, so every level ends in 0..1.
    vibrationLeft = std::fmin(std::fmax(left, 0.0f), 1.0f);
    vibrationRight = std::fmin(std::fmax(right, 0.0f), 1.0f);
}

// Shrinking destroys the owned pads. Slots added by growing stay null until Gamepad_Start fills
// them.
void Gamepad_SetDeviceCount(int32_t n) {
    if (n < 0) n = 0;
    if (size_t(n) == g_devices.size()) return;
    g_devices.resize(size_t(n));
    if (n == 0) g_devices.shrink_to_fit();
}

int32_t Gamepad_DeviceCount() { return int32_t(g_devices.size()); }

GamepadDevice* Gamepad_Device(int32_t i) {
    return i >= 0 && size_t(i) < g_devices.size() ? g_devices[size_t(i)].get() : nullptr;
}

void Gamepad_Init() { Gamepad_Start(Platform_PadLoad()); }

void Gamepad_Start(bool libraryLoaded) {
    g_library = libraryLoaded;
    g_missingReported = false;
    g_probe = 0;
    // Resizing to the same count would return early, so the table is emptied first and every pad
    // is rebuilt fresh.
    Gamepad_SetDeviceCount(0);
    Gamepad_SetDeviceCount(kPads);
    for (auto& pad : g_devices) pad = std::make_unique<GamepadDevice>(kButtons, kAxes);
    // A first poll is made straight away, so pad 1 is tried during start-up.
    Gamepad_Update();
}

void Gamepad_Shutdown() {
    Gamepad_SetDeviceCount(0);
    Platform_JoysticksShutdown();
}

void Gamepad_Update() {
    // Polling also needs bit 4 of the header's option bits.
    if (!g_library || !(Runner_Header.optionBits & 4)) return;
    g_probe = g_probe >= 3 ? 0 : g_probe + 1;
    for (int32_t i = 0; i < kPads && size_t(i) < g_devices.size(); ++i) {
        GamepadDevice* pad = g_devices[size_t(i)].get();
        // A connected pad is read on every step. A disconnected pad is read only on the step it is
        // probed.
        if (!pad || (!pad->Connected() && i != g_probe)) continue;
        IOPadState state;
        if (Platform_PadGetState(i, &state)) {
            // The description is set from the subtype only when a pad becomes connected. An
            // unknown subtype gives null, which keeps the old text.
            if (!pad->Connected()) pad->SetDescription(SubTypeText(Platform_PadSubType(i)));
            pad->SetConnected(true);
            ReadPad(i, *pad, state);
        } else {
            // The description is emptied only when a pad goes from connected to disconnected.
            if (pad->Connected()) pad->SetDescription("");
            pad->SetConnected(false);
        }
    }
}

// ---- Built-ins ---------------------------------------------------------------------------
namespace {
// The self and other instances are unnamed, so no built-in here uses them.
#define BUILTIN(name) void name(ScriptValue* r, CInstance*, CInstance*, int32_t argc, ScriptValue* a)

// At least need arguments, else the message and false (the result is 0).
bool Given(ScriptValue* r, int32_t argc, const ScriptValue* a, int32_t need) {
    // On failure, the wrong-count message is reported without allowing Ignore.
    if (Code_ArgsGiven(r, argc, a, need)) return true;
    Code_Error_Report("Wrong number of arguments to function or script.", false);
    return false;
}

// The pad the first argument names; null outside the table.
GamepadDevice* PadArg(const ScriptValue* a) { return Gamepad_Device(Code_RoundDouble(a[0].real)); }

// The reading built-ins say once per run that there is no library, then go on.
void ReportMissingLibrary() {
    // Gamepad_Start clears the once-only flag, so a restart may report the missing library again.
    if (g_library || g_missingReported) return;
    g_missingReported = true;
    Code_Error_Report("xinput1_3.dll not found. Gamepad support disabled", false);
}

int32_t MapButton(int32_t button) {
    // Raw slot numbers below 32768 pass through unchanged.
    static const int32_t kSlots[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3}; // gp_face1 ... gp_padr
    if (button < 32768) return button;
    // The constants 32769..32784 map through the table, so 32769 reads slot 12. The value 32768
    // and anything above 32784 read slot 0.
    if (button >= 32769 && button <= 32784) return kSlots[button - 32769];
    return 0;
}

int32_t MapAxis(int32_t axis) {
    if (axis < 32768) return axis;
    // The constants 32785..32788 read axes 0 to 3, with axes 1 and 3 sign-flipped. For example,
    // 32786 reads axis 1 negated. Any other value from 32768 up reads axis 0.
    switch (axis) {
    case 32785: return 0;
    case 32786: return 1 | GAMEPAD_NEGATE;
    case 32787: return 2;
    case 32788: return 3 | GAMEPAD_NEGATE;
    default: return 0;
    }
}

BUILTIN(F_GamepadIsSupported) {
    (void)argc, (void)a;
    // Support depends only on the platform library having loaded.
    Code_SetReal(r, g_library ? 1 : 0);
}
BUILTIN(F_GamepadGetDeviceCount) {
    (void)argc, (void)a;
    Code_SetReal(r, Gamepad_DeviceCount());
}
BUILTIN(F_GamepadIsConnected) {
    if (!Given(r, argc, a, 1)) return;
    // For a pad number outside the table, no result is written.
    if (GamepadDevice* pad = PadArg(a)) Code_SetReal(r, pad->Connected() ? 1 : 0);
}
BUILTIN(F_GamepadGetDescription) {
    if (!Given(r, argc, a, 1)) return;
    GamepadDevice* pad = PadArg(a);
    Code_SetStringCopy(r, pad ? pad->Description() : "");
}
BUILTIN(F_GamepadGetButtonThreshold) {
    if (!Given(r, argc, a, 1)) return;
    if (GamepadDevice* pad = PadArg(a)) Code_SetReal(r, pad->threshold);
}
BUILTIN(F_GamepadGetAxisDeadzone) {
    if (!Given(r, argc, a, 1)) return;
    if (GamepadDevice* pad = PadArg(a)) Code_SetReal(r, pad->deadZone);
}
// A value outside 0..1 is refused with message; the old value stays.
void SetUnit(ScriptValue* r, int32_t argc, ScriptValue* a, float GamepadDevice::*field, const char* message) {
    if (!Given(r, argc, a, 2)) return;
    GamepadDevice* pad = PadArg(a);
    if (!pad) return;
    const double v = a[1].real;
    // The negated range test refuses NaN as well.
    if (!(v >= 0 && v <= 1)) {
        Code_Error_Report(message, false);
        return;
    }
    // The pointer to member lets this one routine set either the threshold or the dead zone.
    pad->*field = float(v);
}
BUILTIN(F_GamepadSetButtonThreshold) {
    SetUnit(r, argc, a, &GamepadDevice::threshold, "Button threshold is outside the accepted range");
}
BUILTIN(F_GamepadSetAxisDeadzone) {
    SetUnit(r, argc, a, &GamepadDevice::deadZone, "Axis dead zone is outside the accepted range");
}
BUILTIN(F_GamepadButtonCount) {
    if (!Given(r, argc, a, 1)) return;
    if (GamepadDevice* pad = PadArg(a)) Code_SetReal(r, pad->ButtonCount());
}
BUILTIN(F_GamepadAxisCount) {
    if (!Given(r, argc, a, 1)) return;
    if (GamepadDevice* pad = PadArg(a)) Code_SetReal(r, pad->AxisCount());
}

// A separate instance exists for each test member, giving the three check, pressed and released
// registrations below.
template <bool (GamepadDevice::*Test)(int32_t) const> BUILTIN(F_GamepadButtonTest) {
    if (!Given(r, argc, a, 2)) return;
    ReportMissingLibrary();
    // The button argument is rounded before it is mapped.
    if (GamepadDevice* pad = PadArg(a)) Code_SetReal(r, (pad->*Test)(MapButton(Code_RoundDouble(a[1].real))) ? 1 : 0);
}
BUILTIN(F_GamepadButtonValue) {
    if (!Given(r, argc, a, 2)) return;
    ReportMissingLibrary();
    if (GamepadDevice* pad = PadArg(a)) Code_SetReal(r, pad->ButtonValue(MapButton(Code_RoundDouble(a[1].real))));
}
BUILTIN(F_GamepadAxisValue) {
    if (!Given(r, argc, a, 2)) return;
    ReportMissingLibrary();
    if (GamepadDevice* pad = PadArg(a)) Code_SetReal(r, pad->AxisValue(MapAxis(Code_RoundDouble(a[1].real))));
}
BUILTIN(F_GamepadSetVibration) {
    if (!Given(r, argc, a, 3)) return;
    ReportMissingLibrary();
    // The levels are not range-checked here, because SetVibration clamps them.
    if (GamepadDevice* pad = PadArg(a)) pad->SetVibration(float(a[1].real), float(a[2].real));
}
#undef BUILTIN
} // namespace

void Gamepad_RegisterFunctions() {
    static const BuiltinRegistration kGamepad[] = {
        {"gamepad_is_supported", F_GamepadIsSupported, 0},
        {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
        {"gamepad_is_connected", F_GamepadIsConnected, 1},
        {"gamepad_get_description", F_GamepadGetDescription, 1},
        {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
        {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
        {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
        {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
        {"gamepad_button_count", F_GamepadButtonCount, 1},
        {"gamepad_button_check", F_GamepadButtonTest<&GamepadDevice::ButtonDown>, 2},
        {"gamepad_button_check_pressed", F_GamepadButtonTest<&GamepadDevice::ButtonPressed>, 2},
        {"gamepad_button_check_released", F_GamepadButtonTest<&GamepadDevice::ButtonReleased>, 2},
        {"gamepad_button_value", F_GamepadButtonValue, 2},
        {"gamepad_axis_count", F_GamepadAxisCount, 1},
        {"gamepad_axis_value", F_GamepadAxisValue, 2},
        {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    };
    Code_Function_AddAll(kGamepad);
    // Registration also loads the pad library and builds and polls the pads.
    Gamepad_Init();
}
