// DialogsGtk: message boxes, the file picker and the error form as GTK 3 windows, run
// modally in nested loops; the clipboard; the scripted steps tests drive them with.
#include "dialogs/DialogsGtk.h"
#include "dialogs/GtkFunctions.h"
#include "library/Library.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace host {
// GTK is loaded when the first dialog or clipboard call starts it, not with the program.
#define DIALOGS_GTK_POINTER(name) decltype(&::name) name = nullptr;
// Defines one null function pointer per name in DIALOGS_GTK_FUNCTIONS, typed from the global GTK
// declaration. Inside namespace host, unqualified calls to these names resolve to the pointers
// that LoadGtk fills.
DIALOGS_GTK_FUNCTIONS(DIALOGS_GTK_POINTER)
#undef DIALOGS_GTK_POINTER

namespace {

// Replaced through Dialog_UseToolkitLibrary. It is read only when Ready tries to load GTK.
const char* g_gtkLibrary = "libgtk-3.so.0";

// Opens the library and binds each listed name from it. On failure, the reason is left in error.
bool LoadGtk(std::string* error) {
    void* gtk = library::Open(g_gtkLibrary, error);
    if (!gtk) return false;
#define DIALOGS_GTK_BIND(name) HOST_LIBRARY_BIND(gtk, error, name)
    DIALOGS_GTK_FUNCTIONS(DIALOGS_GTK_BIND)
#undef DIALOGS_GTK_BIND
    return true;
}

// Untried until the first Ready call. Unavailable then stays in place, with no retry, unless
// Dialog_UseToolkitLibrary resets it.
enum class GtkState { Untried, Ready, Unavailable };
GtkState g_state = GtkState::Untried;

// Pending work run per pump at most; the rest waits for the next pump.
constexpr int kPumpTurns = 64;

// The error form's size: 399 x 307 dialog units at 6 x 13 base units.
constexpr int kFormWidth = 399 * 3 / 2;
// Uses the same conversion as UnitsX and UnitsY, with truncation: 399*3/2 = 598 and 307*13/8 = 498
// pixels.
constexpr int kFormHeight = 307 * 13 / 8;

// Scripted steps (tests): taken one per turn by the dialog on screen.
std::deque<std::string> g_steps;
// Set when a step fails or the script ends with the dialog still open. Only Dialog_ScriptSteps
// clears it.
bool g_scriptFailed = false;
// Refilled by each StartScript, so it always describes the most recently shown dialog.
std::vector<std::string> g_shownButtons;

// Text for GTK: valid UTF-8 (invalid bytes repaired).
std::string Valid(const char* text) {
    if (!text) return std::string();
    // A length of -1 reads up to the terminating NUL. The repaired copy is freed once it has been
    // copied into out.
    gchar* fixed = g_utf8_make_valid(text, -1);
    std::string out = fixed;
    g_free(fixed);
    return out;
}

// Keeps empty parts, as the reply queue does: "a|" gives "a" and "", and "" gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Removes every underscore, so the label "_Open" matches the step "Open". Underscores that are
// part of the label text are removed too.
std::string Plain(const char* label) {
    std::string out;
    for (const char* p = label ? label : ""; *p; ++p)
        if (*p != '_') out += *p;
    return out;
}

// Walks depth first with each parent before its children, so buttons come out in widget-tree
// order. Buttons whose label is null are left out.
void CollectButtons(GtkWidget* widget, std::vector<GtkWidget*>& out) {
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) out.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) CollectButtons(GTK_WIDGET(c->data), out);
        g_list_free(children);
    }
}

// The buttons the player can press, in order.
std::vector<GtkWidget*> VisibleButtons(GtkWidget* window) {
    std::vector<GtkWidget*> all, shown;
    CollectButtons(window, all);
    for (GtkWidget* b : all)
        if (gtk_widget_is_visible(b) && gtk_widget_is_sensitive(b)) shown.push_back(b);
    return shown;
}

// A dialog on screen: how the script reaches it and how it is ended when a step fails.
struct ScriptTarget {
    GtkWidget* window;
    // Ends the dialog with its cancelling answer. A failed script step and QuitWatch both call it.
    void (*cancel)(void* data);
    void* data;
    const bool* ended; // set by the dialog once it has its answer
    // Zero while no step source is installed, so StopScript knows whether there is anything to
    // remove.
    guint source = 0;  // the step source while it runs
};

// Clears source before GLib drops the returned source, so a later StopScript does not remove an id
// that no longer exists.
gboolean Done(ScriptTarget* target) {
    target->source = 0;
    return G_SOURCE_REMOVE;
}

