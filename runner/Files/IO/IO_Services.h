// IO_Services: what start-up, the frame and shut-down call of the input subsystem: the input
// state, on-screen buttons, pads and joysticks, and the platform's state as scripts see it.
// What the subsystem asks of the platform layer is in Files/Platform/Platform_Layer.h.
#pragma once
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_ErrorForm.h"
#include "Files/IO/IO_Main.h"
#include "Platform/Platform_Services.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/IO_VirtualButtons.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IBuffer;
class IniFile;

// On-screen buttons (IO_VirtualButtons): the shown ones drawn over the picture after the step.
void IO_DrawVirtualButtons();
// The options file's buttons (in use, hidden), made in free records; the number made. The
// room change frees every record.
int32_t IO_LoadVirtualButtons(IniFile* ini);
void IO_ClearVirtualButtons();
// The on-screen buttons in a game save: s32 tag 851, s32 count, then per button s16 flags,
// s16 id and ten s32 fields. The load is false, changing nothing, when the tag is not 851 or
// the records do not fit in the bytes left; a count above 128 keeps the first 128.
void IO_SaveState(IBuffer* buffer);
bool IO_LoadState(IBuffer* buffer);
// The screen orientations the game allows (kept by the platform layer; nothing yet).
void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
// The parts of the per-step update that come with gamepads and on-screen buttons: the pads'
// poll, and the touch points' hit test OR-ed into the frame's keys and mouse buttons.
void Gamepad_Update();
void IO_ApplyVirtualButtons();
void Platform_Shutdown();
void ScoreForm_Create();
// The interaction family of built-ins (Function_Interaction): keyboard, mouse and key map.
void Interaction_RegisterFunctions();
void Gamepad_RegisterFunctions();
void Vexo_RegisterFunctions();
void Win8_RegisterFunctions();

void Platform_FrameHook();
// The system deactivated the program: the trace line, and os_is_paused reads 1 for a step.
void Platform_RaisePauseEvent();
extern int32_t Platform_PauseEvents; // raised so far
// A joystick's position (each axis 0 to 65535, centre 32768) and buttons (bit k - 1 for
// button k) for the joystick events; false when there is no such joystick (0 or 1).
struct IOJoystickState {
    uint32_t x = 32768, y = 32768;
    uint32_t buttons = 0;
};
bool IO_JoystickRead(int32_t joystick, IOJoystickState* state);
// The joystick built-ins (IO_Joystick), each asking the joystick service afresh.
BuiltinSignature F_JoystickExists, F_JoystickName, F_JoystickAxes, F_JoystickButtons, F_JoystickHasPov;
BuiltinSignature F_JoystickCheckButton, F_JoystickXpos, F_JoystickYpos, F_JoystickZpos, F_JoystickRpos;
BuiltinSignature F_JoystickUpos, F_JoystickVpos, F_JoystickPov, F_JoystickDirection;
// Purchase events and script calls queued by the platform layer, run by the async phase.
void Platform_DispatchIapEvents();
void Platform_RunQueuedScriptCalls();
// The platform as scripts see it (os_device, os_version, browser_width, browser_height):
// no device (-1), the system's version as major * 65536 + minor (-1 when unknown), and the
// drawing area of the graphics device.
int32_t Platform_GetDevice();
double Platform_GetOSVersion();
double Platform_GetDrawingWidth();
double Platform_GetDrawingHeight();

// The window, program-priority and clipboard members of the Misc family (Function_MiscM).
BuiltinSignature F_WindowHandle, F_SetProgramPriority, F_SetApplicationTitle;
BuiltinSignature F_ClipboardHasText, F_ClipboardSetText, F_ClipboardGetText;
// The two-or-three-letter code of a locale name ("de_DE.UTF-8" gives "de"), "--" for one
// outside the language table, "C", "POSIX" or none.
const char* Platform_LanguageCode(const char* locale);
// The nice value of a script priority (-3 idle ... 3 highest; never a real-time class).
int32_t Platform_NiceForPriority(int32_t priority);
// The GUI size of display_set_gui_size (-1 until set).
extern int32_t Platform_GuiWidth, Platform_GuiHeight;
// The pause event: raised by a deactivation, seen by os_is_paused during the next step.
void Platform_UpdatePauseEvent();
bool Platform_IsPaused();
