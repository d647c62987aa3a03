// Win32Pump: the thread's message queue, fed by SDL's event queue, in the shape the runner's
// pump expects (peek and remove, dispatch, a quit message that ends the loop).
#pragma once
#include <cstdint>

namespace host {

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
};

struct Message {
    void* window = nullptr; // the window the message is for; null for thread messages
    uint32_t message = WM_NULL;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// Starts the event layer once (SDL's event subsystem); false when SDL cannot start.
bool Events_Init();
void Events_Shutdown();

// Takes the next message off the queue; false when the queue is empty.
bool PeekMessage(Message& out);
// Hands the message to its window's procedure (nothing for thread messages).
void DispatchMessage(const Message& msg);
// Puts a quit message on the queue; the next pump sees WM_QUIT.
void PostQuitMessage();

} // namespace host