// One step; false when it cannot be done.
bool Perform(ScriptTarget* target, const std::string& step) {
    // rfind starting at position 0 works as a prefix test.
    if (step.rfind("key:", 0) == 0) {
        guint keyval = gdk_keyval_from_name(step.c_str() + 4);
        if (keyval == GDK_KEY_VoidSymbol) return false;
        gtk::SendKey(target->window, keyval);
        return true;
    }
    if (step.rfind("type:", 0) == 0) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(target->window));
        // Needs the focus to be on an entry. The text is appended after whatever the entry already
        // holds, and at advances past the inserted text.
        if (!focus || !GTK_IS_ENTRY(focus)) return false;
        gint at = gtk_entry_get_text_length(GTK_ENTRY(focus));
        gtk_editable_insert_text(GTK_EDITABLE(focus), step.c_str() + 5, -1, &at);
        return true;
    }
    // The first visible, sensitive button whose label matches after underscores are removed gets
    // clicked.
    for (GtkWidget* b : VisibleButtons(target->window)) {
        if (Plain(gtk_button_get_label(GTK_BUTTON(b))) == step) {
            gtk_button_clicked(GTK_BUTTON(b));
            return true;
        }
    }
    return false;
}

// Runs as a zero-delay timeout, one step per loop turn, so the dialog handles the effects of each
// step before the next one.
gboolean RunStep(gpointer data) {
    auto* target = static_cast<ScriptTarget*>(data);
    // The dialog may already have been answered by the player or a quit request. Any remaining
    // steps then stay queued for the next dialog.
    if (*target->ended || g_steps.empty()) return Done(target);
    std::string step = g_steps.front();
    g_steps.pop_front();
    bool done = Perform(target, step);
    // A step that cannot be done, or a script that ends with the dialog still open, would
    // leave the dialog waiting for a player who is not there.
    if (!done || (g_steps.empty() && !*target->ended)) {
        g_scriptFailed = true;
        // Cancels only if the failed step did not already end the dialog itself.
        if (!*target->ended) target->cancel(target->data);
        return Done(target);
    }
    // For example, with steps "type:x" then "OK": the first turn types and continues, and the
    // second clicks OK, which empties the queue and ends the dialog, so the source is removed with
    // no failure.
    return g_steps.empty() ? Done(target) : G_SOURCE_CONTINUE;
}

// Notes the offered buttons and, when steps wait, starts taking them.
void StartScript(ScriptTarget* target) {
    // The buttons are recorded even when no steps wait, so Dialog_ShownButtons works for dialogs
    // the player answers.
    g_shownButtons.clear();
    for (GtkWidget* b : VisibleButtons(target->window))
        g_shownButtons.push_back(Plain(gtk_button_get_label(GTK_BUTTON(b))));
    if (!g_steps.empty()) target->source = g_timeout_add(0, RunStep, target);
}

// The dialog has ended: no further step may reach it.
void StopScript(ScriptTarget* target) {
    // Must run before the target goes away, because the step source holds a raw pointer to it.
    if (target->source) g_source_remove(target->source);
    target->source = 0;
}

// A quit request (SIGTERM, SIGINT) while a dialog runs its own loop. The program's own
// handler is only heard by the main loop, which does not run meanwhile: for the dialog's
// lifetime a handler of ours takes the request, ends the dialog with its cancelling answer,
// and once the dialog is gone hands the request on to the program's handler, as if it had
// come just after the dialog.
class QuitWatch {
  public:
    explicit QuitWatch(ScriptTarget* target) {
        // Only one watch is active at a time, and a failed pipe also leaves m_source at 0. In both
        // cases a nested dialog gets no watch, and its destructor does nothing.
        if (s_active || !g_unix_open_pipe(s_pipe, FD_CLOEXEC, nullptr)) return;
        // Both ends are non-blocking, so the signal handler's write never blocks and OnPipe's
        // drain loop stops once the pipe is empty.
        g_unix_set_fd_nonblocking(s_pipe[0], TRUE, nullptr);
        g_unix_set_fd_nonblocking(s_pipe[1], TRUE, nullptr);
        s_active = true;
        s_signal = 0;
        m_source = g_unix_fd_add(s_pipe[0], G_IO_IN, OnPipe, target);
        struct sigaction ours {};
        ours.sa_handler = OnSignal;
        sigemptyset(&ours.sa_mask);
        // SA_RESTART lets system calls interrupted by the signal resume instead of failing with
        // EINTR.
        ours.sa_flags = SA_RESTART;
        // The previous handlers are saved into m_term and m_int so the destructor can put them
        // back.
        sigaction(SIGTERM, &ours, &m_term);
        sigaction(SIGINT, &ours, &m_int);
        // A request that reached the program's handler before ours was in place waits in the
        // main loop's queue: end the dialog as if it had come now (it stays queued there).
        if (s_probe && s_probe()) {
            char byte = 0;
            ssize_t ignored = write(s_pipe[1], &byte, 1);
            (void)ignored;
        }
    }
    // Set by Dialog_SetQuitProbe. Only watches constructed afterwards consult it.
    static inline bool (*s_probe)() = nullptr;
    ~QuitWatch() {
        if (!m_source) return;
        // Swapped back in one step each: no moment without a handler.
        sigaction(SIGTERM, &m_term, nullptr);
        sigaction(SIGINT, &m_int, nullptr);
        // The source is removed before the pipe is closed, so the loop never polls a closed
        // descriptor.
        g_source_remove(m_source);
        close(s_pipe[0]);
        close(s_pipe[1]);
        s_pipe[0] = s_pipe[1] = -1;
        s_active = false;
        // Raised after the program's handlers are back in place, so the program sees the request
        // as coming after the dialog. Only the last signal caught is kept.
        if (int sig = s_signal) raise(sig);
    }
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

