// SDL's virtual joysticks as test devices: plugged in and out while the runner reads them,
// their axes, buttons and hat set by hand, the rumble asked of them recorded.
#pragma once
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdint>

struct VirtualDevice {
    SDL_JoystickID id = -1;
    SDL_Joystick* handle = nullptr;
    static inline int rumbles = 0;
    static inline uint16_t lowMotor = 0, highMotor = 0;

    // A pad (SDL maps it as a game controller) or a plain stick of six axes, 12 buttons and a hat.
    static VirtualDevice Plug(bool pad, const char* name) {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = pad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        d.naxes = 6;
        d.nbuttons = pad ? SDL_CONTROLLER_BUTTON_MAX : 12;
        d.nhats = pad ? 0 : 1;
        d.name = name;
        d.Rumble = [](void*, Uint16 low, Uint16 high) {
            ++rumbles;
            lowMotor = low, highMotor = high;
            return 0;
        };
        VirtualDevice v;
        int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        v.id = SDL_JoystickGetDeviceInstanceID(index);
        v.handle = SDL_JoystickOpen(index);
        return v;
    }
    void Unplug() {
        if (!handle) return;
        SDL_JoystickClose(handle);
        handle = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(handle, button, down ? 1 : 0); }
    void Axis(int axis, int32_t value) { SDL_JoystickSetVirtualAxis(handle, axis, int16_t(value)); }
    void Hat(uint8_t value) { SDL_JoystickSetVirtualHat(handle, 0, value); }
};
