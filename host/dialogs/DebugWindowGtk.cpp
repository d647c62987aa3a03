// DebugWindowGtk: the debugger window's widgets. Labels and list rows are set only when their
// text changed, so a refresh after every step costs little while the game runs.
#include "dialogs/DebugWindow.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsGtk.h"
#include "dialogs/GtkFunctions.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace host {
namespace {

// Only the main window's starting size; the window manager and the player may change it
// afterwards.
constexpr int kWidth = 580, kHeight = 560;            // the main window
// The size a pane opens at when its content has no rectangle with a width; Place then only moves
// it.
constexpr int kPaneWidth = 520, kPaneHeight = 240;    // a pane the settings did not place
// Cascade steps from the main window's position: with cascade 2 and the main window at (100, 50),
// the pane goes to (100 + 8 * 2, 50 + 32 * 2) = (116, 114).
constexpr int kCascadeX = 8, kCascadeY = 32;

using Columns = std::vector<std::vector<std::string>>; // columns[c][row]

// A list of rows of one to three texts (a tree view over a list store).
struct List {
    // The view holds the only reference to the store once NewList has dropped its own, so the
    // store lives as long as the view.
    GtkWidget* view = nullptr;
    GtkListStore* store = nullptr;
    // One to three: NewList's type array has three entries, and Make clamps pane column counts to
    // that range.
    int columns = 0;
    // A mirror of the store's texts, so SetRows can compare new texts without reading cells back
    // from GTK, and ListText can report them.
    std::vector<std::vector<std::string>> rows; // what the store holds: rows[row][c]
};

// One toplevel window per DebugWindowPane, matched to the content's panes by index.
struct Pane {
    GtkWidget* window = nullptr;
    List list;
    // Taken from multiSelect when the pane is made; the selection then runs in
    // GTK_SELECTION_MULTIPLE mode.
    bool multi = false; // rows are selected as a set
    // The title last given, compared before setting it again; DebugWindow_Text reports it too.
    std::string shownCaption;
    bool shown = false;
    // Set by HidePane and never cleared, so DebugWindow_PaneRect can answer for a pane that is
    // hidden now.
    bool placed = false; // rect holds where it was when last hidden
    int rect[4] = {0, 0, 0, 0};
    // Shown again at a rectangle of another size: until the display's answer comes, the pane
    // stands where it was asked to be, not at the size it had before (wasWide x wasHigh).
    bool awaiting = false;
    // Left, top, right, bottom as Place asked them; ReadRect returns these while awaiting is set.
    int asked[4] = {0, 0, 0, 0};
    // The GdkWindow's size when Place asked for a new one; a configure event still at this size is
    // an old one and does not end awaiting.
    int wasWide = 0, wasHigh = 0;
};

// The single window state, g_window; window stays null until the first DebugWindow_Show makes the
// widgets.
struct Window {
    GtkWidget* window = nullptr;
    GtkWidget* menuBar = nullptr;
    GtkWidget* toolbar = nullptr;
    GtkWidget* check = nullptr;
    // One label per status text given to the first Show; shownStatus has the same length and holds
    // the text each label was last given.
    std::vector<GtkWidget*> status;
    std::vector<std::string> shownStatus;
    List watches;
    std::vector<Pane> panes;
    // Replaced by every DebugWindow_Show, so the callbacks are always the last ones handed in.
    DebugWindowHandlers handlers;
    bool shown = false;
    // OnCommand, OnWatchSelected and OnPaneSelected check this flag; OnPaneActivated, OnPaneKey
    // and OnDelete do not.
    bool updating = false; // the program is setting widgets: their signals are not the player's
};
Window g_window;

// GTK takes only UTF-8: g_utf8_make_valid replaces bad bytes, so any text the program hands in can
// be shown; the returned copy is freed here.
std::string Valid(const std::string& text) {
    gchar* fixed = g_utf8_make_valid(text.c_str(), gssize(text.size()));
    std::string out = fixed;
    g_free(fixed);
    return out;
}

// Every underscore is dropped, so "_File" and "Fi_le" both compare equal to "File"; a null label
// gives an empty string.
std::string WithoutMnemonics(const char* label) {
    std::string out;
    for (const char* c = label ? label : ""; *c; ++c)
        if (*c != '_') out += *c;
    return out;
}

// Aligned to the top left so status lines of different lengths start at the same edge of their
// grid cells.
GtkWidget* NewLabel() {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    return label;
}

// Compared with the raw text last given rather than the label's validated text, so an unchanged
// line costs no GTK call.
void SetLabel(GtkWidget* label, std::string& shown, const std::string& text) {
    if (shown == text) return;
    shown = text;
    gtk_label_set_text(GTK_LABEL(label), Valid(text).c_str());
}

// A store of `columns` string columns and one text renderer per column, its "text" attribute bound
// to column c; headers are hidden.
GtkWidget* NewList(List& list, int columns) {
    GType types[3] = {G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING};
    list.columns = columns;
    list.store = gtk_list_store_newv(columns, types);
    list.view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(list.store));
    g_object_unref(list.store); // the view holds it
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list.view), FALSE);
    for (int c = 0; c < columns; ++c)
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list.view), -1, "", gtk_cell_renderer_text_new(),
                                                    "text", c, nullptr);
    return list.view;
}

