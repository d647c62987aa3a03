// IO_DebugViewM: the debugger form drawn in the debugger window on the display. After each
// refresh of the form its run-control buttons, status lines, watches and shown panes go to the
// window; a button pressed there (seen from the message pump) becomes the form's command.
#include "Linux/DrellwickM.h"
#include "Files/Debugger/Debug_Form.h"
#include "dialogs/DebugWindow.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {
struct Button {
    const char* label;
    int32_t command;
};
constexpr Button kButtons[] = {
    {"Run", DEBUG_CMD_RUN},         {"Pause", DEBUG_CMD_PAUSE}, {"Step", DEBUG_CMD_STEP},
    {"Restart", DEBUG_CMD_RESTART}, {"Stop", DEBUG_CMD_STOP},
};

// What the player did in the window waits until the pump has returned: a command may pump
// again (a single step does) or end the form, which must not happen under a command that is
// still running.
constexpr int kClose = -1;
std::vector<int> g_pending; // button indexes, kClose
bool g_applying = false;

void Pressed(int button) { g_pending.push_back(button); }
void Closed() { g_pending.push_back(kClose); }

// Row i of each list side by side, one row a line.
std::string Rows(const DebugList* lists, int32_t count) {
    size_t n = 0;
    for (int32_t l = 0; l < count; ++l) n = std::max(n, lists[l].rows.size());
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        if (i) text += '\n';
        for (int32_t l = 0; l < count; ++l) {
            if (l) text += "  ";
            if (i < lists[l].rows.size()) text += lists[l].rows[i];
        }
    }
    return text;
}

void Refresh(DebugForm* form) {
    if (!form->visible) {
        host::DebugWindow_Hide();
        return;
    }
    host::DebugWindowContent content;
    content.title = "Drellwick Debugger";
    for (const Button& b : kButtons) content.buttons.push_back(b.label);
    content.status.assign(std::begin(form->status), std::end(form->status));
    const DebugList watches[] = {form->watchExpressions, form->watchValues};
    content.panes.push_back({"Watches", Rows(watches, 2)});
    for (const DebugPane& p : form->panes)
        if (p.visible) content.panes.push_back({p.caption, Rows(p.lists, std::min(p.listCount, 3))});
    host::DebugWindowHandlers handlers;
    handlers.pressed = Pressed;
    handlers.closed = Closed;
    host::DebugWindow_Show(content, handlers);
}
} // namespace

void DebugView_Install() { DebugForm_ViewHook = Refresh; }

void DebugView_Apply() {
    if (g_applying) return; // a command that pumps: its own caller goes on with the rest
    g_applying = true;
    while (!g_pending.empty()) {
        int action = g_pending.front();
        g_pending.erase(g_pending.begin());
        if (!TheDebugForm) continue;
        if (action == kClose)
            DebugForm_End(); // the game goes on without a debugger window
        else if (action >= 0 && action < int(std::size(kButtons)))
            TheDebugForm->Command(kButtons[action].command);
    }
    g_applying = false;
}