  private:
    static void OnSignal(int sig) {
        // errno is saved and restored because write inside the handler can change it under the
        // interrupted code.
        int saved = errno;
        s_signal = sig;
        char byte = 0;
        ssize_t ignored = write(s_pipe[1], &byte, 1);
        (void)ignored;
        errno = saved;
    }
    static gboolean OnPipe(gint fd, GIOCondition, gpointer data) {
        char bytes[16];
        // Drains every pending byte, so several signals in a row lead to one cancel.
        while (read(fd, bytes, sizeof bytes) > 0) {
        }
        auto* target = static_cast<ScriptTarget*>(data);
        if (!*target->ended) target->cancel(target->data);
        // The source stays installed until the destructor removes it. The ended check makes any
        // later wakeups do nothing.
        return G_SOURCE_CONTINUE;
    }

    static inline bool s_active = false;
    static inline int s_pipe[2] = {-1, -1};
    static inline volatile sig_atomic_t s_signal = 0;
    guint m_source = 0;
    struct sigaction m_term {}, m_int {};
};

// Ends gtk_dialog_run with GTK_RESPONSE_DELETE_EVENT. MessageBox maps that to Cancel or No, and
// FileDialog to false.
void CancelDialog(void* data) { gtk_dialog_response(GTK_DIALOG(data), GTK_RESPONSE_DELETE_EVENT); }
// Fires for every response, so ended is true before gtk_dialog_run returns and RunStep or OnPipe
// will not cancel a second time.
void OnResponse(GtkDialog*, gint, gpointer ended) { *static_cast<bool*>(ended) = true; }

// Runs a GtkDialog modally; its response.
gint RunDialog(GtkWidget* dialog) {
    bool ended = false;
    // ended lives in this stack frame, so the handler is disconnected before the function returns.
    gulong watch = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &ended);
    ScriptTarget target{dialog, CancelDialog, dialog, &ended};
    gint response;
    {
        // The watch is destroyed only after the dialog is destroyed and pumped, so a re-raised
        // request arrives once the dialog is gone.
        QuitWatch quit(&target); // before the dialog shows: from then on it hears the request
        gtk_widget_show_all(dialog);
        StartScript(&target);
        // Runs a nested loop until some response arrives. Script steps and the quit pipe are
        // handled inside it.
        response = gtk_dialog_run(GTK_DIALOG(dialog));
        StopScript(&target);
        g_signal_handler_disconnect(dialog, watch);
        gtk_widget_destroy(dialog);
        // Lets the destroy and other pending events be handled before control goes back to the
        // caller.
        gtk::Pump();
    }
    return response;
}

// The error form's run.
struct FormRun {
    GMainLoop* loop = nullptr;
    GtkTextBuffer* buffer = nullptr;
    std::string text;
    bool haveText = true;
    // Starts as 1 (Abort), the answer used by CancelForm and kept unless Ignore is pressed.
    int result = 1;
    bool ended = false;
};