// False when the store has no such row.
bool RowIter(List& list, int row, GtkTreeIter* iter) {
    return gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(list.store), iter, nullptr, row);
}

// The text goes in through a GValue; g_value_unset frees that GValue's own copy once the store has
// taken the value.
void SetCell(List& list, GtkTreeIter* iter, int c, const std::string& text) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    g_value_set_string(&value, Valid(text).c_str());
    gtk_list_store_set_value(list.store, iter, c, &value);
    g_value_unset(&value);
}

// The rows become columns side by side; only rows whose texts changed are touched.
void SetRows(List& list, const Columns& columns) {
    // n is the longest column; shorter ones pad with empty text. Expressions {a, b, c} and values
    // {1, 2} give rows (a, 1), (b, 2), (c, ""). Columns beyond list.columns are ignored.
    size_t n = 0;
    for (const auto& c : columns) n = std::max(n, c.size());
    for (size_t r = 0; r < n; ++r) {
        std::vector<std::string> row(size_t(list.columns));
        for (size_t c = 0; c < row.size() && c < columns.size(); ++c)
            if (r < columns[c].size()) row[c] = columns[c][r];
        GtkTreeIter iter;
        // Rows past the store's end are appended with every cell set; existing rows have only
        // their changed cells set.
        if (r >= list.rows.size()) {
            gtk_list_store_append(list.store, &iter);
            list.rows.emplace_back(row.size());
            for (size_t c = 0; c < row.size(); ++c) SetCell(list, &iter, int(c), row[c]);
        } else if (RowIter(list, int(r), &iter)) {
            for (size_t c = 0; c < row.size(); ++c)
                if (list.rows[r][c] != row[c]) SetCell(list, &iter, int(c), row[c]);
        }
        list.rows[r] = row;
    }
    // Surplus rows are removed from the end, so earlier rows keep their indices: a store of 5 rows
    // refreshed with 3 loses rows 4 and then 3.
    while (list.rows.size() > n) {
        GtkTreeIter iter;
        if (RowIter(list, int(list.rows.size() - 1), &iter)) gtk_list_store_remove(list.store, &iter);
        list.rows.pop_back();
    }
}

// The selected rows in order (one at most unless the list selects sets of rows).
std::vector<int> SelectedRows(List& list) {
    // Each path is freed as its index is read, then the list itself; index [0] is enough because
    // the store is flat. The sort orders the rows by index whatever order GTK returns them in.
    std::vector<int> rows;
    GList* paths = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(list.view)), nullptr);
    for (GList* p = paths; p; p = p->next) {
        rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(p->data))[0]);
        gtk_tree_path_free(static_cast<GtkTreePath*>(p->data));
    }
    g_list_free(paths);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The lowest selected row, or -1 with none; for a multi-select pane this is the "first row" that
// paneSelected reports.
int SelectedRow(List& list) {
    std::vector<int> rows = SelectedRows(list);
    return rows.empty() ? -1 : rows.front();
}

