// IO_JoystickM: the joystick and gamepad services of the input code, answered by the host's
// multimedia joystick and gamepad calls.
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "joystick/Joystick.h"

#include <cstring>

using namespace host;

// Joystick 1 reads the second device and every other number reads the first; on a failed read the
// function returns false and leaves position untouched.
bool Platform_JoystickPosition(int32_t joystick, IOJoystickPosition* position) {
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    if (joyGetPosEx(joystick == 1 ? JOYSTICKID2 : JOYSTICKID1, &info) != JOYERR_NOERROR) return false;
    // The axes are laid out X, Y, Z, R, U, V, and position->axis must hold at least these six
    // values for the copy.
    const uint32_t axes[6] = {info.dwXpos, info.dwYpos, info.dwZpos, info.dwRpos, info.dwUpos, info.dwVpos};
    std::memcpy(position->axis, axes, sizeof axes);
    position->buttons = info.dwButtons;
    position->pov = info.dwPOV;
    return true;
}

bool Platform_JoystickCaps(int32_t joystick, IOJoystickCaps* caps) {
    JOYCAPSA c{};
    // As with positions, only joystick 1 selects the second device.
    if (joyGetDevCapsA(joystick == 1 ? JOYSTICKID2 : JOYSTICKID1, &c, sizeof c) != JOYERR_NOERROR) return false;
    // The name is copied at the full size of caps->name, and its last byte is then forced to zero
    // so it ends even when the device name fills the buffer.
    std::memcpy(caps->name, c.szPname, sizeof caps->name);
    caps->name[sizeof caps->name - 1] = 0;
    caps->axes = c.wNumAxes;
    caps->buttons = c.wNumButtons;
    caps->caps = c.wCaps;
    return true;
}

bool Platform_PadLoad() { return XInput_Load(); }

// The pad number is passed as unsigned; on failure state is left unchanged.
bool Platform_PadGetState(int32_t pad, IOPadState* state) {
    XINPUT_STATE s{};
    if (XInputGetState(uint32_t(pad), &s) != ERROR_SUCCESS) return false;
    const XINPUT_GAMEPAD& g = s.Gamepad;
    state->buttons = g.wButtons;
    state->leftTrigger = g.bLeftTrigger;
    state->rightTrigger = g.bRightTrigger;
    state->thumbLX = g.sThumbLX;
    state->thumbLY = g.sThumbLY;
    state->thumbRX = g.sThumbRX;
    state->thumbRY = g.sThumbRY;
    return true;
}

void Platform_PadSetState(int32_t pad, uint16_t left, uint16_t right) {
    // Left and right are the two motor speeds; the result of setting them is ignored.
    XINPUT_VIBRATION v{left, right};
    XInputSetState(uint32_t(pad), &v);
}

int32_t Platform_PadSubType(int32_t pad) {
    XINPUT_CAPABILITIES caps{};
    // A failed query returns 0, so it reads the same as a pad whose subtype is 0.
    return XInputGetCapabilities(uint32_t(pad), 0, &caps) == ERROR_SUCCESS ? caps.SubType : 0;
}

void Platform_JoysticksShutdown() { Joystick_Shutdown(); }
