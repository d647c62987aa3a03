// IO_DebugViewM: the debugger form drawn in the debugger window on the display. After each
// refresh of the form its menu, toolbar, status lines, watches and shown panes go to the
// window; what the player does there (seen from the message pump) becomes the form's command.
#include "Linux/DrellwickM.h"
#include "Files/Debugger/Debug_Form.h"
#include "dialogs/DebugWindow.h"
#include "dialogs/Dialogs.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {
using Command = host::DebugWindowCommand;

const std::vector<host::DebugWindowMenu>& Menus() {
    static const std::vector<host::DebugWindowMenu> menus = {
        {"_Run",
         {{"_Run", DEBUG_CMD_RUN, ""},
          {"_Pause", DEBUG_CMD_PAUSE, ""},
          {"_Step", DEBUG_CMD_STEP, ""},
          {"", 0, ""},
          {"R_estart", DEBUG_CMD_RESTART, ""},
          {"Stop", DEBUG_CMD_STOP, ""}}},
        {"_Watch",
         {{"_Add", DEBUG_CMD_ADD_WATCH, ""},
          {"C_hange", DEBUG_CMD_CHANGE_WATCH, ""},
          {"_Delete", DEBUG_CMD_DELETE_WATCH, ""},
          {"_Clear", DEBUG_CMD_CLEAR_WATCHES, ""}}},
        {"_Tools",
         {{"Show _Global Variables", DEBUG_CMD_SHOW_GLOBALS, ""},
          {"Show Instance Variables", DEBUG_CMD_SHOW_LOCALS, ""},
          {"Show _Instances", DEBUG_CMD_SHOW_INSTANCES, ""},
          {"Show _Messages", DEBUG_CMD_SHOW_MESSAGES, ""}}},
    };
    return menus;
}

const std::vector<Command>& Tools() {
    static const std::vector<Command> tools = {
        {"Run", DEBUG_CMD_RUN, "media-playback-start"},
        {"Pause", DEBUG_CMD_PAUSE, "media-playback-pause"},
        {"Step", DEBUG_CMD_STEP, "media-skip-forward"},
        {"Restart", DEBUG_CMD_RESTART, "view-refresh"},
        {"Stop", DEBUG_CMD_STOP, "media-playback-stop"},
        {"Add Watch", DEBUG_CMD_ADD_WATCH, "list-add"},
        {"Change Watch", DEBUG_CMD_CHANGE_WATCH, "document-edit"},
        {"Delete Watch", DEBUG_CMD_DELETE_WATCH, "list-remove"},
        {"Clear Watches", DEBUG_CMD_CLEAR_WATCHES, "edit-clear"},
    };
    return tools;
}

// The status lines in the window's rows of two.
constexpr int32_t kStatusOrder[] = {DEBUG_ROOM_SPEED, DEBUG_FPS,     DEBUG_MOUSE,
                                    DEBUG_INSTANCES,  DEBUG_TEX_SWAPS, DEBUG_VERTEX_BATCHES};

// What the player did in the window waits until the pump has returned: a command may pump
// again (a single step does) or end the form, which must not happen under a command that is
// still running.
struct Action {
    enum Kind { Command, Close, ClosePane, DoubleClick } kind;
    int value;
    int row = -1;
};
std::vector<Action> g_pending;
bool g_applying = false;

void Chosen(int command) { g_pending.push_back({Action::Command, command}); }
void Closed() { g_pending.push_back({Action::Close, 0}); }
void PaneClosed(int pane) { g_pending.push_back({Action::ClosePane, pane}); }
void PaneActivated(int pane, int row) { g_pending.push_back({Action::DoubleClick, pane, row}); }
// Only the selection changes: nothing runs, so it needs no waiting.
void WatchSelected(int row) {
    if (TheDebugForm) TheDebugForm->watchExpressions.selected = TheDebugForm->watchValues.selected = row;
}
void PaneSelected(int pane, int row) {
    if (TheDebugForm) TheDebugForm->SelectPaneRow(pane, row);
}
int Wheel(int pane, int delta) {
    if (!TheDebugForm) return -1;
    return pane < 0 ? TheDebugForm->WheelWatchLists(delta) : TheDebugForm->WheelPane(pane, delta);
}
void PaneCopy(int pane, const std::vector<int>& rows) {
    if (TheDebugForm && pane == DEBUG_PANE_MESSAGES)
        host::Clipboard_SetText(TheDebugForm->CopyMessages(std::vector<int32_t>(rows.begin(), rows.end())).c_str());
}

void Refresh(DebugForm* form) {
    if (!form->visible) {
        host::DebugWindow_Hide();
        return;
    }
    host::DebugWindowContent content;
    content.title = "Drellwick Debugger";
    content.menus = Menus();
    content.tools = Tools();
    content.check = {"Display FPS", DEBUG_CMD_DISPLAY_FPS, ""};
    content.checked = form->displayFps;
    for (int32_t line : kStatusOrder) content.status.push_back(form->status[line]);
    content.watchExpressions = form->watchExpressions.rows;
    content.watchValues = form->watchValues.rows;
    content.watchSelected = form->watchExpressions.selected;
    content.watchDeleteCommand = DEBUG_CMD_DELETE_WATCH;
    for (const DebugPane& p : form->panes) {
        host::DebugWindowPane pane;
        pane.shown = p.visible;
        pane.caption = p.caption;
        for (int32_t l = 0; l < std::min(p.listCount, 3); ++l) pane.columns.push_back(p.lists[l].rows);
        std::copy(std::begin(p.rect), std::end(p.rect), pane.rect);
        pane.cascade = p.cascade;
        pane.multiSelect = &p == &form->panes[DEBUG_PANE_MESSAGES];
        content.panes.push_back(std::move(pane));
    }
    host::DebugWindowHandlers handlers;
    handlers.command = Chosen;
    handlers.closed = Closed;
    handlers.paneClosed = PaneClosed;
    handlers.watchSelected = WatchSelected;
    handlers.paneSelected = PaneSelected;
    handlers.wheel = Wheel;
    handlers.paneActivated = PaneActivated;
    handlers.paneCopy = PaneCopy;
    host::DebugWindow_Show(content, handlers);
}

bool PaneRect(int32_t pane, int32_t rect[4]) {
    int r[4];
    if (!host::DebugWindow_PaneRect(pane, r)) return false;
    std::copy(std::begin(r), std::end(r), rect);
    return true;
}
} // namespace

void DebugView_Install() {
    DebugForm_ViewHook = Refresh;
    DebugForm_PaneRectHook = PaneRect;
}

void DebugView_Apply() {
    if (g_applying) return; // a command that pumps: its own caller goes on with the rest
    g_applying = true;
    while (!g_pending.empty()) {
        Action action = g_pending.front();
        g_pending.erase(g_pending.begin());
        if (!TheDebugForm) continue;
        switch (action.kind) {
        case Action::Close: DebugForm_End(); break; // the game goes on without a debugger window
        case Action::ClosePane: TheDebugForm->HidePane(action.value); break;
        case Action::Command: TheDebugForm->Command(action.value); break;
        case Action::DoubleClick: TheDebugForm->DoubleClickPane(action.value, action.row); break;
        }
    }
    g_applying = false;
}
