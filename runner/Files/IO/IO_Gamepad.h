// IO_Gamepad: up to four gamepads. Each pad's record holds its 16 button slots and 4 axes for
// this step and the one before; Gamepad_Update polls the pads once per live step, only when
// the resource file's feature word has bit 2 (value 4). Gamepad input is read only through the
// gamepad_* built-ins: it is neither merged into the keys nor recorded.
//
// Button slots: 0-3 the D-pad up, down, left, right; 4 start; 5 back; 6, 7 the stick presses;
// 8, 9 the shoulders; 10, 11 the triggers (0 to 255/256); 12-15 the face buttons A, B, X, Y.
// Axes: 0, 1 the left stick's x and y (up positive), 2, 3 the right stick's; -1 to under 1.
#pragma once
#include <cstdint>
#include <vector>

// Index encodings beside a plain slot or axis: a button index with 0x1000 reads axis
// (index & 0xFFF) as a button (with 0x2000 its negative side; 0x4000 ignored); an axis index
// with 0x1000 reads a button's value, with 0x8000 the axis negated.
constexpr int32_t GAMEPAD_AXIS_AS_BUTTON = 0x1000;
constexpr int32_t GAMEPAD_NEGATIVE_SIDE = 0x2000;
constexpr int32_t GAMEPAD_NEGATE = 0x8000;

class GamepadDevice {
public:
    GamepadDevice(int32_t buttonCount, int32_t axisCount);
    GamepadDevice(const GamepadDevice&) = delete;
    GamepadDevice& operator=(const GamepadDevice&) = delete;

    bool Connected() const { return m_connected; }
    // False also zeroes every value, current and previous.
    void SetConnected(bool connected);
    const char* Description() const { return m_description; }
    // At most 511 bytes of text (null: unchanged).
    void SetDescription(const char* text);
    // The current values become the previous ones; these become current.
    void Update(const float* buttons, const float* axes);
    // The counts while connected, else 0.
    int32_t ButtonCount() const;
    int32_t AxisCount() const;
    bool ButtonDown(int32_t index) const;
    bool ButtonPressed(int32_t index) const;
    bool ButtonReleased(int32_t index) const;
    float ButtonValue(int32_t index) const;
    // Beyond the dead zone rescaled to 0..1 with its sign; inside it 0.
    float AxisValue(int32_t index) const;
    // Each clamped to 0..1; sent to the pad at its next poll.
    void SetVibration(float left, float right);

    float threshold = 0.5f; // a button is down at or above it
    float deadZone = 0;
    float vibrationLeft = 0, vibrationRight = 0;

private:
    // The current and previous values a button index reads; false for an index out of range.
    bool Sample(int32_t index, float* current, float* previous) const;

    bool m_connected = false;
    int32_t m_buttonCount, m_axisCount;
    std::vector<float> m_buttons, m_previousButtons, m_axes, m_previousAxes;
    char m_description[512] = {};
};

// The library loaded (gamepad_is_supported), then the four pads and one poll; Gamepad_Start
// does the same with the library's answer given (tests of a missing library).
void Gamepad_Init();
void Gamepad_Start(bool libraryLoaded);
// The table resized to n records (new ones null); 0 frees it.
void Gamepad_SetDeviceCount(int32_t n);
int32_t Gamepad_DeviceCount();
// Pad i's record; null outside the table.
GamepadDevice* Gamepad_Device(int32_t i);
void Gamepad_Shutdown();
// The per-step poll (IO_Update) and the built-ins' registration are declared by the IO door.
