// IO_Main: the pending and frame input states, the per-step update and the key map.
#include "Files/IO/IO_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/IO_Gamepad.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"

#include <cstring>

// The frame state every step reads; IO_Pending is what window messages write between steps.
InputState IO_State;
PendingInputState IO_Pending;

namespace {
// Entry k: the code window key k is recorded as; identity until a script maps a key.
struct KeyMap {
    // Entries can hold any value, including one outside 0 to 255; IO_KeyDown and IO_KeyUp then
    // drop such keys.
    int32_t entry[256];
    KeyMap() {
        for (int32_t k = 0; k < 256; ++k) entry[k] = k;
    }
} g_keyMap;
// A 16-bit unit takes at most 3 bytes in UTF-8, and a pair of two units takes 4, so 3 bytes per
// unit always fits the converted text.
char g_keyboardText[IO_KEYBOARD_STRING_UNITS * 3 + 1];

// The unsigned cast turns negatives into huge values, so one comparison rejects both ends: -1
// becomes 0xFFFFFFFF.
bool KeyInRange(int32_t key) { return uint32_t(key) <= 255; }
bool DeviceInRange(int32_t device) { return uint32_t(device) <= 4; }
bool ButtonInRange(int32_t button) { return button >= 1 && button <= 3; }
// High surrogates lead a pair; low ones, below, follow it.
bool IsHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The frame's device-0 fields and keyboard copied into the pending state (the first copy of
// a run starts from the frame state; what arrived before it is dropped).
void SeedPending() {
    // Mouse positions and the string length are not copied: the pending position stays its own and
    // the length is shared.
    InputState& f = IO_State;
    PendingInputState& p = IO_Pending;
    p.keyboardLastChar = f.keyboardLastChar;
    std::memcpy(p.keyboardString, f.keyboardString, sizeof p.keyboardString);
    p.keyboardLastKey = f.keyboardLastKey;
    p.keyboardKey = f.keyboardKey;
    std::memcpy(p.keyHeld, f.keyHeld, 256);
    std::memcpy(p.keyPressed, f.keyPressed, 256);
    std::memcpy(p.keyReleased, f.keyReleased, 256);
    p.mouseButton = f.mouseButton[0];
    p.mouseLastButton = f.mouseLastButton[0];
    std::memcpy(p.mouseHeld, f.mouseHeld, 3);
    std::memcpy(p.mousePressed, f.mousePressed, 3);
    std::memcpy(p.mouseReleased, f.mouseReleased, 3);
    p.wheelUp = f.wheelUp[0];
    p.wheelDown = f.wheelDown[0];
}

// Held keys, buttons and the current and last values replace the frame's; pressed and released are
// ORed in, and IO_Update zeroes the frame's arrays just before, so the frame gets exactly the
// edges that arrived since the last step.
void CopyPendingState() {
    InputState& f = IO_State;
    PendingInputState& p = IO_Pending;
    // seed starts at 1, so only the first call copies the frame into the pending state, dropping
    // messages that came before it.
    if (f.seed) {
        SeedPending();
        f.seed = 0;
    }
    Window_GetCursorPos(&f.cursorScreenX, &f.cursorScreenY);
    f.keyboardLastChar = p.keyboardLastChar;
    std::memcpy(f.keyboardString, p.keyboardString, sizeof f.keyboardString);
    // Only device 0 follows the window's mouse; the positions of devices 1 to 4 are not written
    // here.
    f.mouseX = f.deviceMouseX[0] = p.mouseX;
    f.mouseY = f.deviceMouseY[0] = p.mouseY;
    std::memcpy(f.keyHeld, p.keyHeld, 256);
    f.keyboardKey = p.keyboardKey;
    f.keyboardLastKey = p.keyboardLastKey;
    for (int k = 0; k < 256; ++k) {
        f.keyPressed[k] |= p.keyPressed[k];
        f.keyReleased[k] |= p.keyReleased[k];
    }
    f.mouseButton[0] = p.mouseButton;
    f.mouseLastButton[0] = p.mouseLastButton;
    std::memcpy(f.mouseHeld, p.mouseHeld, 3);
    f.wheelUp[0] = p.wheelUp;
    f.wheelDown[0] = p.wheelDown;
    for (int b = 0; b < 3; ++b) {
        f.mousePressed[b] |= p.mousePressed[b];
        f.mouseReleased[b] |= p.mouseReleased[b];
    }
    // Edges and wheel flags are cleared after the copy so each reaches exactly one step; held
    // flags stay because they persist.
    std::memset(p.mousePressed, 0, 3);
    std::memset(p.mouseReleased, 0, 3);
    std::memset(p.keyPressed, 0, 256);
    std::memset(p.keyReleased, 0, 256);
    p.wheelUp = p.wheelDown = 0;
}

// Appends c at the counter and terminates.
void Append(uint16_t c) {
    // n is the frame state's count of pending units; IO_Char's trim keeps n at most 1022 here, so
    // the zero lands at index 1023 or below.
    int32_t& n = IO_State.keyboardStringLength;
    IO_Pending.keyboardString[n++] = c;
    IO_Pending.keyboardString[n] = 0;
}
} // namespace

