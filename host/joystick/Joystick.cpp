// Joystick: the multimedia joystick and gamepad calls on SDL's joystick and game controller
// layers. Device events are not queued: every call updates SDL's devices itself, which also
// notices devices plugged in or out.
#include "joystick/Joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace host {
namespace {
// Layer records whether the start of SDL's controller subsystem has been tried. Failed is never
// reset, because Joystick_Shutdown acts only on Started, so a failed start is not retried.
enum class Layer { Unstarted, Started, Failed };
Layer g_layer = Layer::Unstarted;

// The first two joysticks in device order, opened when first asked for.
SDL_Joystick* g_joysticks[2] = {};
// The four gamepad slots.
SDL_GameController* g_pads[4] = {};

bool Start() {
    if (g_layer == Layer::Unstarted) {
        // Like the service it stands in for, a pad counts whether or not the window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Starting the game controller subsystem also starts SDL's joystick subsystem, which the
        // joystick calls rely on.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            // Events are ignored so that nothing piles up in SDL's queue. State is read instead
            // through the explicit update calls made on each request.
            SDL_JoystickEventState(SDL_IGNORE);
            SDL_GameControllerEventState(SDL_IGNORE);
            g_layer = Layer::Started;
        } else {
            g_layer = Layer::Failed;
        }
    }
    return g_layer == Layer::Started;
}

// The joystick at device index id, kept open while the same device stays at that index.
SDL_Joystick* Joystick(uint32_t id) {
    // Only ids 0 and 1 have a cached handle.
    if (id > 1 || !Start()) return nullptr;
    // Updating before counting lets a device that was plugged in or out since the last call change
    // the count.
    SDL_JoystickUpdate();
    SDL_Joystick*& j = g_joysticks[id];
    // No device sits at this index any more, so the handle cached for it is closed.
    if (int(id) >= SDL_NumJoysticks()) {
        if (j) SDL_JoystickClose(j);
        j = nullptr;
        return nullptr;
    }
    // For example, if joystick A at index 0 is unplugged and B moves down to index 0, their
    // instance ids differ. A's handle is then closed and B is opened in its place.
    SDL_JoystickID wanted = SDL_JoystickGetDeviceInstanceID(int(id));
    if (j && (!SDL_JoystickGetAttached(j) || SDL_JoystickInstanceID(j) != wanted)) {
        SDL_JoystickClose(j);
        j = nullptr;
    }
    if (!j) {
        j = SDL_JoystickOpen(int(id));
        if (j) SDL_JoystickUpdate(); // a device just opened reports its state from the next update
    }
    return j;
}

uint32_t Position(SDL_Joystick* j, int axis) {
    // SDL's range of -32768 to 32767 is shifted to 0 to 65535: -32768 gives 0, 0 gives 32768 and
    // 32767 gives 65535. An axis the device lacks reads as centred, 32768.
    return axis < SDL_JoystickNumAxes(j) ? uint32_t(int32_t(SDL_JoystickGetAxis(j, axis)) + 32768) : 32768u;
}

uint32_t PointOfView(SDL_Joystick* j) {
    // Only the first hat is read. Each of its eight directions maps to hundredths of a degree
    // clockwise from up, and a missing or centred hat gives 65535.
    if (SDL_JoystickNumHats(j) < 1) return JOY_POVCENTERED;
    switch (SDL_JoystickGetHat(j, 0)) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOY_POVCENTERED;
    }
}

// Bit b is set when button b is down. Only the first most buttons are read, and callers pass at
// most 32 so the shift stays within 32 bits.
uint32_t Buttons(SDL_Joystick* j, int most) {
    uint32_t bits = 0;
    int n = std::min(SDL_JoystickNumButtons(j), most);
    for (int b = 0; b < n; ++b)
        if (SDL_JoystickGetButton(j, b)) bits |= 1u << b;
    return bits;
}

// Devices known not to be game controllers (asking SDL costs a mapping search each time).
std::vector<SDL_JoystickID> g_notPads;

// True when some slot already holds the device with this instance id.
bool Held(SDL_JoystickID id) {
    for (SDL_GameController* pad : g_pads)
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return true;
    return false;
}

