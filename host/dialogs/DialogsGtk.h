// DialogsGtk: the GTK 3 side of the dialogs (inside host/dialogs only; see Dialogs.h).
#pragma once
#include "dialogs/Dialogs.h"

#include <string>

namespace host::gtk {

// Starts GTK on the first call (the locale left alone, X11 only); false without a display.
bool Ready();
// True once GTK has started.
bool Started();
void Pump();

DialogResult MessageBox(const char* caption, const char* text, DialogButtons buttons);
bool OpenFile(const char* title, const char* filter, std::string& path);
int ErrorForm(const char* text, bool canIgnore);

bool SetClipboard(const char* text);
std::string GetClipboard();

} // namespace host::gtk
