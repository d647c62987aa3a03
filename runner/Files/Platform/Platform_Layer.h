// Platform_Layer: what the runner asks of the platform layer, which runner/Linux provides over
// host/: the game window and its keys, the dialogs, the joysticks and pads, the desktop
// opener, the language, the network, the clipboard and the program's priority. The one way
// the rest of the runner reaches host/.
#pragma once
#include <cstdint>
#include <string>

// Posts a quit message to the game window.
bool PostQuit();
// The game-file picker; a new memory-manager block, or null when cancelled.
char* Runner_PickGameFile();
// The "Code Error..." dialog: 1 Abort, 0 Ignore. IO_DialogsHeadless: no dialog is shown
// (their text goes to the trace console and they answer from their reply queue).
int IO_ShowErrorDialog(const char* text, bool canIgnore);
bool IO_DialogsHeadless();
// The query dialogs: 0 a one-line text query (text the prompt, entry the text offered), 1 a
// question (Yes is ok), 2 a message, 3 a login (entry the user name, password the password).
struct IOQueryAnswer {
    bool ok = false;
    std::string text;     // the typed text, "1" after Yes, the login's user name
    std::string password; // the login's password
};
IOQueryAnswer IO_Query(int32_t kind, const char* caption, const char* text, const char* entry, const char* password);
// Shown while the game runs; done(id, answer) runs from the pump once the player answers.
void IO_QueryAsync(int32_t kind, const char* caption, const char* text, const char* entry, const char* password,
                   void (*done)(int32_t id, const IOQueryAnswer& answer), int32_t id);
// The open or save picker (title, filter, starting name and folder may be null); false when
// cancelled. The save picker adds defaultExtension to a name typed without one.
bool IO_FileDialog(bool save, const char* title, const char* filter, const char* name, const char* folder,
                   const char* defaultExtension, std::string* path);
// Where the dialogs write their text while headless.
void IO_SetDialogTextSink(void (*sink)(const char* line));

// The game window (made once at start-up, hidden until the first frame is shown) and what the
// input code asks of the system.
void Window_Create(int32_t width, int32_t height);
// Opens the display the window will be on (its connection and input method), ahead of the window.
void Window_OpenDisplay();
void* Window_Handle();
// Shows the window the first time a frame is presented; later calls do nothing.
void Window_ShowOnce();
// The focus flag: 1 while the window has the keyboard focus / the program is active.
bool Window_IsActive();
// The pointer in screen coordinates (0, 0 when unknown).
void Window_GetCursorPos(int32_t* x, int32_t* y);
// A key on the whole display now (bit 15 down, bit 0 pressed since the previous ask); a key as
// of the last key message (bit 15 down, bit 0 toggled); a key pressed or released on the whole
// display, which reaches the game through its window.
int16_t Window_GetAsyncKeyState(int32_t vk);
int16_t Window_GetKeyState(int32_t vk);
void Window_SendKey(int32_t vk, bool up);

// The joystick service (runner/Linux): joystick 0 or 1. A position holds six axes of 0 to
// 65535, 32 buttons and the point of view in hundredths of a degree (65535 centred); the
// capabilities the name (at most 31 bytes), the axes, the buttons and the capability bits (Z,
// R, U and V axes 1, 2, 4, 8; a point of view 16 | 32). False when the joystick is absent.
struct IOJoystickPosition {
    uint32_t axis[6] = {32768, 32768, 32768, 32768, 32768, 32768};
    uint32_t buttons = 0;
    uint32_t pov = 65535;
};
struct IOJoystickCaps {
    char name[32] = {};
    uint32_t axes = 0, buttons = 0, caps = 0;
};
bool Platform_JoystickPosition(int32_t joystick, IOJoystickPosition* position);
bool Platform_JoystickCaps(int32_t joystick, IOJoystickCaps* caps);
// The gamepad service (runner/Linux): the library (false: no gamepad support), a pad's state
// (false while slot pad, 0 to 3, holds none; thumbs with y growing upwards, triggers 0 to 255,
// the buttons' bits), its motors (0 to 65535 each), its kind (1 gamepad, 2 wheel, 3 arcade
// stick, 4 flight stick, 5 dance pad, 6 guitar, 8 drum kit; 0 other or unknown) and the
// service closed at the end.
struct IOPadState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};
bool Platform_PadLoad();
bool Platform_PadGetState(int32_t pad, IOPadState* state);
void Platform_PadSetState(int32_t pad, uint16_t left, uint16_t right);
int32_t Platform_PadSubType(int32_t pad);
void Platform_JoysticksShutdown();

// Opens url with the desktop opener ("xdg-open", started without a shell, the URL its one
// argument) when it begins with "http://", "https:/" or "file:/" in any letter case and holds
// no control character; anything else is ignored. Always 0.
double Platform_OpenURL(const char* url);
bool Platform_IsOpenableURL(const char* url);
// Waits for the openers started so far (tests, shut-down).
void Platform_WaitOpeners();
// The hooks of the splash and show built-ins: nothing is shown; each reports success.
bool Platform_PlayVideo(const char* file, bool loop);
bool Platform_ShowImage(const char* file, int32_t delay);
bool Platform_ShowText(const char* file, int32_t delay);
// The user's language: the first set of LC_ALL, LC_MESSAGES and LANG through
// Platform_LanguageCode.
const char* Platform_GetLanguage();
// An interface other than loopback is up, running and has an address.
bool Platform_IsNetworkConnected();
// The nice value of a script priority (Platform_NiceForPriority) set on the calling thread;
// gives the value asked for.
int32_t Platform_SetPriority(int32_t priority);
// The clipboard as plain text (one client for the whole process).
bool Platform_ClipboardSetText(const char* text);
std::string Platform_ClipboardGetText();
bool Platform_ClipboardHasText();
// The game window's title (the bytes as given) and its X11 id (0 without a window).
void Window_SetTitle(const char* text);
// The main window's style word (WS_*), its outer top-left corner (false without a window) and
// its placement: the outer rectangle for a client area of width x height at (x, y).
void Window_SetStyle(uint32_t style);
bool Window_GetPosition(int32_t* x, int32_t* y);
void Window_Place(int32_t x, int32_t y, int32_t width, int32_t height);
// The client size (false without a window); a move of the outer corner keeping the size.
bool Window_GetClientSize(int32_t* width, int32_t* height);
void Window_Move(int32_t x, int32_t y);
// The pointer to a client position of the window, or to a screen position.
void Window_SetMousePosition(int32_t x, int32_t y);
void Window_SetScreenMousePosition(int32_t x, int32_t y);
// The game cursor becomes entry 0 to 14 of the cursor table (1 is no cursor) and is shown.
void Window_SetCursorEntry(int32_t entry);
uint64_t Window_NativeHandle();