void FormEnd(FormRun* run, int result) {
    run->result = result;
    run->ended = true;
    // The loop is quit only while it is running, but result and ended are set in every case.
    if (g_main_loop_is_running(run->loop)) g_main_loop_quit(run->loop);
}
void OnAbort(GtkButton*, gpointer data) { FormEnd(static_cast<FormRun*>(data), 1); }
void OnIgnore(GtkButton*, gpointer data) { FormEnd(static_cast<FormRun*>(data), 0); }
void OnCopy(GtkButton*, gpointer data) {
    auto* run = static_cast<FormRun*>(data);
    // After Clear, Copy leaves the clipboard unchanged rather than putting empty text on it.
    if (run->haveText) gtk::SetClipboard(run->text.c_str());
}
void OnClear(GtkButton*, gpointer data) {
    auto* run = static_cast<FormRun*>(data);
    run->haveText = false;
    run->text.clear();
    // The box then shows a single space. Copy reads the emptied run->text, never the buffer.
    gtk_text_buffer_set_text(run->buffer, " ", -1);
}
// Returning TRUE stops the default delete handling, so closing from the window manager leaves the
// form open.
gboolean KeepOpen(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }
// A failed script or a quit request ends the form with Abort (1).
void CancelForm(void* data) { FormEnd(static_cast<FormRun*>(data), 1); }

// Connected before RunDialog runs, so the name is read while the chooser still exists. It is
// filled only for ACCEPT with a local file name.
void OnPicked(GtkDialog* dialog, gint response, gpointer data) {
    if (response != GTK_RESPONSE_ACCEPT) return;
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        static_cast<std::string*>(data)->assign(name, std::strlen(name));
        g_free(name);
    }
}

// When end is true, the button packs from the right edge. Clear, added first, ends up rightmost,
// with Copy to its left.
GtkWidget* AddButton(GtkWidget* box, const char* label, GCallback handler, FormRun* run, bool end) {
    GtkWidget* button = gtk_button_new_with_label(label);
    g_signal_connect(button, "clicked", handler, run);
    if (end)
        gtk_box_pack_end(GTK_BOX(box), button, FALSE, FALSE, 0);
    else
        gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    return button;
}
// ---- The query dialogs: fixed layouts in dialog units (6 x 13 base units) -----------------
enum class ItemKind { Button, DefaultButton, Edit, Password, Static, CentredStatic };
// Position and size are in dialog units. id is the command a button sends, and the key that
// QueryRun::Control looks controls up by.
struct Item {
    int id;
    ItemKind kind;
    const char* text;
    int x, y, w, h;
};
// systemMenu decides whether the window has a close button and whether closing cancels.
// defaultCommand is the command Enter sends.
struct Template {
    const char* caption;
    int w, h;
    bool systemMenu;
    int defaultCommand;
    std::vector<Item> items;
};

// gtk_entry_set_max_length counts characters, not bytes.
constexpr int kEditLimit = 4096;
constexpr int kIdOk = 1, kIdCancel = 2;

// The templates are function-local statics, built once, so the references returned stay valid for
// the whole program.
const Template& TemplateOf(QueryKind kind) {
    static const Template kText{"", 319, 74, false, kIdOk,
                                {{1, ItemKind::DefaultButton, "OK", 205, 53, 50, 14},
                                 {2, ItemKind::Button, "Cancel", 262, 53, 50, 14},
                                 {1061, ItemKind::Edit, "", 17, 27, 282, 14},
                                 {1055, ItemKind::Static, "Prompt", 17, 16, 248, 8}}};
    static const Template kQuestion{"", 319, 74, false, 1066,
                                    {{1066, ItemKind::DefaultButton, "Yes", 60, 53, 50, 14},
                                     {1067, ItemKind::Button, "No", 211, 53, 50, 14},
                                     {1068, ItemKind::CentredStatic, "Prompt", 17, 16, 286, 30}}};
    static const Template kMessage{"Dialog", 316, 92, false, kIdOk,
                                   {{1, ItemKind::DefaultButton, "OK", 259, 71, 50, 14},
                                    {1084, ItemKind::Static, "Static", 17, 14, 279, 51}}};
    static const Template kLogin{"Login", 197, 82, true, kIdOk,
                                 {{1, ItemKind::DefaultButton, "OK", 7, 61, 50, 14},
                                  {2, ItemKind::Button, "Cancel", 140, 61, 50, 14},
                                  {1070, ItemKind::Edit, "", 55, 20, 124, 14},
                                  {1062, ItemKind::Password, "", 55, 38, 123, 14},
                                  {1068, ItemKind::Static, "Username", 14, 20, 38, 12},
                                  {1069, ItemKind::Static, "Password", 15, 39, 38, 12}}};
    switch (kind) {
    case QueryKind::Text: return kText;
    case QueryKind::Question: return kQuestion;
    case QueryKind::Message: return kMessage;
    case QueryKind::Login: return kLogin;
    }
    return kText;
}