// The on-screen buttons of the options file are read before this and stay.
void IO_Init() {
    // IO_Clear runs before the key map reset and opening the file, so a recording starts from
    // emptied state.
    std::memset(IO_TouchPoints, 0, sizeof IO_TouchPoints);
    IO_Clear();
    IO_ResetKeyMap();
    IO_OpenRecording();
}

// The edge arrays are zeroed for all five devices before either source fills them, and recording
// runs last so the file holds the finished frame with gamepad and on-screen button input.
void IO_Update() {
    InputState& f = IO_State;
    std::memset(f.keyPressed, 0, 256);
    std::memset(f.keyReleased, 0, 256);
    std::memset(f.mousePressed, 0, sizeof f.mousePressed);
    std::memset(f.mouseReleased, 0, sizeof f.mouseReleased);
    std::memset(f.wheelUp, 0, sizeof f.wheelUp);
    std::memset(f.wheelDown, 0, sizeof f.wheelDown);
    if (IO_IsPlayingBack()) {
        // The recorded frame already holds what gamepads and on-screen buttons added.
        IO_PlaybackFrame();
    } else {
        CopyPendingState();
        Gamepad_Update();
        IO_TouchFromMouse();
        IO_ApplyVirtualButtons();
    }
    if (IO_IsRecording()) IO_RecordFrame();
}

int32_t IO_Clear() {
    IO_State.keyboardString[0] = 0;
    // The whole pending buffer takes the frame's, whose first unit is now zero, and the length
    // goes to 0 so the next character is written at the start.
    std::memcpy(IO_Pending.keyboardString, IO_State.keyboardString, sizeof IO_Pending.keyboardString);
    IO_State.keyboardStringLength = 0;
    IO_ClearKeyboard();
    InputState& f = IO_State;
    PendingInputState& p = IO_Pending;
    f.mouseButton[0] = f.mouseLastButton[0] = 0;
    f.wheelUp[0] = f.wheelDown[0] = 0;
    std::memset(f.mouseHeld, 0, 3);
    std::memset(f.mousePressed, 0, 3);
    std::memset(f.mouseReleased, 0, 3);
    p.mouseButton = p.mouseLastButton = 0;
    p.wheelUp = p.wheelDown = 0;
    std::memset(p.mouseHeld, 0, 3);
    std::memset(p.mousePressed, 0, 3);
    std::memset(p.mouseReleased, 0, 3);
    return 0;
}

void IO_Shutdown() {
    IO_CloseRecording();
    Gamepad_Shutdown();
}

