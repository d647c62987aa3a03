// IO_Services: what start-up, the frame and shut-down call of the window and input subsystem.
#pragma once
#include "Files/IO/IO_ErrorForm.h"

#include <cstddef>
#include <cstdint>

class IniFile;

// ---- The platform layer (runner/Linux): the one way the rest of the runner reaches host/ ----
// Drains the message queue; a quit message clears the running flag and ends the pump.
int PumpMessages();
// Posts a quit message to the game window.
bool PostQuit();
// The program's own full path.
const char* GetExePath();
// The game-file picker; a new memory-manager block, or null when cancelled.
char* Runner_PickGameFile();
// The resource file the program carries (null and 0 when it carries none).
const uint8_t* Runner_EmbeddedData();
size_t Runner_EmbeddedSize();
// A modal message box with an OK button (the memory manager's fatal message, show_message).
void IO_ShowMessage(const char* caption, const char* text);
// The "Code Error..." dialog: 1 Abort, 0 Ignore. IO_DialogsHeadless: no dialog is shown
// (their text goes to the trace console and they answer from their reply queue).
int IO_ShowErrorDialog(const char* text, bool canIgnore);
bool IO_DialogsHeadless();
// Where the dialogs write their text while headless.
void IO_SetDialogTextSink(void (*sink)(const char* line));

// ---- Window and input ----------------------------------------------------------------------
void Window_Create(int32_t width, int32_t height);
void* Window_Handle();
void IO_Init();
void IO_Shutdown();
void IO_DrawVirtualButtons();
// Clears all current and pending input state (room changes, dialogs, error reports); 0.
int32_t IO_Clear();
// The options file's virtual buttons (none yet: 0 read) and the room change's clearing of them.
int32_t IO_LoadVirtualButtons(IniFile* ini);
void IO_ClearVirtualButtons();
// The screen orientations the game allows (kept by the platform layer; nothing yet).
void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
void Platform_Shutdown();
void ScoreForm_Create();
void Interaction_RegisterFunctions();
void Gamepad_RegisterFunctions();
void Vexo_RegisterFunctions();
void Win8_RegisterFunctions();
// The platform's constants, registered after the built-in ones: the asset kinds
// (asset_object 0 ... asset_timeline 8, asset_unknown -1); the os_* and device_* constants
// come with the platform layer.
void OS_RegisterConstants();

// Input of the current frame, read by the step's event phases. Keys are Windows virtual-key
// codes 0 to 255; mouse buttons 1 left, 2 right, 3 middle; device 0 is the mouse. Until the
// input subsystem lands these read IO_StandInInput, which tests fill.
void IO_Update();
void Platform_FrameHook();
// The game window is the system's active window.
bool Window_IsActive();
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
bool IO_ButtonDown(int32_t device, int32_t button);
bool IO_ButtonPressed(int32_t device, int32_t button);
bool IO_ButtonReleased(int32_t device, int32_t button);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
// A joystick's position (each axis 0 to 65535, centre 32768) and buttons (bit k - 1 for
// button k); false when there is no such joystick.
struct IOJoystickState {
    uint32_t x = 32768, y = 32768;
    uint32_t buttons = 0;
};
bool IO_JoystickRead(int32_t joystick, IOJoystickState* state);
// Purchase events and script calls queued by the platform layer, run by the async phase.
void Platform_DispatchIapEvents();
void Platform_RunQueuedScriptCalls();
struct IOStandInInputState {
    uint8_t keyDown[256] = {}, keyPressed[256] = {}, keyReleased[256] = {};
    uint8_t buttonDown[4] = {}, buttonPressed[4] = {}, buttonReleased[4] = {};
    bool wheelUp = false, wheelDown = false;
    bool windowActive = true;
    bool joystickPresent[2] = {};
    IOJoystickState joystick[2];
};
extern IOStandInInputState IO_StandInInput;

// The input values scripts read and set (mouse_button, keyboard_key, keyboard_lastchar,
// keyboard_string ...), in the current and pending state. Mouse devices 0 to 4: the setters
// ignore buttons other than 1 to 3 and other devices; key setters ignore keys above 255.
int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetLastMouseButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
void IO_SetLastMouseButton(int32_t button, int32_t device);
int32_t IO_GetCurrentKey();
int32_t IO_GetLastKey();
void IO_SetCurrentKey(int32_t key);
void IO_SetLastKey(int32_t key);
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint16_t character);
// UTF-8, at most 1024 characters kept; null empties it.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);
// The platform as scripts see it (os_device, os_version, browser_width, browser_height):
// no device (-1), the system's version as major * 65536 + minor (-1 when unknown), and the
// drawing area of the graphics device.
int32_t Platform_GetDevice();
double Platform_GetOSVersion();
double Platform_GetDrawingWidth();
double Platform_GetDrawingHeight();

// The window, program-priority and clipboard members of the Misc family. Until the
// platform layer lands they answer as unavailable: no window handle (0), no clipboard text
// (0 and ""), and priority and title requests change nothing.
struct ScriptValue;
class CInstance;
void F_WindowHandle(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                    ScriptValue* arguments);
void F_SetProgramPriority(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                          ScriptValue* arguments);
void F_SetApplicationTitle(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                           ScriptValue* arguments);
void F_ClipboardHasText(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                        ScriptValue* arguments);
void F_ClipboardSetText(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                        ScriptValue* arguments);
void F_ClipboardGetText(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                        ScriptValue* arguments);
