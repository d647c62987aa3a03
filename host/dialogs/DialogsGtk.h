// DialogsGtk: the GTK 3 side of the dialogs (inside host/dialogs only; see Dialogs.h).
#pragma once
#include "dialogs/Dialogs.h"

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace host::gtk {

// Starts GTK on the first call (the locale left alone, X11 only); false without a display.
bool Ready();
// True once GTK has started.
bool Started();
void Pump();

DialogResult MessageBox(const char* caption, const char* text, DialogButtons buttons);
bool FileDialog(bool save, const char* title, const char* filter, const char* name, const char* folder,
                const char* extension, std::string& path);
int ErrorForm(const char* text, bool canIgnore);
QueryAnswer Query(QueryKind kind, const char* caption, const char* text, const char* entry, const char* password);
void QueryAsync(QueryKind kind, const char* caption, const char* text, const char* entry, const char* password,
                QueryDone done, void* user);

bool SetClipboard(const char* text);
// A key pressed in a window with the modifiers of state, as the player's would be.
void SendKey(GtkWidget* window, unsigned keyval, unsigned state = 0);
std::string GetClipboard();
bool HasClipboardText();

} // namespace host::gtk