// Integer division truncates. For example, the text query's OK button at (205, 53) with size 50x14
// becomes x 307, y 86 and 75x22 pixels.
int UnitsX(int x) { return x * 3 / 2; }
int UnitsY(int y) { return y * 13 / 8; }

// One query dialog on screen, modal or not.
struct QueryRun {
    QueryKind kind;
    GtkWidget* window = nullptr;
    // Holds control ids with their widgets in template order. Control returns the first match, or
    // null when the template has no such id.
    std::vector<std::pair<int, GtkWidget*>> controls;
    GMainLoop* loop = nullptr; // modal runs only
    QueryDone done = nullptr;  // modeless runs only
    void* user = nullptr;
    QueryAnswer answer;
    bool ended = false;
    // data and ended point back into this run, so the target is valid exactly as long as the run
    // is.
    ScriptTarget target{};

    GtkWidget* Control(int id) const {
        for (const auto& c : controls)
            if (c.first == id) return c.second;
        return nullptr;
    }
    std::string EntryText(int id) const {
        GtkWidget* w = Control(id);
        return w ? gtk_entry_get_text(GTK_ENTRY(w)) : "";
    }
};

void QueryFinish(QueryRun* run);

// What a command means to each dialog: true when it ends the dialog.
bool QueryCommand(QueryRun* run, int id) {
    QueryAnswer& a = run->answer;
    switch (run->kind) {
    case QueryKind::Text:
        if (id == kIdOk) a = {true, run->EntryText(1061), ""};
        else if (id == kIdCancel) a = {false, "", ""};
        else return false;
        return true;
    case QueryKind::Question:
        if (id == 1066) a = {true, "1", ""};
        else if (id == 1067) a = {false, "", ""};
        else return false;
        return true;
    case QueryKind::Message:
        if (id != kIdOk) return false;
        a = {true, "OK", ""};
        return true;
    case QueryKind::Login:
        if (id == kIdOk) a = {true, run->EntryText(1070), run->EntryText(1062)};
        else if (id == kIdCancel) a = {false, "", ""};
        else return false;
        return true;
    }
    return false;
}

void QueryOnCommand(QueryRun* run, int id) {
    // ended is checked first, so a second click, key or cancel after the answer is ignored and the
    // first answer stands.
    if (run->ended || !QueryCommand(run, id)) return;
    run->ended = true;
    QueryFinish(run);
}

void QueryOnButton(GtkButton* button, gpointer data) {
    QueryOnCommand(static_cast<QueryRun*>(data), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "command")));
}

// Escape sends kIdCancel, which the question and the message do not accept, so there it is
// swallowed with no effect. Enter sends each template's default command.
gboolean QueryOnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* run = static_cast<QueryRun*>(data);
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
        QueryOnCommand(run, TemplateOf(run->kind).defaultCommand);
        return TRUE;
    }
    if (event->keyval == GDK_KEY_Escape) {
        QueryOnCommand(run, kIdCancel);
        return TRUE;
    }
    return FALSE;
}

// The window's close button: Cancel for the login (it has a system menu); kept open otherwise.
gboolean QueryOnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* run = static_cast<QueryRun*>(data);
    if (TemplateOf(run->kind).systemMenu) QueryOnCommand(run, kIdCancel);
    return TRUE;
}

// Ends the dialog with its cancelling answer (a failed script step, a quit request).
void QueryCancel(void* data) {
    auto* run = static_cast<QueryRun*>(data);
    if (run->ended) return;
    // The cancelling command is No for the question, OK (the only button) for the message, and
    // Cancel for the text query and the login.
    int id = run->kind == QueryKind::Question ? 1067 : run->kind == QueryKind::Message ? kIdOk : kIdCancel;
    QueryOnCommand(run, id);
}

