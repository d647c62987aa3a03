// Win32Pump: SDL events turned into window messages.
#include "win32/Win32Pump.h"

#include <SDL.h>

namespace host {
namespace {
bool g_started = false;
}

bool Events_Init() {
    if (g_started) return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    g_started = true;
    return true;
}

void Events_Shutdown() {
    if (!g_started) return;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    g_started = false;
}

bool PeekMessage(Message& out) {
    if (!g_started) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            out = Message{nullptr, WM_QUIT, 0, 0};
            return true;
        default:
            break; // events no window is listening to yet
        }
    }
    return false;
}

void DispatchMessage(const Message&) {}

void PostQuitMessage() {
    if (!g_started) Events_Init();
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

} // namespace host