// The caller frees the path; null when there is no such row.
GtkTreePath* RowPath(List& list, int row) {
    GtkTreeIter iter;
    return RowIter(list, row, &iter) ? gtk_tree_model_get_path(GTK_TREE_MODEL(list.store), &iter) : nullptr;
}

// A negative or missing row clears the selection; in single mode select_iter replaces the old
// selection.
void SelectRow(List& list, int row) {
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list.view));
    GtkTreeIter iter;
    if (row >= 0 && RowIter(list, row, &iter))
        gtk_tree_selection_select_iter(selection, &iter);
    else
        gtk_tree_selection_unselect_all(selection);
}

// Each row begins with a newline, so the result follows whatever text precedes it; cells are
// joined by two blanks, read from the mirror.
std::string ListText(const List& list) {
    std::string text;
    for (const auto& row : list.rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) line += (c ? "  " : "") + row[c];
        text += "\n" + line;
    }
    return text;
}

// While awaiting, the asked rectangle is returned, since GTK would still report the old size;
// otherwise position and size give x, y, x + width, y + height: at (10, 20) and 300 x 200, that is
// (10, 20, 310, 220).
void ReadRect(Pane& p, int rect[4]) {
    if (p.awaiting) {
        std::copy(std::begin(p.asked), std::end(p.asked), rect);
        return;
    }
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(p.window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(p.window), &width, &height);
    rect[0] = x;
    rect[1] = y;
    rect[2] = x + width;
    rect[3] = y + height;
}

// Hidden, the pane remembers where it was: the main window's close button hides every pane
// before the program saves their places.
void HidePane(Pane& p) {
    // A pane already hidden keeps the rectangle recorded when it was last hidden.
    if (!p.shown) return;
    ReadRect(p, p.rect);
    p.placed = true;
    gtk_widget_hide(p.window);
    p.shown = false;
}

// The command arrives packed in the signal's data; menu items, toolbar buttons, the check box's
// toggled signal and the Delete key all come here, and nothing is sent while Show sets widgets.
void OnCommand(GtkWidget*, gpointer data) {
    if (!g_window.updating && g_window.handlers.command) g_window.handlers.command(GPOINTER_TO_INT(data));
}

// Quiet while Show selects the program's own row, so the program hears only the player's choices.
void OnWatchSelected(GtkTreeSelection*, gpointer) {
    if (!g_window.updating && g_window.handlers.watchSelected)
        g_window.handlers.watchSelected(SelectedRow(g_window.watches));
}

// Delete sends the watch-delete command and stops the key there; any other key returns FALSE and
// goes on to the view.
gboolean OnWatchKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    if (event->keyval != GDK_KEY_Delete) return FALSE;
    OnCommand(nullptr, data);
    return TRUE;
}

// Returning TRUE keeps GTK from destroying the window, so the same widgets return on the next
// Show; the handler runs before everything is hidden.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    if (g_window.handlers.closed) g_window.handlers.closed();
    DebugWindow_Hide(); // whatever the program did: the close button takes the windows away
    return TRUE;
}

// Hidden before the handler runs, so the program already finds the pane hidden and its place
// remembered; a pane already hidden sends no second paneClosed.
void ClosePane(int pane) {
    Pane& p = g_window.panes[size_t(pane)];
    if (!p.shown) return;
    HidePane(p);
    if (g_window.handlers.paneClosed) g_window.handlers.paneClosed(pane);
}

// The display's answer to a new size, whatever a window manager made of it; a word still on
// its way from before carries the old size.
gboolean OnPaneConfigured(GtkWidget*, GdkEvent* event, gpointer data) {
    // The pane index packed into the data; an index past the panes is ignored.
    const size_t pane = size_t(GPOINTER_TO_INT(data));
    if (pane >= g_window.panes.size()) return FALSE;
    Pane& p = g_window.panes[pane];
    const GdkEventConfigure& c = event->configure;
    // An event at a size other than the one before Place ends awaiting; one at the old size leaves
    // it set. FALSE lets GTK handle the event as usual.
    if (c.width != p.wasWide || c.height != p.wasHigh) p.awaiting = false;
    return FALSE;
}

gboolean OnPaneDelete(GtkWidget*, GdkEvent*, gpointer data) {
    ClosePane(GPOINTER_TO_INT(data));
    return TRUE;
}