QueryRun* QueryCreate(QueryKind kind, const char* caption, const char* text, const char* entry, const char* password) {
    const Template& t = TemplateOf(kind);
    auto* run = new QueryRun();
    run->kind = kind;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    run->window = window;
    // The login always shows its template caption. The temporary from Valid lives until the end of
    // the full expression, so it covers the call.
    gtk_window_set_title(GTK_WINDOW(window), kind == QueryKind::Login ? t.caption : Valid(caption).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_widget_set_size_request(window, UnitsX(t.w), UnitsY(t.h));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    gtk_window_set_deletable(GTK_WINDOW(window), t.systemMenu);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    // The first entry in template order gets the focus: the text query's entry, or the login's
    // user name.
    GtkWidget* focus = nullptr;
    for (const Item& item : t.items) {
        GtkWidget* w = nullptr;
        switch (item.kind) {
        case ItemKind::Button:
        case ItemKind::DefaultButton:
            w = gtk_button_new_with_label(item.text);
            g_object_set_data(G_OBJECT(w), "command", GINT_TO_POINTER(item.id));
            g_signal_connect(w, "clicked", G_CALLBACK(QueryOnButton), run);
            break;
        case ItemKind::Edit:
        case ItemKind::Password:
            w = gtk_entry_new();
            gtk_entry_set_max_length(GTK_ENTRY(w), kEditLimit);
            gtk_entry_set_text(GTK_ENTRY(w),
                               Valid(item.kind == ItemKind::Password ? password : entry).c_str());
            if (item.kind == ItemKind::Password) gtk_entry_set_visibility(GTK_ENTRY(w), FALSE);
            if (!focus) focus = w;
            break;
        case ItemKind::Static:
        case ItemKind::CentredStatic: {
            bool prompt = (kind != QueryKind::Login);
            // The login's labels keep their template text. Each other kind has one static, and it
            // shows the caller's text.
            w = gtk_label_new(prompt ? Valid(text).c_str() : item.text); // plain text, never markup
            gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
            gtk_label_set_xalign(GTK_LABEL(w), item.kind == ItemKind::CentredStatic ? 0.5f : 0.0f);
            gtk_label_set_yalign(GTK_LABEL(w), 0.0f);
            if (item.kind == ItemKind::CentredStatic) gtk_label_set_justify(GTK_LABEL(w), GTK_JUSTIFY_CENTER);
            break;
        }
        }
        gtk_widget_set_size_request(w, UnitsX(item.w), UnitsY(item.h));
        gtk_fixed_put(GTK_FIXED(fixed), w, UnitsX(item.x), UnitsY(item.y));
        run->controls.emplace_back(item.id, w);
    }
    g_signal_connect(window, "key-press-event", G_CALLBACK(QueryOnKey), run);
    g_signal_connect(window, "delete-event", G_CALLBACK(QueryOnDelete), run);
    // Assigned once the window exists. The cancel callback receives the run itself.
    run->target = ScriptTarget{window, QueryCancel, run, &run->ended};
    // Shown before Query or QueryAsync starts the script, so VisibleButtons counts the buttons as
    // visible.
    gtk_widget_show_all(window);
    if (focus) gtk_widget_grab_focus(focus);
    return run;
}

gboolean QueryDeliver(gpointer data) {
    auto* run = static_cast<QueryRun*>(data);
    // Removes any pending step source first, because it points into the run that is deleted below.
    StopScript(&run->target);
    QueryAnswer answer = std::move(run->answer);
    QueryDone done = run->done;
    void* user = run->user;
    gtk_widget_destroy(run->window);
    delete run;
    // done runs only after the window and the run are gone, with an answer copied out beforehand.
    done(user, answer);
    return G_SOURCE_REMOVE;
}

void QueryFinish(QueryRun* run) {
    // A modal run only quits its nested loop. Query checks ended before running the loop, which
    // covers an answer given before the loop starts.
    if (run->loop) {
        if (g_main_loop_is_running(run->loop)) g_main_loop_quit(run->loop);
        return; // the modal caller ends it
    }
    // Delivered from the loop, once whatever pressed the button (a script step among them)
    // has let go of the dialog.
    gtk_widget_hide(run->window);
    g_idle_add(QueryDeliver, run);
}

} // namespace

namespace gtk {

// Builds a key press and hands it straight to the widget. The event holds its own reference to the
// window, which gdk_event_free releases.
void SendKey(GtkWidget* window, unsigned keyval, unsigned state) {
    GdkWindow* target = gtk_widget_get_window(window);
    if (!target) return;
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = state;
    // Key bindings are matched through the hardware key code, as for a real key press.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(target)), keyval, &keys,
                                          &count) &&
        count > 0) {
        // Uses the first keymap entry. When there is none, the hardware code and group stay 0.
        event->key.hardware_keycode = guint16(keys[0].keycode);
        event->key.group = guint8(keys[0].group);
    }
    g_free(keys);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
    if (GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr) gdk_event_set_device(event, keyboard);
    gtk_widget_event(window, event);
    gdk_event_free(event);
}

QueryAnswer Query(QueryKind kind, const char* caption, const char* text, const char* entry, const char* password) {
    QueryRun* run = QueryCreate(kind, caption, text, entry, password);
    run->loop = g_main_loop_new(nullptr, FALSE);
    {
        // The window is already shown by QueryCreate, and the probe in the watch's constructor
        // covers requests that came earlier.
        QuitWatch quit(&run->target);
        StartScript(&run->target);
        if (!run->ended) g_main_loop_run(run->loop);
        StopScript(&run->target);
    }
    QueryAnswer answer = std::move(run->answer);
    gtk_widget_destroy(run->window);
    g_main_loop_unref(run->loop);
    delete run;
    // Lets the destroy and other pending events be handled before returning to the caller.
    Pump();
    return answer;
}

