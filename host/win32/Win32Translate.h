// Win32Translate: input events turned into window messages, without a display: the
// virtual-key table and the message sequences of keys, text, the mouse and focus.
#pragma once
#include "win32/Win32.h"

#include <vector>

namespace host {

// A key as a window message sees it: virtual-key code (0: the key makes no message),
// set-1 scan code, extended-key flag.
struct KeyCode {
    int vk = 0;
    uint32_t scan = 0;
    bool extended = false;
};
// usage: USB HID usage; keycode: the layout's character on the key (lower case, 0 for none);
// mods: the KMOD_ bits (Num Lock and Shift choose the keypad's codes).
KeyCode Translate_Key(uint32_t usage, uint32_t keycode, uint32_t mods);

// What the translation remembers between events.
struct TranslateState {
    bool focusLostToOwn = false; // focus went to one of our windows: its return is no activation
    bool (*ownWindowQuery)() = nullptr;
};

// Appends the messages of one event for window (WM_QUIT as a thread message).
void Translate_Event(const InputEvent& event, HWND window, TranslateState& state, std::vector<Message>& out);

// The characters TranslateMessage adds for a key-down: Backspace 8, Tab 9, Enter 13 (as
// WM_SYSCHAR with Alt), Escape 27, Ctrl+A..Z 1..26. ctrl: Control is down. False when the key
// makes no character here (text keys come as text events).
bool Translate_KeyChar(const Message& keyDown, bool ctrl, Message& out);

} // namespace host