// Brings the slots up to date: unplugged pads leave theirs, new pads take the lowest free one.
void RefreshPads() {
    SDL_GameControllerUpdate();
    for (SDL_GameController*& pad : g_pads)
        if (pad && !SDL_GameControllerGetAttached(pad)) {
            // A pad that has been unplugged is closed and frees its slot before new devices are
            // placed.
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    const int n = SDL_NumJoysticks();
    for (int d = 0; d < n; ++d) {
        // The lowest free slot is looked up again for each device. Once all four slots are full,
        // the remaining devices wait for a later refresh.
        auto free = std::find(std::begin(g_pads), std::end(g_pads), nullptr);
        if (free == std::end(g_pads)) return;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(d);
        // Devices already held and devices known not to be pads are skipped. g_notPads is only
        // cleared by Joystick_Shutdown.
        if (Held(id) || std::find(g_notPads.begin(), g_notPads.end(), id) != g_notPads.end()) continue;
        if (!SDL_IsGameController(d)) {
            g_notPads.push_back(id);
            continue;
        }
        // If the open fails, the slot stays null and the device is tried again on the next
        // refresh. A pad that did open is updated once so its first read has state.
        if ((*free = SDL_GameControllerOpen(d))) SDL_GameControllerUpdate();
    }
}

SDL_GameController* Pad(uint32_t user) {
    if (user > 3 || !Start()) return nullptr;
    RefreshPads();
    return g_pads[user];
}

// SDL's y axis grows downwards, and negating it makes up positive. 32767 gives -32767, and -32768
// would give 32768, so it is clamped to 32767.
int16_t Upwards(int16_t y) { return int16_t(std::clamp(-int32_t(y), -32768, 32767)); }
} // namespace

uint32_t joyGetPos(uint32_t id, JOYINFO* info) {
    if (!info) return JOYERR_PARMS;
    SDL_Joystick* j = Joystick(id);
    if (!j) return JOYERR_UNPLUGGED;
    // Only the first three axes and four buttons fit this older structure.
    info->wXpos = Position(j, 0);
    info->wYpos = Position(j, 1);
    info->wZpos = Position(j, 2);
    info->wButtons = Buttons(j, 4);
    return JOYERR_NOERROR;
}

