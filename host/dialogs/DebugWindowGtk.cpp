// DebugWindowGtk: the debugger window's widgets. Labels are set only when their text changed,
// so a refresh after every step costs little while the game runs.
#include "dialogs/DebugWindow.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsGtk.h"
#include "dialogs/GtkFunctions.h"

#include <string>
#include <vector>

namespace host {
namespace {

constexpr int kWidth = 360, kHeight = 520;

struct PaneWidgets {
    GtkWidget* caption;
    GtkWidget* text;
    std::string shownCaption, shownText;
};

struct Window {
    GtkWidget* window = nullptr;
    GtkWidget* status = nullptr;
    GtkWidget* paneBox = nullptr;
    std::vector<std::string> buttons;
    std::string shownStatus;
    std::vector<PaneWidgets> panes;
    DebugWindowHandlers handlers;
    bool shown = false;
};
Window g_window;

std::string Valid(const std::string& text) {
    gchar* fixed = g_utf8_make_valid(text.c_str(), gssize(text.size()));
    std::string out = fixed;
    g_free(fixed);
    return out;
}

void SetLabel(GtkWidget* label, std::string& shown, const std::string& text) {
    if (shown == text) return;
    shown = text;
    gtk_label_set_text(GTK_LABEL(label), Valid(text).c_str());
}

GtkWidget* NewLabel() {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    return label;
}

void OnClicked(GtkWidget*, gpointer data) {
    if (g_window.handlers.pressed) g_window.handlers.pressed(GPOINTER_TO_INT(data));
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    if (g_window.handlers.closed) g_window.handlers.closed();
    DebugWindow_Hide(); // whatever the program did: the close button takes the window away
    return TRUE;
}

void Make(const DebugWindowContent& content) {
    Window& w = g_window;
    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w.window), kWidth, kHeight);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(OnDelete), nullptr);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(column), 6);
    gtk_container_add(GTK_CONTAINER(w.window), column);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    w.buttons = content.buttons;
    for (size_t i = 0; i < content.buttons.size(); ++i) {
        GtkWidget* b = gtk_button_new_with_label(Valid(content.buttons[i]).c_str());
        g_signal_connect(b, "clicked", G_CALLBACK(OnClicked), GINT_TO_POINTER(int(i)));
        gtk_box_pack_start(GTK_BOX(row), b, FALSE, FALSE, 0);
    }
    w.status = NewLabel();
    gtk_box_pack_start(GTK_BOX(column), w.status, FALSE, FALSE, 0);

    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_box_pack_start(GTK_BOX(column), scroll, TRUE, TRUE, 0);
    w.paneBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_add(GTK_CONTAINER(scroll), w.paneBox);
}

// The pane widgets follow the content's panes: made or removed only when their number changes.
void SetPanes(const std::vector<DebugWindowPane>& panes) {
    Window& w = g_window;
    while (w.panes.size() > panes.size()) {
        gtk_widget_destroy(w.panes.back().caption);
        gtk_widget_destroy(w.panes.back().text);
        w.panes.pop_back();
    }
    while (w.panes.size() < panes.size()) {
        PaneWidgets p{NewLabel(), NewLabel(), "", ""};
        gtk_box_pack_start(GTK_BOX(w.paneBox), p.caption, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(w.paneBox), p.text, FALSE, FALSE, 0);
        gtk_widget_show(p.caption);
        gtk_widget_show(p.text);
        w.panes.push_back(p);
    }
    for (size_t i = 0; i < panes.size(); ++i) {
        SetLabel(w.panes[i].caption, w.panes[i].shownCaption, "[" + panes[i].caption + "]");
        SetLabel(w.panes[i].text, w.panes[i].shownText, panes[i].text);
    }
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

} // namespace

bool DebugWindow_Show(const DebugWindowContent& content, const DebugWindowHandlers& handlers) {
    if (Dialog_IsHeadless() || !gtk::Ready()) return false;
    Window& w = g_window;
    w.handlers = handlers;
    if (!w.window) Make(content);
    gtk_window_set_title(GTK_WINDOW(w.window), Valid(content.title).c_str());
    SetLabel(w.status, w.shownStatus, Joined(content.status));
    SetPanes(content.panes);
    if (!w.shown) {
        gtk_widget_show_all(w.window);
        w.shown = true;
    }
    return true;
}

void DebugWindow_Hide() {
    if (!g_window.window || !g_window.shown) return;
    gtk_widget_hide(g_window.window);
    g_window.shown = false;
}

bool DebugWindow_IsShown() { return g_window.shown; }

bool DebugWindow_Press(const char* label) {
    Window& w = g_window;
    if (!w.shown || !label) return false;
    GList* rows = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(w.window))));
    GtkWidget* row = rows ? GTK_WIDGET(rows->data) : nullptr; // the buttons' row comes first
    g_list_free(rows);
    if (!row) return false;
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(row));
    GtkWidget* found = nullptr;
    for (GList* b = buttons; b && !found; b = b->next)
        if (GTK_IS_BUTTON(b->data) && std::string(gtk_button_get_label(GTK_BUTTON(b->data))) == label)
            found = GTK_WIDGET(b->data);
    g_list_free(buttons);
    if (found) gtk_button_clicked(GTK_BUTTON(found));
    return found != nullptr;
}

bool DebugWindow_RequestClose() {
    if (!g_window.shown) return false;
    gtk_window_close(GTK_WINDOW(g_window.window));
    return true;
}

std::string DebugWindow_Text() {
    std::string text = g_window.shownStatus;
    for (const PaneWidgets& p : g_window.panes) text += "\n" + p.shownCaption + "\n" + p.shownText;
    return text;
}

} // namespace host
