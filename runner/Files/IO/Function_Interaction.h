// Function_Interaction: the interaction family of built-ins: keyboard and mouse checks, the
// key map, clearing and waiting for input, Num Lock and synthetic keys. The family's
// registration (Interaction_RegisterFunctions) is declared by the IO door.
#pragma once
#include "Files/Code/Code_Function.h"

#include <cstdint>
#include <string>

struct ScriptValue;
class CInstance;

#define INTERACTION_BUILTIN(name) \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
INTERACTION_BUILTIN(F_KeyboardCheck);
INTERACTION_BUILTIN(F_KeyboardCheckPressed);
INTERACTION_BUILTIN(F_KeyboardCheckReleased);
INTERACTION_BUILTIN(F_KeyboardCheckDirect);
INTERACTION_BUILTIN(F_MouseCheckButton);
INTERACTION_BUILTIN(F_MouseCheckButtonPressed);
INTERACTION_BUILTIN(F_MouseCheckButtonReleased);
INTERACTION_BUILTIN(F_MouseWheelUp);
INTERACTION_BUILTIN(F_MouseWheelDown);
INTERACTION_BUILTIN(F_KeyboardSetMap);
INTERACTION_BUILTIN(F_KeyboardGetMap);
INTERACTION_BUILTIN(F_KeyboardUnsetMap);
INTERACTION_BUILTIN(F_KeyboardClear);
INTERACTION_BUILTIN(F_MouseClear);
INTERACTION_BUILTIN(F_IoClear);
INTERACTION_BUILTIN(F_IoHandle);
INTERACTION_BUILTIN(F_KeyboardWait);
INTERACTION_BUILTIN(F_MouseWait);
INTERACTION_BUILTIN(F_KeyboardGetNumlock);
INTERACTION_BUILTIN(F_KeyboardSetNumlock);
INTERACTION_BUILTIN(F_KeyboardKeyPress);
INTERACTION_BUILTIN(F_KeyboardKeyRelease);
INTERACTION_BUILTIN(F_DeviceMouseDbclickEnable);
#undef INTERACTION_BUILTIN

// The double-click setting (device_mouse_dbclick_enable); nothing else reads it.
extern bool Interaction_DoubleClick;
// Keyboard and mouse waits sleep this long between pumps (microseconds).
extern uint64_t Interaction_WaitMicroseconds;

// The title of message, question and text-entry dialogs: the window caption when the family
// is registered; window_set_caption replaces it.
void Interaction_SetDialogCaption(const char* caption);
const char* Interaction_DialogCaption();

// The message, entry, file, highscore and splash members, registered first (Function_InteractionM).
extern const BuiltinRegistration Interaction_DialogEntries[];
extern const int32_t Interaction_DialogEntryCount;

// The highscore display's settings (stored for a window this system does not show; only the
// empty-entry name is used, by the table's clearing). A text with has* false is none.
struct InteractionHighscoreSettings {
    int32_t background = -1;
    bool border = true;
    int32_t backColour = 0xF0FBFF, newColour = 0xFF, otherColour = 0;
    std::string fontName = "Times New Roman";
    bool hasFontName = true;
    int32_t fontSize = 12;
    std::string caption = "Top Ten Players", nobody = "<nobody>", closeHint = "press <Escape> to close";
    bool hasCaption = true, hasNobody = true, hasCloseHint = true;
};
extern InteractionHighscoreSettings Interaction_Highscore;
// The splash settings, stored and never read.
struct InteractionSplashSettings {
    std::string caption;
    bool hasCaption = false;
    int32_t fullScreen = 0, border = 0, adapt = 0, top = 0, main = 0, cursor = 0, interrupt = 0, stopKey = 0,
            stopMouse = 0;
    int32_t width = 0, height = 0, colour = 0;
    double scale = 0;
};
extern InteractionSplashSettings Interaction_Splash;