// Ctrl+C hands over the selected rows; Escape or Return closes the pane as its close button does;
// other keys go on to the list.
gboolean OnPaneKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    const int pane = GPOINTER_TO_INT(data);
    // Both keyvals, since Shift held with Ctrl gives GDK_KEY_C.
    if ((event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_C)) {
        if (g_window.handlers.paneCopy) g_window.handlers.paneCopy(pane, SelectedRows(g_window.panes[size_t(pane)].list));
        return TRUE;
    }
    if (event->keyval != GDK_KEY_Escape && event->keyval != GDK_KEY_Return) return FALSE;
    ClosePane(pane);
    return TRUE;
}

// Reports the lowest selected row, -1 once the selection is empty.
void OnPaneSelected(GtkTreeSelection*, gpointer data) {
    const int pane = GPOINTER_TO_INT(data);
    if (!g_window.updating && g_window.handlers.paneSelected)
        g_window.handlers.paneSelected(pane, SelectedRow(g_window.panes[size_t(pane)].list));
}

void OnPaneActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data) {
    // The row is the path's only index, the store being flat.
    if (g_window.handlers.paneActivated) g_window.handlers.paneActivated(GPOINTER_TO_INT(data), gtk_tree_path_get_indices(path)[0]);
}

// The wheel moves a list's selection rather than scrolling it: the program says to which
// row, and the row is brought into view. In a list of sets of rows only the first selected
// row moves; the others stay selected.
gboolean OnWheel(GtkWidget*, GdkEventScroll* event, gpointer data) {
    // -1 means the watch lists, any other value a pane index.
    const int pane = GPOINTER_TO_INT(data);
    int delta = 0;
    // One notch is 120, positive when turned up (away from the player); a smooth scroll keeps only
    // the sign, so delta_y -0.3 gives 120. Horizontal directions return FALSE and scroll as GTK
    // would.
    if (event->direction == GDK_SCROLL_UP) delta = 120;
    else if (event->direction == GDK_SCROLL_DOWN) delta = -120;
    else if (event->direction == GDK_SCROLL_SMOOTH) delta = event->delta_y < 0 ? 120 : event->delta_y > 0 ? -120 : 0;
    else return FALSE;
    // The event is taken even when nothing moves, so the list never scrolls on its own.
    if (!g_window.handlers.wheel || delta == 0) return TRUE;
    List& list = pane < 0 ? g_window.watches : g_window.panes[size_t(pane)].list;
    // Read before the handler runs, so a multi-select pane can unselect the old first row
    // afterwards.
    const int first = SelectedRow(list);
    const int row = g_window.handlers.wheel(pane, delta);
    GtkTreePath* path = row >= 0 ? RowPath(list, row) : nullptr;
    // A row of -1, or one the list lacks, leaves the selection as it was.
    if (!path) return TRUE;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list.view));
    // The flag is restored to what it was rather than cleared, so a wheel during a refresh leaves
    // updating as it found it.
    const bool updating = g_window.updating;
    g_window.updating = true; // the program chose this selection
    // With rows {2, 5, 7} selected and the handler answering 3, the selection becomes {3, 5, 7}.
    if (pane >= 0 && g_window.panes[size_t(pane)].multi) {
        if (GtkTreePath* old = first >= 0 ? RowPath(list, first) : nullptr) {
            gtk_tree_selection_unselect_path(selection, old);
            gtk_tree_path_free(old);
        }
        gtk_tree_selection_select_path(selection, path);
    } else {
        gtk_tree_selection_unselect_all(selection);
        gtk_tree_selection_select_path(selection, path);
    }
    g_window.updating = updating;
    // No alignment: the list scrolls only as far as needed to bring the row into view.
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list.view), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
    return TRUE;
}

GtkWidget* Scrolled(GtkWidget* child) {
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    // No horizontal scroll bar; the vertical one always shows.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_container_add(GTK_CONTAINER(scroll), child);
    return scroll;
}

