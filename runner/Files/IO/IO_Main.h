// IO_Main: the input state. The window procedure writes the pending state as messages
// arrive; IO_Update rebuilds the frame state from it once per step, and everything a step
// asks reads the frame state, so pressed and released last exactly one step.
//
// Keys are Windows virtual-key codes 0 to 255; mouse buttons 1 left, 2 right, 3 middle;
// mouse devices 0 to 4 (the window's mouse is device 0). Keys and devices are tested as
// unsigned: negative values are out of range. Out-of-range values are ignored by setters and
// read as false or 0.
#pragma once
#include <cstdint>

constexpr int32_t IO_KEYBOARD_STRING_UNITS = 1025; // 1024 units and the terminating zero

// The frame's state.
struct InputState {
    uint16_t keyboardLastChar = 0;
    uint16_t keyboardString[IO_KEYBOARD_STRING_UNITS] = {};
    int32_t keyboardLastKey = 0;
    int32_t keyboardKey = 0;
    uint8_t keyHeld[256] = {}, keyReleased[256] = {}, keyPressed[256] = {};
    int32_t mouseLastButton[5] = {};
    int32_t mouseButton[5] = {};
    uint8_t mouseHeld[15] = {}, mouseReleased[15] = {}, mousePressed[15] = {}; // device * 3 + button - 1
    uint8_t wheelUp[5] = {}, wheelDown[5] = {};
    int32_t cursorScreenX = 0, cursorScreenY = 0;
    int32_t mouseX = 0, mouseY = 0;
    int32_t deviceMouseX[5] = {}, deviceMouseY[5] = {};
    int32_t keyboardStringLength = 0; // units in the pending string; characters are appended here
    uint8_t seed = 1;
};

// What the window procedure writes between steps (device 0 only for the mouse).
struct PendingInputState {
    uint8_t keyHeld[256] = {}, keyPressed[256] = {}, keyReleased[256] = {};
    int32_t keyboardKey = 0, keyboardLastKey = 0;
    uint16_t keyboardLastChar = 0;
    uint16_t keyboardString[IO_KEYBOARD_STRING_UNITS] = {};
    int32_t mouseButton = 0, mouseLastButton = 0;
    uint8_t mouseHeld[3] = {}, mousePressed[3] = {}, mouseReleased[3] = {};
    uint8_t wheelUp = 0, wheelDown = 0;
    int32_t mouseX = 0, mouseY = 0;
};

extern InputState IO_State;
extern PendingInputState IO_Pending;

// Life cycle. IO_Init: cleared state, the identity key map and the recording or playback file
// opened (IO_Record). IO_Update: once per step, first thing; while playing back the frame comes
// from the file and live input is not taken. IO_Clear: both states emptied for device 0 and the
// keyboard (positions, the key map and devices 1 to 4 stay); 0. IO_Shutdown closes the file.
void IO_Init();
void IO_Update();
int32_t IO_Clear();
void IO_Shutdown();

// Writers of the pending state (the window procedure). Mouse positions are window client
// pixels and keep their sign outside the window.
void IO_KeyDown(int32_t key, bool repeat);
void IO_KeyUp(int32_t key);
void IO_Char(uint16_t character);
void IO_MouseDown(int32_t button);
void IO_MouseUp(int32_t button);
void IO_OnWheelUp();
void IO_OnWheelDown();
void IO_MouseMove(int32_t x, int32_t y);

// Accessors of the frame state.
bool IO_KeyHeld(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
int32_t IO_GetCurrentKey();
int32_t IO_GetLastKey();
// Lasts until the next frame copy.
void IO_SetCurrentKey(int32_t key);
// Also zeroes the pending current key, so keyboard_key reads 0 until a new key goes down.
void IO_SetLastKey(int32_t key);
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint16_t character);
// The typed text as UTF-8 (surrogate pairs as one character), valid until the next call.
const char* IO_GetKeyboardString();
// At most 1024 units of UTF-16 from the text (a pair is never split); null empties it. The
// pending text becomes the same.
int32_t IO_SetKeyboardString(const char* text);
void IO_ClearKey(int32_t key);
void IO_ClearKeyboard();
int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetLastMouseButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
void IO_SetLastMouseButton(int32_t button, int32_t device);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);
// A device's position in window client pixels (0 for a device above 4).
int32_t IO_GetMouseX(int32_t device);
int32_t IO_GetMouseY(int32_t device);
int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t value);
void IO_ResetKeyMap();

// The held test over one key array, keyboard_check's: 0 no key, 1 any key, 2..255 that key.
bool IO_KeyboardCheck(int32_t key);
bool IO_KeyTest(const uint8_t* flags, int32_t key);