// The key is mapped before any state is set, so every flag lands on the mapped code; both the
// current and the last key are set even on auto-repeat.
void IO_KeyDown(int32_t key, bool repeat) {
    int32_t mapped = IO_GetKeyMap(key);
    if (!KeyInRange(mapped)) return;
    PendingInputState& p = IO_Pending;
    p.keyboardLastKey = p.keyboardKey = mapped;
    // A press is flagged only on the change from up and never for a repeat.
    if (!p.keyHeld[mapped] && !repeat) p.keyPressed[mapped] = 1;
    p.keyHeld[mapped] = 1;
}

void IO_KeyUp(int32_t key) {
    int32_t mapped = IO_GetKeyMap(key);
    if (!KeyInRange(mapped)) return;
    PendingInputState& p = IO_Pending;
    // Holding A and then B, releasing A leaves B as the current key.
    if (mapped == p.keyboardKey) p.keyboardKey = 0;
    p.keyHeld[mapped] = 0;
    // Clearing the pending press means a key pressed and released between two steps shows only the
    // release.
    p.keyPressed[mapped] = 0;
    p.keyReleased[mapped] = 1;
}

void IO_Char(uint16_t c) {
    PendingInputState& p = IO_Pending;
    int32_t& n = IO_State.keyboardStringLength;
    // The last character is set for every character, control ones included.
    p.keyboardLastChar = c;
    if (n >= IO_KEYBOARD_STRING_UNITS - 2) {
        // Full: start again from the last character typed (both units of a pair).
        int32_t keep = n >= 2 && IsLow(p.keyboardString[n - 1]) && IsHigh(p.keyboardString[n - 2]) ? 2 : 1;
        std::memmove(p.keyboardString, p.keyboardString + n - keep, keep * sizeof(uint16_t));
        n = keep;
        p.keyboardString[n] = 0;
    }
    if (c == 8) {
        // An empty string has nothing to remove; only the terminator is rewritten.
        if (p.keyboardString[0] && n > 0) {
            --n;
            // A pair goes as one character.
            if (n > 0 && IsLow(p.keyboardString[n]) && IsHigh(p.keyboardString[n - 1])) --n;
        }
        p.keyboardString[n] = 0;
        return;
    }
    // Other control characters, such as 13, change only the last character and are not added.
    if (c < 32) {
        p.keyboardString[n] = 0;
        return;
    }
    Append(c);
}

void IO_MouseDown(int32_t b) {
    if (!ButtonInRange(b)) return;
    PendingInputState& p = IO_Pending;
    // Both the current and last button become b; the pressed flag is set only on the change from
    // up.
    p.mouseButton = p.mouseLastButton = b;
    if (!p.mouseHeld[b - 1]) p.mousePressed[b - 1] = 1;
    p.mouseHeld[b - 1] = 1;
}

void IO_MouseUp(int32_t b) {
    if (!ButtonInRange(b)) return;
    PendingInputState& p = IO_Pending;
    // The current button becomes 0 even while another button is still held, and as with keys a
    // press and release within one step show only the release.
    p.mouseButton = 0;
    p.mouseHeld[b - 1] = 0;
    p.mousePressed[b - 1] = 0;
    p.mouseReleased[b - 1] = 1;
}

// The flags latch until the next copy, so several notches within one step count once.
void IO_OnWheelUp() { IO_Pending.wheelUp = 1; }
void IO_OnWheelDown() { IO_Pending.wheelDown = 1; }
void IO_MouseMove(int32_t x, int32_t y) {
    // Each move overwrites the last; a step sees only the final position.
    IO_Pending.mouseX = x;
    IO_Pending.mouseY = y;
}

bool IO_KeyHeld(int32_t key) { return KeyInRange(key) && IO_State.keyHeld[key]; }
bool IO_KeyPressed(int32_t key) { return KeyInRange(key) && IO_State.keyPressed[key]; }
bool IO_KeyReleased(int32_t key) { return KeyInRange(key) && IO_State.keyReleased[key]; }
int32_t IO_GetCurrentKey() { return IO_State.keyboardKey; }
int32_t IO_GetLastKey() { return IO_State.keyboardLastKey; }