void MakeMenus(const std::vector<DebugWindowMenu>& menus) {
    Window& w = g_window;
    w.menuBar = gtk_menu_bar_new();
    for (const DebugWindowMenu& m : menus) {
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(Valid(m.label).c_str());
        GtkWidget* menu = gtk_menu_new();
        for (const DebugWindowCommand& item : m.items) {
            // An item with an empty label becomes a separator and gets no signal.
            GtkWidget* entry = item.label.empty() ? gtk_separator_menu_item_new()
                                                  : gtk_menu_item_new_with_mnemonic(Valid(item.label).c_str());
            if (!item.label.empty())
                g_signal_connect(entry, "activate", G_CALLBACK(OnCommand), GINT_TO_POINTER(item.command));
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(w.menuBar), top);
    }
}

void MakeToolbar(const std::vector<DebugWindowCommand>& tools) {
    Window& w = g_window;
    w.toolbar = gtk_toolbar_new();
    // Icons only; the label is kept on the button, where DebugWindow_Press finds it by exact text.
    gtk_toolbar_set_style(GTK_TOOLBAR(w.toolbar), GTK_TOOLBAR_ICONS); // the labels are tooltips only
    for (const DebugWindowCommand& t : tools) {
        GtkToolItem* button = gtk_tool_button_new(nullptr, Valid(t.label).c_str());
        gtk_tool_button_set_icon_name(GTK_TOOL_BUTTON(button), t.icon.c_str());
        gtk_tool_item_set_tooltip_text(button, Valid(t.label).c_str());
        g_signal_connect(button, "clicked", G_CALLBACK(OnCommand), GINT_TO_POINTER(t.command));
        gtk_toolbar_insert(GTK_TOOLBAR(w.toolbar), button, -1);
    }
}

// Runs once, from the first Show: menus, tools, the number of status lines, the check box's label
// and command, the watch-delete command, and each pane's column count and selection mode stay as
// this content set them.
void Make(const DebugWindowContent& content) {
    Window& w = g_window;
    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w.window), kWidth, kHeight);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(OnDelete), nullptr);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_add(GTK_CONTAINER(w.window), column);
    MakeMenus(content.menus);
    gtk_box_pack_start(GTK_BOX(column), w.menuBar, FALSE, FALSE, 0);
    MakeToolbar(content.tools);
    gtk_box_pack_start(GTK_BOX(column), w.toolbar, FALSE, FALSE, 0);

    // The status lines two to a row; the check box at the end of the first row.
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 24);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 6);
    gtk_box_pack_start(GTK_BOX(column), grid, FALSE, FALSE, 0);
    for (size_t i = 0; i < content.status.size(); ++i) {
        GtkWidget* label = NewLabel();
        // Two to a row: status index 3 goes to column 1, row 1; the check box sits in column 2 of
        // row 0.
        gtk_grid_attach(GTK_GRID(grid), label, int(i % 2), int(i / 2), 1, 1);
        w.status.push_back(label);
        w.shownStatus.emplace_back();
    }
    w.check = gtk_check_button_new_with_label(Valid(content.check.label).c_str());
    // Set before toggled is connected, so the starting state sends no command.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.check), content.checked);
    g_signal_connect(w.check, "toggled", G_CALLBACK(OnCommand), GINT_TO_POINTER(content.check.command));
    gtk_grid_attach(GTK_GRID(grid), w.check, 2, 0, 1, 1);

    NewList(w.watches, 2);
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(w.watches.view)), "changed",
                     G_CALLBACK(OnWatchSelected), nullptr);
    g_signal_connect(w.watches.view, "key-press-event", G_CALLBACK(OnWatchKey),
                     GINT_TO_POINTER(content.watchDeleteCommand));
    // Data -1 tells OnWheel the event came from the watch lists.
    g_signal_connect(w.watches.view, "scroll-event", G_CALLBACK(OnWheel), GINT_TO_POINTER(-1));
    gtk_box_pack_start(GTK_BOX(column), Scrolled(w.watches.view), TRUE, TRUE, 0);

    for (size_t i = 0; i < content.panes.size(); ++i) {
        Pane p;
        p.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(p.window), kPaneWidth, kPaneHeight);
        // A pane given no columns still gets one; four or more give three, and SetRows ignores the
        // rest.
        size_t columns = std::clamp<size_t>(content.panes[i].columns.size(), 1, 3);
        gtk_container_add(GTK_CONTAINER(p.window), Scrolled(NewList(p.list, int(columns))));
        p.multi = content.panes[i].multiSelect;
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(p.list.view));
        if (p.multi) gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
        // Every signal of this pane carries its index, which handlers pass back to the program.
        gpointer pane = GINT_TO_POINTER(int(i));
        g_signal_connect(selection, "changed", G_CALLBACK(OnPaneSelected), pane);
        g_signal_connect(p.list.view, "row-activated", G_CALLBACK(OnPaneActivated), pane);
        g_signal_connect(p.list.view, "scroll-event", G_CALLBACK(OnWheel), pane);
        g_signal_connect(p.window, "delete-event", G_CALLBACK(OnPaneDelete), pane);
        g_signal_connect(p.window, "configure-event", G_CALLBACK(OnPaneConfigured), pane);
        g_signal_connect(p.window, "key-press-event", G_CALLBACK(OnPaneKey), pane);
        // The Pane is copied into the vector; the copy holds the same widget pointers.
        w.panes.push_back(p);
    }
}