void QueryAsync(QueryKind kind, const char* caption, const char* text, const char* entry, const char* password,
                QueryDone done, void* user) {
    // Returns while the window is still open, with no QuitWatch. A quit request meanwhile reaches
    // the program's own handler.
    QueryRun* run = QueryCreate(kind, caption, text, entry, password);
    run->done = done;
    run->user = user;
    StartScript(&run->target);
}

bool Ready() {
    if (g_state == GtkState::Untried) {
        // Without its library the dialogs answer as they do without a display.
        std::string error;
        // Attempted once per Untried state. A failed load or a failed gtk_init_check sets
        // Unavailable, and later calls return false without retrying.
        if (!LoadGtk(&error)) {
            std::fprintf(stderr, "dialogs: GTK 3 cannot be loaded: %s\n", error.c_str());
            g_state = GtkState::Unavailable;
            return false;
        }
        // Called before gtk_init_check, so GTK does not change the process locale and number
        // formatting stays as it was.
        gtk_disable_setlocale(); // numbers stay in the C locale
        // Restricts GDK to its X11 backend. Without an X11 display, gtk_init_check fails and the
        // dialogs answer as headless ones do.
        gdk_set_allowed_backends("x11");
        g_state = gtk_init_check(nullptr, nullptr) ? GtkState::Ready : GtkState::Unavailable;
    }
    return g_state == GtkState::Ready;
}

bool Started() { return g_state == GtkState::Ready; }

