// Joystick: the two joystick services the runner was written against, on SDL's joystick and
// game controller layers (SDL's controller mapping database included):
//   - the multimedia joystick calls (joyGetPos, joyGetPosEx, joyGetDevCapsA): joystick ids 0
//     and 1 are the first two SDL joysticks in device order (pads among them), read afresh on
//     every call; positions 0 to 65535 (SDL's value + 32768), the point of view in hundredths
//     of a degree clockwise from up (65535 centred);
//   - the gamepad calls (XInputGetState, XInputSetState, XInputGetCapabilities): four slots; a
//     controller that appears takes the lowest free slot and leaves it when unplugged.
// Both start SDL's controller layer on first use; Joystick_Shutdown closes every device and
// stops it. Input counts also while the game window is not focused.
//
// Main thread only.
#pragma once
#include <cstdint>

namespace host {

enum : uint32_t { JOYERR_NOERROR = 0, JOYERR_PARMS = 165, JOYERR_UNPLUGGED = 167 };
enum : uint32_t { JOYSTICKID1 = 0, JOYSTICKID2 = 1 };
enum : uint32_t {
    JOY_RETURNX = 1, JOY_RETURNY = 2, JOY_RETURNZ = 4, JOY_RETURNR = 8, JOY_RETURNU = 16, JOY_RETURNV = 32,
    JOY_RETURNPOV = 64, JOY_RETURNBUTTONS = 128, JOY_RETURNALL = 255,
};
enum : uint32_t {
    JOYCAPS_HASZ = 1, JOYCAPS_HASR = 2, JOYCAPS_HASU = 4, JOYCAPS_HASV = 8, JOYCAPS_HASPOV = 16,
    JOYCAPS_POV4DIR = 32,
};
constexpr uint32_t JOY_POVCENTERED = 65535;

struct JOYINFO {
    uint32_t wXpos, wYpos, wZpos, wButtons;
};
struct JOYINFOEX {
    uint32_t dwSize, dwFlags;
    uint32_t dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
    uint32_t dwButtons, dwButtonNumber, dwPOV, dwReserved1, dwReserved2;
};
struct JOYCAPSA {
    uint16_t wMid, wPid;
    char szPname[32];
    uint32_t wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
    uint32_t wNumButtons, wPeriodMin, wPeriodMax;
    uint32_t wRmin, wRmax, wUmin, wUmax, wVmin, wVmax;
    uint32_t wCaps, wMaxAxes, wNumAxes, wMaxButtons;
    char szRegKey[32];
    char szOEMVxD[260];
};
static_assert(sizeof(JOYINFOEX) == 52 && sizeof(JOYCAPSA) == 404);

uint32_t joyGetPos(uint32_t id, JOYINFO* info);
uint32_t joyGetPosEx(uint32_t id, JOYINFOEX* info);
uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA* caps, uint32_t size);

enum : uint32_t { ERROR_SUCCESS = 0, ERROR_DEVICE_NOT_CONNECTED = 1167 };
enum : uint16_t {
    XINPUT_GAMEPAD_DPAD_UP = 0x0001, XINPUT_GAMEPAD_DPAD_DOWN = 0x0002, XINPUT_GAMEPAD_DPAD_LEFT = 0x0004,
    XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008, XINPUT_GAMEPAD_START = 0x0010, XINPUT_GAMEPAD_BACK = 0x0020,
    XINPUT_GAMEPAD_LEFT_THUMB = 0x0040, XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080,
    XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100, XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200, XINPUT_GAMEPAD_A = 0x1000,
    XINPUT_GAMEPAD_B = 0x2000, XINPUT_GAMEPAD_X = 0x4000, XINPUT_GAMEPAD_Y = 0x8000,
};
// Sub-types of XINPUT_CAPABILITIES.
enum : uint8_t {
    XINPUT_DEVSUBTYPE_GAMEPAD = 1, XINPUT_DEVSUBTYPE_WHEEL = 2, XINPUT_DEVSUBTYPE_ARCADE_STICK = 3,
    XINPUT_DEVSUBTYPE_FLIGHT_STICK = 4, XINPUT_DEVSUBTYPE_DANCE_PAD = 5, XINPUT_DEVSUBTYPE_GUITAR = 6,
    XINPUT_DEVSUBTYPE_DRUM_KIT = 8,
};
struct XINPUT_GAMEPAD {
    uint16_t wButtons;
    uint8_t bLeftTrigger, bRightTrigger;
    int16_t sThumbLX, sThumbLY, sThumbRX, sThumbRY; // y grows upwards
};
struct XINPUT_STATE {
    uint32_t dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};
struct XINPUT_VIBRATION {
    uint16_t wLeftMotorSpeed, wRightMotorSpeed;
};
struct XINPUT_CAPABILITIES {
    uint8_t Type, SubType;
    uint16_t Flags;
    XINPUT_GAMEPAD Gamepad;
    XINPUT_VIBRATION Vibration;
};

// The gamepad library: true when SDL's controller layer starts.
bool XInput_Load();
uint32_t XInputGetState(uint32_t user, XINPUT_STATE* state);
// The motors run at the given speeds for a second unless set again; a pad without motors
// ignores it (the call still succeeds).
uint32_t XInputSetState(uint32_t user, XINPUT_VIBRATION* vibration);
uint32_t XInputGetCapabilities(uint32_t user, uint32_t flags, XINPUT_CAPABILITIES* caps);

void Joystick_Shutdown();

} // namespace host