// A pane coming on screen goes where the program asks: at its rectangle, or cascaded from the
// main window.
void Place(Pane& p, const DebugWindowPane& content) {
    // A rectangle with a width is used as given, its height at least 1: (100, 50, 400, 250) puts a
    // 300 x 200 pane at (100, 50).
    const int* r = content.rect;
    if (r[2] - r[0] > 0) {
        const int wide = r[2] - r[0], high = std::max(1, r[3] - r[1]);
        int now[2] = {0, 0};
        gtk_window_get_size(GTK_WINDOW(p.window), &now[0], &now[1]);
        // A pane already realized at another size waits for the display's answer; otherwise
        // awaiting is cleared.
        GdkWindow* shown = gtk_widget_get_window(p.window);
        p.awaiting = shown && (now[0] != wide || now[1] != high);
        if (p.awaiting) {
            p.asked[0] = r[0], p.asked[1] = r[1], p.asked[2] = r[0] + wide, p.asked[3] = r[1] + high;
            // The GdkWindow's present size is what an event from before the resize still carries.
            p.wasWide = gdk_window_get_width(shown), p.wasHigh = gdk_window_get_height(shown);
        }
        gtk_window_move(GTK_WINDOW(p.window), r[0], r[1]);
        gtk_window_resize(GTK_WINDOW(p.window), wide, high);
    } else {
        int x = 0, y = 0;
        // Cascades from where the main window stands now.
        gtk_window_get_position(GTK_WINDOW(g_window.window), &x, &y);
        gtk_window_move(GTK_WINDOW(p.window), x + kCascadeX * content.cascade, y + kCascadeY * content.cascade);
    }
}

void SetPanes(const std::vector<DebugWindowPane>& panes) {
    Window& w = g_window;
    // Panes pair with the content by index; extras on either side are ignored.
    for (size_t i = 0; i < panes.size() && i < w.panes.size(); ++i) {
        Pane& p = w.panes[i];
        const DebugWindowPane& c = panes[i];
        // A hidden pane's caption and rows are left as they were until it is shown again.
        if (!c.shown) {
            HidePane(p);
            continue;
        }
        if (p.shownCaption != c.caption) {
            p.shownCaption = c.caption;
            gtk_window_set_title(GTK_WINDOW(p.window), Valid(c.caption).c_str());
        }
        // Rows are set before the pane is shown, so it appears with its content.
        SetRows(p.list, c.columns);
        // Placed only when coming on screen, so a refresh never moves a pane the player has moved.
        if (!p.shown) {
            Place(p, c);
            gtk_widget_show_all(p.window);
            p.shown = true;
        }
    }
}

} // namespace