void Pump() {
    // At most kPumpTurns iterations, none of which blocks. Events that keep arriving wait for the
    // next pump.
    for (int i = 0; i < kPumpTurns && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

DialogResult MessageBox(const char* caption, const char* text, DialogButtons buttons) {
    GtkButtonsType kind = buttons == DialogButtons::Ok         ? GTK_BUTTONS_OK
                          : buttons == DialogButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                                                               : GTK_BUTTONS_YES_NO;
    GtkMessageType type = buttons == DialogButtons::YesNo ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
    std::string body = Valid(text);
    // The "%s" format means the text is never read as a printf format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, kind, "%s", body.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), Valid(caption).c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gint response = RunDialog(dialog);
    switch (buttons) {
    case DialogButtons::Ok: return DialogResult::Ok;
    // Any response other than OK counts as Cancel, including closing the window and a quit
    // request's DELETE_EVENT.
    case DialogButtons::OkCancel: return response == GTK_RESPONSE_OK ? DialogResult::Ok : DialogResult::Cancel;
    case DialogButtons::YesNo: return response == GTK_RESPONSE_YES ? DialogResult::Yes : DialogResult::No;
    }
    return DialogResult::Ok;
}

bool FileDialog(bool save, const char* title, const char* filter, const char* name, const char* folder,
                const char* extension, std::string& path) {
    // A null or empty title becomes "Open" or "Save As".
    const char* shown = title && *title ? title : save ? "Save As" : "Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        Valid(shown).c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 800, 600); // without a window manager it opens too large
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (folder && *folder) gtk_file_chooser_set_current_folder(chooser, folder);
    if (name && *name) {
        if (save) gtk_file_chooser_set_current_name(chooser, Valid(name).c_str());
        else if (name[0] == '/') gtk_file_chooser_set_filename(chooser, name);
    }
    // "description|pattern|description|pattern...": one filter per pair, the first one chosen.
    std::vector<std::string> parts = Split(filter ? filter : "", '|');
    // For example, "Images|*.png;*.jpg|All|" gives an "Images" filter with two patterns and an
    // "All" filter matching "*", because its pattern is empty.
    for (size_t i = 0; i < parts.size(); i += 2) {
        // Only an empty description in the last position is skipped, as in the trailing part of
        // "Text|*.txt|". A lone non-empty description gets a match-all filter.
        if (parts[i].empty() && i + 1 >= parts.size()) break;
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, Valid(parts[i].c_str()).c_str());
        for (const std::string& p : Split(i + 1 < parts.size() ? parts[i + 1] : "", ';'))
            gtk_file_filter_add_pattern(f, p.empty() || p == "*.*" ? "*" : p.c_str()); // "*.*": every file
        gtk_file_chooser_add_filter(chooser, f);
    }
    std::string picked; // taken before the dialog is destroyed
    g_signal_connect(dialog, "response", G_CALLBACK(OnPicked), &picked);
    gint response = RunDialog(dialog);
    // Returns false when the dialog was cancelled or closed, or when no local file name was
    // chosen.
    if (response != GTK_RESPONSE_ACCEPT || picked.empty()) return false;
    // A name typed without an extension gets the first pattern's.
    size_t slash = picked.rfind('/');
    std::string last = picked.substr(slash == std::string::npos ? 0 : slash + 1);
    // For example, save "/tmp/report" with extension "txt" gives "/tmp/report.txt". "report.v2"
    // and ".profile" already contain a dot and stay unchanged.
    if (save && extension && *extension && last.find('.') == std::string::npos) picked += std::string(".") + extension;
    // Converts from the file system encoding. If the conversion fails, the raw bytes are returned.
    gchar* utf8 = g_filename_to_utf8(picked.c_str(), -1, nullptr, nullptr, nullptr);
    path = utf8 ? utf8 : picked;
    g_free(utf8);
    return true;
}

int ErrorForm(const char* text, bool canIgnore) {
    // The button callbacks and the script target hold &run, so the script is stopped and the
    // window destroyed before this frame returns.
    FormRun run;
    run.text = Valid(text);
    run.loop = g_main_loop_new(nullptr, FALSE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Code Error...");
    gtk_window_set_default_size(GTK_WINDOW(window), kFormWidth, kFormHeight);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "delete-event", G_CALLBACK(KeepOpen), nullptr); // only Abort and Ignore end it

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(column), 10);
    gtk_container_add(GTK_CONTAINER(window), column);

    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    // The vertical scrollbar is always shown and the horizontal one never is, which suits the
    // wrapped text.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_box_pack_start(GTK_BOX(column), scroll, TRUE, TRUE, 0);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
    run.buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_set_text(run.buffer, run.text.c_str(), -1);
    gtk_container_add(GTK_CONTAINER(scroll), view);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    AddButton(row, "Abort", G_CALLBACK(OnAbort), &run, false);
    GtkWidget* ignore = AddButton(row, "Ignore", G_CALLBACK(OnIgnore), &run, false);
    AddButton(row, "Clear", G_CALLBACK(OnClear), &run, true);
    AddButton(row, "Copy", G_CALLBACK(OnCopy), &run, true);

    ScriptTarget target{window, CancelForm, &run, &run.ended};
    {
        QuitWatch quit(&target); // before the form shows: from then on it hears the request
        gtk_widget_show_all(window);
        // Hidden after show_all, which would otherwise show it again. VisibleButtons then skips
        // it, so scripts cannot click Ignore and it is left out of the shown buttons.
        if (!canIgnore) gtk_widget_hide(ignore);
        // The focus goes to the read-only view, so Enter reaches the view rather than pressing a
        // button.
        gtk_widget_grab_focus(view); // Enter must not press a button on its own
        StartScript(&target);
        // Runs until FormEnd quits the loop.
        g_main_loop_run(run.loop);
        StopScript(&target);
        gtk_widget_destroy(window);
        g_main_loop_unref(run.loop);
        Pump();
    }
    return run.result;
}

bool SetClipboard(const char* text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    std::string valid = Valid(text);
    // Passes the length explicitly, so exactly the repaired text is set.
    gtk_clipboard_set_text(clipboard, valid.c_str(), gint(valid.size()));
    return true;
}

std::string GetClipboard() {
    // Waits in a nested loop until the clipboard owner answers. A null result becomes the empty
    // string.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Waits for the clipboard owner in the same way.
bool HasClipboardText() { return gtk_clipboard_wait_is_text_available(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)); }

} // namespace gtk

void Dialog_SetQuitProbe(bool (*pending)()) { QuitWatch::s_probe = pending; }

void Dialog_ScriptSteps(const std::vector<std::string>& steps) {
    // Replaces any steps left over and resets the failure flag. Steps not used by one dialog stay
    // queued for the next.
    g_steps.assign(steps.begin(), steps.end());
    g_scriptFailed = false;
}
bool Dialog_ScriptFailed() { return g_scriptFailed; }
std::vector<std::string> Dialog_ShownButtons() { return g_shownButtons; }

void Dialog_UseToolkitLibrary(const char* soname) {
    // Stores the caller's pointer without copying it, so the string must outlive any later load.
    g_gtkLibrary = soname;
    // Only Unavailable is reset. Once GTK is Ready, a new library name has no effect.
    if (g_state == GtkState::Unavailable) g_state = GtkState::Untried;
}

} // namespace host