void IO_SetCurrentKey(int32_t key) {
    if (KeyInRange(key)) IO_State.keyboardKey = key;
}

void IO_SetLastKey(int32_t key) {
    if (!KeyInRange(key)) return;
    IO_State.keyboardLastKey = IO_Pending.keyboardLastKey = key;
    IO_Pending.keyboardKey = 0;
}

uint16_t IO_GetLastChar() { return IO_State.keyboardLastChar; }
// Writing both states keeps the character through the next frame copy.
void IO_SetLastChar(uint16_t c) { IO_State.keyboardLastChar = IO_Pending.keyboardLastChar = c; }

const char* IO_GetKeyboardString() {
    char* out = g_keyboardText;
    const uint16_t* s = IO_State.keyboardString;
    // The loop stops at the first zero unit; a lone surrogate goes to Utf8_Encode as it stands.
    for (int i = 0; i < IO_KEYBOARD_STRING_UNITS && s[i]; ++i) {
        if (IsHigh(s[i]) && i + 1 < IO_KEYBOARD_STRING_UNITS && IsLow(s[i + 1])) {
            // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98
            // 80.
            uint32_t cp = 0x10000 + ((uint32_t(s[i]) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            *out++ = char(0xF0 | (cp >> 18));
            *out++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
            ++i;
        } else
            Utf8_Encode(&out, s[i]);
    }
    *out = 0;
    return g_keyboardText;
}

int32_t IO_SetKeyboardString(const char* text) {
    uint16_t* s = IO_State.keyboardString;
    int32_t n = 0;
    const char* p = text ? text : "";
    // The bound leaves room for the terminator at index n, at most 1024.
    while (*p && n < IO_KEYBOARD_STRING_UNITS - 1) {
        uint8_t lead = uint8_t(*p);
        // A four-byte lead with three nonzero bytes after it is decoded here; the following bytes
        // are only masked, not checked.
        if (lead >= 0xF0 && p[1] && p[2] && p[3]) {
            if (n + 2 > IO_KEYBOARD_STRING_UNITS - 1) break; // a pair is never split
            uint32_t cp = ((lead & 0x07u) << 18) | ((uint8_t(p[1]) & 0x3Fu) << 12) | ((uint8_t(p[2]) & 0x3Fu) << 6) |
                          (uint8_t(p[3]) & 0x3Fu);
            p += 4;
            // F4 90 80 80 decodes to 0x110000, above the range, and becomes the single unit FFFD,
            // as does a value below 0x10000.
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
            if (cp > 0xFFFF) {
                // 0x1F600 less 0x10000 is 0xF600, giving D83D and then DE00.
                s[n++] = uint16_t(0xD800 + ((cp - 0x10000) >> 10));
                s[n++] = uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else
                s[n++] = uint16_t(cp);
            continue;
        }
        s[n++] = Utf8_Decode(&p);
    }
    s[n] = 0;
    // The length goes to the new end, so typed characters are appended after the set text in the
    // pending copy.
    IO_State.keyboardStringLength = n;
    std::memcpy(IO_Pending.keyboardString, s, sizeof IO_Pending.keyboardString);
    return n;
}

// Both states are cleared so the next frame copy does not bring the key back.
void IO_ClearKey(int32_t key) {
    if (!KeyInRange(key)) return;
    IO_State.keyHeld[key] = IO_State.keyPressed[key] = IO_State.keyReleased[key] = 0;
    IO_Pending.keyHeld[key] = IO_Pending.keyPressed[key] = IO_Pending.keyReleased[key] = 0;
}

// The typed string is left as it is.
void IO_ClearKeyboard() {
    InputState& f = IO_State;
    PendingInputState& p = IO_Pending;
    f.keyboardKey = f.keyboardLastKey = 0;
    f.keyboardLastChar = 0;
    p.keyboardKey = p.keyboardLastKey = 0;
    p.keyboardLastChar = 0;
    std::memset(f.keyHeld, 0, 256);
    std::memset(f.keyPressed, 0, 256);
    std::memset(f.keyReleased, 0, 256);
    std::memset(p.keyHeld, 0, 256);
    std::memset(p.keyPressed, 0, 256);
    std::memset(p.keyReleased, 0, 256);
}

int32_t IO_GetMouseButton(int32_t device) { return DeviceInRange(device) ? IO_State.mouseButton[device] : 0; }
int32_t IO_GetLastMouseButton(int32_t device) { return DeviceInRange(device) ? IO_State.mouseLastButton[device] : 0; }

// Only the frame is written: for device 0 the next frame copy restores the pending value, and
// button 0 cannot be set since it is out of range.
void IO_SetMouseButton(int32_t button, int32_t device) {
    if (ButtonInRange(button) && DeviceInRange(device)) IO_State.mouseButton[device] = button;
}
void IO_SetLastMouseButton(int32_t button, int32_t device) {
    if (ButtonInRange(button) && DeviceInRange(device)) IO_State.mouseLastButton[device] = button;
}

bool IO_MouseButtonDown(int32_t button, int32_t device) {
    // Device 2's right button, for example, is index 2 * 3 + 2 - 1 = 7.
    return ButtonInRange(button) && DeviceInRange(device) && IO_State.mouseHeld[device * 3 + button - 1];
}
bool IO_MouseButtonPressed(int32_t button, int32_t device) {
    return ButtonInRange(button) && DeviceInRange(device) && IO_State.mousePressed[device * 3 + button - 1];
}
bool IO_MouseButtonReleased(int32_t button, int32_t device) {
    return ButtonInRange(button) && DeviceInRange(device) && IO_State.mouseReleased[device * 3 + button - 1];
}
bool IO_WheelUp(int32_t device) { return DeviceInRange(device) && IO_State.wheelUp[device]; }
bool IO_WheelDown(int32_t device) { return DeviceInRange(device) && IO_State.wheelDown[device]; }

void IO_ClearMouseButton(int32_t button, int32_t device) {
    if (!ButtonInRange(button) || !DeviceInRange(device)) return;
    int i = device * 3 + button - 1;
    IO_State.mouseHeld[i] = IO_State.mousePressed[i] = IO_State.mouseReleased[i] = 0;
    // The pending arrays hold device 0 only, where i is 0 to 2.
    if (device == 0) IO_Pending.mouseHeld[i] = IO_Pending.mousePressed[i] = IO_Pending.mouseReleased[i] = 0;
}

int32_t IO_GetMouseX(int32_t device) { return DeviceInRange(device) ? IO_State.deviceMouseX[device] : 0; }
int32_t IO_GetMouseY(int32_t device) { return DeviceInRange(device) ? IO_State.deviceMouseY[device] : 0; }

// An out-of-range key comes back unchanged, and the key handlers then reject it.
int32_t IO_GetKeyMap(int32_t key) { return KeyInRange(key) ? g_keyMap.entry[key] : key; }
void IO_SetKeyMap(int32_t key, int32_t value) {
    if (KeyInRange(key)) g_keyMap.entry[key] = value;
}
// A fresh KeyMap restores the identity.
void IO_ResetKeyMap() { g_keyMap = KeyMap(); }

bool IO_KeyTest(const uint8_t* flags, int32_t key) {
    // With no flag set, key 0 is true and key 1 false; the scan stops at the first set flag.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int k = 0; k < 256 && !any; ++k) any = flags[k] != 0;
        return key == 1 ? any : !any;
    }
    return KeyInRange(key) && flags[key];
}

// The test reads the frame's held keys.
bool IO_KeyboardCheck(int32_t key) { return IO_KeyTest(IO_State.keyHeld, key); }
