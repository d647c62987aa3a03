// DebugWindow: the debugger window of debug runs on GTK 3, beside the game window. It shows
// what the program hands it (a row of command buttons, status lines and text panes) and
// tells the program which button was pressed and when the window was closed; it keeps no
// state of its own beyond its widgets. It runs from the program's pump (Dialog_PumpEvents):
// nothing here blocks or runs a loop of its own. Headless, or without a display, it never
// shows and the calls do nothing.
#pragma once
#include <string>
#include <vector>

namespace host {

struct DebugWindowPane {
    std::string caption;
    std::string text; // its rows, one a line
};

struct DebugWindowContent {
    std::string title;
    std::vector<std::string> buttons; // made once, with the window
    std::vector<std::string> status;  // one label a line
    std::vector<DebugWindowPane> panes;
};

struct DebugWindowHandlers {
    void (*pressed)(int button) = nullptr; // the index into content.buttons
    void (*closed)() = nullptr;            // the window's close button
};

// Shows the window (made on the first call) with content; false when it cannot be shown.
bool DebugWindow_Show(const DebugWindowContent& content, const DebugWindowHandlers& handlers);
// Hides the window; a later Show brings it back.
void DebugWindow_Hide();
bool DebugWindow_IsShown();
// Clicks the shown button with that label as the player would (tests); false when there is none.
bool DebugWindow_Press(const char* label);
// Asks the shown window to close, as its close button does (tests); false when none is shown.
bool DebugWindow_RequestClose();
// What the window shows now, as its labels hold it (tests).
std::string DebugWindow_Text();

} // namespace host