bool DebugWindow_Show(const DebugWindowContent& content, const DebugWindowHandlers& handlers) {
    // Headless or without GTK ready, no widget is touched and nothing shows.
    if (Dialog_IsHeadless() || !gtk::Ready()) return false;
    Window& w = g_window;
    w.handlers = handlers;
    // Held for the whole refresh, so the check box and selection changes made here send nothing to
    // the handlers.
    w.updating = true;
    // The content's menus, tools and pane layout count only on this first call.
    if (!w.window) Make(content);
    gtk_window_set_title(GTK_WINDOW(w.window), Valid(content.title).c_str());
    for (size_t i = 0; i < w.status.size() && i < content.status.size(); ++i)
        SetLabel(w.status[i], w.shownStatus[i], content.status[i]);
    // Set only when it differs, so no toggled signal fires without need.
    if (bool(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.check))) != content.checked)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.check), content.checked);
    SetRows(w.watches, {content.watchExpressions, content.watchValues});
    // -1, or a row the list lacks, clears the selection.
    if (SelectedRow(w.watches) != content.watchSelected) SelectRow(w.watches, content.watchSelected);
    // Shown on the first call and after a Hide; otherwise the window is left as the player
    // arranged it.
    if (!w.shown) {
        gtk_widget_show_all(w.window);
        w.shown = true;
    }
    SetPanes(content.panes);
    w.updating = false;
    return true;
}

// Before the first Show, or when already hidden, nothing happens; each pane records its place as
// it hides.
void DebugWindow_Hide() {
    Window& w = g_window;
    if (!w.window || !w.shown) return;
    for (Pane& p : w.panes) HidePane(p);
    gtk_widget_hide(w.window);
    w.shown = false;
}

bool DebugWindow_IsShown() { return g_window.shown; }

// A shown pane reports its live (or asked) rectangle, a hidden one where it was last hidden; false
// for a pane index out of range or a pane never yet hidden or shown.
bool DebugWindow_PaneRect(int pane, int rect[4]) {
    Window& w = g_window;
    if (pane < 0 || size_t(pane) >= w.panes.size()) return false;
    Pane& p = w.panes[size_t(pane)];
    if (p.shown)
        ReadRect(p, rect);
    else if (p.placed)
        std::copy(std::begin(p.rect), std::end(p.rect), rect);
    return p.shown || p.placed;
}

// The label is matched exactly, underscores included; emitting clicked runs OnCommand as a real
// click does.
bool DebugWindow_Press(const char* label) {
    Window& w = g_window;
    if (!w.shown || !label) return false;
    GList* items = gtk_container_get_children(GTK_CONTAINER(w.toolbar));
    GtkWidget* found = nullptr;
    for (GList* i = items; i && !found; i = i->next)
        if (std::string(gtk_tool_button_get_label(GTK_TOOL_BUTTON(i->data))) == label) found = GTK_WIDGET(i->data);
    g_list_free(items);
    if (found) g_signal_emit_by_name(found, "clicked");
    return found != nullptr;
}

// Both levels are matched without underscores; separators have no label and are passed over.
bool DebugWindow_ChooseMenu(const char* menu, const char* item) {
    Window& w = g_window;
    if (!w.shown || !menu || !item) return false;
    GtkWidget* found = nullptr;
    GList* tops = gtk_container_get_children(GTK_CONTAINER(w.menuBar));
    for (GList* t = tops; t && !found; t = t->next) {
        if (WithoutMnemonics(gtk_menu_item_get_label(GTK_MENU_ITEM(t->data))) != menu) continue;
        GList* entries = gtk_container_get_children(GTK_CONTAINER(gtk_menu_item_get_submenu(GTK_MENU_ITEM(t->data))));
        for (GList* e = entries; e && !found; e = e->next) {
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(e->data));
            if (label && WithoutMnemonics(label) == item) found = GTK_WIDGET(e->data);
        }
        g_list_free(entries);
    }
    g_list_free(tops);
    if (found) gtk_menu_item_activate(GTK_MENU_ITEM(found));
    return found != nullptr;
}

// Unlike Show, updating is clear here, so the change reaches watchSelected as a player's click
// would.
bool DebugWindow_SelectWatch(int row) {
    Window& w = g_window;
    GtkTreeIter iter;
    if (!w.shown || !RowIter(w.watches, row, &iter)) return false;
    SelectRow(w.watches, row);
    return true;
}

bool DebugWindow_RequestClose() {
    if (!g_window.shown) return false;
    // gtk_window_close sends delete-event, so OnDelete runs just as for the close button.
    gtk_window_close(GTK_WINDOW(g_window.window));
    return true;
}

