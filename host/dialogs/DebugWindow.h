// DebugWindow: the debugger window of debug runs on GTK 3, beside the game window: a main
// window (menu bar, toolbar, status lines, a check box and the two watch lists side by side)
// and one window for each pane. It shows what the program hands it and tells the program which
// command was chosen, which watch row was selected and which window was closed; it keeps no
// state of its own beyond its widgets. It runs from the program's pump (Dialog_PumpEvents):
// nothing here blocks or runs a loop of its own. Headless, or without a display, it never
// shows and the calls do nothing.
#pragma once
#include <string>
#include <vector>

namespace host {

// A menu item or toolbar button: its label (with '_' before a mnemonic in menus) and the command
// it sends. A menu item without a label is a separator.
struct DebugWindowCommand {
    std::string label;
    int command = 0;
    std::string icon; // toolbar buttons: the theme icon shown (the label becomes the tooltip)
};

struct DebugWindowMenu {
    std::string label;
    std::vector<DebugWindowCommand> items;
};

struct DebugWindowPane {
    bool shown = false;
    std::string caption;
    std::vector<std::vector<std::string>> columns; // the pane's lists side by side
    // Where the pane goes when it is shown again: at rect (left, top, right, bottom on the
    // screen) when it has a width, else cascade steps of (8, 32) pixels from the main window.
    int rect[4] = {0, 0, 0, 0};
    int cascade = 1;
    bool multiSelect = false; // rows are selected as a set (the messages pane)
};

struct DebugWindowContent {
    std::string title;
    // Made once, with the window.
    std::vector<DebugWindowMenu> menus;
    std::vector<DebugWindowCommand> tools;
    DebugWindowCommand check; // the check box
    bool checked = false;
    std::vector<std::string> status; // in pairs: the grid's rows of two lines
    std::vector<std::string> watchExpressions, watchValues;
    int watchSelected = -1;
    int watchDeleteCommand = 0; // sent by the Delete key in the watch list
    std::vector<DebugWindowPane> panes; // always the same number of panes
};

struct DebugWindowHandlers {
    void (*command)(int command) = nullptr;  // a menu item, toolbar button or the check box
    void (*closed)() = nullptr;              // the main window's close button
    void (*paneClosed)(int pane) = nullptr;  // a pane's close button or Escape
    void (*watchSelected)(int row) = nullptr; // the player selected a watch row
    // The player selected a pane's row (a multiple selection: its first row; -1: none).
    void (*paneSelected)(int pane, int row) = nullptr;
    // The mouse wheel over a pane (pane -1: the watch lists), delta above 0 when turned away
    // from the player; the row to select now (-1: none, the selection stays).
    int (*wheel)(int pane, int delta) = nullptr;
    void (*paneActivated)(int pane, int row) = nullptr; // a double-click on a pane's row
    // Ctrl+C in a pane, with its selected rows in order.
    void (*paneCopy)(int pane, const std::vector<int>& rows) = nullptr;
};

// Shows the main window (made on the first call) and the panes marked shown, with content;
// false when it cannot be shown.
bool DebugWindow_Show(const DebugWindowContent& content, const DebugWindowHandlers& handlers);
// Hides the main window and every pane; a later Show brings them back.
void DebugWindow_Hide();
bool DebugWindow_IsShown();
// The screen rectangle (left, top, right, bottom) of a pane's window, or where it was when last
// hidden; false when it has never been on screen.
bool DebugWindow_PaneRect(int pane, int rect[4]);

// Test seams, each doing what the player would. Clicks the toolbar button with that label;
// activates the menu item at menu / item (labels without their mnemonic underscores); selects a
// watch row; closes the main window or a pane as its close button does. False when there is no
// such widget on screen.
bool DebugWindow_Press(const char* label);
bool DebugWindow_ChooseMenu(const char* menu, const char* item);
bool DebugWindow_SelectWatch(int row);
bool DebugWindow_RequestClose();
bool DebugWindow_RequestPaneClose(int pane);
// Selects the rows of a shown pane as clicks would; double-clicks a row; turns the wheel over a
// pane (-1: the watch lists) by one notch away from the player (up) or toward (down); presses
// Ctrl+C in a pane. The rows selected in a pane (-1: the watch lists) now.
bool DebugWindow_SelectPaneRows(int pane, const std::vector<int>& rows);
bool DebugWindow_DoubleClickPaneRow(int pane, int row);
bool DebugWindow_Wheel(int pane, bool up);
bool DebugWindow_CopyPane(int pane);
std::vector<int> DebugWindow_SelectedRows(int pane);
// What the window shows now: its status lines, then the watch rows, then each shown pane's
// caption and rows (columns joined by two blanks).
std::string DebugWindow_Text();

} // namespace host