uint32_t joyGetPosEx(uint32_t id, JOYINFOEX* info) {
    // dwSize must equal the 52-byte layout, so a caller with a different structure gets
    // JOYERR_PARMS.
    if (!info || info->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
    SDL_Joystick* j = Joystick(id);
    if (!j) return JOYERR_UNPLUGGED;
    const uint32_t f = info->dwFlags;
    // Flag bits 1 to 32 follow the axes in order, so bit a selects axes[a] and SDL axis a. For
    // example, JOY_RETURNR is 8, which is 1 << 3, so it fills dwRpos from axis 3.
    uint32_t* axes[6] = {&info->dwXpos, &info->dwYpos, &info->dwZpos, &info->dwRpos, &info->dwUpos, &info->dwVpos};
    for (int a = 0; a < 6; ++a)
        if (f & (1u << a)) *axes[a] = Position(j, a);
    if (f & JOY_RETURNPOV) info->dwPOV = PointOfView(j);
    if (f & JOY_RETURNBUTTONS) {
        info->dwButtons = Buttons(j, 32);
        info->dwButtonNumber = 0;
        // Each pass clears the lowest set bit, so the loop counts the pressed buttons: 0b1010
        // becomes 0b1000, then 0, giving a count of 2.
        for (uint32_t b = info->dwButtons; b; b &= b - 1) ++info->dwButtonNumber;
    }
    return JOYERR_NOERROR;
}

uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA* caps, uint32_t size) {
    if (!caps || size != sizeof(JOYCAPSA)) return JOYERR_PARMS;
    SDL_Joystick* j = Joystick(id);
    if (!j) return JOYERR_UNPLUGGED;
    // Zeroing first leaves the minimums, periods and both key strings at 0 or empty, and
    // guarantees the name ends with a NUL.
    std::memset(caps, 0, sizeof *caps);
    caps->wMid = SDL_JoystickGetVendor(j);
    caps->wPid = SDL_JoystickGetProduct(j);
    // The name field holds 31 bytes and its end; a character is never cut in two.
    const char* name = SDL_JoystickName(j);
    size_t n = name ? std::strlen(name) : 0;
    if (n > sizeof caps->szPname - 1) {
        n = sizeof caps->szPname - 1;
        while (n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80) --n;
    }
    if (n) std::memcpy(caps->szPname, name, n);
    // The count is clamped to 0 to 6, because SDL returns a negative number on error and the
    // structure describes six axes.
    const uint32_t axes = uint32_t(std::clamp(SDL_JoystickNumAxes(j), 0, 6));
    caps->wXmax = caps->wYmax = caps->wZmax = caps->wRmax = caps->wUmax = caps->wVmax = 65535;
    caps->wNumButtons = uint32_t(std::max(SDL_JoystickNumButtons(j), 0));
    caps->wMaxButtons = 32;
    caps->wMaxAxes = 6;
    caps->wNumAxes = axes;
    // This table is indexed by axis count, and the loop sets every flag up to that count. Five
    // axes give HASZ, HASR and HASU; X and Y need no flag.
    const uint32_t byAxes[] = {0, 0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    for (uint32_t a = 3; a <= axes; ++a) caps->wCaps |= byAxes[a];
    if (SDL_JoystickNumHats(j) > 0) caps->wCaps |= JOYCAPS_HASPOV | JOYCAPS_POV4DIR;
    return JOYERR_NOERROR;
}

bool XInput_Load() { return Start(); }

uint32_t XInputGetState(uint32_t user, XINPUT_STATE* state) {
    // Pad refreshes the slots, so a controller plugged in since the last call can answer here.
    SDL_GameController* c = Pad(user);
    if (!c || !state) return ERROR_DEVICE_NOT_CONNECTED;
    static const struct {
        SDL_GameControllerButton button;
        uint16_t bit;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    XINPUT_GAMEPAD& g = state->Gamepad;
    // The gamepad is cleared first, so buttons not pressed and axes the pad lacks read 0.
    g = XINPUT_GAMEPAD{};
    for (const auto& b : kButtons)
        if (SDL_GameControllerGetButton(c, b.button)) g.wButtons |= b.bit;
    auto trigger = [c](SDL_GameControllerAxis a) {
        // Triggers report 0 to 32767, and a shift by 7 maps that to 0 to 255: 32767 gives 255.
        // Negative values are taken as 0.
        return uint8_t(std::max<int>(SDL_GameControllerGetAxis(c, a), 0) >> 7);
    };
    g.bLeftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    g.bRightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    g.sThumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    g.sThumbLY = Upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    g.sThumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    g.sThumbRY = Upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    // The packet number goes up on every successful read whether or not the input changed; it
    // starts from the caller's value.
    ++state->dwPacketNumber;
    return ERROR_SUCCESS;
}

uint32_t XInputSetState(uint32_t user, XINPUT_VIBRATION* vibration) {
    // The slots are not refreshed here, so this acts on the pads as the last get call left them.
    // The result of the rumble call is not checked.
    if (user > 3 || !vibration || !Start() || !g_pads[user]) return ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameControllerRumble(g_pads[user], vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed, 1000);
    return ERROR_SUCCESS;
}

uint32_t XInputGetCapabilities(uint32_t user, uint32_t, XINPUT_CAPABILITIES* caps) {
    SDL_GameController* c = Pad(user);
    if (!c || !caps) return ERROR_DEVICE_NOT_CONNECTED;
    *caps = XINPUT_CAPABILITIES{};
    // SubType is chosen from SDL's joystick type, and a type with no match gives 0.
    caps->Type = 1; // a gamepad-class device
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(c))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: caps->SubType = XINPUT_DEVSUBTYPE_GAMEPAD; break;
    case SDL_JOYSTICK_TYPE_WHEEL: caps->SubType = XINPUT_DEVSUBTYPE_WHEEL; break;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: caps->SubType = XINPUT_DEVSUBTYPE_ARCADE_STICK; break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: caps->SubType = XINPUT_DEVSUBTYPE_FLIGHT_STICK; break;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: caps->SubType = XINPUT_DEVSUBTYPE_DANCE_PAD; break;
    case SDL_JOYSTICK_TYPE_GUITAR: caps->SubType = XINPUT_DEVSUBTYPE_GUITAR; break;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: caps->SubType = XINPUT_DEVSUBTYPE_DRUM_KIT; break;
    default: caps->SubType = 0; break;
    }
    return ERROR_SUCCESS;
}

void Joystick_Shutdown() {
    // Shutdown does nothing unless the layer started, which is why a Failed layer stays Failed.
    if (g_layer != Layer::Started) return;
    for (SDL_GameController*& pad : g_pads) {
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    for (SDL_Joystick*& j : g_joysticks) {
        if (j) SDL_JoystickClose(j);
        j = nullptr;
    }
    // The record of non-pads is cleared along with the devices, so after a restart every device is
    // examined afresh.
    g_notPads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Resetting to Unstarted lets the next joystick or gamepad call start the subsystem again.
    g_layer = Layer::Unstarted;
}

} // namespace host