bool DebugWindow_RequestPaneClose(int pane) {
    Window& w = g_window;
    if (pane < 0 || size_t(pane) >= w.panes.size() || !w.panes[size_t(pane)].shown) return false;
    // Goes through OnPaneDelete and ClosePane, as the pane's close button does.
    gtk_window_close(GTK_WINDOW(w.panes[size_t(pane)].window));
    return true;
}

namespace {
// Null for an index out of range or a pane not on screen.
Pane* ShownPane(int pane) {
    Window& w = g_window;
    if (pane < 0 || size_t(pane) >= w.panes.size() || !w.panes[size_t(pane)].shown) return nullptr;
    return &w.panes[size_t(pane)];
}
} // namespace

// An empty list clears the selection and returns true; each row selected reaches paneSelected.
bool DebugWindow_SelectPaneRows(int pane, const std::vector<int>& rows) {
    Pane* p = ShownPane(pane);
    // Several rows in a single-select pane are refused before the selection changes.
    if (!p || (!p->multi && rows.size() > 1)) return false;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(p->list.view));
    gtk_tree_selection_unselect_all(selection);
    for (int row : rows) {
        GtkTreePath* path = RowPath(p->list, row);
        // A missing row returns false with the rows before it already selected.
        if (!path) return false;
        gtk_tree_selection_select_path(selection, path);
        gtk_tree_path_free(path);
    }
    return true;
}

bool DebugWindow_DoubleClickPaneRow(int pane, int row) {
    Pane* p = ShownPane(pane);
    GtkTreePath* path = p ? RowPath(p->list, row) : nullptr;
    if (!path) return false;
    // row-activated with the first column, the signal a double-click emits, so OnPaneActivated
    // runs.
    gtk_tree_view_row_activated(GTK_TREE_VIEW(p->list.view), path, gtk_tree_view_get_column(GTK_TREE_VIEW(p->list.view), 0));
    gtk_tree_path_free(path);
    return true;
}

bool DebugWindow_Wheel(int pane, bool up) {
    GtkWidget* view = pane < 0 ? (g_window.shown ? g_window.watches.view : nullptr)
                               : (ShownPane(pane) ? ShownPane(pane)->list.view : nullptr);
    // A view not yet realized has no GdkWindow, and the wheel is refused.
    GdkWindow* target = view ? gtk_widget_get_window(view) : nullptr;
    if (!target) return false;
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    // A reference is taken for the event, since freeing the event releases its window.
    event->scroll.window = GDK_WINDOW(g_object_ref(target));
    event->scroll.send_event = TRUE;
    event->scroll.time = GDK_CURRENT_TIME;
    event->scroll.direction = up ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
    // The default seat's pointer is attached as the event's device.
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_event_set_device(event, pointer);
    // Delivered straight to the view, where OnWheel handles it as a real notch.
    gtk_widget_event(view, event);
    gdk_event_free(event);
    return true;
}

bool DebugWindow_CopyPane(int pane) {
    Pane* p = ShownPane(pane);
    if (!p) return false;
    // Sent to the pane's window, where OnPaneKey is connected.
    gtk::SendKey(p->window, GDK_KEY_c, GDK_CONTROL_MASK);
    return true;
}

std::vector<int> DebugWindow_SelectedRows(int pane) {
    // The watch lists are read whenever the window exists, even hidden; panes only while shown.
    if (pane < 0) return g_window.window ? SelectedRows(g_window.watches) : std::vector<int>{};
    Pane* p = ShownPane(pane);
    return p ? SelectedRows(p->list) : std::vector<int>{};
}

std::string DebugWindow_Text() {
    Window& w = g_window;
    std::string text;
    // Status lines as last set, one per line, then one line per watch row and each shown pane as
    // [caption] with its rows: status {"a", "b"} and a watch row (x, 1) give "a\nb\nx  1".
    for (size_t i = 0; i < w.shownStatus.size(); ++i) text += (i ? "\n" : "") + w.shownStatus[i];
    text += ListText(w.watches);
    for (const Pane& p : w.panes)
        if (p.shown) text += "\n[" + p.shownCaption + "]" + ListText(p.list);
    return text;
}

} // namespace host
